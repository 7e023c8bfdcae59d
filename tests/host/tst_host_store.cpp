// The host's key-value store: the token kept per server origin and configuration folder,
// in a credential service (a wallet on a private session bus) or an owner-only file where
// none runs, the token of earlier versions moved once to the server it was sent to, every
// other key in the settings file and never the token there; its question to the session
// bus runs beside Qt's global pool, never behind its work.

#include "app/base/api.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/session/state.h"
#include "host/services/key_value_store_qt.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"
#include "tests/support/private_bus.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

QSettings configSettings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Parlemontier", "Parlemontier"); }

platform::StoreResult readOf(QtKeyValueStore& store, const QString& key) {
    return harness::run([&]() -> QCoro::Task<platform::StoreResult> { co_return co_await store.read(key); }());
}
platform::StoreResult writeOf(QtKeyValueStore& store, const QString& key, const QVariant& value) {
    return harness::run([&]() -> QCoro::Task<platform::StoreResult> { co_return co_await store.write(key, value); }());
}
platform::StoreResult removeOf(QtKeyValueStore& store, const QString& key) {
    return harness::run([&]() -> QCoro::Task<platform::StoreResult> { co_return co_await store.remove(key); }());
}

// Every message the suite's code logs, to look for secrets in.
QMutex gLogMutex;
QStringList gLog;
QtMessageHandler gPreviousHandler = nullptr;
void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker lock(&gLogMutex);
        gLog.append(message);
    }
    if (gPreviousHandler) gPreviousHandler(type, context, message);
}

// Every file under dir that holds text, but the token files themselves.
QStringList filesHolding(const QString& dir, const QString& text, const QStringList& allowed) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (allowed.contains(path)) continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8())) out << path;
    }
    return out;
}

}  // namespace

class TestHostStore : public QObject {
    Q_OBJECT
    PrivateBus bus_;
    std::unique_ptr<WalletService> wallet_;
    TestServer first_, second_;
    QTemporaryDir folders_;

    // One start of the program in a configuration folder, with or without the wallet: a
    // fresh store, the server of the settings file in force, the session started.
    QtKeyValueStore* store_ = nullptr;
    void launch(const QString& folder, bool wallet, const QString& server) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        configSettings().setValue(QStringLiteral("server"), server);
        configSettings().sync();
        if (wallet) wallet_->appear();
        else wallet_->leave();
        platform::Registry* r = harness::installFakes();
        store_ = new QtKeyValueStore;
        r->add(QString::fromLatin1(platform::kStore), store_);
        QVERIFY(QTest::qWaitFor([&] { return store_->keychainKnown(); }, 5000));
        QCOMPARE(store_->usesKeychain(), wallet);
        const Origins origins = Origins::fromSettings();
        QVERIFY(origins.error.isEmpty());
        Origins::setCurrent(origins);
        Api::I().setBase(origins.server);
        harness::run(App::I().start());
        QVERIFY(Api::I().token());
    }
    QString userId() const { return App::I().user() ? qs(textForm(field(*App::I().user(), "id"))) : QString(); }

    // Where the token of earlier versions was kept, in the wallet or the file.
    bool plainTokenKept() const { return wallet_->wallet().entries().contains(QStringLiteral("Parlemontier/token")) || QFile::exists(store_->plainTokenFilePath()); }

    // What a server received that carries token anywhere: a header, a path, a body.
    static QStringList requestsCarrying(TestServer& server, const QString& token) {
        QStringList out;
        for (const Json& entry : server.log())
            if (qs(entry.dump()).contains(token)) out << qs(entry.dump());
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(bus_.start());
        // The suite's session bus is its own, with a wallet the credential library takes for the desktop's.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "5");
        wallet_ = std::make_unique<WalletService>(bus_);
        QVERIFY(wallet_->ok());
        QVERIFY(first_.start());
        QVERIFY(second_.start());
        QVERIFY(folders_.isValid());
        gPreviousHandler = qInstallMessageHandler(keepMessage);
    }
    void cleanupTestCase() {
        qInstallMessageHandler(gPreviousHandler);
        wallet_.reset();
    }
    void init() {
        wallet_->wallet().clear();
        QMutexLocker lock(&gLogMutex);
        gLog.clear();
    }

    void tokenFileIsPrivate() {
        QtKeyValueStore store;
        store.setUseKeychain(false);
        store.setTokenOrigin(QStringLiteral("http://127.0.0.1:8700"));
        QVERIFY(writeOf(store, "token", "s3cret-token").ok);
        const QString path = store.tokenFilePath();
        QCOMPARE(QFileInfo(path).absolutePath(), store.configDir());
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(QFileInfo(path).absolutePath()), mode_t(0700));

        auto r = readOf(store, "token");
        QVERIFY(r.ok && r.value);
        QCOMPARE(r.value->toString(), QStringLiteral("s3cret-token"));

        // The settings file never holds the token.
        QFile conf(configSettings().fileName());
        if (conf.open(QIODevice::ReadOnly)) QVERIFY(!conf.readAll().contains("s3cret-token"));

        QVERIFY(removeOf(store, "token").ok);
        QVERIFY(!QFile::exists(path));
        r = readOf(store, "token");
        QVERIFY(r.ok && !r.value);
    }

    // The origin names one file of the folder, whatever it holds: nothing in it reaches
    // another folder. Without an origin there is no token to read or keep.
    void theOriginNamesOneFileOfTheFolder_data() {
        QTest::addColumn<QString>("origin");
        QTest::newRow("loopback") << "http://127.0.0.1:8700";
        QTest::newRow("secure with a port") << "https://example.org:8443";
        QTest::newRow("dots and slashes") << "https://../../etc/passwd";
    }
    void theOriginNamesOneFileOfTheFolder() {
        QFETCH(QString, origin);
        QtKeyValueStore store;
        store.setUseKeychain(false);
        store.setTokenOrigin(origin);
        QCOMPARE(QFileInfo(store.tokenFilePath()).absolutePath(), store.configDir());
        QVERIFY(QFileInfo(store.tokenFilePath()).fileName().startsWith(QLatin1String("token-")));
        QVERIFY(writeOf(store, "token", "t-one").ok);
        QVERIFY(QFile::exists(store.tokenFilePath()));
        QVERIFY(removeOf(store, "token").ok);

        store.setTokenOrigin(QString());
        const auto none = readOf(store, "token");
        QVERIFY(none.ok && !none.value);
        QVERIFY(!writeOf(store, "token", "t-nowhere").ok);
    }

    void otherKeysInSettings() {
        configSettings().remove("reminders_on");
        QtKeyValueStore store;
        store.setUseKeychain(false);
        auto missing = readOf(store, "reminders_on");
        QVERIFY(missing.ok && !missing.value);
        writeOf(store, "reminders_on", true);
        auto r = readOf(store, "reminders_on");
        QVERIFY(r.ok && r.value);
        QCOMPARE(r.value->toBool(), true);
    }

    // One configuration signed in on the first server, then pointed at the second: the
    // second never sees the first's token, and back on the first the learner is still known.
    // A second configuration folder is another installation, on the same server too.
    void theTokenStaysWithItsServer_data() {
        QTest::addColumn<bool>("wallet");
        QTest::newRow("credential service") << true;
        QTest::newRow("file only") << false;
    }
    void theTokenStaysWithItsServer() {
        QFETCH(bool, wallet);
        const QString folder = folders_.filePath(QStringLiteral("one-%1").arg(wallet));
        launch(folder, wallet, first_.origin());
        const QString token = *Api::I().token();
        const QString learner = userId();
        const QString firstFile = store_->tokenFilePath();
        if (wallet) {
            QCOMPARE(wallet_->wallet().entries().value(QStringLiteral("Parlemontier/") + store_->tokenEntry()), token);
            QVERIFY(!QFile::exists(firstFile));
        } else {
            QCOMPARE(readOf(*store_, "token").value.value_or(QVariant()).toString(), token);
            QVERIFY(QFile::exists(firstFile));
        }

        second_.clearLog();
        launch(folder, wallet, second_.origin());
        QVERIFY(*Api::I().token() != token);
        QVERIFY(!second_.log().empty());
        QCOMPARE(requestsCarrying(second_, token), QStringList());
        const QString secondToken = *Api::I().token();
        const QString secondFile = store_->tokenFilePath();
        QVERIFY(secondFile != firstFile);

        first_.clearLog();
        launch(folder, wallet, first_.origin());
        QCOMPARE(*Api::I().token(), token);
        QCOMPARE(userId(), learner);
        const std::vector<Json> me = first_.requests(QStringLiteral("/api/me"), QStringLiteral("GET"));
        QVERIFY(!me.empty());
        QCOMPARE(me.front()["headers"].value("authorization", ""), "Bearer " + token.toStdString());
        QCOMPARE(requestsCarrying(first_, secondToken), QStringList());

        // Another folder on the same desktop starts as a new visitor of the same server.
        first_.clearLog();
        launch(folders_.filePath(QStringLiteral("two-%1").arg(wallet)), wallet, first_.origin());
        QVERIFY(*Api::I().token() != token);
        QCOMPARE(requestsCarrying(first_, token), QStringList());

        // No token lies anywhere but in its own place, and none was logged.
        QCOMPARE(filesHolding(folders_.path(), token, {firstFile}), QStringList());
        QCOMPARE(filesHolding(folders_.path(), secondToken, {secondFile}), QStringList());
        QVERIFY(!plainTokenKept());
        QMutexLocker lock(&gLogMutex);
        for (const QString& line : gLog) QVERIFY2(!line.contains(token) && !line.contains(secondToken), qPrintable(line));
    }

    // A token kept under the one plain key of earlier versions was being sent to the server
    // the settings name: it moves there at the first start, once, and the plain entry goes;
    // a configuration pointed at another server afterwards does not take it up.
    void thePlainTokenMovesToTheServerInForce_data() {
        QTest::addColumn<bool>("wallet");
        QTest::newRow("credential service") << true;
        QTest::newRow("file only") << false;
    }
    void thePlainTokenMovesToTheServerInForce() {
        QFETCH(bool, wallet);
        const Json made = first_.account(Json{{"name", "Léa"}, {"onboarded", true}});
        const QString token = str(made["token"]);
        QVERIFY(!token.isEmpty());
        const QString folder = folders_.filePath(QStringLiteral("plain-%1").arg(wallet));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Parlemontier")));
        if (wallet) {
            wallet_->wallet().setEntry(QStringLiteral("Parlemontier"), QStringLiteral("token"), token);
        } else {
            QFile plain(folder + QStringLiteral("/Parlemontier/token"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write(token.toUtf8());
        }
        first_.clearLog();
        launch(folder, wallet, first_.origin());
        QCOMPARE(*Api::I().token(), token);
        QCOMPARE(str(field(*App::I().user(), "name")), QStringLiteral("Léa"));
        QVERIFY(!plainTokenKept());
        QCOMPARE(readOf(*store_, "token").value.value_or(QVariant()).toString(), token);

        second_.clearLog();
        launch(folder, wallet, second_.origin());
        QVERIFY(*Api::I().token() != token);
        QCOMPARE(requestsCarrying(second_, token), QStringList());
        launch(folder, wallet, first_.origin());
        QCOMPARE(*Api::I().token(), token);

        // Signing out removes the token of this server for good, and nothing else comes back.
        harness::run(App::I().signOut());
        QVERIFY(*Api::I().token() != token);
        launch(folder, wallet, first_.origin());
        QVERIFY(*Api::I().token() != token);
        QVERIFY(!plainTokenKept());
    }

    // The App keeps the global pool at one worker for the raster engine: while that worker
    // is busy, the store still learns whether a credential service runs.
    void asksBesideTheGlobalPool() {
        QThreadPool& global = *QThreadPool::globalInstance();
        const int before = global.maxThreadCount();
        global.setMaxThreadCount(1);
        QSemaphore busy;
        global.start([&busy] { busy.acquire(); });
        bool known = false;
        {
            QtKeyValueStore store;
            known = QTest::qWaitFor([&] { return store.keychainKnown(); }, 5000);
        }
        busy.release();
        global.waitForDone();
        global.setMaxThreadCount(before);
        QVERIFY(known);
    }
};

PM_TEST_GUILESS_MAIN(TestHostStore)
#include "tst_host_store.moc"
