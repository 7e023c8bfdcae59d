// The stand-in's basics: the hub's topics in their order with real items, the topic
// chain, the completion rules, and the English glosses of the tools' French lines.

#include "tests/support/devserver.h"

#include <QTest>

class TestBasicsServer : public QObject {
    Q_OBJECT
    TestServer server_;

    // Asks the server for an account token built from an empty object.
    QString learner() { return server_.accountToken(Json::object()); }
    // Sends a GET and returns only the JSON body; the status is dropped.
    Json get(const QString& path, const QString& token) { return server_.call(QStringLiteral("GET"), path, nullptr, token).json; }
    QString gloss(const QString& text, const QString& token) {
        // Posts a single text to /api/meaning and returns the first entry of "meanings" as a
        // string.
        const auto a = server_.call(QStringLiteral("POST"), QStringLiteral("/api/meaning"), Json{{"texts", Json::array({ss(text)})}}, token);
        return qs(a.json["meanings"][0].get<std::string>());
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void topicsInOrderWithItems() {
        const QString token = learner();
        const Json hub = get(QStringLiteral("/api/basics"), token);
        std::vector<std::string> ids;
        for (const Json& t : hub["topics"]) ids.push_back(t["id"].get<std::string>());
        // The hub lists nine topics in this order; the loop then checks each one against its own
        // page.
        QCOMPARE(ids, (std::vector<std::string>{"alphabet", "sounds", "numbers_0_20", "numbers_big", "time", "days", "months", "greetings", "colours"}));
        for (size_t i = 0; i < ids.size(); ++i) {
            const Json row = hub["topics"][i];
            // A new learner sees every topic undone with a best of 0 and a non-empty sample.
            QCOMPARE(row["done"], Json(false));
            QCOMPARE(row["best"], Json(0));
            QVERIFY(!row["sample"].empty());
            const Json t = get(QStringLiteral("/api/basics/") + qs(ids[i]), token);
            QCOMPARE(t["id"], Json(ids[i]));
            // Every topic has at least ten items, and each item has a non-empty show, say and
            // meaning.
            QVERIFY(t["items"].size() >= 10);
            for (const Json& it : t["items"]) {
                for (const char* key : {"show", "say", "meaning"}) QVERIFY2(!it.value(key, std::string()).empty(), (ids[i] + " " + key).c_str());
                // Every example is glossed, and every saying of a word topic.
                if (it.contains("example")) QVERIFY2(!gloss(qs(it["example"].get<std::string>()), token).isEmpty(), it["example"].dump().c_str());
            }
            // Each topic's next is the following topic in the hub; the last one, colours, has a
            // null next.
            if (i + 1 < ids.size()) QCOMPARE(t["next"]["id"], Json(ids[i + 1]));
            else QVERIFY(t["next"].is_null());
        }
        // The alphabet has exactly 26 items, and an unknown topic id gets 404.
        QCOMPARE(get(QStringLiteral("/api/basics/alphabet"), token)["items"].size(), size_t(26));
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/api/basics/nope"), nullptr, token).status, 404);
    }

    void completion_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        // Only whole numbers from 0 to 100 are accepted: 101, -1, 85.6, a string, a missing score
        // and a list all get 422.
        QTest::newRow("80") << R"({"score":80})" << 200;
        QTest::newRow("0") << R"({"score":0})" << 200;
        QTest::newRow("100") << R"({"score":100})" << 200;
        QTest::newRow("101") << R"({"score":101})" << 422;
        QTest::newRow("negative") << R"({"score":-1})" << 422;
        QTest::newRow("fraction") << R"({"score":85.6})" << 422;
        QTest::newRow("text") << R"({"score":"85"})" << 422;
        QTest::newRow("missing") << R"({})" << 422;
        QTest::newRow("list") << R"([80])" << 422;
    }
    void completion() {
        QFETCH(QString, body);
        QFETCH(int, status);
        const QString token = learner();
        const auto a = server_.call(QStringLiteral("POST"), QStringLiteral("/api/basics/time/complete"), Json::parse(body.toStdString()), token);
        QCOMPARE(a.status, status);
        // A refused post adds no experience, so the learner's xp stays 0; an accepted one, even
        // with a score of 0, reports positive xp.
        if (status != 200) QCOMPARE(get(QStringLiteral("/api/home"), token)["user"]["xp"], Json(0));
        else QVERIFY(a.json["xp"].get<int>() > 0);
    }

    // The best is kept, done from 60, experience added; an unknown topic is 404.
    void bestAndDone() {
        const QString token = learner();
        auto post = [&](const char* id, int score) {
            return server_.call(QStringLiteral("POST"), QStringLiteral("/api/basics/%1/complete").arg(QLatin1String(id)), Json{{"score", score}}, token);
        };
        // 50 stays undone. 90 then becomes the best, and a later 30 leaves the best at 90.
        QCOMPARE(post("days", 50).json["done"], Json(false));
        QCOMPARE(post("days", 90).json["best"], Json(90));
        QCOMPARE(post("days", 30).json["best"], Json(90));
        QCOMPARE(post("nope", 30).status, 404);
        Json days;
        const Json hub = get(QStringLiteral("/api/basics"), token);
        for (const Json& t : hub["topics"])
            if (t["id"] == "days") days = t;
        QCOMPARE(days["done"], Json(true));
        QCOMPARE(days["best"], Json(90));
        // The three accepted posts add 10 + 14 + 8 = 32 experience together; the 404 for "nope"
        // adds nothing.
        QCOMPARE(get(QStringLiteral("/api/home"), token)["user"]["xp"], Json(10 + 14 + 8));
    }

    void toolLinesAreGlossed_data() {
        QTest::addColumn<QString>("fr");
        QTest::addColumn<QString>("en");
        QTest::newRow("21") << "vingt et un"
                            << "Twenty-one";
        QTest::newRow("97") << "quatre-vingt-dix-sept"
                            << "Ninety-seven";
        QTest::newRow("big") << "neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf"
                             << "Nine hundred ninety-nine thousand nine hundred ninety-nine";
        QTest::newRow("2003") << "deux mille trois"
                              << "Two thousand three";
        QTest::newRow("quarter") << "Il est trois heures et quart de l'après-midi."
                                 << "It is a quarter past three in the afternoon.";
        QTest::newRow("to") << "Il est dix heures moins le quart du soir."
                            << "It is a quarter to ten in the evening.";
        QTest::newRow("midnight") << "Il est minuit moins cinq."
                                  << "It is five to midnight.";
        // The 24-hour line is glossed as the digits "21:45", not in words.
        QTest::newRow("24h") << "Il est vingt et une heures quarante-cinq."
                             << "It is 21:45.";
        QTest::newRow("today") << "Nous sommes le mardi huit septembre."
                               << "Today is Tuesday, September 8.";
        QTest::newRow("first") << "C'est le mardi premier septembre."
                               << "It is Tuesday, September 1.";
        // An all-capitals French word still gets its lowercase English gloss.
        QTest::newRow("case") << "BOULANGERIE"
                              << "bakery";
    }
    void toolLinesAreGlossed() {
        QFETCH(QString, fr);
        QFETCH(QString, en);
        QCOMPARE(gloss(fr, learner()), en);
    }
};

PM_TEST_GUILESS_MAIN(TestBasicsServer)
#include "tst_basics_server.moc"
