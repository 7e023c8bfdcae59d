// One set of levels: after an evening of practice, a newsroom piece and a rehearsal, each
// skill shows one figure on every route that reports it, from its strongest evidence, and
// the readiness grows with what the evidence shows, not with the number of activities.

#include "tests/support/devserver.h"
#include "tests/support/spoken_talk.h"

#include <QTest>

class TestLevelsServer : public QObject {
    Q_OBJECT
    TestServer server_;

    QString learner(Json user = Json::object()) { return server_.accountToken(std::move(user), true); }
    Json readiness(const QString& token) { return server_.call("GET", "/api/progress", nullptr, token).json["readiness"]; }
    TestServer::Answer post(const QString& path, const Json& body, const QString& token) { return server_.call("POST", path, body, token); }

    // The level each route reports for a skill must be the same.
    void sameEverywhere(const QString& token, const std::string& skill, const Json& level) {
        const Json p = readiness(token);
        QCOMPARE(p["areas"][skill]["nclc"], level);
        QCOMPARE(server_.call("GET", "/api/home", nullptr, token).json["readiness"], p);
    }

    Json write(const QString& token, const std::string& text) {
        const auto reply = post("/api/games/newsroom/correct", Json{{"text", text}, {"task_id", 2}}, token);
        [&] { QCOMPARE(reply.status, 200); }();
        return reply.json;
    }

    static Json rehearsal(Json listening, Json reading, Json writing, Json speaking) {
        Json body = Json::object();
        body["listening_pct"] = std::move(listening);
        body["reading_pct"] = std::move(reading);
        body["writing_nclc"] = std::move(writing);
        body["speaking_score"] = std::move(speaking);
        return body;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void anEveningGivesOneFigurePerSkill() {
        const QString token = learner(Json{{"start_level", "B1"}, {"target_nclc", 7}});
        QCOMPARE(readiness(token)["percent"], Json(0.0));

        // One perfect round of a game per skill is four activities, not four assessments: the
        // readiness they give is a third of what the same levels would give as assessments.
        for (const char* game : {"listening", "reading", "builder", "taxi"}) QCOMPARE(post("/api/games/result", Json{{"game", game}, {"score", 100}}, token).status, 200);
        const Json practised = readiness(token);
        QCOMPARE(practised["areas"].size(), size_t(4));
        QVERIFY2(practised["percent"].get<double>() <= 100.0 / 3, practised.dump().c_str());
        QVERIFY(practised["percent"].get<double>() > 0);

        // The editor's estimate of a text is the writing level, as the newsroom showed it.
        const Json first = write(token,
                                 "Hier soir, la neige est tombée sur la ville. Les voisins ont aidé les enfants parce que les rues étaient "
                                 "dangereuses. Ensuite, ils ont bu un chocolat chaud ensemble.");
        sameEverywhere(token, "writing", first["nclc"]);
        std::string longer = "Hier soir, une grande tempête a frappé Parlemontier. ";
        for (int i = 0; i < 8; ++i)
            longer +=
                "Les voisins ont déneigé les rues, donc les enfants sont allés à l'école. Cependant, les bus étaient en retard, par exemple "
                "le bus du matin. ";
        const Json second = write(token, longer);
        QVERIFY2(second["nclc"] != first["nclc"], second.dump().c_str());  // the case needs two different estimates
        sameEverywhere(token, "writing", second["nclc"]);
        const double beforeRehearsal = readiness(token)["percent"].get<double>();

        // A rehearsal left before any part was scored changes nothing.
        const Json before = readiness(token);
        const Json pastBefore = server_.call("GET", "/api/exam", nullptr, token).json["past"];
        const auto stopped = post("/api/exam/result", rehearsal(nullptr, nullptr, nullptr, nullptr), token);
        QCOMPARE(stopped.status, 200);
        QCOMPARE(stopped.json["parts"], Json(0));
        QCOMPARE(readiness(token), before);
        QCOMPARE(server_.call("GET", "/api/exam", nullptr, token).json["past"], pastBefore);

        // The rehearsal's parts are the levels, on every route, whatever the practice said; its
        // speaking part is its debate, said aloud.
        talkAloud(server_, token, "debate", server_.call("GET", "/api/exam", nullptr, token).json["speaking"]["id"], 2);
        const auto done = post("/api/exam/result", rehearsal(80, 60, 10, 95), token);
        QCOMPARE(done.status, 200);
        const Json said = done.json["nclc"];
        QCOMPARE(said, (Json{{"listening", 8}, {"reading", 6}, {"writing", 10}, {"speaking", 10}}));
        for (const char* skill : {"listening", "reading", "writing", "speaking"}) sameEverywhere(token, skill, said[skill]);
        const Json after = readiness(token);
        QCOMPARE(after["weakest_area"], Json("reading"));  // the one part below the target
        QVERIFY(after["percent"].get<double>() > beforeRehearsal);
        QVERIFY(after["percent"].get<double>() < 100);

        // Practice afterwards is weaker evidence: the rehearsal's figures stand.
        QCOMPARE(post("/api/games/result", Json{{"game", "listening"}, {"score", 10}}, token).status, 200);
        write(token, first["corrected"].get<std::string>());
        for (const char* skill : {"listening", "reading", "writing", "speaking"}) sameEverywhere(token, skill, said[skill]);
        QCOMPARE(readiness(token)["percent"], after["percent"]);
    }

    // A part the rehearsal did not score leaves that skill to the rest of the evidence, and a
    // level above the scale's top score is still shown as the rehearsal gave it.
    void aPartNotScoredLeavesItsSkill() {
        const QString token = learner(Json{{"start_level", "B2"}, {"target_nclc", 9}});
        QCOMPARE(post("/api/games/result", Json{{"game", "reading"}, {"score", 100}}, token).status, 200);
        const Json reading = readiness(token)["areas"]["reading"];
        QCOMPARE(post("/api/exam/result", rehearsal(nullptr, nullptr, 12, nullptr), token).status, 200);
        const Json after = readiness(token);
        QCOMPARE(after["areas"]["reading"], reading);
        QCOMPARE(after["areas"]["writing"]["nclc"], Json(12));
        QVERIFY(!after["areas"].contains("listening"));
    }
};

PM_TEST_MAIN(TestLevelsServer)
#include "tst_levels_server.moc"
