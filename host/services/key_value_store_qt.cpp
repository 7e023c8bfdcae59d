#include "host/services/key_value_store_qt.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSettings>
#include <QTimer>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using platform::StoreResult;

namespace {

const QString kService = QStringLiteral("Parlemontier");
constexpr int kKeychainWaitMs = 5000;

QSettings settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Parlemontier"), QStringLiteral("Parlemontier")); }

QFuture<StoreResult> ready(StoreResult r) { return QtFuture::makeReadyFuture(std::move(r)); }

StoreResult failure(const QString& why) { return {false, why, std::nullopt}; }

// A credential service is there when one of the known ones holds its bus name.
bool credentialServiceRuns() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    for (const char* name : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"})
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(name)).value()) return true;
    return false;
}

// Runs a keychain job; whatever it answers, or its silence, ends in exactly one result.
template <class Job, class Done>
QFuture<StoreResult> runJob(Job* job, Done done, std::function<StoreResult()> fallback) {
    auto promise = std::make_shared<QPromise<StoreResult>>();
    auto settled = std::make_shared<bool>(false);
    promise->start();
    auto finish = [promise, settled](StoreResult r) {
        if (*settled) return;
        *settled = true;
        promise->addResult(std::move(r));
        promise->finish();
    };
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, done, finish, fallback](QKeychain::Job*) { finish(done(job, fallback)); });
    QTimer::singleShot(kKeychainWaitMs, job, [finish, fallback] { finish(fallback()); });
    job->start();
    return promise->future();
}

// The store's own worker: the App caps Qt's global pool at one thread for the raster
// engine's fills, which must not wait behind a bus query here (nor this behind them).
QThreadPool& storeWorkers() {
    static QThreadPool pool;
    return pool;
}

}  // namespace

QtKeyValueStore::QtKeyValueStore(QObject* parent) : KeyValueStore(parent) {
    // Asking the session bus may block (without one it launches a bus first): off the UI thread.
    QPointer<QtKeyValueStore> self(this);
    storeWorkers().start([self, answer = answer_] {
        const bool runs = credentialServiceRuns();
        answer->store(runs ? 1 : 0);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, runs] {
                if (self && !self->keychainKnown()) self->setUseKeychain(runs);
            },
            Qt::QueuedConnection);
    });
}

void QtKeyValueStore::setUseKeychain(bool use) {
    useKeychain_ = use ? Keychain::yes : Keychain::no;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& fn : waiting) fn();
}

void QtKeyValueStore::adoptAnswer() {
    if (keychainKnown()) return;
    const int answer = answer_->load();
    if (answer >= 0) setUseKeychain(answer == 1);
}

void QtKeyValueStore::whenKnown(std::function<void()> fn) {
    adoptAnswer();
    if (keychainKnown()) fn();
    else waiting_.push_back(std::move(fn));
}

namespace {
// The result of a store call made once the credential service is known.
QFuture<StoreResult> later(std::function<void(std::function<void(QFuture<StoreResult>)>)> start) {
    auto promise = std::make_shared<QPromise<StoreResult>>();
    promise->start();
    start([promise](QFuture<StoreResult> f) {
        (void)f.then(QtFuture::Launch::Sync, [promise](StoreResult r) {
            promise->addResult(std::move(r));
            promise->finish();
        });
    });
    return promise->future();
}
}  // namespace

bool QtKeyValueStore::isSecret(const QString& key) { return key == QLatin1String("token"); }

QString QtKeyValueStore::configDir() const { return QFileInfo(settings().fileName()).absolutePath(); }

QString QtKeyValueStore::secretFilePath(const QString& key) const { return QDir(configDir()).filePath(key); }

StoreResult QtKeyValueStore::readFile(const QString& key) const {
    QFile f(secretFilePath(key));
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly)) return failure(f.errorString());
    return {true, {}, QVariant(QString::fromUtf8(f.readAll()))};
}

StoreResult QtKeyValueStore::writeFile(const QString& key, const QString& value) const {
    const QString dir = configDir();
    if (!QDir().mkpath(dir)) return failure(QStringLiteral("cannot create %1").arg(dir));
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // Written to a private temporary file and renamed, so the secret is never readable by others,
    // not even for a moment, and a crash leaves the old value whole.
    const QByteArray path = QFile::encodeName(secretFilePath(key));
    const QByteArray temp = path + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failure(QStringLiteral("cannot write the secret file"));
    ::fchmod(fd, 0600);
    const QByteArray bytes = value.toUtf8();
    bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.constData(), path.constData()) != 0) {
        ::unlink(temp.constData());
        return failure(QStringLiteral("cannot write the secret file"));
    }
    return {};
}

StoreResult QtKeyValueStore::removeFile(const QString& key) const {
    QFile f(secretFilePath(key));
    if (f.exists() && !f.remove()) return failure(f.errorString());
    return {};
}

QFuture<StoreResult> QtKeyValueStore::readSecret(const QString& key) {
    adoptAnswer();
    if (!keychainKnown()) {
        // Kept in the file on an earlier run: that copy is the one to read.
        if (QFile::exists(secretFilePath(key))) return ready(readFile(key));
        QPointer<QtKeyValueStore> self(this);
        return later([self, key](auto done) { self->whenKnown([self, key, done] { done(self ? self->readSecret(key) : ready(failure(QStringLiteral("store gone")))); }); });
    }
    if (!usesKeychain()) return ready(readFile(key));
    auto* job = new QKeychain::ReadPasswordJob(kService, this);
    job->setKey(key);
    auto fromFile = [this, key] { return readFile(key); };
    return runJob(
        job,
        [](QKeychain::ReadPasswordJob* j, const std::function<StoreResult()>& fallback) -> StoreResult {
            if (j->error() == QKeychain::NoError) return {true, {}, QVariant(j->textData())};
            // Not in the credential store: it may have been kept in the file on an earlier run.
            return fallback();
        },
        fromFile);
}

QFuture<StoreResult> QtKeyValueStore::writeSecret(const QString& key, const QString& value) {
    adoptAnswer();
    if (!keychainKnown()) {
        QPointer<QtKeyValueStore> self(this);
        return later([self, key, value](auto done) {
            self->whenKnown([self, key, value, done] { done(self ? self->writeSecret(key, value) : ready(failure(QStringLiteral("store gone")))); });
        });
    }
    if (!usesKeychain()) return ready(writeFile(key, value));
    auto* job = new QKeychain::WritePasswordJob(kService, this);
    job->setKey(key);
    job->setTextData(value);
    auto toFile = [this, key, value] { return writeFile(key, value); };
    return runJob(
        job,
        [this, key](QKeychain::WritePasswordJob* j, const std::function<StoreResult()>& fallback) -> StoreResult {
            if (j->error() != QKeychain::NoError) return fallback();
            removeFile(key);  // the credential store holds it now; no stale copy stays behind
            return {};
        },
        toFile);
}

QFuture<StoreResult> QtKeyValueStore::removeSecret(const QString& key) {
    adoptAnswer();
    if (!keychainKnown()) {
        QPointer<QtKeyValueStore> self(this);
        return later(
            [self, key](auto done) { self->whenKnown([self, key, done] { done(self ? self->removeSecret(key) : ready(failure(QStringLiteral("store gone")))); }); });
    }
    const StoreResult fileResult = removeFile(key);
    if (!usesKeychain()) return ready(fileResult);
    auto* job = new QKeychain::DeletePasswordJob(kService, this);
    job->setKey(key);
    auto fileOnly = [fileResult] { return fileResult; };
    return runJob(
        job,
        [fileResult](QKeychain::DeletePasswordJob* j, const std::function<StoreResult()>&) -> StoreResult {
            if (j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound) return fileResult;
            return failure(j->errorString());
        },
        fileOnly);
}

QFuture<StoreResult> QtKeyValueStore::read(const QString& key) {
    if (isSecret(key)) return readSecret(key);
    QSettings s = settings();
    if (!s.contains(key)) return ready({});
    return ready({true, {}, s.value(key)});
}

QFuture<StoreResult> QtKeyValueStore::write(const QString& key, const QVariant& value) {
    if (isSecret(key)) return writeSecret(key, value.toString());
    QSettings s = settings();
    s.setValue(key, value);
    s.sync();
    if (s.status() != QSettings::NoError) return ready(failure(QStringLiteral("cannot write the settings file")));
    return ready({});
}

QFuture<StoreResult> QtKeyValueStore::remove(const QString& key) {
    if (isSecret(key)) return removeSecret(key);
    QSettings s = settings();
    s.remove(key);
    s.sync();
    return ready({});
}
