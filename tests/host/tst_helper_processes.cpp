// The helper processes a suite starts end with it, also when it crashes: a stand-in server
// left running would hold CTest's output pipe until the time limit.

#include "tests/support/devserver.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {
// Alive and not a zombie waiting for a reaper.
bool alive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (::kill(pid_t(pid), 0) != 0 || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}
}  // namespace

class TestHelperProcesses : public QObject {
    Q_OBJECT
private slots:
    void standInServerEndsWithACrashedSuite() {
        QProcess suite;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PM_CRASH_AFTER_SERVER"), QStringLiteral("1"));
        suite.setProcessEnvironment(env);
        suite.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(suite.waitForStarted(5000));
        QVERIFY(suite.waitForFinished(30000));
        QCOMPARE(suite.exitStatus(), QProcess::CrashExit);
        const qint64 server = suite.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(server > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(server), 5000);
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("PM_CRASH_AFTER_SERVER")) {
        // The crashing suite: starts the stand-in server, says its pid, and aborts.
        QCoreApplication app(argc, argv);
        TestServer server;
        if (!server.start()) return 2;
        std::printf("%lld\n", server.pid());
        std::fflush(stdout);
        std::abort();
    }
    QCoreApplication app(argc, argv);
    TestHelperProcesses t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_helper_processes.moc"
