// The stand-in's Today plan follows the learner: nothing is ticked on a first day, a step
// is ticked when the learner did that very step (and keeps showing what was done), the plan
// starts at the placed level within the places the town has opened, stays as it is for the
// day, and the demo account's plan goes on from its history.

#include "tests/support/devserver.h"

#include <QTest>

#include <set>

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
    // The places the town shows open to this learner.
    std::set<std::string> openPlaces(const QString& token) {
        std::set<std::string> out;
        const Json districts = get("/api/town", token)["districts"];
        for (const Json& d : districts)
            if (d["open"] == true)
                for (const Json& p : d["places"]) out.insert(p["id"].get<std::string>());
        return out;
    }
    // A conversation at a town place, talked through with its own ideas.
    void talkAt(const std::string& place, const QString& token) {
        const auto open = post("/api/sessions", Json{{"kind", "scene"}, {"ref", place}, {"level", 1}}, token);
        QCOMPARE(open.status, 200);
        const QString id = QString::number(open.json["id"].get<qint64>());
        for (int turn = 0; turn < 10; ++turn) {
            const Json ideas = post("/api/sessions/" + id + "/suggest", Json::object(), token).json["options"];
            if (!ideas.is_array() || ideas.empty()) break;
            if (post("/api/sessions/" + id + "/turn", Json{{"text", ideas[0]["fr"]}}, token).json.value("over", false)) break;
        }
        QCOMPARE(post("/api/sessions/" + id + "/finish", Json::object(), token).status, 200);
    }
    // The steps with their "done" and "sub" left out: what the plan offers.
    static Json offered(Json steps) {
        for (Json& s : steps) {
            s.erase("done");
            s.erase("sub");
        }
        return steps;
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
    // there, with no beginners' basics; its town mission is in La Gare, the district of its
    // level, which a placement opens with every district below it.
    void aPlacementStartsThePlanThere_data() {
        QTest::addColumn<bool>("byCheck");
        QTest::newRow("record") << false;
        QTest::newRow("level check") << true;
    }
    void aPlacementStartsThePlanThere() {
        QFETCH(bool, byCheck);
        const QString token = byCheck ? learner() : learner(Json{{"start_level", "B1"}});
        if (byCheck) QCOMPARE(post("/api/placement", Json{{"correct", Json{{"A1", 3}, {"A2", 3}, {"B1", 2}}}}, token).json["start_level"], Json("B1"));
        const Json plan = steps(token);
        QCOMPARE(kinds(plan), (std::vector<std::string>{"lesson", "scene", "game"}));
        const Json next = get("/api/lessons", token)["next"];
        QCOMPARE(next, Json("b1-avis"));
        QCOMPARE(stepOf(plan, "lesson")["ref"], next);
        QCOMPARE(stepOf(plan, "scene")["ref"], Json("guichet"));
    }

    // Whatever the level and however far the town has opened, the plan's mission is one the
    // town lets the learner walk into; once Le Marché opens, a B1 learner is sent there.
    // A placement opens its level's district and those below it: the mission is in the
    // highest of them that has places (Le Centre for beginners, La Gare from B1 up).
    void thePlanNeverNamesALockedPlace_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("district");
        QTest::newRow("A0") << "A0"
                            << "boulangerie" << 0;
        QTest::newRow("A1") << "A1"
                            << "boulangerie" << 0;
        QTest::newRow("A2") << "A2"
                            << "etal-fruits" << 1;
        QTest::newRow("B1") << "B1"
                            << "guichet" << 2;
        QTest::newRow("B2") << "B2"
                            << "guichet" << 2;
        QTest::newRow("C1") << "C1"
                            << "guichet" << 2;
    }
    void thePlanNeverNamesALockedPlace() {
        QFETCH(QString, level);
        QFETCH(QString, place);
        QFETCH(int, district);
        const QString token = learner(Json{{"start_level", ss(level)}});
        const Json scene = stepOf(steps(token), "scene");
        QVERIFY(scene.is_object());
        const std::set<std::string> open = openPlaces(token);
        QVERIFY2(open.count(scene["ref"].get<std::string>()), scene.dump().c_str());
        QCOMPARE(scene["ref"], Json(ss(place)));
        // The mission done counts in the town where it is shown.
        talkAt(scene["ref"].get<std::string>(), token);
        const Json shown = get("/api/town", token)["districts"][size_t(district)];
        QCOMPARE(shown["open"], Json(true));
        QCOMPARE(shown["places"][0]["times"], Json(1));
    }

    // An A1 learner opens Le Marché by finishing three places of Le Centre, and La Gare stays
    // locked; the next day's plan names a place the town has open.
    void anA1LearnerGoesWhereTheTownIsOpen() {
        const QString token = learner(Json{{"start_level", "A1"}});
        QVERIFY(!openPlaces(token).count("etal-fruits"));
        for (const char* place : {"boulangerie", "cafe", "pharmacie"}) talkAt(place, token);
        QVERIFY(openPlaces(token).count("etal-fruits"));
        QVERIFY(!openPlaces(token).count("guichet"));
        // The stand-in's day stays moved: the later cases make learners of their own.
        QCOMPARE(post("/_dev/day", Json{{"days", 1}}, {}).status, 200);
        QVERIFY(openPlaces(token).count(stepOf(steps(token), "scene")["ref"].get<std::string>()));
    }

    // Practice of a step's kind that is not that step ticks nothing, and the plan offers the
    // same steps all day, whatever the learner does and however the weakest skill moves.
    void onlyThatStepIsTickedAndThePlanStays() {
        const QString token = learner();
        const Json plan = steps(token);
        const Json lesson = stepOf(plan, "lesson");
        const Json basics = stepOf(plan, "basics");
        const Json game = stepOf(plan, "game");

        // Another lesson, another topic, another place and another game.
        const Json lessons = get("/api/lessons", token)["lessons"];
        std::string otherLesson;
        for (const Json& l : lessons)
            if (l["id"] != lesson["ref"] && l.value("locked", false) == false) otherLesson = l["id"].get<std::string>();
        QVERIFY(!otherLesson.empty());
        QCOMPARE(post(qs("/api/lessons/" + otherLesson + "/complete"), Json{{"quiz_correct", 3}, {"speak_score", 90}}, token).status, 200);
        std::string otherTopic;
        const Json topics = get("/api/basics", token)["topics"];
        for (const Json& t : topics)
            if (t["id"] != basics["ref"]) otherTopic = t["id"].get<std::string>();
        QVERIFY(!otherTopic.empty());
        QCOMPARE(post(qs("/api/basics/" + otherTopic + "/complete"), Json{{"score", 90}}, token).status, 200);
        talkAt("cafe", token);
        const std::string otherGame = game["ref"] == Json("listening") ? "reading" : "listening";
        // A very low score moves the weakest skill: the game offered stays.
        QCOMPARE(post("/api/games/result", Json{{"game", otherGame}, {"score", 0}}, token).status, 200);

        Json now = steps(token);
        QCOMPARE(offered(now), offered(plan));
        for (const Json& s : now) QVERIFY2(s["done"] == false, s.dump().c_str());

        // The step itself ticks its step alone.
        QCOMPARE(post(qs("/api/lessons/" + lesson["ref"].get<std::string>() + "/complete"), Json{{"quiz_correct", 3}}, token).status, 200);
        now = steps(token);
        QCOMPARE(offered(now), offered(plan));
        for (const Json& s : now) QCOMPARE(s["done"], Json(s["kind"] == "lesson"));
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
