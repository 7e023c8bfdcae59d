// The host's key-value store: the token in an owner-only file when no credential
// service runs, everything else in the settings file, and never the token there.

#include "host/services/key_value_store_qt.h"
#include "tests/support/harness.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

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
};

PM_TEST_GUILESS_MAIN(TestHostStore)
#include "tst_host_store.moc"
