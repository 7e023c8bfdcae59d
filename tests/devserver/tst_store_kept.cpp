// What a learner did is still there when the stand-in starts again on its data file: the
// same token finds the same account, with its record, streak, progress, journal, review
// cards, games and class, after a clean stop and after a kill right after an answer.

#include "tests/support/devserver.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kDemoEmail = QStringLiteral("demo@parlemontier.test");
const QString kDemoPassword = QStringLiteral("bonjour-demo");

// What the learner's screens read, one reply per path.
const char* const kReads[] = {"/api/me", "/api/home", "/api/progress", "/api/review", "/api/class", "/api/games", "/api/notebook", "/api/schedule"};

}  // namespace

class TestStoreKept : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    TestServer server_;

    TestServer::Answer post(const QString& path, const Json& body, const QString& token) { return server_.call(QStringLiteral("POST"), path, body, token); }

    // Every read of both learners, with its status.
    Json snapshot(const QString& guest, const QString& demo) {
        Json out = Json::object();
        for (const auto& [who, token] : {std::pair{"guest", guest}, std::pair{"demo", demo}})
            for (const char* path : kReads) {
                const auto a = server_.call(QStringLiteral("GET"), QLatin1String(path), nullptr, token);
                out[who][path] = Json{{"status", a.status}, {"json", a.json}};
            }
        return out;
    }

    // A guest who names themself, does a lesson and a game, sets a plan and joins the demo's
    // class; the demo account signs in and does a review and a game.
    struct Learners {
        QString guest, demo;
    };
    void practise(Learners& l) {
        l = {server_.guestToken(), server_.logIn(kDemoEmail, kDemoPassword)};
        QCOMPARE(server_.call(QStringLiteral("PUT"), QStringLiteral("/api/me"), Json{{"name", "Zoé"}, {"onboarded", true}}, l.guest).status, 200);
        Json lesson = Json::object();
        lesson["speak_score"] = 80;
        lesson["quiz_correct"] = 3;
        QCOMPARE(post(QStringLiteral("/api/lessons/a0-bonjour/complete"), lesson, l.guest).status, 200);
        QCOMPARE(post(QStringLiteral("/api/games/result"), Json{{"game", "gender"}, {"score", 90}}, l.guest).status, 200);
        Json plan = Json::object();
        plan["days"] = Json::array({1, 3});
        plan["time"] = "19:30";
        plan["minutes"] = 15;
        plan["tz"] = "America/Toronto";
        QCOMPARE(server_.call(QStringLiteral("PUT"), QStringLiteral("/api/schedule"), plan, l.guest).status, 200);
        QCOMPARE(post(QStringLiteral("/api/class/join"), Json{{"code", "MTL4RB"}}, l.guest).status, 200);

        const Json due = server_.call(QStringLiteral("GET"), QStringLiteral("/api/review"), nullptr, l.demo).json;
        if (!due.contains("items") || due["items"].empty()) {
            QFAIL("the demo account has no review card due");
        }
        QCOMPARE(post(QStringLiteral("/api/review"), Json{{"item", due["items"][0]["item"]}, {"score", 90}}, l.demo).status, 200);
        QCOMPARE(post(QStringLiteral("/api/review/done"), Json{{"count", 1}, {"avg", 90}}, l.demo).status, 200);
        QCOMPARE(post(QStringLiteral("/api/games/result"), Json{{"game", "gender"}, {"score", 60}}, l.demo).status, 200);
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cleanup() { server_.stop(); }

    void theSameWorkAfterAStop_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("stopped as a learner closes it") << false;
        QTest::newRow("killed right after an answer") << true;
    }
    void theSameWorkAfterAStop() {
        QFETCH(bool, killed);
        const QString file = dir_.filePath(QStringLiteral("%1.sqlite").arg(killed ? QStringLiteral("killed") : QStringLiteral("stopped")));
        QVERIFY(server_.start(file));
        Learners l;
        practise(l);
        if (QTest::currentTestFailed()) return;
        Json before = snapshot(l.guest, l.demo);
        QCOMPARE(before["guest"]["/api/me"]["json"]["user"]["streak"], Json(1));
        QVERIFY(before["guest"]["/api/class"]["json"]["joined"].is_object());
        std::optional<qint64> gained;
        if (killed) {
            // The last change answered, then the process is gone before anything else happens.
            const auto last = post(QStringLiteral("/api/games/result"), Json{{"game", "gender"}, {"score", 70}}, l.guest);
            QCOMPARE(last.status, 200);
            gained = last.json.value("xp", qint64(0));
            QVERIFY(*gained > 0);
            QVERIFY(server_.kill());
        } else {
            QVERIFY(server_.stop());
        }
        QVERIFY(server_.start(file));
        const Json after = snapshot(l.guest, l.demo);
        QCOMPARE(after["guest"]["/api/me"]["status"], Json(200));
        if (gained) {
            // The answered game counts: more experience, one more play; the rest as it was.
            const qint64 xp = before["guest"]["/api/me"]["json"]["user"].value("xp", qint64(0));
            QCOMPARE(after["guest"]["/api/me"]["json"]["user"]["xp"], Json(xp + *gained));
            QVERIFY(after["guest"]["/api/games"] != before["guest"]["/api/games"]);
            for (const char* path : {"/api/review", "/api/class", "/api/notebook", "/api/schedule"}) QVERIFY2(after["guest"][path] == before["guest"][path], path);
            // The demo's class list shows the guest's new figures; its own reads are as they were.
            for (const char* path : kReads)
                if (std::string(path) != "/api/class") QVERIFY2(after["demo"][path] == before["demo"][path], path);
        } else {
            for (const char* who : {"guest", "demo"})
                for (const char* path : kReads)
                    QVERIFY2(after[who][path] == before[who][path], qPrintable(QStringLiteral("%1 %2: %3").arg(who, path, qs(after[who][path].dump().substr(0, 300)))));
        }
        // The demo account is not seeded a second time, and signs in with its password.
        QVERIFY(!server_.logIn(kDemoEmail, kDemoPassword).isEmpty());
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/api/progress"), nullptr, l.demo).json, after["demo"]["/api/progress"]["json"]);
    }

    // A deleted account stays deleted, a reset forgets everything, and ids are not handed out
    // twice across a restart.
    void deletionsAndResetsAreKeptToo() {
        const QString file = dir_.filePath(QStringLiteral("reset.sqlite"));
        QVERIFY(server_.start(file));
        const QString gone = server_.guestToken();
        const QString kept = server_.guestToken();
        const QString goneId = qs(server_.call(QStringLiteral("GET"), QStringLiteral("/api/me"), nullptr, gone).json["user"].value("id", ""));
        QCOMPARE(server_.call(QStringLiteral("DELETE"), QStringLiteral("/api/me"), nullptr, gone).status, 204);
        QVERIFY(server_.stop());
        QVERIFY(server_.start(file));
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/api/me"), nullptr, gone).status, 401);
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/api/me"), nullptr, kept).status, 200);
        const QString fresh = qs(server_.call(QStringLiteral("POST"), QStringLiteral("/api/auth/guest")).json["user"].value("id", ""));
        QVERIFY(!fresh.isEmpty());
        QVERIFY(fresh != goneId);

        server_.reset();
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/api/me"), nullptr, kept).status, 401);
        QVERIFY(server_.kill());
        QVERIFY(server_.start(file));
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/api/me"), nullptr, kept).status, 401);
        QVERIFY(!server_.logIn(kDemoEmail, kDemoPassword).isEmpty());
    }
};

PM_TEST_GUILESS_MAIN(TestStoreKept)
#include "tst_store_kept.moc"
