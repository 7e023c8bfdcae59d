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
#include <QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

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

// What the credential store said about one entry.
struct Entry {
    enum Kind { found, absent, failed } kind = failed;
    QString value;
    QString error;
};

// Runs a keychain job; whatever it answers, or its silence, ends in exactly one answer.
template <class Job>
QFuture<Entry> runJob(Job* job, std::function<Entry(Job*)> done) {
    auto promise = std::make_shared<QPromise<Entry>>();
    auto settled = std::make_shared<bool>(false);
    promise->start();
    auto finish = [promise, settled](Entry e) {
        if (*settled) return;
        *settled = true;
        promise->addResult(std::move(e));
        promise->finish();
    };
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, done, finish](QKeychain::Job*) { finish(done(job)); });
    QTimer::singleShot(kKeychainWaitMs, job, [finish] { finish({Entry::failed, {}, QStringLiteral("the credential service did not answer")}); });
    job->start();
    return promise->future();
}

// The answer of a job, or a failure when the job went without one (its store went).
QCoro::Task<Entry> answerOf(QFuture<Entry> future) {
    co_await QFuture<void>(future);
    if (future.isCanceled() || future.resultCount() == 0) co_return Entry{Entry::failed, {}, QStringLiteral("store gone")};
    co_return future.result();
}

QCoro::Task<Entry> keychainRead(QObject* owner, QString entry) {
    auto* job = new QKeychain::ReadPasswordJob(kService, owner);
    job->setKey(entry);
    const QFuture<Entry> answer = runJob<QKeychain::ReadPasswordJob>(job, [](QKeychain::ReadPasswordJob* j) -> Entry {
        if (j->error() == QKeychain::NoError) return {Entry::found, j->textData(), {}};
        if (j->error() == QKeychain::EntryNotFound) return {Entry::absent, {}, {}};
        return {Entry::failed, {}, j->errorString()};
    });
    co_return co_await answerOf(answer);
}

QCoro::Task<Entry> keychainWrite(QObject* owner, QString entry, QString value) {
    auto* job = new QKeychain::WritePasswordJob(kService, owner);
    job->setKey(entry);
    job->setTextData(value);
    const QFuture<Entry> answer = runJob<QKeychain::WritePasswordJob>(job, [](QKeychain::WritePasswordJob* j) -> Entry {
        if (j->error() == QKeychain::NoError) return {Entry::found, {}, {}};
        return {Entry::failed, {}, j->errorString()};
    });
    co_return co_await answerOf(answer);
}

QCoro::Task<Entry> keychainRemove(QObject* owner, QString entry) {
    auto* job = new QKeychain::DeletePasswordJob(kService, owner);
    job->setKey(entry);
    const QFuture<Entry> answer = runJob<QKeychain::DeletePasswordJob>(job, [](QKeychain::DeletePasswordJob* j) -> Entry {
        if (j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound) return {Entry::absent, {}, {}};
        return {Entry::failed, {}, j->errorString()};
    });
    co_return co_await answerOf(answer);
}

StoreResult readFile(const QString& path) {
    QFile f(path);
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly)) return failure(f.errorString());
    return {true, {}, QVariant(QString::fromUtf8(f.readAll()))};
}

StoreResult writeFile(const QString& dir, const QString& file, const QString& value) {
    if (!QDir().mkpath(dir)) return failure(QStringLiteral("cannot create the configuration folder"));
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // Written to a private temporary file and renamed, so the token is never readable by others,
    // not even for a moment, and a crash leaves the old value whole.
    const QByteArray path = QFile::encodeName(file);
    const QByteArray temp = path + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failure(QStringLiteral("cannot write the token file"));
    ::fchmod(fd, 0600);
    const QByteArray bytes = value.toUtf8();
    bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.constData(), path.constData()) != 0) {
        ::unlink(temp.constData());
        return failure(QStringLiteral("cannot write the token file"));
    }
    return {};
}

StoreResult removeFile(const QString& path) {
    QFile f(path);
    if (f.exists() && !f.remove()) return failure(f.errorString());
    return {};
}

// Hands a store task's result over as a future; the task runs on by itself.
QFuture<StoreResult> deliver(QCoro::Task<StoreResult> task) {
    auto promise = std::make_shared<QPromise<StoreResult>>();
    promise->start();
    QFuture<StoreResult> future = promise->future();
    [](QCoro::Task<StoreResult> t, std::shared_ptr<QPromise<StoreResult>> p) -> QCoro::Task<void> {
        StoreResult r = co_await std::move(t);
        p->addResult(std::move(r));
        p->finish();
    }(std::move(task), promise);
    return future;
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

QtKeyValueStore::~QtKeyValueStore() {
    // Whoever still waits learns that the store went.
    auto waiting = std::move(waiting_);
    for (auto& w : waiting) w->finish();
}

void QtKeyValueStore::setUseKeychain(bool use) {
    useKeychain_ = use ? Keychain::yes : Keychain::no;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& w : waiting) w->finish();
}

void QtKeyValueStore::adoptAnswer() {
    if (keychainKnown()) return;
    const int answer = answer_->load();
    if (answer >= 0) setUseKeychain(answer == 1);
}

QCoro::Task<bool> QtKeyValueStore::known() {
    adoptAnswer();
    if (keychainKnown()) co_return true;
    QPointer<QtKeyValueStore> self(this);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    waiting_.push_back(promise);
    const QFuture<void> decided = promise->future();
    co_await decided;
    co_return bool(self);
}

void QtKeyValueStore::setTokenOrigin(const QString& origin) { origin_ = origin; }

bool QtKeyValueStore::isSecret(const QString& key) { return key == QLatin1String("token"); }

QString QtKeyValueStore::configDir() const { return QFileInfo(settings().fileName()).absolutePath(); }

QString QtKeyValueStore::tokenFilePath() const {
    if (origin_.isEmpty()) return {};
    // The origin, percent-encoded, is one file name: no separator or dot-dot can come through.
    return QDir(configDir()).filePath(QStringLiteral("token-") + QString::fromLatin1(QUrl::toPercentEncoding(origin_)));
}

QString QtKeyValueStore::tokenEntry() const {
    if (origin_.isEmpty()) return {};
    // Two configuration folders of one desktop login are two installations.
    return QStringLiteral("token|%1|%2").arg(configDir(), origin_);
}

QString QtKeyValueStore::plainTokenFilePath() const { return QDir(configDir()).filePath(QStringLiteral("token")); }

QString QtKeyValueStore::plainTokenEntry() { return QStringLiteral("token"); }

QCoro::Task<StoreResult> QtKeyValueStore::readToken() {
    // Without a server there is no token to send anywhere.
    if (origin_.isEmpty()) co_return StoreResult{};
    adoptAnswer();
    // Kept in the file on an earlier run: that copy is the one to read, without waiting.
    if (!keychainKnown() && QFile::exists(tokenFilePath())) co_return readFile(tokenFilePath());
    QPointer<QtKeyValueStore> self(this);
    if (!co_await known() || !self) co_return failure(QStringLiteral("store gone"));
    const QString entry = tokenEntry();
    const QString file = tokenFilePath();
    if (usesKeychain()) {
        const Entry kept = co_await keychainRead(this, entry);
        if (!self) co_return failure(QStringLiteral("store gone"));
        if (kept.kind == Entry::found) co_return StoreResult{true, {}, QVariant(kept.value)};
    }
    // Not in the credential store: it may have been kept in the file on an earlier run.
    const StoreResult fromFile = readFile(file);
    if (!fromFile.ok || fromFile.value) co_return fromFile;
    const std::optional<QString> plain = co_await takePlainToken();
    if (!self) co_return failure(QStringLiteral("store gone"));
    if (plain) co_return StoreResult{true, {}, QVariant(*plain)};
    co_return StoreResult{};
}

QCoro::Task<std::optional<QString>> QtKeyValueStore::takePlainToken() {
    QPointer<QtKeyValueStore> self(this);
    std::optional<QString> plain;
    if (usesKeychain()) {
        const Entry kept = co_await keychainRead(this, plainTokenEntry());
        if (!self) co_return std::nullopt;
        if (kept.kind == Entry::found && !kept.value.isEmpty()) plain = kept.value;
    }
    if (!plain) {
        const StoreResult fromFile = readFile(plainTokenFilePath());
        if (fromFile.ok && fromFile.value && !fromFile.value->toString().isEmpty()) plain = fromFile.value->toString();
    }
    if (!plain) co_return std::nullopt;
    // It was being sent to the origin in force now: it becomes that origin's, and the plain
    // entry goes, so that no other server's configuration can take it up later.
    const StoreResult moved = co_await keepToken(*plain);
    if (!self) co_return plain;
    if (moved.ok) {
        removeFile(plainTokenFilePath());
        if (usesKeychain()) co_await keychainRemove(this, plainTokenEntry());
    }
    co_return plain;
}

QCoro::Task<StoreResult> QtKeyValueStore::keepToken(QString value) {
    const QString dir = configDir();
    const QString file = tokenFilePath();
    if (usesKeychain()) {
        QPointer<QtKeyValueStore> self(this);
        const Entry written = co_await keychainWrite(this, tokenEntry(), value);
        if (written.kind != Entry::failed) {
            removeFile(file);  // the credential store holds it now; no stale copy stays behind
            co_return StoreResult{};
        }
        if (!self) co_return failure(QStringLiteral("store gone"));
    }
    co_return writeFile(dir, file, value);
}

QCoro::Task<StoreResult> QtKeyValueStore::writeToken(QString value) {
    if (origin_.isEmpty()) co_return failure(QStringLiteral("no server is configured"));
    QPointer<QtKeyValueStore> self(this);
    if (!co_await known() || !self) co_return failure(QStringLiteral("store gone"));
    co_return co_await keepToken(std::move(value));
}

QCoro::Task<StoreResult> QtKeyValueStore::removeToken() {
    QPointer<QtKeyValueStore> self(this);
    if (!co_await known() || !self) co_return failure(QStringLiteral("store gone"));
    // The plain entry of earlier versions goes too: once signed out, nothing brings the
    // account back at the next start.
    const QString entry = tokenEntry();
    StoreResult result = origin_.isEmpty() ? StoreResult{} : removeFile(tokenFilePath());
    const StoreResult plainFile = removeFile(plainTokenFilePath());
    if (result.ok && !plainFile.ok) result = plainFile;
    if (!usesKeychain()) co_return result;
    if (!entry.isEmpty()) {
        const Entry removed = co_await keychainRemove(this, entry);
        if (!self) co_return failure(QStringLiteral("store gone"));
        if (removed.kind == Entry::failed) result = failure(removed.error);
    }
    const Entry plain = co_await keychainRemove(this, plainTokenEntry());
    if (plain.kind == Entry::failed && result.ok) result = failure(plain.error);
    co_return result;
}

QFuture<StoreResult> QtKeyValueStore::read(const QString& key) {
    if (isSecret(key)) return deliver(readToken());
    QSettings s = settings();
    if (!s.contains(key)) return ready({});
    return ready({true, {}, s.value(key)});
}

QFuture<StoreResult> QtKeyValueStore::write(const QString& key, const QVariant& value) {
    if (isSecret(key)) return deliver(writeToken(value.toString()));
    QSettings s = settings();
    s.setValue(key, value);
    s.sync();
    if (s.status() != QSettings::NoError) return ready(failure(QStringLiteral("cannot write the settings file")));
    return ready({});
}

QFuture<StoreResult> QtKeyValueStore::remove(const QString& key) {
    if (isSecret(key)) return deliver(removeToken());
    QSettings s = settings();
    s.remove(key);
    s.sync();
    return ready({});
}
