// Where the app may talk to: secure addresses anywhere, plain ones only on this machine.

#include "app/base/origins.h"

#include <QSettings>
#include <QTest>

// TestOrigins checks how a configured address is cut down to scheme, host and port, and when it is
// accepted. Secure addresses are accepted anywhere. Plain ones are accepted only for loopback
// hosts: the 127 range, localhost and ::1.
class TestOrigins : public QObject {
    Q_OBJECT
private slots:
    void server_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("origin");  // "" when refused
        QTest::newRow("stand-in") << "http://127.0.0.1:8700"
                                  << "http://127.0.0.1:8700";
        QTest::newRow("loopback range") << "http://127.8.9.10:80"
                                        << "http://127.8.9.10:80";
        QTest::newRow("localhost") << "http://localhost:8700/"
                                   << "http://localhost:8700";
        QTest::newRow("ipv6 loopback") << "http://[::1]:8700"
                                       << "http://[::1]:8700";
        // The path and trailing slash are dropped, leaving the origin only.
        QTest::newRow("https with path") << "https://api.example.org/some/path/"
                                         << "https://api.example.org";
        QTest::newRow("plain remote") << "http://api.example.org"
                                      << "";
        // A private-network address is not loopback, so plain http to it is refused.
        QTest::newRow("plain private") << "http://192.168.1.4:8700"
                                       << "";
        QTest::newRow("other scheme") << "ftp://example.org"
                                      << "";
        // An address carrying user credentials is refused even over https.
        QTest::newRow("credentials") << "https://user:pw@example.org"
                                     << "";
        QTest::newRow("not an address") << "example"
                                        << "";
    }
    void server() {
        QFETCH(QString, given);
        QFETCH(QString, origin);
        const Origins o = Origins::from(given, QStringLiteral("wss://stt.example.org"));
        QCOMPARE(o.server, origin);
        // error is set exactly when server is left empty.
        QCOMPARE(o.error.isEmpty(), !origin.isEmpty());
    }

    void speechToText() {
        QCOMPARE(Origins::from("https://a.org", "ws://127.0.0.1:8700").stt, QStringLiteral("ws://127.0.0.1:8700"));
        QCOMPARE(Origins::from("https://a.org", "wss://api.example.io").stt, QStringLiteral("wss://api.example.io"));
        const Origins plain = Origins::from("https://a.org", "ws://stt.example.org");
        QVERIFY(plain.stt.isEmpty());
        QVERIFY(plain.error.contains("wss://"));
    }

    // Writes both keys to the user-scope settings file and reads them back through fromSettings. A
    // plain remote server then yields an error. Clearing the file falls back to the loopback
    // default.
    void settingsFileOverridesDefaults() {
        // XDG_CONFIG_HOME is this suite's own folder.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Parlemontier", "Parlemontier");
        QVERIFY(s.fileName().endsWith("Parlemontier/Parlemontier.conf"));
        s.setValue("server", "https://learn.example.org");
        s.setValue("stt", "wss://stt.example.org");
        // sync writes the values to the file before fromSettings opens it.
        s.sync();
        const Origins o = Origins::fromSettings();
        QCOMPARE(o.server, QStringLiteral("https://learn.example.org"));
        QCOMPARE(o.stt, QStringLiteral("wss://stt.example.org"));
        s.setValue("server", "http://learn.example.org");
        s.sync();
        QVERIFY(!Origins::fromSettings().error.isEmpty());
        s.clear();
        s.sync();
        QCOMPARE(Origins::fromSettings().server, QStringLiteral("http://127.0.0.1:8700"));
    }
};

PM_TEST_GUILESS_MAIN(TestOrigins)
#include "tst_origins.moc"
