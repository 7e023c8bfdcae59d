// The stand-in's review and notebook: sentences entering review from lessons and from
// mistakes, the planning by score, the session's experience, a low speech check becoming
// a mistake, the day control, and the demo account's content.

#include "app/base/api.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"

#include <QDate>
#include <QTest>

#include <limits>
#include <set>

// Most slots create their own learner so their review state stays apart. The server's day is
// shared, though, and each moveDays call shifts it for every later slot.
class TestReviewServer : public QObject {
    Q_OBJECT
    TestServer server_;

    // A new account created from an empty object; yields its token.
    QString newLearner() { return server_.accountToken(Json::object()); }
    Json get(const QString& path, const QString& token) { return server_.call(QStringLiteral("GET"), path, nullptr, token).json; }
    TestServer::Answer post(const QString& path, const Json& body, const QString& token) { return server_.call(QStringLiteral("POST"), path, body, token); }
    // Sent without a token; the day control must answer 200.
    void moveDays(int days) { QCOMPARE(post(QStringLiteral("/_dev/day"), Json{{"days", days}}, {}).status, 200); }
    // Finishes the café lesson with 3 correct quiz answers; must answer 200.
    void completeCafe(const QString& token) { QCOMPARE(post(QStringLiteral("/api/lessons/a1-cafe/complete"), Json{{"quiz_correct", 3}}, token).status, 200); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void newGuestStartsEmpty() {
        const QString token = newLearner();
        QCOMPARE(get(QStringLiteral("/api/review"), token).dump(), std::string(R"({"items":[],"total":0})"));
        QCOMPARE(get(QStringLiteral("/api/notebook"), token).dump(), std::string(R"({"items":[],"kinds":{}})"));
        // Without a token the review list is refused with 401.
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/api/review")).status, 401);
    }

    // A finished lesson's sentences rest a day, then come due with the lesson's French title.
    void lessonSentencesComeBackTomorrow() {
        const QString token = newLearner();
        completeCafe(token);
        completeCafe(token);  // once per sentence, however often the lesson is done
        Json r = get(QStringLiteral("/api/review"), token);
        // All five sentences are counted, but none is due until a day passes.
        QCOMPARE(r["total"], Json(5));
        QVERIFY(r["items"].empty());
        moveDays(1);
        r = get(QStringLiteral("/api/review"), token);
        QCOMPARE(r["items"].size(), size_t(5));
        const Json& first = r["items"][0];
        QVERIFY(first["item"].is_object());
        QCOMPARE(first["fr"], Json("Un café, s'il vous plaît."));
        QCOMPARE(first["meaning"], Json("A coffee, please."));
        QCOMPARE(first["source"], Json("Au café"));
        // Compares keys in iteration order, so the field order of each card is part of what is
        // checked.
        std::vector<std::string> keys;
        for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"item", "meaning", "fr", "source"}));
    }

    // 80 or more: 1, 3, 7, 16, then 35 days; less: the next day, and the run starts over.
    void planningByScore() {
        const QString token = newLearner();
        completeCafe(token);
        moveDays(1);
        const Json item = get(QStringLiteral("/api/review"), token)["items"][0]["item"];
        // Posts a score for the same item and returns the days from the real date to the returned
        // due date, or -1000 on a non-200 answer so the comparison fails.
        auto dueIn = [&](int score) {
            const auto a = post(QStringLiteral("/api/review"), Json{{"item", item}, {"score", score}}, token);
            if (a.status != 200) return -1000;
            return int(QDate::currentDate().daysTo(QDate::fromString(qs(a.json["due"].get<std::string>()), Qt::ISODate)));
        };
        const QDate today = QDate::currentDate();
        // A post with days 0 reads the server's day without moving it. offset is how far it runs
        // ahead of the real date: if earlier slots moved it 3 days, a due date 4 real days away
        // gives 4 - 3 = 1.
        const int offset = int(today.daysTo(QDate::fromString(qs(post(QStringLiteral("/_dev/day"), Json{{"days", 0}}, {}).json["today"].get<std::string>()), Qt::ISODate)));
        QCOMPARE(dueIn(80) - offset, 1);
        QCOMPARE(dueIn(95) - offset, 3);
        QCOMPARE(dueIn(100) - offset, 7);
        // 79 restarts the run. The 90s after it climb again through 1, 3, 7, 16 and 35 days, then
        // stay at 35.
        QCOMPARE(dueIn(79) - offset, 1);
        QCOMPARE(dueIn(90) - offset, 1);
        QCOMPARE(dueIn(90) - offset, 3);
        QCOMPARE(dueIn(90) - offset, 7);
        QCOMPARE(dueIn(90) - offset, 16);
        QCOMPARE(dueIn(90) - offset, 35);
        QCOMPARE(dueIn(90) - offset, 35);
    }

    void badCardPosts_data() {
        QTest::addColumn<QString>("body");
        QTest::newRow("unknown item") << R"({"item":{"id":"nothing"},"score":50})";
        QTest::newRow("score 101") << R"({"item":"KNOWN","score":101})";
        QTest::newRow("score -1") << R"({"item":"KNOWN","score":-1})";
        QTest::newRow("score as text") << R"({"item":"KNOWN","score":"70"})";
        QTest::newRow("score real") << R"({"item":"KNOWN","score":70.5})";
        QTest::newRow("no score") << R"({"item":"KNOWN"})";
        QTest::newRow("no item") << R"({"score":70})";
        QTest::newRow("not an object") << R"([1])";
    }
    void badCardPosts() {
        QFETCH(QString, body);
        const QString token = newLearner();
        completeCafe(token);
        const Json known = get(QStringLiteral("/api/review"), token);
        moveDays(1);
        const Json item = get(QStringLiteral("/api/review"), token)["items"][0]["item"];
        QString text = body;
        // The quoted KNOWN text is replaced by the real item's JSON, so only the field each row
        // names is wrong.
        text.replace(QStringLiteral("\"KNOWN\""), qs(item.dump()));
        const Json parsed = Json::parse(text.toStdString());
        // Every malformed body is refused with 422.
        QCOMPARE(post(QStringLiteral("/api/review"), parsed, token).status, 422);
        Q_UNUSED(known);
    }

    void sessionGrantsExperience() {
        const QString token = newLearner();
        const qint64 before = get(QStringLiteral("/api/me"), token)["user"]["xp"].get<qint64>();
        const auto a = post(QStringLiteral("/api/review/done"), Json{{"count", 4}, {"avg", 73}}, token);
        QCOMPARE(a.status, 200);
        const qint64 xp = a.json["xp"].get<qint64>();
        QVERIFY(xp > 0);
        // The user's xp grows by exactly the amount the session reports.
        QCOMPARE(get(QStringLiteral("/api/me"), token)["user"]["xp"].get<qint64>(), before + xp);
        // Refused: count as text, avg above 100, count 0, count as a real number, and a missing
        // count.
        for (const char* bad : {R"({"count":"4","avg":73})", R"({"count":4,"avg":101})", R"({"count":0,"avg":50})", R"({"count":2.5,"avg":50})", R"({"avg":50})"})
            QCOMPARE(post(QStringLiteral("/api/review/done"), Json::parse(bad), token).status, 422);
    }

    // A speech check under 80 puts a "pronunciation" mistake first and its better sentence into review.
    void lowCheckBecomesAMistake() {
        // Uses the guest session, because Api::upload sends with Api's current token.
        server_.startGuestSession();
        const QString token = *Api::I().token();
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"),
                     Json{{"check", Json{{"heard", "je voudrais un cafard"}, {"score", 60}, {"words", Json::array()}}}});
        // harness::run waits for the upload, 400 bytes of 'x' sent as audio, against the scripted
        // check at score 60.
        harness::run(Api::I().upload(QStringLiteral("/api/speech/check"), QByteArray(400, 'x'), QStringLiteral("audio/wav"),
                                     {{QStringLiteral("target"), QStringLiteral("Je voudrais un café.")}}));
        // A check at exactly 80 is not under 80, so it adds no mistake: the notebook ends with one
        // item.
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"),
                     Json{{"check", Json{{"heard", "je voudrais un café"}, {"score", 80}, {"words", Json::array()}}}});
        harness::run(Api::I().upload(QStringLiteral("/api/speech/check"), QByteArray(400, 'x'), QStringLiteral("audio/wav"),
                                     {{QStringLiteral("target"), QStringLiteral("Je voudrais un thé.")}}));
        const Json book = get(QStringLiteral("/api/notebook"), token);
        QCOMPARE(book["items"].size(), size_t(1));
        const Json& m = book["items"][0];
        QCOMPARE(m["kind"], Json("pronunciation"));
        QCOMPARE(m["said"], Json("je voudrais un cafard"));
        QCOMPARE(m["better"], Json("Je voudrais un café."));
        QCOMPARE(m["where"], Json("Speaking practice"));
        QVERIFY(!m["date"].get<std::string>().empty());
        QCOMPARE(book["kinds"].dump(), std::string(R"({"pronunciation":1})"));
        // The mistake's better sentence is the one sentence in review.
        QCOMPARE(get(QStringLiteral("/api/review"), token)["total"], Json(1));
        // An empty script is posted at the end, so the scripted check does not carry into later
        // slots.
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json::object());
    }

    // A slip corrected in a town talk comes back as a card that can be answered: with the
    // better sentence's English where the stand-in knows it, else with what was said to mend.
    void talkSlipsMakeCardsToAnswer_data() {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("glossed") << "Je suis trente ans."
                                 << "I am thirty years old.";
        QTest::newRow("not glossed") << "Bonjour madame, je veux de le gâteau au chocolat qui est là."
                                     << "You said « Bonjour madame, je veux de le gâteau au chocolat qui est là. ». Say it the better way.";
    }
    void talkSlipsMakeCardsToAnswer() {
        QFETCH(QString, said);
        QFETCH(QString, prompt);
        const QString token = newLearner();
        // A level 1 scene session with one turn saying the row's sentence. finish returns the
        // record whose turn holds the corrected sentence.
        const Json s = post(QStringLiteral("/api/sessions"), Json{{"kind", "scene"}, {"ref", "boulangerie"}, {"level", 1}}, token).json;
        const QString at = QStringLiteral("/api/sessions/%1/").arg(s["id"].get<qint64>());
        post(at + QStringLiteral("turn"), Json{{"text", ss(said)}}, token);
        const Json record = post(at + QStringLiteral("finish"), Json::object(), token).json;
        QCOMPARE(record["turns"].size(), size_t(1));
        // One day on, the slip's card is due.
        moveDays(1);
        const Json items = get(QStringLiteral("/api/review"), token)["items"];
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0]["fr"], record["turns"][0]["better"]);
        // The card's meaning is the English gloss when known, else the row's "You said … Say it
        // the better way." prompt.
        QCOMPARE(qs(items[0]["meaning"].get<std::string>()), prompt);
        QCOMPARE(items[0]["source"], Json("La boulangerie"));
    }

    // The demo account: mistakes of every kind, the largest kind first, and sentences due today.
    void demoAccountHasContent() {
        const QString token = server_.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo"));
        QVERIFY(!token.isEmpty());
        const Json book = get(QStringLiteral("/api/notebook"), token);
        // At least 10 mistakes, each with every descriptive field filled and no due_in field.
        QVERIFY(book["items"].size() >= 10);
        std::set<std::string> kinds;
        for (const Json& i : book["items"]) {
            kinds.insert(i["kind"].get<std::string>());
            for (const char* key : {"said", "better", "meaning", "why", "where", "date"}) QVERIFY2(!i.value(key, std::string()).empty(), key);
            QVERIFY(!i.contains("due_in"));
        }
        QCOMPARE(kinds, (std::set<std::string>{"grammar", "vocabulary", "pronunciation", "register", "politeness", "naturalness"}));
        // Kind counts must not increase in iteration order, so the largest kind comes first, here
        // grammar.
        qint64 last = std::numeric_limits<qint64>::max();
        for (auto it = book["kinds"].begin(); it != book["kinds"].end(); ++it) {
            QVERIFY(it.value().get<qint64>() <= last);
            last = it.value().get<qint64>();
        }
        QCOMPARE(book["kinds"].begin().key(), std::string("grammar"));
        const Json review = get(QStringLiteral("/api/review"), token);
        QVERIFY(review["items"].size() >= 3);
        // More sentences in total than are due today, so some are resting.
        QVERIFY(review["total"].get<qint64>() > qint64(review["items"].size()));
    }
};

PM_TEST_MAIN(TestReviewServer)
#include "tst_review_server.moc"
