// The host's key-value store: the token in an owner-only file when no credential
// service runs, everything else in the settings file, and never the token there; its
// question to the session bus runs beside Qt's global pool, never behind its work.

#include "host/services/key_value_store_qt.h"
#include "tests/support/harness.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSettings>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

namespace {
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
}
}  // namespace

class TestHostStore : public QObject {
    Q_OBJECT
private slots:
    // No session bus is started for the suite: the store finds none and says so.
    void initTestCase() { qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"); }

    void tokenFileIsPrivate() {
        QtKeyValueStore store;
        store.setUseKeychain(false);
        auto w = harness::run([&]() -> QCoro::Task<platform::StoreResult> { co_return co_await store.write("token", "s3cret-token"); }());
        QVERIFY(w.ok);
        const QString path = store.secretFilePath("token");
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(QFileInfo(path).absolutePath()), mode_t(0700));

        auto r = harness::run([&]() -> QCoro::Task<platform::StoreResult> { co_return co_await store.read("token"); }());
        QVERIFY(r.ok && r.value);
        QCOMPARE(r.value->toString(), QStringLiteral("s3cret-token"));

        // The settings file never holds the token.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Parlemontier", "Parlemontier");
        QFile conf(s.fileName());
        if (conf.open(QIODevice::ReadOnly)) QVERIFY(!conf.readAll().contains("s3cret-token"));

        auto rm = harness::run([&]() -> QCoro::Task<platform::StoreResult> { co_return co_await store.remove("token"); }());
        QVERIFY(rm.ok);
        QVERIFY(!QFile::exists(path));
        r = harness::run([&]() -> QCoro::Task<platform::StoreResult> { co_return co_await store.read("token"); }());
        QVERIFY(r.ok && !r.value);
    }

    void otherKeysInSettings() {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Parlemontier", "Parlemontier").remove("reminders_on");
        QtKeyValueStore store;
        store.setUseKeychain(false);
        auto missing = harness::run([&]() -> QCoro::Task<platform::StoreResult> { co_return co_await store.read("reminders_on"); }());
        QVERIFY(missing.ok && !missing.value);
        harness::run([&]() -> QCoro::Task<platform::StoreResult> { co_return co_await store.write("reminders_on", true); }());
        auto r = harness::run([&]() -> QCoro::Task<platform::StoreResult> { co_return co_await store.read("reminders_on"); }());
        QVERIFY(r.ok && r.value);
        QCOMPARE(r.value->toBool(), true);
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
