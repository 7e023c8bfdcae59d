// The rehearsal against the stand-in server: its steps over papers of every shape, the
// parts' scoring through their widgets, the writing part's editor, the speaking page's
// watcher, and the save with its retry.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/exam/exam.h"
#include "app/screens/exam/exam_body.h"
#include "app/screens/exam/papers.h"
#include "app/screens/exam/speaking.h"
#include "app/screens/exam/writing.h"
#include "app/screens/frame/nav.h"
#include "app/screens/frame/shell.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace kit;

using namespace exam;
using screentest::find;
using screentest::textOf;

namespace {

// Builds one paper item with the given number of identical two-option questions and the given
// weight. The reading tests reuse it too, since only its count of questions and its weight matter
// to them. For example, listeningItem(3, 2) yields three questions worth 2 points each, 6 in all.
Json listeningItem(int questions, Json weight = 1) {
    Json item = Json::object();
    item["title"] = "Annonce";
    item["kind"] = "Announcement";
    item["script"] = "Le train part du quai trois.";
    item["weight"] = weight;
    Json qs = Json::array();
    // With zero questions the array stays empty; every call in this file asks for at least one.
    for (int i = 0; i < questions; ++i) {
        Json q = Json::object();
        q["q"] = "Which platform?";
        q["options"] = Json::array({"1", "3"});
        // Index 1 is the option "3", so answerQuiz(..., 1) answers right and answerQuiz(..., 0)
        // answers wrong throughout these tests.
        q["a"] = 1;
        qs.push_back(q);
    }
    item["questions"] = qs;
    return item;
}

}  // namespace

// Each test serves its own paper, opens a fresh navigator on the exam screen and drives it through
// its widgets, then reads the saved scores back from the server's request log.
class TestExam : public QObject {
    Q_OBJECT
    TestServer server_;
    // Made anew in init and handed to the service registry; the tests keep this pointer to see
    // whether something is being spoken and to end an utterance with finish().
    FakeSpeech* speech_ = nullptr;
    // Replaced by each call to open and reset in cleanup, which tears down every screen the
    // previous test left behind.
    std::unique_ptr<Navigator> nav_;

    // Makes the server answer GET /api/exam with the given paper. init clears faults before each
    // test, so every test starts from the paper it serves itself.
    void serve(const Json& paper) { server_.fault(QStringLiteral("/api/exam"), Json{{"status", 200}, {"body", paper.dump()}, {"method", "GET"}}); }
    // Each logged request carries the JSON it sent under "body", which lastPost and the
    // comparisons read.
    std::vector<Json> posts() { return server_.requests(QStringLiteral("/api/exam/result"), QStringLiteral("POST")); }

    // Returns null when the pushed screen is not an ExamScreen, or when no child named exam.body
    // appears within 10 s; every caller checks the result with QVERIFY.
    ExamBody* open() {
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->resize(420, 820);
        nav_->show();
        pmDetach(Nav::exam(nav_->first()));
        auto* screen = qobject_cast<ExamScreen*>(nav_->top());
        if (!screen) return nullptr;
        ExamBody* body = nullptr;
        // The lambda assigns body on each poll, so when the wait succeeds body holds the widget it
        // found.
        if (!QTest::qWaitFor([&] { return (body = find<ExamBody>(screen, QStringLiteral("exam.body"))) != nullptr; }, 10000)) return nullptr;
        return body;
    }
    // A failing QVERIFY2 here returns from tap only, and the calling test then fails at its next
    // check. The QPointer turns null if the widget is deleted between polls.
    void tap(QWidget* root, const QString& name) {
        QPointer<Pressable> p;
        QVERIFY2(QTest::qWaitFor([&] { return (p = find<Pressable>(root, name)) && p->isVisible(); }, 5000), qPrintable(name));
        p->tap();
    }
    // Waits for the shown question, taps an option, taps Next twice, then waits until the question
    // is hidden or deleted. This way the next call sees the next question rather than this one.
    void answerQuiz(QWidget* root, int option) {
        QPointer<Quiz> quiz;
        QVERIFY(QTest::qWaitFor([&] { return (quiz = find<Quiz>(root, QStringLiteral("exam.quiz"))) && quiz->isVisible(); }, 3000));
        find<Pressable>(quiz, QStringLiteral("quiz.option.%1").arg(option))->tap();
        auto* next = find<PmButton>(quiz, QStringLiteral("quiz.next"));
        QVERIFY(next);
        next->tap();
        next->tap();  // a double click answers once
        QVERIFY(QTest::qWaitFor([&] { return !quiz || !quiz->isVisible(); }, 3000));
    }
    // An empty log gives a null Json; otherwise this is the body of the most recent save.
    Json lastPost() { return posts().empty() ? Json() : posts().back()["body"]; }

private slots:
    // One server serves the whole run; each test resets its session and faults in init.
    void initTestCase() { QVERIFY(server_.start()); }

    // Runs before every test: it starts a new guest session, drops any faults left by the last
    // test, and registers fresh fake speech and players under the platform keys the screens look
    // up.
    void init() {
        server_.startGuestSession();
        server_.clearFaults();
        speech_ = new FakeSpeech;
        services::registry()->add(QString::fromLatin1(platform::kSpeech), speech_);
        services::registry()->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
    }
    // Deleting the navigator takes its screens with it; qWait(0) then processes pending events
    // before the next test begins.
    void cleanup() {
        nav_.reset();
        QTest::qWait(0);
    }

    // An empty paper holds no part, so Start goes straight to the save with all four scores null.
    // The intro still names NCLC 7 although the paper gives no target.
    void paperWithoutPartsPostsFourNulls() {
        serve(Json::object());
        auto* body = open();
        QVERIFY(body);
        QCOMPARE(textOf(body, "exam.introText").contains("NCLC 7"), true);
        tap(body, "exam.start");
        QVERIFY(QTest::qWaitFor([&] { return body->result().has_value(); }, 5000));
        // Comparing the dumped text also pins the key order of the saved body: listening, reading,
        // writing, speaking.
        QCOMPARE(qs(lastPost().dump()), QStringLiteral(R"({"listening_pct":null,"reading_pct":null,"writing_nclc":null,"speaking_score":null})"));
        QCOMPARE(textOf(body, "exam.title"), QStringLiteral("Nothing to score yet"));
    }

    // The target given as the string "8" is read as 8, and a writing value that is not an object
    // counts as no writing part. With speaking the only part, Start moves straight to its page and
    // marks the other three segments done.
    void onlySpeakingOpensItsPageAtOnceAndLeavingGivesNull() {
        serve(Json{{"target_nclc", "8"}, {"speaking", Json{{"id", "debate-bureau"}}}, {"writing", "not a map"}});
        auto* body = open();
        QVERIFY(body);
        QCOMPARE(body->target(), 8);
        tap(body, "exam.start");
        QPointer<SpeakingPage> page;
        QVERIFY(QTest::qWaitFor([&] { return (page = qobject_cast<SpeakingPage*>(nav_->top())) != nullptr; }, 3000));
        QCOMPARE(body->step(), Step::speaking);
        for (const char* done : {"listening", "reading", "writing"})
            QCOMPARE(find(body, QStringLiteral("exam.segment.") + done)->property("state").toString(), QStringLiteral("done"));
        // The debate lies over the base; the back request goes to it and closes it with nothing.
        QVERIFY(QTest::qWaitFor([&] { return page->stack()->depth() == 2; }, 3000));
        // handleBack returns true when the back request was taken; here it closes the debate with
        // no record, which ends the part.
        QVERIFY(nav_->handleBack());
        QVERIFY(QTest::qWaitFor([&] { return body->result().has_value(); }, 5000));
        // Either the page was deleted, leaving the QPointer null, or the outer navigator no longer
        // holds it.
        QVERIFY(!page || !nav_->contains(page));
        // No record came back from the debate, so the speaking score is saved as null.
        QVERIFY(lastPost()["speaking_score"].is_null());
    }

    // The speaking page ends its part only when its inner stack closes down to the base with a
    // record. Swapping the top screen any number of times must neither end the part nor save.
    void watcherTakesOnlyThePopDownToTheBase() {
        serve(Json{{"speaking", Json{{"id", "d1"}}}});
        auto* body = open();
        QVERIFY(body);
        tap(body, "exam.start");
        QPointer<SpeakingPage> page;
        QVERIFY(QTest::qWaitFor([&] { return (page = qobject_cast<SpeakingPage*>(nav_->top())) != nullptr; }, 3000));
        Navigator* inner = page->stack();
        QVERIFY(QTest::qWaitFor([&] { return inner->depth() == 2; }, 3000));
        // The debate is replaced by its replay, the replay by a new debate ("Try again"),
        // and that one by its replay: none of these ends the part.
        auto* replay = new QWidget;
        // Each replace returns a value these steps do not need; the attribute keeps the compiler
        // from warning about it.
        [[maybe_unused]] auto r0 = inner->replace(inner->top(), replay);
        auto* again = new QWidget;
        [[maybe_unused]] auto r1 = inner->replace(replay, again);
        auto* replay2 = new QWidget;
        [[maybe_unused]] auto r2 = inner->replace(again, replay2);
        // Gives any queued reaction to the three replacements time to run before checking that the
        // page and the step are unchanged.
        QTest::qWait(50);
        QVERIFY(nav_->contains(page));
        QCOMPARE(body->step(), Step::speaking);
        // "Done" on the last replay closes it with the new record.
        Json record = Json::object();
        record["score"] = 80;
        record["goals_done"] = Json::array({true, false, true});
        // Closing the last replay with a record drops the stack to its base. The expected 63 is
        // what the app's speaking score yields for a score of 80 with two of three goals met, and
        // the single post shows the part was saved once.
        QVERIFY(inner->close(replay2, record));
        QVERIFY(QTest::qWaitFor([&] { return body->result().has_value(); }, 5000));
        QCOMPARE(lastPost()["speaking_score"], Json(63));
        QCOMPARE(posts().size(), size_t(1));
    }

    // Weighted scoring: the first recording holds 3 questions of weight 2 (6 points) and the
    // second holds 2 questions of weight 1 (2 points), so the maximum is 8. Each recording may be
    // played twice, and every start counts, even one stopped at once.
    void listeningPlaysTwiceAndScoresByWeight() {
        Json paper = Json::object();
        paper["listening"] = Json::array({listeningItem(3, 2), listeningItem(2, 1)});
        serve(paper);
        auto* body = open();
        QVERIFY(body);
        tap(body, "exam.start");
        QPointer<Papers> papers;
        QVERIFY(QTest::qWaitFor([&] { return (papers = find<Papers>(body, QStringLiteral("exam.listening"))) != nullptr; }, 3000));
        QVERIFY(find(papers, "exam.listenFirst"));
        QCOMPARE(papers->maximum(), 8.0);
        // Play, stop, play: both count; the end of the stopped one changes nothing.
        papers->play();
        QVERIFY(papers->playing());
        QVERIFY(QTest::qWaitFor([&] { return speech_->isSpeaking(); }, 3000));
        papers->play();
        QVERIFY(!papers->playing());
        papers->play();
        QVERIFY(papers->playing());
        QCOMPARE(papers->plays(), 2);
        // Gives the stopped utterance's end time to arrive; it must not end the play that started
        // after it.
        QTest::qWait(50);
        QVERIFY(papers->playing());
        // finish() ends the utterance now being spoken, which ends the second play.
        speech_->finish();
        QVERIFY(QTest::qWaitFor([&] { return !papers->playing(); }, 3000));
        QCOMPARE(papers->status(), Papers::kNoPlaysLeft);
        // A third play is refused: the count stays 2 and the status stays kNoPlaysLeft.
        papers->play();
        QCOMPARE(papers->plays(), 2);
        // All right on the first recording, all wrong on the second: 6 of 8.
        for (int i = 0; i < 3; ++i) answerQuiz(body, 1);
        QCOMPARE(papers->itemIndex(), 1);
        QCOMPARE(papers->plays(), 0);
        papers->play();
        // Two wrong answers earn 0 of 2, so the total is 6 of 8, which the save sends as 75
        // percent.
        for (int i = 0; i < 2; ++i) answerQuiz(body, 0);
        QVERIFY(QTest::qWaitFor([&] { return body->result().has_value(); }, 5000));
        QCOMPARE(lastPost()["listening_pct"], Json(75));
    }

    // Every part of the intro has its line under its name, the speaking part too.
    void introSaysWhatEachPartHolds_data() {
        // Two rows. With every part present, each line reflects what the part holds; with an empty
        // paper, every card says the part is absent.
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("lines");
        // "2 recordings" counts the two listening items and "1 documents" the one reading item,
        // with the plural as printed; "at least 90" comes from min_words.
        QTest::newRow("every part") << true
                                    << QStringList{"2 recordings, two plays each", "1 documents with questions", "Answer a reader's letter, at least 90 words",
                                                   "A short debate, spoken aloud with a partner"};
        QTest::newRow("no part") << false << QStringList{"Not in this paper", "Not in this paper", "Not in this paper", "Not in this paper"};
    }
    void introSaysWhatEachPartHolds() {
        QFETCH(bool, full);
        QFETCH(QStringList, lines);
        Json paper = Json::object();
        if (full) {
            paper["listening"] = Json::array({listeningItem(1), listeningItem(1)});
            paper["reading"] = Json::array({listeningItem(1)});
            paper["writing"] = Json{{"min_words", 90}};
            paper["speaking"] = Json{{"id", "debate-bureau"}};
        }
        serve(paper);
        auto* body = open();
        QVERIFY(body);
        QStringList shown;
        // The cards are read in the order listening, reading, writing, speaking, which matches the
        // order of the expected lines.
        for (const char* skill : {"listening", "reading", "writing", "speaking"}) {
            QWidget* card = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (card = find(body, QStringLiteral("exam.introPart.") + QLatin1String(skill))) != nullptr; }, 3000));
            shown << textOf(card, QStringLiteral("exam.introLine"));
        }
        QCOMPARE(shown, lines);
    }

    // From one part to the next the page stays: the progress row keeps its segments and
    // shows the new step, only the part left goes, and the keyboard goes on to the new part.
    void partsKeepTheProgressRow() {
        Json paper = Json::object();
        paper["listening"] = Json::array({listeningItem(1)});
        paper["reading"] = Json::array({listeningItem(1)});
        serve(paper);
        auto* body = open();
        QVERIFY(body);
        tap(body, "exam.start");
        QPointer<Papers> listening;
        QVERIFY(QTest::qWaitFor([&] { return (listening = find<Papers>(body, QStringLiteral("exam.listening"))) && listening->isVisible(); }, 3000));
        // Waits for the push animation to end so that segment states and focus are read on the
        // settled page.
        QTRY_VERIFY(!nav_->isAnimating());
        QCOMPARE(find(body, QStringLiteral("exam.segment.listening"))->property("state").toString(), QStringLiteral("current"));
        listening->play();
        // One finished play is enough for the question to show here.
        speech_->finish();
        QVERIFY(QTest::qWaitFor([&] { return !listening->playing(); }, 3000));
        QPointer<Quiz> quiz;
        QVERIFY(QTest::qWaitFor([&] { return (quiz = find<Quiz>(body, QStringLiteral("exam.quiz"))) && quiz->isVisible(); }, 3000));
        find<Pressable>(quiz, QStringLiteral("quiz.option.1"))->tap();
        auto* next = find<PmButton>(quiz, QStringLiteral("quiz.next"));
        // Focus can only be checked once the body has finished arriving.
        QTRY_VERIFY(!nav_->arriving(body));
        QVERIFY(keeps::focus(next));
        // watch performs the tap and waits until the step is reading. It reports any widget that
        // went away, except the ones named in mayGo: the listening paper and the focus ring. Focus
        // is checked by hand below instead.
        const auto r = keeps::watch(
            body, [&] { next->tap(); }, [&] { return body->step() == Step::reading; }, {.mayGo = {"exam.listening", "pmFocusRing"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        auto* reading = find<Papers>(body, QStringLiteral("exam.reading"));
        QVERIFY(reading && reading->isVisible());
        QCOMPARE(find(body, QStringLiteral("exam.segment.listening"))->property("state").toString(), QStringLiteral("done"));
        QCOMPARE(find(body, QStringLiteral("exam.segment.reading"))->property("state").toString(), QStringLiteral("current"));
        // Focus must land inside the reading paper rather than stay behind with the removed
        // listening one.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && reading->isAncestorOf(focus), qPrintable(focus ? focus->objectName() : QStringLiteral("nothing")));
    }

    // Seven words leave Send looking disabled and ten enable it, far under the task's 150, and the
    // exam.shorter hint is then shown. A failed correction shows the server's message and leaves
    // the text in the field.
    void writingSendsFromEightWordsAndKeepsTheTextOnFailure() {
        Json paper = Json::object();
        paper["writing"] = Json{{"id", 12}, {"statement_fr", "Êtes-vous d'accord ?"}, {"min_words", 150}};
        serve(paper);
        auto* body = open();
        QVERIFY(body);
        tap(body, "exam.start");
        QPointer<Writing> writing;
        QVERIFY(QTest::qWaitFor([&] { return (writing = find<Writing>(body, QStringLiteral("exam.writing"))) != nullptr; }, 3000));
        auto* send = find<PmButton>(writing, "exam.send");
        writing->field()->setPlainText(QStringLiteral("Je pense que ce projet est bon"));
        QCOMPARE(textOf(writing, "exam.count"), QStringLiteral("7 words"));
        QVERIFY(!send->enabledLook());
        writing->field()->setPlainText(QStringLiteral("Je pense que ce projet est une très bonne idée"));
        QVERIFY(send->enabledLook());
        QVERIFY(find(writing, "exam.shorter")->isVisibleTo(writing));
        // However narrow its column, the hint never leaves one word alone on its last line.
        {
            // Lays the hint out at every width from 80 to 400 in steps of 4. Whenever it takes two
            // lines or more, its trimmed last line must still contain a space, that is, hold at
            // least two words.
            auto* shorter = find<PmText>(writing, "exam.shorter");
            for (int w = 80; w <= 400; w += 4) {
                const auto lines = shorter->lines(w);
                const QString last = lines.last().text.trimmed();
                QVERIFY2(lines.size() < 2 || std::any_of(last.begin(), last.end(), [](QChar c) { return c.isSpace(); }),
                         qPrintable(QStringLiteral("%1: %2").arg(w).arg(lines.last().text)));
            }
        }

        // Only the first correction request fails, with status 503; the second send below reaches
        // the server's own correction.
        server_.fault(QStringLiteral("/api/games/newsroom/correct"), Json{{"status", 503}, {"body", R"({"message":"Le rédacteur est absent."})"}, {"times", 1}});
        send->tap();
        // The toast shows, and the editor stops being busy once the failure has been handled.
        QVERIFY(QTest::qWaitFor([&] { return Toast::current(body) && !writing->busy(); }, 5000));
        QCOMPARE(Toast::current(body)->text(), QStringLiteral("Le rédacteur est absent."));
        QCOMPARE(writing->field()->toPlainText(), QStringLiteral("Je pense que ce projet est une très bonne idée"));
        const auto sent = server_.requests(QStringLiteral("/api/games/newsroom/correct"), QStringLiteral("POST"));
        // The request body carries the task id, the text as typed and the paper's min_words, in
        // that key order.
        QCOMPARE(qs(sent.back()["body"].dump()), QStringLiteral(R"({"task_id":12,"text":"Je pense que ce projet est une très bonne idée","min_words":150})"));

        find<PmButton>(writing, "exam.send")->tap();
        // Waits for both the reply and the button that leads on to speaking.
        QVERIFY(QTest::qWaitFor([&] { return writing->reply().has_value() && find(writing, "exam.continueToSpeaking"); }, 5000));
        QVERIFY(!textOf(writing, "exam.comment").isEmpty());
        // The level drawn from the correction's reply must be the one saved as writing_nclc.
        const auto level = writingLevel(*writing->reply());
        QVERIFY(level.has_value());
        tap(writing, "exam.continueToSpeaking");
        QVERIFY(QTest::qWaitFor([&] { return body->result().has_value(); }, 5000));
        QCOMPARE(lastPost()["writing_nclc"], Json(*level));
    }

    // One right answer gives reading 100. Writing is left unsent, so it stays null, and listening
    // is null because the paper has none.
    void stopSheetSavesWhatWasGathered() {
        Json paper = Json::object();
        paper["reading"] = Json::array({listeningItem(1)});
        paper["writing"] = Json{{"id", "w"}, {"statement_fr", "Bonjour"}};
        serve(paper);
        auto* body = open();
        QVERIFY(body);
        tap(body, "exam.start");
        QVERIFY(QTest::qWaitFor([&] { return find<Papers>(body, QStringLiteral("exam.reading")) != nullptr; }, 3000));
        answerQuiz(body, 1);
        QVERIFY(QTest::qWaitFor([&] { return body->step() == Step::writing; }, 3000));
        // "Keep going" changes nothing; the system back asks again, and "Stop" saves.
        QVERIFY(nav_->handleBack());
        // The stop sheet lies over the navigator, not inside the body, so the search starts from
        // the navigator.
        tap(nav_.get(), "exam.keepGoing");
        // Gives the sheet time to close before checking that the step is unchanged and nothing was
        // saved.
        QTest::qWait(400);
        QCOMPARE(body->step(), Step::writing);
        QVERIFY(posts().empty());
        QVERIFY(nav_->handleBack());
        tap(nav_.get(), "exam.stop");
        QVERIFY(QTest::qWaitFor([&] { return body->result().has_value(); }, 5000));
        QCOMPARE(qs(lastPost().dump()), QStringLiteral(R"({"listening_pct":null,"reading_pct":100,"writing_nclc":null,"speaking_score":null})"));
    }

    // Leaving the rehearsal by another road of the wide frame asks as back does: the stop
    // sheet shows, nothing is saved until the learner decides, and the rehearsal stays.
    void otherRoadsAskBeforeLeavingTheRehearsal_data() {
        // Object names of shell widgets that lead elsewhere: a sidebar tab, a sidebar link and the
        // tutor button.
        QTest::addColumn<QString>("road");
        QTest::newRow("sidebar tab") << "sideTabTown";
        QTest::newRow("sidebar link") << "sideLink_verbs";
        QTest::newRow("tutor button") << "sidebarTutor";
    }
    void otherRoadsAskBeforeLeavingTheRehearsal() {
        QFETCH(QString, road);
        Json paper = Json::object();
        paper["reading"] = Json::array({listeningItem(1)});
        paper["writing"] = Json{{"id", "w"}, {"statement_fr", "Bonjour"}};
        serve(paper);
        // A shell 1200 wide gives the wide frame with its sidebar; the exam screen is pushed from
        // the screen of the tab at index 2.
        Shell shell;
        shell.resize(1200, 800);
        shell.show();
        Navigator* nav = shell.navigator();
        pmDetach(Nav::exam(shell.tabScreen(2)));
        QPointer<ExamScreen> screen;
        QVERIFY(QTest::qWaitFor([&] { return (screen = qobject_cast<ExamScreen*>(nav->top())) != nullptr; }, 3000));
        ExamBody* body = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (body = find<ExamBody>(screen, QStringLiteral("exam.body"))) != nullptr; }, 10000));
        tap(body, "exam.start");
        QVERIFY(QTest::qWaitFor([&] { return find<Papers>(body, QStringLiteral("exam.reading")) != nullptr; }, 3000));
        answerQuiz(body, 1);
        QVERIFY(QTest::qWaitFor([&] { return body->step() == Step::writing; }, 3000));
        // Remembered so the test can show that tapping the road did not switch tabs.
        const int tab = shell.tab();

        auto* row = find<Pressable>(&shell, road);
        QVERIFY(row);
        row->tap();
        // The road must bring up the stop sheet instead of leaving: the screen stays, the tab is
        // unchanged and the road's page is not opened.
        QVERIFY(QTest::qWaitFor([&] { return find(nav, QStringLiteral("exam.stopSheet")) != nullptr; }, 3000));
        QVERIFY(nav->contains(screen));
        QCOMPARE(shell.tab(), tab);
        QVERIFY(!shell.openId() || *shell.openId() != road);
        // Waits a while so that a save started by the tap would have time to show up in the log.
        QTest::qWait(300);
        QVERIFY(posts().empty());
        // Keeping on leaves the rehearsal where it was.
        tap(nav, "exam.keepGoing");
        QVERIFY(QTest::qWaitFor([&] { return !find(nav, QStringLiteral("exam.stopSheet")); }, 3000));
        QCOMPARE(body->step(), Step::writing);
        QVERIFY(nav->contains(screen));
        QVERIFY(posts().empty());
        // Asked again, stopping saves what was gathered, once, and shows the levels.
        row->tap();
        tap(nav, "exam.stop");
        QVERIFY(QTest::qWaitFor([&] { return body->result().has_value(); }, 5000));
        QCOMPARE(posts().size(), size_t(1));
        QCOMPARE(lastPost()["reading_pct"], Json(100));
        QVERIFY(nav->contains(screen));
        // On the levels the road leads on at once.
        row->tap();
        QVERIFY(QTest::qWaitFor([&] { return !screen || !nav->contains(screen); }, 3000));
        QCOMPARE(posts().size(), size_t(1));
    }

    // While the text is with the editor the field takes nothing: it is disabled, not only read-only.
    void writingFieldIsDisabledWhileSent() {
        Json paper = Json::object();
        paper["writing"] = Json{{"id", 12}, {"statement_fr", "Êtes-vous d'accord ?"}};
        serve(paper);
        auto* body = open();
        QVERIFY(body);
        tap(body, "exam.start");
        QPointer<Writing> writing;
        QVERIFY(QTest::qWaitFor([&] { return (writing = find<Writing>(body, QStringLiteral("exam.writing"))) != nullptr; }, 3000));
        writing->field()->setPlainText(QStringLiteral("Je pense que ce projet est une très bonne idée"));
        QVERIFY(writing->field()->isEnabled());
        server_.fault(QStringLiteral("/api/games/newsroom/correct"),
                      Json{{"status", 503}, {"body", R"({"message":"Le rédacteur est absent."})"}, {"times", 1}, {"delay_ms", 300}});
        find<PmButton>(writing, "exam.send")->tap();
        QVERIFY(writing->busy());
        // The field is disabled, not merely read-only, while the text is away.
        QVERIFY(!writing->field()->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !writing->busy(); }, 5000));
        // After the failure the field is enabled again and still holds the text.
        QVERIFY(writing->field()->isEnabled());
        QCOMPARE(writing->field()->toPlainText(), QStringLiteral("Je pense que ce projet est une très bonne idée"));
    }

    // The first save answers 500 once, so the page marks the result as not saved and keeps its
    // no-score title. Retry sends the same body again; that save succeeds and brings the levels
    // and the experience.
    void failedSaveKeepsTheScoresAndRetriesTheSameBody() {
        Json paper = Json::object();
        paper["reading"] = Json::array({listeningItem(1)});
        serve(paper);
        server_.fault(QStringLiteral("/api/exam/result"), Json{{"status", 500}, {"body", "{}"}, {"times", 1}});
        auto* body = open();
        QVERIFY(body);
        tap(body, "exam.start");
        QVERIFY(QTest::qWaitFor([&] { return find<Papers>(body, QStringLiteral("exam.reading")) != nullptr; }, 3000));
        answerQuiz(body, 1);
        QVERIFY(QTest::qWaitFor([&] { return body->saveFailed(); }, 5000));
        QVERIFY(find(body, "exam.notSaved"));
        QCOMPARE(textOf(body, "exam.title"), QStringLiteral("Nothing to score yet"));
        // Kept to prove that the retry sends exactly the same body.
        const Json first = lastPost();
        tap(body, "exam.retry");
        // Two posts in all, the failed one and the retry, and the result is now present.
        QVERIFY(QTest::qWaitFor([&] { return posts().size() == 2 && !body->saveFailed() && body->result(); }, 5000));
        QCOMPARE(lastPost(), first);
        QVERIFY(!find(body, "exam.notSaved"));
        QCOMPARE(textOf(body, "exam.title"), QStringLiteral("Here is where you stand"));
        QVERIFY(find(body, "exam.xp"));
    }

    // No fault is set here, so these calls reach the server's own paper and audio. For each
    // target, the paper must carry that target, four recordings, three documents, and answers that
    // index within their options.
    void standInPaperFollowsTheTarget() {
        for (int target : {5, 7, 9}) {
            // account(..., true) returns a new account, whose token the calls below send.
            const Json token = server_.account(Json{{"target_nclc", target}, {"onboarded", true}}, true)["token"];
            const auto paper = server_.call(QStringLiteral("GET"), QStringLiteral("/api/exam"), nullptr, qs(token.get<std::string>()));
            QCOMPARE(paper.status, 200);
            QCOMPARE(paper.json["target_nclc"], Json(target));
            QCOMPARE(paper.json["listening"].size(), size_t(4));
            QCOMPARE(paper.json["reading"].size(), size_t(3));
            for (const char* part : {"listening", "reading"})
                for (const Json& item : paper.json[part])
                    for (const Json& q : item["questions"]) {
                        QVERIFY(q["a"].is_number_integer());
                        // An answer index must be a whole number below the number of options.
                        QVERIFY(q["a"].get<int>() < int(q["options"].size()));
                    }
            QVERIFY(paper.json["writing"]["min_words"].is_number_integer());
            QVERIFY(paper.json["speaking"]["id"].is_string());
        }
        const auto audio = server_.call(QStringLiteral("GET"), QStringLiteral("/audio/exam_gare.ogg"));
        QCOMPARE(audio.status, 200);
        // "OggS" is the capture pattern every Ogg page begins with.
        QVERIFY(audio.body.startsWith("OggS"));
    }

    // The save is refused with 422 when a key is missing, a percentage is above 100, or a value is
    // not a whole number; only the sound body is accepted.
    void standInResultChecksAndKeepsThePast_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("missing key") << R"({"listening_pct":80,"reading_pct":67,"writing_nclc":null})" << 422;
        QTest::newRow("out of range") << R"({"listening_pct":101,"reading_pct":67,"writing_nclc":null,"speaking_score":72})" << 422;
        QTest::newRow("a real") << R"({"listening_pct":80.5,"reading_pct":67,"writing_nclc":null,"speaking_score":72})" << 422;
        QTest::newRow("sound") << R"({"listening_pct":80,"reading_pct":67,"writing_nclc":null,"speaking_score":72})" << 200;
    }
    // Each row uses a new account, so its past holds only this save.
    void standInResultChecksAndKeepsThePast() {
        QFETCH(QString, body);
        QFETCH(int, status);
        const Json token = server_.account(Json{{"onboarded", true}}, true)["token"];
        const QString t = qs(token.get<std::string>());
        const auto answer = server_.call(QStringLiteral("POST"), QStringLiteral("/api/exam/result"), Json::parse(ss(body)), t);
        QCOMPARE(answer.status, status);
        if (status != 200) return;
        // No debate was held: the speaking score sent is not taken.
        QCOMPARE(answer.json["parts"], Json(2));
        QVERIFY(!answer.json["nclc"].contains("speaking"));
        // Listening at 80 is above reading at 67, so the listening level is at least the reading
        // level, and the lowest is reading's.
        QVERIFY(answer.json["nclc"]["listening"].get<int>() >= answer.json["nclc"]["reading"].get<int>());
        QVERIFY(!answer.json["nclc"].contains("writing"));
        QCOMPARE(answer.json["lowest"], answer.json["nclc"]["reading"]);
        // The paper fetched afterwards lists this save among its past rehearsals, with the same
        // levels.
        const auto paper = server_.call(QStringLiteral("GET"), QStringLiteral("/api/exam"), nullptr, t);
        QCOMPARE(paper.json["past"].size(), size_t(1));
        QCOMPARE(paper.json["past"][0]["nclc"], answer.json["nclc"]);
    }
};

PM_TEST_MAIN(TestExam)
#include "tst_exam.moc"
