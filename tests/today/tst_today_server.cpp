// The stand-in's Today plan follows the learner: nothing is ticked on a first day, a step
// is ticked when the learner did it (and keeps showing what was done), the plan starts at
// the placed level, and the demo account's plan goes on from its history.

#include "tests/support/devserver.h"

#include <QTest>

class TestTodayServer : public QObject {
    Q_OBJECT
    TestServer server_;

    QString learner(Json user = Json::object()) { return server_.accountToken(std::move(user), true); }
    Json get(const QString& path, const QString& token) { return server_.call("GET", path, nullptr, token).json; }
    TestServer::Answer post(const QString& path, const Json& body, const QString& token) { return server_.call("POST", path, body, token); }
    Json steps(const QString& token) { return get("/api/home", token)["steps"]; }
    static Json stepOf(const Json& steps, const std::string& kind) {
        for (const Json& s : steps)
            if (s["kind"] == kind) return s;
        return nullptr;
    }
    static std::vector<std::string> kinds(const Json& steps) {
        std::vector<std::string> out;
        for (const Json& s : steps) out.push_back(s["kind"].get<std::string>());
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void aFirstDayHasNothingDone() {
        const Json plan = steps(learner());
        QCOMPARE(kinds(plan), (std::vector<std::string>{"basics", "lesson", "scene", "game"}));  // no cards to review yet
        for (const Json& s : plan) {
            QVERIFY2(s["done"] == false, s.dump().c_str());
            QVERIFY(!s["title"].get<std::string>().empty());
            QVERIFY(s["minutes"].get<qint64>() > 0);
        }
        QCOMPARE(stepOf(plan, "scene")["title"], Json("At the bakery"));
        QCOMPARE(stepOf(plan, "scene")["ref"], Json("boulangerie"));
        QCOMPARE(stepOf(plan, "lesson")["ref"], get("/api/lessons", learner())["next"]);
    }

    // Each step done as the learner does it, and the done step shows what was done, though the
    // course, the basics and the town have moved on.
    void aStepIsDoneWhenTheLearnerDidIt() {
        const QString token = learner();
        const Json before = steps(token);
        const Json lesson = stepOf(before, "lesson");
        const Json basics = stepOf(before, "basics");
        const Json l = get(qs("/api/lessons/" + lesson["ref"].get<std::string>()), token);
        QCOMPARE(post(qs("/api/lessons/" + lesson["ref"].get<std::string>() + "/complete"), Json{{"quiz_correct", l["quiz"].size()}}, token).status, 200);
        Json plan = steps(token);
        QCOMPARE(stepOf(plan, "lesson")["done"], Json(true));
        QCOMPARE(stepOf(plan, "lesson")["ref"], lesson["ref"]);
        QCOMPARE(stepOf(plan, "lesson")["title"], lesson["title"]);
        QCOMPARE(stepOf(plan, "basics")["done"], Json(false));

        QCOMPARE(post(qs("/api/basics/" + basics["ref"].get<std::string>() + "/complete"), Json{{"score", 90}}, token).status, 200);
        plan = steps(token);
        QCOMPARE(stepOf(plan, "basics")["done"], Json(true));
        QCOMPARE(stepOf(plan, "basics")["ref"], basics["ref"]);
        QCOMPARE(stepOf(plan, "scene")["done"], Json(false));

        const auto open = post("/api/sessions", Json{{"kind", "scene"}, {"ref", "boulangerie"}, {"level", 1}}, token);
        const QString id = QString::number(open.json["id"].get<qint64>());
        post("/api/sessions/" + id + "/turn", Json{{"text", "Bonjour, une baguette s'il vous plaît."}}, token);
        post("/api/sessions/" + id + "/finish", Json::object(), token);
        plan = steps(token);
        QCOMPARE(stepOf(plan, "scene")["done"], Json(true));
        QCOMPARE(stepOf(plan, "scene")["title"], Json("At the bakery"));

        const std::string game = stepOf(plan, "game")["ref"].get<std::string>();
        QCOMPARE(stepOf(plan, "game")["done"], Json(false));
        QCOMPARE(post("/api/games/result", Json{{"game", game}, {"score", 70}}, token).status, 200);
        plan = steps(token);
        QCOMPARE(stepOf(plan, "game")["done"], Json(true));
        QCOMPARE(stepOf(plan, "game")["ref"], Json(game));
        for (const Json& s : plan) QVERIFY2(s["done"] == true, s.dump().c_str());
    }

    // Placed at B1, by the record or by the level check alone: the plan and the lessons start
    // there, with a town mission of that level and no beginners' basics.
    void aPlacementStartsThePlanThere_data() {
        QTest::addColumn<bool>("byCheck");
        QTest::newRow("record") << false;
        QTest::newRow("level check") << true;
    }
    void aPlacementStartsThePlanThere() {
        QFETCH(bool, byCheck);
        const QString token = byCheck ? learner() : learner(Json{{"start_level", "B1"}});
        if (byCheck)
            QCOMPARE(post("/api/placement", Json{{"correct", Json{{"A1", 3}, {"A2", 3}, {"B1", 2}}}}, token).json["start_level"], Json("B1"));
        const Json plan = steps(token);
        QCOMPARE(kinds(plan), (std::vector<std::string>{"lesson", "scene", "game"}));
        const Json next = get("/api/lessons", token)["next"];
        QCOMPARE(next, Json("b1-avis"));
        QCOMPARE(stepOf(plan, "lesson")["ref"], next);
        QCOMPARE(stepOf(plan, "scene")["ref"], Json("guichet"));
    }

    // The demo account's plan goes on from its four weeks: cards are due, and the lesson is
    // one it has not done.
    void theDemoPlanGoesOn() {
        const QString token = server_.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo"));
        const Json plan = steps(token);
        const Json review = stepOf(plan, "review");
        QVERIFY(review.is_object());
        QCOMPARE(review["done"], Json(false));
        const Json lessons = get("/api/lessons", token);
        const Json lesson = stepOf(plan, "lesson");
        QCOMPARE(lesson["ref"], lessons["next"]);
        for (const Json& l : lessons["lessons"])
            if (l["id"] == lesson["ref"]) QCOMPARE(l["done"], Json(false));
        // Its weakest skill picks the game.
        const Json readiness = get("/api/home", token)["readiness"];
        QVERIFY(readiness.contains("weakest_area"));
        QVERIFY(stepOf(plan, "game").is_object());
    }
};

PM_TEST_MAIN(TestTodayServer)
#include "tst_today_server.moc"
