// The grammar checker the stand-in's editor keeps: one process for the stand-in's life,
// started at the first correction; a checker that dies leaves the editor its own rules, and
// the next correction starts it again; it ends with the stand-in, even one killed outright.

#include "tests/support/devserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <signal.h>

namespace {

// The processes whose parent is pid, read from /proc.
QList<qint64> childrenOf(qint64 pid) {
    QList<qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid …": the name may hold spaces, so read after its last ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == pid) out << child;
    }
    return out;
}

// Running, or asleep: not ended (an ended process may linger unreaped as a zombie).
bool alive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return !state.isEmpty() && state != "Z" && state != "X";
}

}  // namespace

class TestEditorChecker : public QObject {
    Q_OBJECT

    static Json correct(TestServer& server, const QString& token, const QString& text) {
        Json body = Json::object();
        body["task_id"] = 1;
        body["text"] = ss(text);
        return server.call(QStringLiteral("POST"), QStringLiteral("/api/games/newsroom/correct"), body, token).json;
    }
    static QString corrected(const Json& reply) { return qs(reply.value("corrected", std::string())); }

private slots:
    void oneCheckerFromTheFirstCorrection() {
        TestServer server;
        QVERIFY(server.start());
        const QString token = server.accountToken(Json::object());
        // A stand-in that keeps nothing waits for the first correction.
        QCOMPARE(childrenOf(server.pid()).size(), 0);
        QCOMPARE(corrected(correct(server, token, QStringLiteral("Je mange la pain."))), QStringLiteral("Je mange le pain."));
        const QList<qint64> first = childrenOf(server.pid());
        QCOMPARE(first.size(), 1);
        for (const char* text : {"Nous sommes allé au parc.", "Les élèves se concentre.", "Il c'est marié."}) correct(server, token, QString::fromUtf8(text));
        QCOMPARE(childrenOf(server.pid()), first);
    }

    // Killed under the editor: the correction goes on with the editor's own rules (« je ai »
    // is one of them), and the next one has the checker back (« la pain » is the checker's).
    void aDeadCheckerLeavesTheOwnRules() {
        TestServer server;
        QVERIFY(server.start());
        const QString token = server.accountToken(Json::object());
        correct(server, token, QStringLiteral("Bonjour."));
        const QList<qint64> checker = childrenOf(server.pid());
        QCOMPARE(checker.size(), 1);
        ::kill(pid_t(checker.first()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(checker.first()) || childrenOf(server.pid()).isEmpty(), 10000);
        const Json own = correct(server, token, QStringLiteral("je ai faim."));
        QCOMPARE(corrected(own), QStringLiteral("J'ai faim."));
        QCOMPARE(corrected(correct(server, token, QStringLiteral("Je voudrais une pain au chocolat."))), QStringLiteral("Je voudrais un pain au chocolat."));
        QCOMPARE(childrenOf(server.pid()).size(), 1);
    }

    // A checker that stops answering holds no correction up: the editor answers with its own
    // rules once its wait is over, ends that checker, and starts another for the next one.
    void aSilentCheckerHoldsNothingUp() {
        TestServer server;
        QVERIFY(server.start());
        const QString token = server.accountToken(Json::object());
        correct(server, token, QStringLiteral("Bonjour."));
        const QList<qint64> checker = childrenOf(server.pid());
        QCOMPARE(checker.size(), 1);
        ::kill(pid_t(checker.first()), SIGSTOP);
        QCOMPARE(corrected(correct(server, token, QStringLiteral("je ai faim."))), QStringLiteral("J'ai faim."));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(checker.first()), 10000);
        QCOMPARE(corrected(correct(server, token, QStringLiteral("Je mange la pain."))), QStringLiteral("Je mange le pain."));
    }

    // No checker outlives its stand-in, whether it was stopped or killed.
    void theCheckerEndsWithTheStandIn_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("stopped") << false;
        QTest::newRow("killed") << true;
    }
    void theCheckerEndsWithTheStandIn() {
        QFETCH(bool, killed);
        TestServer server;
        QVERIFY(server.start());
        const QString token = server.accountToken(Json::object());
        correct(server, token, QStringLiteral("Bonjour."));
        const QList<qint64> checker = childrenOf(server.pid());
        QCOMPARE(checker.size(), 1);
        QVERIFY(killed ? server.kill() : server.stop());
        QTRY_VERIFY_WITH_TIMEOUT(!alive(checker.first()), 10000);
    }
};

PM_TEST_MAIN(TestEditorChecker)
#include "tst_editor_checker.moc"
