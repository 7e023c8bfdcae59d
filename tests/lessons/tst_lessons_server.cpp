// The stand-in server's lessons: the course content a learner follows, completion,
// the proposed next lesson and the experience that the Today data then carries.

#include "tests/support/devserver.h"

#include <QTest>
#include <QUrl>

#include <set>

namespace {

// Builds a lesson's URL from its id, percent-encoding the whole id so it stays one path segment: a
// slash in the id is encoded rather than read as a separator, so "a0-bonjour/../a1-cafe" and
// "a0-bonjour/x" name no lesson and answer 404.
QString path(const QString& id) { return QStringLiteral("/api/lessons/") + QString::fromLatin1(QUrl::toPercentEncoding(id)); }

}  // namespace

class TestLessonsServer : public QObject {
    Q_OBJECT
    TestServer server_;

    // Every test starts from a fresh account's token, so the checks that expect no lesson done,
    // "next" at a0-bonjour and zero xp hold even though all tests share one server.
    QString newLearner(Json user = Json::object()) { return server_.accountToken(std::move(user)); }
    // The reply's "lessons" rows come in course order, and "next" holds the proposed lesson's id,
    // or null once every lesson is done.
    Json list(const QString& token) { return server_.call(QStringLiteral("GET"), QStringLiteral("/api/lessons"), nullptr, token).json; }
    // The body carries quiz_correct and, optionally, speak_score; callers read the answer's status
    // and its "xp" and "next".
    TestServer::Answer complete(const QString& id, const Json& body, const QString& token) {
        return server_.call(QStringLiteral("POST"), path(id) + QStringLiteral("/complete"), body, token);
    }

private slots:
    // Every later slot calls this server, so a failed start stops the run here.
    void initTestCase() { QVERIFY(server_.start()); }

    // Every lesson a learner can open is whole: French, English, a pronunciation hint for every
    // sentence, and questions whose right answer is one of their options.
    void courseContentIsComplete() {
        const QString token = newLearner();
        const Json reply = list(token);
        QVERIFY(reply["lessons"].is_array());
        // perLevel counts lessons per level, ids catches a repeated id, and levelOrder records
        // each run of one level in list order.
        std::map<std::string, int> perLevel;
        std::set<std::string> ids;
        std::vector<std::string> levelOrder;
        for (const Json& row : reply["lessons"]) {
            const std::string id = row["id"].get<std::string>();
            const std::string level = row["level"].get<std::string>();
            // insert's second is false for an id already seen, which fails with that id as the
            // message.
            QVERIFY2(ids.insert(id).second, id.c_str());
            // A level is appended only when it differs from the previous row's, so A0, A0, A1
            // gives A0, A1; an A0 that came back after A1 would be appended again and fail the
            // order check below.
            if (levelOrder.empty() || levelOrder.back() != level) levelOrder.push_back(level);
            ++perLevel[level];
            QVERIFY(row["n"].is_number_integer());
            QCOMPARE(row["done"], Json(false));

            // Each listed lesson is fetched with the same token, so the content checks cover every
            // row the learner can open.
            const auto lesson = server_.call(QStringLiteral("GET"), path(qs(id)), nullptr, token);
            QCOMPARE(lesson.status, 200);
            const Json& l = lesson.json;
            for (const char* key : {"title_en", "title_fr", "objective_en", "explain"})
                QVERIFY2(l.contains(key) && !l[key].get<std::string>().empty(), (id + " " + key).c_str());
            QCOMPARE(l["level"], row["level"]);
            // At least four phrases; a phrase with a missing fr, meaning or sound fails, since
            // value() then returns the empty default.
            QVERIFY2(l["phrases"].size() >= 4, id.c_str());
            for (const Json& p : l["phrases"]) {
                for (const char* key : {"fr", "meaning", "sound"}) QVERIFY2(!p.value(key, std::string()).empty(), (id + " " + key).c_str());
                QVERIFY(p["en"].is_string());
                // The English line must be a string and must differ from the meaning.
                QVERIFY2(p["en"] != p["meaning"], (id + " en repeats meaning").c_str());
            }
            QVERIFY2(l["quiz"].size() >= 3, id.c_str());
            for (const Json& q : l["quiz"]) {
                QVERIFY(!q.value("q", std::string()).empty());
                QVERIFY(q["options"].size() >= 2);
                QVERIFY(q["a"].is_number_integer());
                // a indexes options: with three options only 0, 1 or 2 pass.
                QVERIFY(q["a"].get<int>() >= 0 && q["a"].get<size_t>() < q["options"].size());
            }
        }
        // Levels come as contiguous runs in this exact order.
        QCOMPARE(levelOrder, (std::vector<std::string>{"A0", "A1", "A2", "B1", "B2", "C1"}));
        for (const char* level : {"A0", "A1", "A2", "B1"}) QVERIFY2(perLevel[level] >= 3, level);
        QVERIFY(perLevel["B2"] >= 1 && perLevel["C1"] >= 1);
        // The Today plan proposes this lesson.
        QVERIFY(ids.count("a1-cafe"));
    }

    void completionMovesNextOnAndGrantsExperience() {
        const QString token = newLearner();
        QCOMPARE(list(token)["next"], Json("a0-bonjour"));

        Json body = Json::object();
        body["speak_score"] = 80;
        body["quiz_correct"] = 3;
        const auto done = complete(QStringLiteral("a0-bonjour"), body, token);
        QCOMPARE(done.status, 200);
        // Speaking at 80 with three quiz answers right grants 33 xp here; a quiz-only completion
        // with none right grants 10 below, so the learner's total on /api/home is 33 + 10 = 43.
        QCOMPARE(done.json["xp"], Json(33));
        QCOMPARE(done.json["next"], Json("a0-presenter"));

        const Json after = list(token);
        QCOMPARE(after["next"], Json("a0-presenter"));
        QCOMPARE(after["lessons"][0]["done"], Json(true));
        QCOMPARE(after["lessons"][1]["done"], Json(false));

        Json quizOnly = Json::object();
        quizOnly["quiz_correct"] = 0;
        // a1-cafe is not the proposed lesson, yet completing it is accepted and counts.
        QCOMPARE(complete(QStringLiteral("a1-cafe"), quizOnly, token).json["xp"], Json(10));

        const auto home = server_.call(QStringLiteral("GET"), QStringLiteral("/api/home"), nullptr, token);
        QCOMPARE(home.json["user"]["xp"], Json(43));
    }

    // Done lessons are skipped, the search wraps to the start, and a finished course proposes none.
    void nextSkipsDoneLessonsAndEndsWithNone() {
        const QString token = newLearner();
        const Json rows = list(token)["lessons"];
        Json body = Json::object();
        body["quiz_correct"] = 1;
        // Completing the second row proposes the third, not the still-undone first: the search
        // starts after the lesson just completed.
        QCOMPARE(complete(qs(rows[1]["id"].get<std::string>()), body, token).json["next"], rows[2]["id"]);
        // From the last row the search wraps round to the first, which is still undone.
        QCOMPARE(complete(qs(rows.back()["id"].get<std::string>()), body, token).json["next"], rows[0]["id"]);
        Json last;
        // Completes every row, including two already done, so a repeated completion is accepted;
        // after the final one nothing remains to propose.
        for (const Json& row : rows) last = complete(qs(row["id"].get<std::string>()), body, token).json;
        QVERIFY(last["next"].is_null());
        QVERIFY(list(token)["next"].is_null());
    }

    void startsAtTheLearnersLevel() { QCOMPARE(list(newLearner(Json{{"start_level", "B1"}}))["next"], Json("b1-avis")); }

    void badCompletionsChangeNothing_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        // quiz_correct must be a whole number from zero up to the lesson's question count (3 was
        // accepted above, 4 is refused), and speak_score, when given, must be a number no higher
        // than 100; an unknown lesson answers 404.
        QTest::newRow("not an object") << "a0-bonjour"
                                       << "[1]" << 422;
        QTest::newRow("no quiz_correct") << "a0-bonjour"
                                         << R"({"speak_score":50})" << 422;
        QTest::newRow("negative") << "a0-bonjour"
                                  << R"({"quiz_correct":-1})" << 422;
        QTest::newRow("more than asked") << "a0-bonjour"
                                         << R"({"quiz_correct":4})" << 422;
        QTest::newRow("fraction") << "a0-bonjour"
                                  << R"({"quiz_correct":1.5})" << 422;
        QTest::newRow("text") << "a0-bonjour"
                              << R"({"quiz_correct":"2"})" << 422;
        QTest::newRow("score too high") << "a0-bonjour"
                                        << R"({"speak_score":101,"quiz_correct":1})" << 422;
        QTest::newRow("score null") << "a0-bonjour"
                                    << R"({"speak_score":null,"quiz_correct":1})" << 422;
        QTest::newRow("unknown lesson") << "nope"
                                        << R"({"quiz_correct":0})" << 404;
        QTest::newRow("slash in id") << "a0-bonjour/../a1-cafe"
                                     << R"({"quiz_correct":0})" << 404;
    }
    void badCompletionsChangeNothing() {
        QFETCH(QString, id);
        QFETCH(QString, body);
        QFETCH(int, status);
        const QString token = newLearner();
        // The row's text is parsed into JSON first, so "[1]" reaches the server as an array and
        // "2" as a string.
        const auto answer = complete(id, Json::parse(body.toStdString()), token);
        QCOMPARE(answer.status, status);
        // Every refusal carries a non-empty message.
        QVERIFY(!answer.json.value("message", std::string()).empty());
        // After any refusal the learner is untouched: a0-bonjour is still proposed and undone, and
        // xp is still zero.
        const Json after = list(token);
        QCOMPARE(after["next"], Json("a0-bonjour"));
        QCOMPARE(after["lessons"][0]["done"], Json(false));
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/api/me"), nullptr, token).json["user"]["xp"], Json(0));
    }

    void unknownLessonAndNoToken() {
        const QString token = newLearner();
        QCOMPARE(server_.call(QStringLiteral("GET"), path(QStringLiteral("a0-bonjour/x")), nullptr, token).status, 404);
        // Without a token both the list and a single lesson answer 401.
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/api/lessons")).status, 401);
        QCOMPARE(server_.call(QStringLiteral("GET"), path(QStringLiteral("a0-bonjour"))).status, 401);
    }
};

PM_TEST_GUILESS_MAIN(TestLessonsServer)
#include "tst_lessons_server.moc"
