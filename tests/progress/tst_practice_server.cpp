// What a learner does counts where the app shows it: every kind of practice lights the day
// and keeps the streak, the hub counts the plays of the games that post no score, a
// mission's reward reaches the flat, a teacher sees basics and missions, a rehearsal feeds
// the readiness, the partner's corrections reach the notebook, and the levels claim no
// more than the practice shows.

#include "tests/support/devserver.h"
#include "tests/support/spoken_talk.h"

#include <QDate>
#include <QTest>

class TestPracticeServer : public QObject {
    Q_OBJECT
    TestServer server_;

    QString learner(Json user = Json::object(), bool guest = true) { return server_.accountToken(std::move(user), guest); }
    Json get(const QString& path, const QString& token) { return server_.call("GET", path, nullptr, token).json; }
    TestServer::Answer post(const QString& path, const Json& body, const QString& token) { return server_.call("POST", path, body, token); }

    // The stand-in's day, which a test may have moved.
    QString today() { return qs(post("/_dev/day", Json{{"days", 0}}, {}).json["today"].get<std::string>()); }
    void moveDays(int days) { QCOMPARE(post("/_dev/day", Json{{"days", days}}, {}).status, 200); }
    static bool stepDone(const Json& home, const std::string& kind) {
        for (const Json& st : home["steps"])
            if (st["kind"] == kind) return st["done"].get<bool>();
        return false;
    }

    // Talks a conversation through with the first idea the partner suggests each turn, until
    // it is over; returns the finish record.
    Json talkThrough(const QString& token, const std::string& kind, const Json& ref, int level = 1) {
        const auto open = post("/api/sessions", Json{{"kind", kind}, {"ref", ref}, {"level", level}}, token);
        if (open.status != 200) return nullptr;
        const QString id = QString::number(open.json["id"].get<qint64>());
        for (int turn = 0; turn < 10; ++turn) {
            const Json ideas = post("/api/sessions/" + id + "/suggest", Json::object(), token).json["options"];
            if (!ideas.is_array() || ideas.empty()) break;
            const auto said = post("/api/sessions/" + id + "/turn", Json{{"text", ideas[0]["fr"]}, {"spoken_seconds", 30.0}}, token);
            if (said.status != 200 || said.json.value("over", false)) break;
        }
        return post("/api/sessions/" + id + "/finish", Json::object(), token).json;
    }
    // One said line, then the finish record.
    Json sayThenFinish(const QString& token, const std::string& kind, const Json& ref, const std::string& text) {
        const auto open = post("/api/sessions", Json{{"kind", kind}, {"ref", ref}, {"level", 1}}, token);
        if (open.status != 200) return nullptr;
        const QString id = QString::number(open.json["id"].get<qint64>());
        post("/api/sessions/" + id + "/turn", Json{{"text", text}, {"spoken_seconds", 3.0}}, token);
        return post("/api/sessions/" + id + "/finish", Json::object(), token).json;
    }
    Json gameOf(const QString& token, const std::string& id) {
        const Json games = get("/api/games", token)["games"];
        for (const Json& g : games)
            if (g["id"] == id) return g;
        return nullptr;
    }
    std::string firstId(const QString& path, const char* key, const QString& token) {
        const Json list = get(path, token)[key];
        if (!list.is_array() || list.empty()) return {};
        const Json& id = list[0]["id"];
        return id.is_string() ? id.get<std::string>() : id.dump();
    }
    static Json newsroomText() {
        Json body = Json::object();
        body["task_id"] = "t1";
        body["text"] =
            "Hier, je suis allé au marché avec ma sœur. Nous avons acheté des pommes et du pain, parce que "
            "nous voulions faire un pique-nique. Ensuite, nous avons mangé au parc.";
        return body;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    // Each kind of practice, done once by a new learner: the day lights up with the
    // experience it gave, the streak starts and the record holds that experience.
    void everyPracticeLightsTheDay_data() {
        QTest::addColumn<QString>("practice");
        for (const char* p : {"basics", "story", "review", "verbs", "conversation", "rehearsal", "newsroom", "game"}) QTest::newRow(p) << QString::fromLatin1(p);
    }
    void everyPracticeLightsTheDay() {
        QFETCH(QString, practice);
        const QString token = learner();
        qint64 xp = -1;
        if (practice == "basics") {
            xp = post("/api/basics/alphabet/complete", Json{{"score", 80}}, token).json["xp"].get<qint64>();
        } else if (practice == "story") {
            const std::string id = firstId("/api/stories", "stories", token);
            xp = post(qs("/api/stories/" + id + "/complete"), Json{{"score", 75}}, token).json["xp"].get<qint64>();
        } else if (practice == "review") {
            xp = post("/api/review/done", Json{{"count", 4}, {"avg", 85}}, token).json["xp"].get<qint64>();
        } else if (practice == "verbs") {
            const std::string id = firstId("/api/verbs", "verbs", token);
            xp = post(qs("/api/verbs/" + id + "/complete"), Json{{"score", 90}}, token).json["xp"].get<qint64>();
        } else if (practice == "conversation") {
            xp = sayThenFinish(token, "scene", "boulangerie", "Bonjour madame, une baguette s'il vous plaît.")["xp"].get<qint64>();
        } else if (practice == "rehearsal") {
            const Json scores{{"listening_pct", 70}, {"reading_pct", 60}, {"writing_nclc", nullptr}, {"speaking_score", nullptr}};
            xp = post("/api/exam/result", scores, token).json["xp"].get<qint64>();
        } else if (practice == "newsroom") {
            QCOMPARE(post("/api/games/newsroom/correct", newsroomText(), token).status, 200);
            // The correction's reply has no experience of its own: the record shows what it gave.
            xp = get("/api/me", token)["user"]["xp"].get<qint64>();
        } else {
            xp = post("/api/games/result", Json{{"game", "sniper"}, {"score", 70}}, token).json["xp"].get<qint64>();
        }
        QVERIFY(xp > 0);
        const Json p = get("/api/progress", token);
        QCOMPARE(p["days"].size(), size_t(1));
        QCOMPARE(qs(p["days"][0]["d"].get<std::string>()), today());
        QCOMPARE(p["days"][0]["xp"].get<qint64>(), xp);
        QCOMPARE(p["user"]["streak"], Json(1));
        QCOMPARE(p["user"]["xp"].get<qint64>(), xp);
        QCOMPARE(get("/api/me", token)["user"]["streak"], Json(1));
    }

    // The hub counts a play of the games that post no score: a newsroom correction, an
    // accusation, a finished debate of the arena; the rehearsal's writing and debate are
    // the rehearsal's.
    void playsWithoutAScorePost_data() {
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("plays");
        QTest::newRow("newsroom correction") << "newsroom"
                                             << "newsroom" << 1;
        QTest::newRow("exam writing") << "exam writing"
                                      << "newsroom" << 0;
        QTest::newRow("accusation") << "accuse"
                                    << "detective" << 1;
        QTest::newRow("arena debate") << "debate"
                                      << "debate" << 1;
        QTest::newRow("exam debate") << "exam debate"
                                     << "debate" << 0;
        QTest::newRow("debate left silent") << "silent debate"
                                            << "debate" << 0;
    }
    void playsWithoutAScorePost() {
        QFETCH(QString, done);
        QFETCH(QString, game);
        QFETCH(int, plays);
        const QString token = learner();
        if (done == "newsroom") {
            QCOMPARE(post("/api/games/newsroom/correct", newsroomText(), token).status, 200);
        } else if (done == "exam writing") {
            Json body = newsroomText();
            body["min_words"] = 80;
            QCOMPARE(post("/api/games/newsroom/correct", body, token).status, 200);
        } else if (done == "accuse") {
            const Json c = get("/api/games/detective", token)["cases"][0];
            QCOMPARE(post("/api/games/detective/accuse", Json{{"case_id", c["id"]}, {"suspect", 0}}, token).status, 200);
        } else if (done == "debate") {
            QVERIFY(sayThenFinish(token, "debate", "elodie-salsa", "Je pense que la salsa est une bonne idée parce que c'est amusant.").is_object());
        } else if (done == "exam debate") {
            QVERIFY(sayThenFinish(token, "debate", "debate-stationnement", "À mon avis, il faut plus de places.").is_object());
        } else {
            const auto open = post("/api/sessions", Json{{"kind", "debate"}, {"ref", "elodie-salsa"}, {"level", 2}}, token);
            post(qs("/api/sessions/" + std::to_string(open.json["id"].get<qint64>()) + "/finish"), Json::object(), token);
        }
        QCOMPARE(gameOf(token, game.toStdString())["plays"].get<qint64>(), qint64(plays));
    }

    // Every game of the hub played once, each the way the app plays it: all of them count.
    void allElevenCanBePlayed() {
        const QString token = learner();
        for (const char* id : {"sniper", "gender", "reading", "listening", "dictation", "builder", "taxi", "runner"})
            QCOMPARE(post("/api/games/result", Json{{"game", id}, {"score", 60}}, token).status, 200);
        QCOMPARE(post("/api/games/newsroom/correct", newsroomText(), token).status, 200);
        const Json c = get("/api/games/detective", token)["cases"][0];
        QCOMPARE(post("/api/games/detective/accuse", Json{{"case_id", c["id"]}, {"suspect", 0}}, token).status, 200);
        QVERIFY(sayThenFinish(token, "debate", "loic-velo", "Je suis d'accord, le vélo est bon pour la santé.").is_object());
        const Json games = get("/api/games", token)["games"];
        QCOMPARE(games.size(), size_t(11));
        for (const Json& g : games) QVERIFY2(g["plays"].get<qint64>() == 1, g["id"].get<std::string>().c_str());
        QCOMPARE(gameOf(token, "detective")["best"].get<qint64>() % 100, 0);  // right is 100, wrong 0
    }

    // A mission done to its last goal gives its reward once; it stands in the flat with the
    // neighbour who gave it, and the teacher's row counts the mission and the basics topic.
    void rewardReachesTheFlatAndTheTeacher() {
        const QString teacher = learner(Json{{"name", "Sophie"}}, false);
        const auto made = post("/api/class", Json{{"name", "Mardi soir"}}, teacher);
        QCOMPARE(made.status, 201);
        const QString student = learner(Json{{"name", "Ravi"}});
        QCOMPARE(post("/api/class/join", Json{{"code", made.json["code"]}}, student).status, 200);

        const Json finish = talkThrough(student, "scene", "boulangerie");
        QVERIFY(finish.is_object());
        QCOMPARE(finish["goals_done"], Json::array({true, true, true, true}));
        QVERIFY(finish["reward"].is_string());
        Json flat = get("/api/progress", student)["flat"];
        QCOMPARE(flat.size(), size_t(1));
        QCOMPARE(flat[0]["item"], finish["reward"]);
        QCOMPARE(flat[0]["emoji"], Json("🥐"));
        QCOMPARE(flat[0]["from"], Json("Madame Roux, the baker"));
        // Done again: no second gift.
        const Json again = talkThrough(student, "scene", "boulangerie");
        QVERIFY(!again.contains("reward"));
        QCOMPARE(get("/api/progress", student)["flat"].size(), size_t(1));

        QCOMPARE(post("/api/basics/alphabet/complete", Json{{"score", 80}}, student).status, 200);
        QCOMPARE(post("/api/basics/sounds/complete", Json{{"score", 40}}, student).status, 200);  // below done
        Json row;
        const Json classes = get("/api/class", teacher)["classes"];
        for (const Json& c : classes)
            for (const Json& st : c["students"])
                if (st["name"] == "Ravi") row = st;
        QVERIFY(row.is_object());
        QCOMPARE(row["basics"], Json(1));
        QCOMPARE(row["missions"], Json(1));
        QCOMPARE(row["last_day"], Json("today"));
        // The mission was typed to the stand-in: no voice reached it, so no time was spoken.
        QCOMPARE(row["spoken_minutes"], Json(0));
    }

    // The rehearsal's levels are the readiness's, on Today as on the Progress tab, and the
    // day's plan leans to the weakest of them; a rehearsal left before any part was scored
    // is not listed and counts nothing.
    void rehearsalFeedsTheReadiness() {
        const QString token = learner(Json{{"target_nclc", 7}});
        talkAloud(server_, token, "debate", get("/api/exam", token)["speaking"]["id"], 2);  // the speaking part
        const Json scores{{"listening_pct", 80}, {"reading_pct", 67}, {"writing_nclc", 5}, {"speaking_score", 72}};
        const Json result = post("/api/exam/result", scores, token).json;
        const Json& levels = result["nclc"];
        const Json p = get("/api/progress", token);
        const Json& areas = p["readiness"]["areas"];
        for (const char* skill : {"listening", "reading", "writing", "speaking"}) QCOMPARE(areas[skill]["nclc"], levels[skill]);
        QCOMPARE(p["readiness"]["weakest_area"], Json("writing"));
        // One rehearsal is one assessment: a third of the way at most, however well it went.
        QVERIFY(p["readiness"]["percent"].get<double>() > 10);
        QVERIFY(p["readiness"]["percent"].get<double>() <= 100.0 / 3);
        const Json home = get("/api/home", token);
        QCOMPARE(home["readiness"], p["readiness"]);
        bool leans = false;
        for (const Json& st : home["steps"]) leans = leans || (st["kind"] == "game" && st["ref"] == "newsroom");
        QVERIFY2(leans, home["steps"].dump().c_str());
        QCOMPARE(get("/api/exam", token)["past"].size(), size_t(1));

        const QString quitter = learner();
        const Json none{{"listening_pct", nullptr}, {"reading_pct", nullptr}, {"writing_nclc", nullptr}, {"speaking_score", nullptr}};
        const auto stopped = post("/api/exam/result", none, quitter);
        QCOMPARE(stopped.status, 200);
        QCOMPARE(stopped.json["parts"], Json(0));
        QCOMPARE(get("/api/exam", quitter)["past"], Json::array());
        const Json q = get("/api/progress", quitter);
        QCOMPARE(q["days"], Json::array());
        QCOMPARE(q["readiness"]["areas"], Json::object());
    }

    // A guest's slips that the partner corrected stand first in "My mistakes", with where
    // they were made and the better sentence's meaning (none when the stand-in cannot gloss
    // it), and their better sentence comes back in review.
    void partnersCorrectionsReachTheNotebook_data() {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("shop") << "Je veux de le pain."
                              << "politeness"
                              << "I would like some bread.";
        QTest::newRow("age") << "Bonjour, je suis trente ans."
                             << "grammar"
                             << "";
        QTest::newRow("age alone") << "Je suis trente ans."
                                   << "grammar"
                                   << "I am thirty years old.";
        QTest::newRow("nothing known") << "Je veux de le gâteau qui est là."
                                       << "politeness"
                                       << "";
    }
    void partnersCorrectionsReachTheNotebook() {
        QFETCH(QString, said);
        QFETCH(QString, kind);
        QFETCH(QString, meaning);
        const QString token = server_.guestToken();
        const Json finish = sayThenFinish(token, "scene", "boulangerie", said.toStdString());
        QCOMPARE(finish["turns"].size(), size_t(1));
        const Json items = get("/api/notebook", token)["items"];
        QVERIFY(!items.empty());
        QCOMPARE(qs(items[0]["said"].get<std::string>()), said);
        QCOMPARE(items[0]["better"], finish["turns"][0]["better"]);
        QCOMPARE(qs(items[0]["kind"].get<std::string>()), kind);
        QCOMPARE(items[0]["where"], Json("La boulangerie"));
        QCOMPARE(qs(items[0]["meaning"].get<std::string>()), meaning);
        QVERIFY(!items[0]["why"].get<std::string>().empty());
        QCOMPARE(get("/api/review", token)["total"].get<qint64>(), qint64(items.size()));
        // Said without a slip: nothing more.
        sayThenFinish(token, "scene", "cafe", "Un café, s'il vous plaît.");
        QCOMPARE(get("/api/notebook", token)["items"].size(), items.size());
    }

    // Twenty minutes of easy practice, all of it perfect, claims easy levels: a score shows
    // at most the level of its material, and the editor's level is the writing level.
    void levelsClaimWhatThePracticeShows() {
        const QString token = learner(Json{{"target_nclc", 7}});
        for (const char* lesson : {"a0-bonjour", "a0-presenter", "a0-politesse"}) {
            const Json l = get(qs(std::string("/api/lessons/") + lesson), token);
            const auto done = post(qs(std::string("/api/lessons/") + lesson + "/complete"), Json{{"quiz_correct", l["quiz"].size()}, {"speak_score", 100}}, token);
            QCOMPARE(done.status, 200);
        }
        for (const char* g : {"listening", "reading", "listening", "reading"}) QCOMPARE(post("/api/games/result", Json{{"game", g}, {"score", 100}}, token).status, 200);
        const Json edited = post("/api/games/newsroom/correct", newsroomText(), token).json;
        const Json areas = get("/api/progress", token)["readiness"]["areas"];
        QCOMPARE(areas.size(), size_t(4));
        for (const auto& [skill, area] : areas.items()) {
            QVERIFY2(area["nclc"].get<int>() <= 6, skill.c_str());
            QVERIFY2(area["score"].get<double>() < 66, skill.c_str());  // not yet the target's
        }
        QCOMPARE(areas["speaking"]["nclc"], Json(2));  // A0 lessons only
        QCOMPARE(areas["writing"]["nclc"], edited["nclc"]);
    }

    // The stand-in's day switch moves the journal's day too: what was done before the move
    // is yesterday's, the streak holds through the day after and ends after a day without
    // practice, Today's steps are to do again, and the teacher reads "yesterday".
    // Last, since the day stays moved for this server.
    void theMovedDayMovesTheJournal() {
        const QString teacher = learner(Json{{"name", "Sophie"}}, false);
        const auto made = post("/api/class", Json{{"name", "Jeudi"}}, teacher);
        QCOMPARE(made.status, 201);
        const QString token = learner(Json{{"name", "Amira"}});
        QCOMPARE(post("/api/class/join", Json{{"code", made.json["code"]}}, token).status, 200);
        auto lastDay = [&]() {
            const Json classes = get("/api/class", teacher)["classes"];
            for (const Json& c : classes)
                for (const Json& st : c["students"])
                    if (st["name"] == "Amira") return st.value("last_day", Json());
            return Json();
        };

        QCOMPARE(post("/api/basics/alphabet/complete", Json{{"score", 80}}, token).status, 200);
        const QString first = today();
        QVERIFY(stepDone(get("/api/home", token), "basics"));

        moveDays(1);
        const QString second = today();
        QCOMPARE(QDate::fromString(first, Qt::ISODate).daysTo(QDate::fromString(second, Qt::ISODate)), 1);
        Json p = get("/api/progress", token);
        QCOMPARE(p["days"].size(), size_t(1));
        QCOMPARE(qs(p["days"][0]["d"].get<std::string>()), first);
        QCOMPARE(p["user"]["streak"], Json(1));  // alive until the end of a day without practice
        QCOMPARE(lastDay(), Json("yesterday"));
        QVERIFY(!stepDone(get("/api/home", token), "basics"));

        QCOMPARE(post("/api/basics/sounds/complete", Json{{"score", 80}}, token).status, 200);
        p = get("/api/progress", token);
        QCOMPARE(p["days"].size(), size_t(2));
        QCOMPARE(qs(p["days"][1]["d"].get<std::string>()), second);
        QCOMPARE(p["user"]["streak"], Json(2));
        QCOMPARE(lastDay(), Json("today"));
        QVERIFY(stepDone(get("/api/home", token), "basics"));

        moveDays(2);
        QCOMPARE(get("/api/me", token)["user"]["streak"], Json(0));
        p = get("/api/progress", token);
        QCOMPARE(p["user"]["streak"], Json(0));
        QCOMPARE(p["days"].size(), size_t(2));
    }
};

PM_TEST_MAIN(TestPracticeServer)
#include "tst_practice_server.moc"
