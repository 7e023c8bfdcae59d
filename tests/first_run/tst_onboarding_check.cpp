// Step 4's level check against the stand-in server: the counts sent for scripted
// answers, scoring of broken questions, the delays, the result texts and the phase
// guards when the learner goes back.

#include "app/ui/kit/button.h"
#include "app/ui/kit/text.h"
#include "app/screens/first_run/onboarding.h"
#include "app/screens/first_run/level_check.h"
#include "tests/support/devserver.h"
#include "tests/support/onboarding_driver.h"

#include <QLineEdit>
#include <QTest>

using namespace onbtest;

// Drives the onboarding window's level check through the test server and the shared driver, with
// one private slot per case. Each slot opens a fresh flow and walks it to step 4. A slot may first
// register canned replies for the placement endpoint with fault, before the flow asks for
// anything. The helpers poll LevelCheck's phase and question index instead of sleeping for fixed
// times. The server's recorded requests show what the check sent.
class TestOnboardingCheck : public QObject {
    Q_OBJECT
    TestServer server_;

    // A flow on step 4, choosing.
    Flow atStepFour() {
        Flow f = open(server_);
        // If walkTo fails, only a warning is logged and the flow is still returned, so the
        // caller's next check is the one that fails.
        if (!walkTo(f, 4)) qWarning("not on step 4");
        return f;
    }

    // A phase may wait on the stand-in's reply (the questions, the send): slow on a busy machine.
    static bool inPhase(const Flow& f, LevelCheck::Phase p) {
        // Polls for up to 15 seconds and returns false on timeout, so callers wrap it in QVERIFY.
        return QTest::qWaitFor([&] { return f.screen()->levelCheck()->phase() == p; }, 15000);
    }

    // Answers the current question and waits for the next one (or for the send).
    static bool answer(const Flow& f, int choice) {
        LevelCheck* c = f.screen()->levelCheck();
        const int index = c->index();
        // A negative choice taps the dontKnow button. Zero or more taps the matching option; for
        // example, 2 taps option2.
        const bool tapped = choice < 0 ? tap(f.window.get(), "dontKnow") : tap(f.window.get(), QStringLiteral("option%1").arg(choice));
        if (!tapped) return false;
        // The last question never moves the index on. Leaving Quiz for Saving or Result also ends
        // the wait, so the same helper covers the final answer and the send.
        return QTest::qWaitFor([&] { return c->index() != index || c->phase() != LevelCheck::Phase::Quiz; }, 3000);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // Qt runs init before every test function, so each case starts from a reset server with its
    // own faults and an empty request log.
    void init() { server_.reset(); }

    void scriptedAnswersSendTheirCounts() {
        Flow f = atStepFour();
        QCOMPARE(f.screen()->contentKey(), QStringLiteral("4choose"));
        QVERIFY(tap(f.window.get(), "checkMyLevel"));
        QVERIFY(inPhase(f, LevelCheck::Phase::Quiz));
        QCOMPARE(f.screen()->contentKey(), QStringLiteral("4quiz"));
        QCOMPARE(shown<PmText>(f.window.get(), "questionLabel")->text(), QStringLiteral("QUESTION 1 OF 9"));
        // The content file's right answers: A1 1,2,0 · A2 1,3,2 · B1 0,2,1.
        const int script[] = {1, 0, 0, /*A2*/ 0, -1, 0, /*B1*/ 0, 3, 3};
        // Traced against those answers, the A1 picks 1,0,0 hit the first and third questions, the
        // A2 picks 0, don't know, 0 hit none, and the B1 picks 0,3,3 hit the first. That gives the
        // counts 2, 0 and 1 in the body below.
        for (int choice : script) QVERIFY(answer(f, choice));
        QVERIFY(inPhase(f, LevelCheck::Phase::Result));
        const auto posts = server_.requests("/api/placement", "POST");
        QCOMPARE(posts.size(), size_t(1));
        QCOMPARE(qs(posts[0]["body"].dump()), QStringLiteral(R"({"correct":{"A1":2,"A2":0,"B1":1}})"));
        QCOMPARE(f.screen()->contentKey(), QStringLiteral("4result"));
        // With the default reply this run lands on A1, and Continue carries that level into the
        // profile at step 5.
        QCOMPARE(shown<PmText>(f.window.get(), "resultTitle")->text(), QStringLiteral("We start at the beginning"));
        QCOMPARE(f.next()->label(), QStringLiteral("Continue"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 5));
        QCOMPARE(f.screen()->profile()["start_level"], Json("A1"));
    }

    void brokenQuestionsNeverScore() {
        // Of six items, the bare string is dropped and five questions remain. The maps are kept
        // even with no answer, an answer past the options, a fractional answer, no level or an
        // answer of -1.
        server_.fault("/api/placement", Json{{"method", "GET"}, {"status", 200}, {"body", R"({"items":[{"q":"no answer","options":["a","b"],"level":"A2"},
                                                  {"q":"answer past the options","options":["a"],"a":5,"level":"B1"},
                                                  {"q":"a B2 question","options":["a","b"],"a":1.9,"level":"B2"},
                                                  {"q":"no level","options":["a","b"],"a":0},
                                                  "not a question",
                                                  {"q":"unknown, right index -1","options":["a"],"a":-1}]})"}});
        Flow f = atStepFour();
        QVERIFY(tap(f.window.get(), "checkMyLevel"));
        QVERIFY(inPhase(f, LevelCheck::Phase::Quiz));
        QCOMPARE(f.screen()->levelCheck()->questions().size(), size_t(5));
        QVERIFY(answer(f, -1));
        QVERIFY(answer(f, 0));
        QVERIFY(answer(f, 1));
        QVERIFY(answer(f, 0));
        QVERIFY(answer(f, -1));
        QVERIFY(inPhase(f, LevelCheck::Phase::Result));
        const auto posts = server_.requests("/api/placement", "POST");
        // Traced: don't know on the answerless A2 item still adds A2 with 0, and option 0 against
        // answer 5 leaves B1 at 0. Option 1 against 1.9 counts for B2, and the level-less item
        // falls under A1 and scores. Don't know against -1 does not score, so A1 stays at 1.
        QCOMPARE(qs(posts.at(0)["body"].dump()), QStringLiteral(R"({"correct":{"A1":1,"A2":0,"B1":0,"B2":1}})"));
    }

    void delaysAndMarks() {
        Flow f = atStepFour();
        QVERIFY(tap(f.window.get(), "checkMyLevel"));
        QVERIFY(inPhase(f, LevelCheck::Phase::Quiz));
        LevelCheck* c = f.screen()->levelCheck();
        QVERIFY(tap(f.window.get(), "option1"));  // right
        // A right pick records the choice at once and arms the timer with kRightMs, while the
        // index waits for the timer.
        QCOMPARE(c->timerInterval(), LevelCheck::kRightMs);
        QCOMPARE(c->picked(), std::optional<int>(1));
        // Once a question is answered, option taps report false and don't know changes nothing, so
        // picked stays 1.
        QVERIFY(!tap(f.window.get(), "option0"));  // answered: taps do nothing
        tap(f.window.get(), "dontKnow");
        QCOMPARE(c->picked(), std::optional<int>(1));
        QCOMPARE(c->index(), 0);
        // Polls with the default QTRY timeout until the timer moves on to the next question.
        QTRY_COMPARE(c->index(), 1);
        QVERIFY(tap(f.window.get(), "option0"));  // wrong
        // A wrong pick arms the timer with kOtherMs, and the wait below gets an explicit 3-second
        // timeout.
        QCOMPARE(c->timerInterval(), LevelCheck::kOtherMs);
        tap(f.window.get(), "dontKnow");
        QCOMPARE(c->picked(), std::optional<int>(0));
        QTRY_COMPARE_WITH_TIMEOUT(c->index(), 2, 3000);
        QVERIFY(tap(f.window.get(), "dontKnow"));
        QCOMPARE(c->timerInterval(), LevelCheck::kOtherMs);
        // Don't know records -1 and uses the same kOtherMs delay as a wrong pick.
        QCOMPARE(c->picked(), std::optional<int>(-1));
        // Only the first question was right, so A1's count is 1.
        QCOMPARE(c->correct()["A1"], Json(1));
    }

    void backDuringTheQuizCancelsTheTimer() {
        Flow f = atStepFour();
        QVERIFY(tap(f.window.get(), "checkMyLevel"));
        QVERIFY(inPhase(f, LevelCheck::Phase::Quiz));
        LevelCheck* c = f.screen()->levelCheck();
        QVERIFY(tap(f.window.get(), "option1"));
        // The right pick leaves the advance timer pending at the moment back is pressed.
        QVERIFY(c->timerPending());
        // Back inside the check returns to Choose without leaving step 4, and it stops the timer.
        QVERIFY(f.back());
        QCOMPARE(f.screen()->step(), 4);
        QCOMPARE(c->phase(), LevelCheck::Phase::Choose);
        QVERIFY(!c->timerPending());
        // After 800 ms nothing has moved the phase and no POST has gone out.
        QTest::qWait(800);
        QCOMPARE(c->phase(), LevelCheck::Phase::Choose);
        QVERIFY(server_.requests("/api/placement", "POST").empty());
        // From Choose, the on-screen back button leaves step 4 for step 3.
        QVERIFY(tap(f.window.get(), "back"));
        QCOMPARE(f.screen()->step(), 3);
    }

    void resultTexts_data() {
        // Each row gives the POST reply, then the level, title and text the result screen must
        // show.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("A1") << R"({"start_level":"A1"})"
                            << "A1"
                            << "We start at the beginning"
                            << "A calm start with the first words and sounds, one small step at a time. Good habits "
                               "from day one make everything after it easier.";
        QTest::newRow("A2") << R"({"start_level":"A2"})"
                            << "A2"
                            << "You know the basics"
                            << "Bravo ! You already have a good base, so we will skip the very first steps and start "
                               "with everyday conversations.";
        QTest::newRow("B1") << R"({"start_level":"B1"})"
                            << "B1"
                            << "You are well on your way"
                            << "Impressionnant ! You can already handle a lot. We will go straight to richer "
                               "conversations and exam skills.";
        // B2 expects no text at all.
        QTest::newRow("B2") << R"({"start_level":"B2"})"
                            << "B2"
                            << "You are ready to start"
                            << "";
        // When the reply has no start_level, or is not a map at all, the result falls back to A1
        // and its texts.
        QTest::newRow("missing") << R"({"level":"B1"})"
                                 << "A1"
                                 << "We start at the beginning"
                                 << "A calm start with the first words and sounds, one small step at a time. Good "
                                    "habits from day one make everything after it easier.";
        QTest::newRow("not a map") << R"("B1")"
                                   << "A1"
                                   << "We start at the beginning"
                                   << "A calm start with the first words and sounds, one small step at a time. Good "
                                      "habits from day one make everything after it easier.";
    }
    void resultTexts() {
        QFETCH(QString, reply);
        QFETCH(QString, level);
        QFETCH(QString, title);
        QFETCH(QString, text);
        server_.fault("/api/placement", Json{{"method", "POST"}, {"status", 200}, {"body", reply.toStdString()}});
        // A single level-less question means one answer ends the quiz and sends the POST whose
        // reply this row sets.
        server_.fault("/api/placement", Json{{"method", "GET"}, {"status", 200}, {"body", R"({"items":[{"q":"Oui ou non ?","options":["oui","non"],"a":0}]})"}});
        Flow f = atStepFour();
        QVERIFY(tap(f.window.get(), "checkMyLevel"));
        QVERIFY(inPhase(f, LevelCheck::Phase::Quiz));
        QVERIFY(answer(f, 0));
        QVERIFY(inPhase(f, LevelCheck::Phase::Result));
        QCOMPARE(shown<PmText>(f.window.get(), "resultTitle")->text(), title);
        auto* shownText = shown<PmText>(f.window.get(), "resultText");
        // A missing resultText widget yields a null QString, which compares equal to an empty one.
        // So the B2 row passes whether the text is hidden or empty.
        QCOMPARE(shownText ? shownText->text() : QString(), text);
        QVERIFY(shown<QWidget>(f.window.get(), "levelPill"));
        // The level shown is also the one stored in the profile.
        QCOMPARE(f.screen()->profile()["start_level"], Json(ss(level)));
    }

    void checkNotReady_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("toast");
        // Empty, non-map and missing item lists all give kNotReady. An items value that is not a
        // list gives the generic error, and a refused GET shows the server's own message.
        const QString notReady = LevelCheck::kNotReady;
        QTest::newRow("empty") << 200 << R"({"items":[]})" << notReady;
        QTest::newRow("no maps") << 200 << R"({"items":[1,"x"]})" << notReady;
        QTest::newRow("no items") << 200 << R"({})" << notReady;
        QTest::newRow("items not a list") << 200 << R"({"items":{"q":"x"}})"
                                          << "Something went wrong. Please try again.";
        QTest::newRow("refused") << 500 << R"({"message":"The check is closed."})"
                                 << "The check is closed.";
    }
    void checkNotReady() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, toast);
        server_.fault("/api/placement", Json{{"method", "GET"}, {"status", status}, {"body", body.toStdString()}});
        Flow f = atStepFour();
        QVERIFY(tap(f.window.get(), "checkMyLevel"));
        // Polls because the toast appears only after the GET reply arrives.
        QTRY_COMPARE(toastText(f.window.get()), toast);
        QVERIFY(toastIsError(f.window.get()));
        // The check stays in Choose, and startFromZero still leads on to step 5.
        QCOMPARE(f.screen()->levelCheck()->phase(), LevelCheck::Phase::Choose);
        QTRY_VERIFY(shown<QWidget>(f.window.get(), "startFromZero"));
        QVERIFY(tap(f.window.get(), "startFromZero"));
        QVERIFY(waitForStep(f, 5));
    }

    void backDuringSavingDropsTheLateReply() {
        server_.fault("/api/placement", Json{{"method", "GET"}, {"status", 200}, {"body", R"({"items":[{"q":"Oui ?","options":["oui","non"],"a":0}]})"}});
        // The POST reply is held back 600 ms, for one request only, so the Saving phase lasts long
        // enough to press back.
        server_.fault("/api/placement", Json{{"method", "POST"}, {"delay_ms", 600}, {"times", 1}});
        Flow f = atStepFour();
        QVERIFY(tap(f.window.get(), "checkMyLevel"));
        QVERIFY(inPhase(f, LevelCheck::Phase::Quiz));
        QVERIFY(answer(f, 0));
        QVERIFY(inPhase(f, LevelCheck::Phase::Saving));
        // 4wait is the content shown while saving.
        QCOMPARE(f.screen()->contentKey(), QStringLiteral("4wait"));
        QVERIFY(f.back());
        QCOMPARE(f.screen()->levelCheck()->phase(), LevelCheck::Phase::Choose);
        QVERIFY(tap(f.window.get(), "checkMyLevel"));
        QVERIFY(inPhase(f, LevelCheck::Phase::Quiz));
        // Restarting fetches the questions again, so there are two GETs in all.
        QCOMPARE(server_.requests("/api/placement", "GET").size(), size_t(2));
        QTest::qWait(800);  // the first run's reply has come and gone
        // Even after that late reply has arrived, the new run stays on its first question and
        // start_level stays A0, so the first run's reply was dropped.
        QCOMPARE(f.screen()->levelCheck()->phase(), LevelCheck::Phase::Quiz);
        QCOMPARE(f.screen()->levelCheck()->index(), 0);
        QCOMPARE(f.screen()->profile()["start_level"], Json("A0"));
    }

    void zeroAfterAChoiceKeepsThePhase() {
        Flow f = atStepFour();
        // Starting from zero stores A0 and moves to step 5.
        QVERIFY(tap(f.window.get(), "startFromZero"));
        QVERIFY(waitForStep(f, 5));
        QVERIFY(tap(f.window.get(), "back"));
        // Going back shows the choose content again rather than a quiz or a result, and the A0
        // choice is kept.
        QCOMPARE(f.screen()->contentKey(), QStringLiteral("4choose"));
        QCOMPARE(f.screen()->profile()["start_level"], Json("A0"));
    }
};

PM_TEST_MAIN(TestOnboardingCheck)
#include "tst_onboarding_check.moc"
