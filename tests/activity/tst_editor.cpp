// The editor shared by the newsroom and the exam: the word count, the request's keys in
// their order, its failures, and the stand-in editor's corrections.

#include "app/base/api.h"
#include "app/screens/activity/editor.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"

#include <QTest>

// Every test here talks to one TestServer that is started once for the whole case, and each test
// function gets a new guest session first.
class TestEditor : public QObject {
    Q_OBJECT
    TestServer server_;

    // Reads back what the client actually sent: the body of the most recent POST the server
    // recorded on the correct route, or a null Json when none was recorded.
    Json lastBody() {
        const auto posts = server_.requests(QStringLiteral("/api/games/newsroom/correct"), QStringLiteral("POST"));
        return posts.empty() ? Json() : posts.back()["body"];
    }

private slots:
    // The server is started once for all the tests; if it cannot start, QVERIFY fails the case
    // here rather than in every test.
    void initTestCase() { QVERIFY(server_.start()); }
    // Qt runs init before each test function and before each data row, so every row sends its
    // request from a new guest session.
    void init() { server_.startGuestSession(); }

    // Words are runs of non-blank characters, and a lone punctuation mark counts as one. For
    // example, "Bonjour , ça va ?" splits into five tokens: Bonjour, the comma, ça, va and the
    // question mark.
    void countWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("spaces only") << "   \t\n " << 0;
        QTest::newRow("one word") << "Bonjour" << 1;
        QTest::newRow("runs of blanks and a line break") << "  Je  suis\nici." << 3;
        QTest::newRow("lone marks count") << "Bonjour , ça va ?" << 5;
        // The narrow no-break space must act as a blank. If it did not, "va" and "?" would join
        // into one token and the count would be 4, not 5.
        QTest::newRow("narrow no-break space before ?") << QStringLiteral("Bonjour , ça va\u202F?") << 5;
        QTest::newRow("no-break space before :") << QStringLiteral("Voici\u00A0: un mot") << 4;
        QTest::newRow("a tab") << "un\tdeux" << 2;
        // The typographic apostrophe joins its two halves, so aujourd’hui stays a single word.
        QTest::newRow("typographic apostrophe") << QStringLiteral("aujourd’hui") << 1;
        QTest::newRow("four words") << QStringLiteral("Il était une fois") << 4;
        // Text made only of no-break spaces counts as zero words, the same as ordinary blanks.
        QTest::newRow("no-break spaces only") << QStringLiteral("\u00A0\u202F") << 0;
    }
    void countWords() {
        QFETCH(QString, text);
        QFETCH(int, words);
        // The call is written ::countWords because the test slot has the same name, and inside the
        // class that name would otherwise find the member rather than the free function.
        QCOMPARE(::countWords(text), words);
    }

    // taskId is JSON text, so a number and a quoted string both go through parsing. An empty
    // minWords leaves the field unset, while "null" sets it to an explicit null that must appear
    // in the body.
    void bodyKeysInOrder_data() {
        QTest::addColumn<QString>("taskId");    // JSON as the task gave it
        QTest::addColumn<QString>("minWords");  // "" = not sent
        QTest::addColumn<QString>("expected");
        // Both newsroom rows expect no min_words key at all, because the row leaves minWords
        // empty.
        QTest::newRow("newsroom, integer id") << "7"
                                              << ""
                                              << R"({"task_id":7,"text":"  Je suis ici. "})";
        QTest::newRow("newsroom, text id") << R"("r2")"
                                           << ""
                                           << R"({"task_id":"r2","text":"  Je suis ici. "})";
        QTest::newRow("exam with a target") << R"("e5")"
                                            << "150"
                                            << R"({"task_id":"e5","text":"  Je suis ici. ","min_words":150})";
        QTest::newRow("exam without one") << R"("e5")"
                                          << "null"
                                          << R"({"task_id":"e5","text":"  Je suis ici. ","min_words":null})";
    }
    void bodyKeysInOrder() {
        QFETCH(QString, taskId);
        QFETCH(QString, minWords);
        QFETCH(QString, expected);
        // The text keeps two leading blanks and one trailing blank, which checks that the request
        // sends it untrimmed.
        CorrectionRequest request{.taskId = Json::parse(ss(taskId)), .text = QStringLiteral("  Je suis ici. ")};
        // min_words is only set when the row gives one, so the request without it must omit the
        // key entirely.
        if (!minWords.isEmpty()) request.minWords = Json::parse(ss(minWords));
        // The reply only has to be an object. What this test checks is the recorded request body,
        // not the reply.
        const Json reply = harness::run(requestCorrection(request));
        QVERIFY(reply.is_object());
        // The dump is compared as a string, so the test only passes if the body keeps the key
        // order task_id, text, min_words, which is not alphabetical, and the compact spacing
        // shown.
        QCOMPARE(qs(lastBody().dump()), expected);
    }

    // A failed correction throws ApiError. Its message is the server's "message" field when the
    // body is a JSON object holding one, and otherwise the editor's own kServerErrorText, as with
    // the plain-text body "oops".
    void failuresCarryTheServersSentenceOrTheEditorsOwn_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        // The single quotes are swapped for double quotes so the row holds valid JSON without
        // escaping.
        QTest::newRow("server sentence") << 503 << QStringLiteral("{'message':'Le rédacteur est en pause.'}").replace('\'', '"')
                                         << QStringLiteral("Le rédacteur est en pause.");
        QTest::newRow("no sentence") << 500 << "oops" << kServerErrorText;
    }
    void failuresCarryTheServersSentenceOrTheEditorsOwn() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        Json fault = Json::object();
        fault["status"] = status;
        fault["body"] = ss(body);
        // The route is set to answer with this status and body before the request goes out.
        server_.fault(QStringLiteral("/api/games/newsroom/correct"), fault);
        try {
            harness::run(requestCorrection({.taskId = 1, .text = QStringLiteral("Bonjour")}));
            // This line is reached only if no ApiError was thrown.
            QFAIL("a failed correction must throw");
        } catch (const ApiError& e) {
            QCOMPARE(e.message, message);
        }
    }

    // A 200 reply whose body is a JSON array is not an object, yet it still comes back as an
    // object, and an empty one.
    void replyThatIsNoMapReadsEmpty() {
        server_.fault(QStringLiteral("/api/games/newsroom/correct"), Json{{"status", 200}, {"body", "[1,2]"}});
        const Json reply = harness::run(requestCorrection({.taskId = 1, .text = QStringLiteral("Bonjour")}));
        QVERIFY(reply.is_object());
        QVERIFY(reply.empty());
    }

    void standInCorrectsALetter() {
        const QString letter = QStringLiteral(
            "je ai lu votre lettre. Les gens est pressés a cause de le travail, mais si il fait beau, "
            "on va à le parc. ca me plaît tres souvent parce que je aime le calme.");
        const Json reply = harness::run(requestCorrection({.taskId = "e5", .text = letter, .minWords = Json(120)}));
        QCOMPARE(qs(reply.value("corrected", std::string())), QStringLiteral("J'ai lu votre lettre. Les gens sont pressés à cause du travail, mais s'il fait beau, "
                                                                             "on va au parc. Ça me plaît très souvent parce que j'aime le calme."));
        QStringList pairs;
        // Each change is rendered as "from → to" so it can be matched against the expected
        // strings.
        for (const Json& c : reply["changes"]) pairs << qs(c["from"].get<std::string>()) + " → " + qs(c["to"].get<std::string>());
        // The pairs are checked by containment only, so extra changes or a different order do not
        // fail the test.
        for (const char* expected : {"je ai → j'ai", "si il → s'il", "à le → au", "Les gens est → Les gens sont", "tres → très", "ca → ça", "a cause de → à cause de",
                                     "je aime → j'aime", "de le → du"})
            QVERIFY2(pairs.contains(QString::fromUtf8(expected)), expected);
        for (const Json& c : reply["changes"]) QVERIFY(!c.value("why", std::string()).empty());
        QCOMPARE(reply["words"], Json(::countWords(letter)));
        QCOMPARE(reply["min_words"], Json(120));
        for (const char* key : {"task", "coherence", "vocabulary", "grammar"}) {
            const double v = reply["scores"][key].get<double>();
            // Each of the four scores must lie in the range 0 to 5 inclusive.
            QVERIFY(v >= 0 && v <= 5);
        }
        QVERIFY(reply["nclc"].is_number_integer());
    }

    // The long text is 14 copies of two sentences linked by « D'abord », « parce que » and « Par
    // exemple ». Its level estimate must be higher than that of the short two-sentence text.
    void longerLinkedTextsEstimateHigher() {
        const QString shortText = QStringLiteral("J'aime le parc. Il est beau.");
        QString longText;
        for (int i = 0; i < 14; ++i)
            longText += QStringLiteral(
                "D'abord, je pense que le parc est utile parce que les familles s'y reposent. "
                "Par exemple, ma voisine y lit chaque matin. ");
        const Json a = harness::run(requestCorrection({.taskId = 1, .text = shortText}));
        const Json b = harness::run(requestCorrection({.taskId = 1, .text = longText}));
        QVERIFY(b["nclc"].get<int>() > a["nclc"].get<int>());
        // The short text has no slips, so its reply carries no changes.
        QVERIFY(a["changes"].empty());
    }
};

PM_TEST_MAIN(TestEditor)
#include "tst_editor.moc"
