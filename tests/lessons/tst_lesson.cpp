// A lesson session driven through its stages against the stand-in server, with fake
// speech, players and recorder: what is posted at the end, the saving stage and its
// retry, the done page, and "Next lesson" with the follow-ups of its opener.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/screens/frame/nav.h"
#include "app/ui/navigator.h"
#include "app/ui/runs_text.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/speech/voice.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/lessons/lesson.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kit;

using screentest::find;
using screentest::textOf;

namespace {

// The lesson whose content a test replaces; its completion goes to the real route.
const QString kId = QStringLiteral("a0-bonjour");
// serve answers GETs on this path with the test's content; kComplete is the POST route whose
// requests are counted.
const QString kPath = QStringLiteral("/api/lessons/a0-bonjour");
const QString kComplete = QStringLiteral("/api/lessons/a0-bonjour/complete");

// Every field is derived from the French text: "Bonjour 0" yields "Meaning of Bonjour 0", which
// stagesAndDonePage reads back. The sound is always "sounds".
Json phrase(const std::string& fr) { return Json{{"fr", fr}, {"meaning", "Meaning of " + fr}, {"en", "English of " + fr}, {"sound", "sounds"}}; }

// "a" is the answer index. Passing a discarded Json leaves "a" out entirely, one of the cases in
// questionsWithoutRightAnswer.
Json question(Json a) {
    Json q = Json::object();
    q["q"] = "Which one?";
    q["options"] = Json::array({"un", "deux", "trois"});
    if (!a.is_discarded()) q["a"] = std::move(a);
    return q;
}

// A lesson with p phrases and the given questions.
Json lesson(int p, Json quiz, bool titled = true) {
    // With titled false there is no title_en, and the top bar falls back to "Lesson".
    Json l = Json::object();
    l["id"] = ss(kId);
    if (titled) l["title_en"] = "Saying hello";
    l["title_fr"] = "Dire bonjour";
    l["level"] = "A0";
    l["objective_en"] = "Greet people.";
    l["explain"] = "Bonjour all day.";
    Json phrases = Json::array();
    // Phrases are "Bonjour 0" through "Bonjour p-1", matching the indexes of lesson.say.N.
    for (int i = 0; i < p; ++i) phrases.push_back(phrase("Bonjour " + std::to_string(i)));
    l["phrases"] = phrases;
    l["quiz"] = std::move(quiz);
    return l;
}

// Each answer index is 1, so option 1 ("deux") is right and option 0 is wrong.
Json questions(int n) {
    Json q = Json::array();
    for (int i = 0; i < n; ++i) q.push_back(question(Json(1)));
    return q;
}

// "(none)" for a missing chip makes a failed comparison show a readable value.
QString chipOf(const QObject* root) {
    auto* c = find<GmChip>(root, QStringLiteral("lesson.chip"));
    return c ? c->text() : QStringLiteral("(none)");
}

// -1 lies outside a bar's 0..1 range, so a missing bar never passes as a value.
double progressOf(const QObject* root) {
    auto* b = find<PmBar>(root, QStringLiteral("lesson.progress"));
    return b ? b->value() : -1;
}

}  // namespace

class TestLesson : public QObject {
    Q_OBJECT
    TestServer server_;
    // Made in init and registered as services; the pointers are kept so tests can push audio and
    // set permission on the recorder.
    FakeSpeech* speech_ = nullptr;
    FakeRecorder* recorder_ = nullptr;
    FakePlayers* players_ = nullptr;
    // Reset in cleanup so each test's screens go before the next test.
    std::unique_ptr<Navigator> nav_;

    // Only GETs get this content.
    void serve(const Json& content) { server_.fault(kPath, Json{{"status", 200}, {"body", content.dump()}, {"method", "GET"}}); }
    // The POSTs received on the completion route, in order, with their bodies.
    std::vector<Json> completions() { return server_.requests(kComplete, QStringLiteral("POST")); }
    // Counts home refreshes, the follow-ups checked in nextLessonReplacesAndRefreshes.
    size_t homeGets() { return server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).size(); }

    // Opens the lesson through Nav on a fresh stack, as the list and Today do.
    LessonScreen* open(const QString& id = kId) {
        // Nav::lesson's task ends only when the lesson is left, so it is detached instead of
        // awaited.
        nav_ = screentest::stack();
        pmDetach(Nav::lesson(nav_->first(), id));
        auto* screen = qobject_cast<LessonScreen*>(nav_->top());
        if (!screen) return nullptr;
        // Any one of three outcomes ends the wait: the start button, an error box or a frame
        // error. A timeout gives null.
        if (!QTest::qWaitFor([&] { return find(screen, QStringLiteral("lesson.start")) || find(screen, QStringLiteral("errorBox")) || screen->frame()->error(); }, 10000))
            return nullptr;
        return screen;
    }

    // QVERIFY in a void helper only returns from the helper; the caller goes on.
    void start(QWidget* screen) {
        auto* b = find<PmButton>(screen, QStringLiteral("lesson.start"));
        QVERIFY(b);
        b->tap();
    }

    // One sentence said aloud, given the score the speech check answers with.
    void say(QWidget* screen, int index, int score) {
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json{{"check", Json{{"heard", "bonjour"}, {"score", score}, {"words", Json::array()}}}});
        QPointer<SayPractice> view;
        // The view is found by index and held in a QPointer, since it may be destroyed after
        // moving on.
        QVERIFY(QTest::qWaitFor([&] { return (view = find<SayPractice>(screen, QStringLiteral("lesson.say.%1").arg(index))) && view->isVisible(); }, 2000));
        auto* mic = find<MicButton>(view, QStringLiteral("sayPractice.mic"));
        mic->tap();
        // The first tap starts recording; the second, after audio is pushed, stops it.
        QVERIFY(QTest::qWaitFor([&] { return view->speechCheck()->state() == MicState::recording; }, 3000));
        recorder_->push(QByteArray(12800, char(0x10)));
        find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return bool(view->check()); }, 10000));
        QCOMPARE(view->check()->score, score);
        find<PmButton>(view, QStringLiteral("sayPractice.next"))->tap();
        // Both a destroyed view and a hidden one count as moved on.
        QVERIFY(QTest::qWaitFor([&] { return !view || !view->isVisible(); }, 2000));
    }

    // One sentence skipped with the microphone blocked.
    void skip(QWidget* screen, int index) {
        // The caller clears recorder_->permission first, so the mic tap leads to the skip button
        // instead of recording.
        QPointer<SayPractice> view;
        QVERIFY(QTest::qWaitFor([&] { return (view = find<SayPractice>(screen, QStringLiteral("lesson.say.%1").arg(index))) && view->isVisible(); }, 2000));
        find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return find<GmButton>(view, QStringLiteral("sayPractice.skip")); }, 3000));
        find<GmButton>(view, QStringLiteral("sayPractice.skip"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return !view || !view->isVisible(); }, 2000));
    }

    // quiz.next only exists once an option is chosen, so it is tapped second.
    void answer(QWidget* screen, int index, int option) {
        QPointer<Quiz> quiz;
        QVERIFY(QTest::qWaitFor([&] { return (quiz = find<Quiz>(screen, QStringLiteral("lesson.quiz.%1").arg(index))) && quiz->isVisible(); }, 2000));
        find<Pressable>(quiz, QStringLiteral("quiz.option.%1").arg(option))->tap();
        find<PmButton>(quiz, QStringLiteral("quiz.next"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return !quiz || !quiz->isVisible(); }, 2000));
    }

    bool waitDone(QWidget* screen) {
        return QTest::qWaitFor([&] { return find(screen, QStringLiteral("lesson.donePage")) != nullptr; }, 10000);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    // Runs before every test, replacing the recorder and players with new fakes.
    void init() {
        speech_ = screentest::startGuest(server_, 20);
        auto* registry = services::registry();
        recorder_ = new FakeRecorder;
        players_ = new FakePlayers;
        registry->add(QString::fromLatin1(platform::kRecorder), recorder_);
        registry->add(QString::fromLatin1(platform::kPlayer), players_);
        screentest::noLiveTranscript(server_);
        Voice::I().setSpeed(0.75);
    }

    void cleanup() {
        // qWait(0) processes pending events so deferred deletions happen before the next test.
        nav_.reset();
        QTest::qWait(0);
    }

    // With no scores, speak_score is left out of the body instead of sent as 0.
    void completionBody_data() {
        QTest::addColumn<QVector<int>>("scores");
        QTest::addColumn<int>("correct");
        QTest::addColumn<QString>("body");
        QTest::newRow("70 and 71") << QVector<int>{70, 71} << 2 << R"({"speak_score":71,"quiz_correct":2})";
        QTest::newRow("60, 61, 61") << QVector<int>{60, 61, 61} << 0 << R"({"speak_score":61,"quiz_correct":0})";
        QTest::newRow("nothing said") << QVector<int>{} << 3 << R"({"quiz_correct":3})";
        QTest::newRow("nothing at all") << QVector<int>{} << 0 << R"({"quiz_correct":0})";
    }
    void completionBody() {
        QFETCH(QVector<int>, scores);
        QFETCH(int, correct);
        QFETCH(QString, body);
        // Compared as dumped text, so key order and spacing both count.
        QCOMPARE(qs(LessonScreen::completionBody(scores, correct).dump()), body);
    }

    // A long pronunciation hint wraps inside its pill, centred, at a phone's width and a
    // narrow window's: every letter of it is shown, none cut with an ellipsis.
    void longSoundLineWraps_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 360;
        QTest::newRow("narrow window") << 528;
    }
    void longSoundLineWraps() {
        QFETCH(int, width);
        // Long enough to need several lines at both widths.
        const QString sound = QStringLiteral("ah mohn nah-VEE, luh tay-lay-trah-VYE ah boh-KOO dah-vahn-TAHZH");
        Json l = lesson(1, Json::array());
        l["phrases"][0]["sound"] = sound.toStdString();
        serve(l);
        nav_ = screentest::stack(width, 820);
        pmDetach(Nav::lesson(nav_->first(), kId));
        QWidget* screen = nav_->top();
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("lesson.start")); }, 10000));
        start(screen);
        RunsText* text = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (text = find<RunsText>(screen, QStringLiteral("lesson.soundText"))) && text->isVisible(); }, 3000));
        // Lets the page and its parts finish coming in before geometry is measured.
        QVERIFY(pictures::settle(nav_.get(), 300));  // the page and its parts have come in
        QWidget* pill = text->parentWidget();
        QString shown;
        // The runs as drawn at the current width; joined, they must be the full hint after "Sounds
        // like" and two spaces, with nothing elided.
        for (const auto& run : text->shownRuns(text->width())) shown += run.text;
        QCOMPARE(shown, QStringLiteral("Sounds like  ") + sound);
        // The widget is at least as tall as its text needs at this width, so no line is clipped.
        QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                 qPrintable(QStringLiteral("%1 px high for %2").arg(text->height()).arg(text->heightForWidth(text->width()))));
        // Needing more height than at 4000 px, where the hint fits on one line, proves it wraps.
        QVERIFY(text->heightForWidth(text->width()) > text->heightForWidth(4000));  // it wraps
        // The pill stays inside its parent horizontally.
        QVERIFY(pill->geometry().left() >= 0 && pill->geometry().right() < pill->parentWidget()->width());
        pictures::save(nav_->grab().toImage(), QStringLiteral("lesson_long_sound_%1").arg(width));
    }

    // The whole session: chips and progress at each stage, the body posted, the done page.
    void stagesAndDonePage() {
        // Two sentences and two questions; every right answer is option 1.
        serve(lesson(2, questions(2)));
        LessonScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(find<GmTopBar>(screen, QStringLiteral("topBar"))->title(), QStringLiteral("Saying hello"));
        QCOMPARE(chipOf(screen), QStringLiteral("Understand"));
        QCOMPARE(progressOf(screen), 0.0);
        QCOMPARE(textOf(screen, QStringLiteral("lesson.level")), QStringLiteral("LESSON · A0"));
        QCOMPARE(textOf(screen, QStringLiteral("lesson.plan")), QStringLiteral("Next: 2 sentences to listen to and say aloud, then 2 quick questions."));
        start(screen);

        QTRY_COMPARE(chipOf(screen), QStringLiteral("Say it · 1/2"));
        // Steps are sentences plus questions plus one: 2 + 2 + 1 = 5. The first sentence shows
        // 1/5, the second 2/5, the first question 3/5.
        QCOMPARE(progressOf(screen), 1.0 / 5);
        QCOMPARE(textOf(screen, QStringLiteral("lesson.meaning")), QStringLiteral("Meaning of Bonjour 0"));
        QCOMPARE(textOf(screen, QStringLiteral("lesson.soundText")), QStringLiteral("Sounds like  sounds"));
        // The next button appears only after the sentence has been said.
        QCOMPARE(find<PmButton>(screen, QStringLiteral("sayPractice.next")), nullptr);
        say(screen, 0, 70);
        QCOMPARE(chipOf(screen), QStringLiteral("Say it · 2/2"));
        QCOMPARE(progressOf(screen), 2.0 / 5);
        say(screen, 1, 71);

        QCOMPARE(chipOf(screen), QStringLiteral("Check · 1/2"));
        QCOMPARE(progressOf(screen), 3.0 / 5);
        QCOMPARE(find<PmButton>(find(screen, QStringLiteral("lesson.quiz.0")), QStringLiteral("quiz.next")), nullptr);
        // Option 1 matches the answer index 1; option 0 below does not.
        answer(screen, 0, 1);  // right
        QCOMPARE(chipOf(screen), QStringLiteral("Check · 2/2"));
        answer(screen, 1, 0);  // wrong

        QVERIFY(waitDone(screen));
        const auto posted = completions();
        QCOMPARE(posted.size(), size_t(1));
        // Scores 70 then 71 post 71; one right answer posts quiz_correct 1.
        QCOMPARE(posted[0]["body"].dump(), std::string(R"({"speak_score":71,"quiz_correct":1})"));
        QCOMPARE(textOf(screen, QStringLiteral("lesson.doneTitle")), QStringLiteral("Leçon terminée !"));
        QCOMPARE(textOf(screen, QStringLiteral("lesson.doneLine")), QStringLiteral("You finished “Saying hello”."));
        QCOMPARE(find<ResultRow>(screen, QStringLiteral("lesson.rowSpeak"))->valueText(), QStringLiteral("71%"));
        QCOMPARE(find<ResultRow>(screen, QStringLiteral("lesson.rowQuiz"))->valueText(), QStringLiteral("1 of 2"));
        // The stand-in grants 10, 5 a right answer and a tenth of the speaking score.
        auto* xp = find<CountUp>(screen, QStringLiteral("lesson.xp"));
        // 10 + 5 for the one right answer + 7 (a tenth of 71) = 22. The value is final at once,
        // while the text counts up.
        QCOMPARE(xp->value(), 22);
        QTRY_COMPARE(xp->text(), QStringLiteral("+22 XP"));
        QVERIFY(find(screen, QStringLiteral("confetti")));
        QVERIFY(find<PmButton>(screen, QStringLiteral("lesson.nextLesson")));

        find<GmButton>(screen, QStringLiteral("lesson.done"))->tap();
        // Tapping done pops the lesson, leaving only the base screen.
        QTRY_COMPARE(nav_->depth(), 1);
    }

    // Sentences without questions, skipped ones, and nothing at all.
    void shapes_data() {
        QTest::addColumn<int>("phrases");
        QTest::addColumn<int>("quiz");
        // A score of -1 makes the loop skip that sentence with permission off.
        QTest::addColumn<QList<int>>("scores");  // -1: skipped with a blocked microphone
        QTest::addColumn<QString>("body");
        QTest::newRow("70, 71, no questions") << 2 << 0 << QList<int>{70, 71} << R"({"speak_score":71,"quiz_correct":0})";
        QTest::newRow("60, 61, 61") << 3 << 0 << QList<int>{60, 61, 61} << R"({"speak_score":61,"quiz_correct":0})";
        QTest::newRow("60, skipped, 61") << 3 << 0 << QList<int>{60, -1, 61} << R"({"speak_score":61,"quiz_correct":0})";
        QTest::newRow("all skipped") << 2 << 0 << QList<int>{-1, -1} << R"({"quiz_correct":0})";
        QTest::newRow("no sentences, no questions") << 0 << 0 << QList<int>{} << R"({"quiz_correct":0})";
    }
    void shapes() {
        QFETCH(int, phrases);
        QFETCH(int, quiz);
        QFETCH(QList<int>, scores);
        QFETCH(QString, body);
        serve(lesson(phrases, questions(quiz)));
        LessonScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(textOf(screen, QStringLiteral("lesson.plan")),
                 QStringLiteral("Next: %1 sentences to listen to and say aloud, then %2 quick questions.").arg(phrases).arg(quiz));
        start(screen);
        for (int i = 0; i < scores.size(); ++i) {
            // Permission is set before each sentence so saying and skipping can alternate.
            recorder_->permission = scores[i] >= 0;
            if (scores[i] >= 0) say(screen, i, scores[i]);
            else skip(screen, i);
        }
        QVERIFY(waitDone(screen));
        const auto posted = completions();
        QCOMPARE(posted.size(), size_t(1));
        QCOMPARE(qs(posted[0]["body"].dump()), body);
        // rowSpeak appears only when something was said; rowQuiz is absent without questions;
        // rowXp always shows.
        const bool spoken = std::any_of(scores.begin(), scores.end(), [](int s) { return s >= 0; });
        QCOMPARE(bool(find(screen, QStringLiteral("lesson.rowSpeak"))), spoken);
        QVERIFY(!find(screen, QStringLiteral("lesson.rowQuiz")));
        QVERIFY(find(screen, QStringLiteral("lesson.rowXp")));
    }

    void lastSentenceButtonWithoutQuestions() {
        serve(lesson(1, questions(0)));
        LessonScreen* screen = open();
        QVERIFY(screen);
        start(screen);
        // A check with only a score is enough for the next button to appear.
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json{{"check", Json{{"score", 90}}}});
        QPointer<SayPractice> view;
        QTRY_VERIFY(view = find<SayPractice>(screen, QStringLiteral("lesson.say.0")));
        find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        QTRY_COMPARE(view->speechCheck()->state(), MicState::recording);
        recorder_->push(QByteArray(12800, char(0x10)));
        find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        QTRY_VERIFY_WITH_TIMEOUT(find<PmButton>(view, QStringLiteral("sayPractice.next")), 10000);
        // The last sentence's button leads to the quick check.
        QCOMPARE(find<PmButton>(view, QStringLiteral("sayPractice.next"))->label(), QStringLiteral("Quick check"));
    }

    // Questions only, each with an answer index that names no option; no English title.
    void questionsWithoutRightAnswer() {
        // Seven entries: no index, a string, 99, 2^40, -1, no options, and empty options. The last
        // two cannot be asked, leaving five, none with a usable answer.
        Json quiz = Json::array({question(Json::value_t::discarded), question("x"), question(99), question(Json(1LL << 40)), question(-1), Json{{"q", "No options"}},
                                 Json{{"q", "Empty options"}, {"options", Json::array()}, {"a", 0}}});
        serve(lesson(0, quiz, false));
        LessonScreen* screen = open();
        QVERIFY(screen);
        // There is no title_en, so the top bar shows "Lesson".
        QCOMPARE(find<GmTopBar>(screen, QStringLiteral("topBar"))->title(), QStringLiteral("Lesson"));
        // The questions without options could never be answered: they are not asked.
        QCOMPARE(textOf(screen, QStringLiteral("lesson.plan")), QStringLiteral("Next: 0 sentences to listen to and say aloud, then 5 quick questions."));
        start(screen);
        QTRY_COMPARE(chipOf(screen), QStringLiteral("Check · 1/5"));
        // 0 sentences + 5 questions + 1 = 6 steps, so the first question shows 1/6.
        QCOMPARE(progressOf(screen), 1.0 / 6);
        for (int i = 0; i < 5; ++i) {
            QPointer<Quiz> q;
            QTRY_VERIFY(q = find<Quiz>(screen, QStringLiteral("lesson.quiz.%1").arg(i)));
            for (int option = 0; option < 3; ++option) {
                auto* o = find<Pressable>(q, QStringLiteral("quiz.option.%1").arg(option));
                // Taps option i % 3 (0, 1, 2, 0, 1); even option 1 is not right here.
                if (option == i % 3) o->tap();
            }
            QVERIFY(!q->right());
            // Only the fifth question's button finishes the lesson.
            QCOMPARE(find<PmButton>(q, QStringLiteral("quiz.next"))->label(), i < 4 ? QStringLiteral("Next question") : QStringLiteral("Finish lesson"));
            answer(screen, i, i % 3);
        }
        QVERIFY(waitDone(screen));
        // With no sentences and no usable answers, the body is quiz_correct 0 alone.
        QCOMPARE(completions()[0]["body"].dump(), std::string(R"({"quiz_correct":0})"));
        QVERIFY(!find(screen, QStringLiteral("lesson.rowSpeak")));
        QCOMPARE(find<ResultRow>(screen, QStringLiteral("lesson.rowQuiz"))->valueText(), QStringLiteral("0 of 5"));
        QCOMPARE(textOf(screen, QStringLiteral("lesson.doneLine")), QStringLiteral("You finished “Lesson”."));
    }

    // A second tap of a question's button after moving on counts nothing twice.
    void repeatedButtonCountsOnce() {
        serve(lesson(0, questions(2)));
        LessonScreen* screen = open();
        QVERIFY(screen);
        start(screen);
        QPointer<Quiz> q;
        QTRY_VERIFY(q = find<Quiz>(screen, QStringLiteral("lesson.quiz.0")));
        find<Pressable>(q, QStringLiteral("quiz.option.1"))->tap();
        auto* next = find<PmButton>(q, QStringLiteral("quiz.next"));
        next->tap();
        // This tap reaches the first question's button after it moved on, yet the chip stays at
        // 2/2 and the body counts two right, not three.
        next->tap();
        QCOMPARE(chipOf(screen), QStringLiteral("Check · 2/2"));
        answer(screen, 1, 1);
        QVERIFY(waitDone(screen));
        QCOMPARE(completions()[0]["body"].dump(), std::string(R"({"quiz_correct":2})"));
    }

    // A failed save keeps everything and says why (its own sentence when the server gives
    // none); "Try again" posts the very same body.
    void failedSaveAndRetry_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("the server's sentence") << R"({"message":"The server is resting."})" << QStringLiteral("The server is resting.");
        // An empty message falls back to the screen's own sentence.
        QTest::newRow("an empty sentence") << R"({"message":""})" << LessonScreen::kSaveFailed;
    }
    void failedSaveAndRetry() {
        QFETCH(QString, reply);
        QFETCH(QString, toast);
        serve(lesson(1, questions(1)));
        // "times" 1 fails only the first POST with 503; the retry reaches the normal route.
        server_.fault(kComplete, Json{{"status", 503}, {"body", reply.toStdString()}, {"times", 1}});
        LessonScreen* screen = open();
        QVERIFY(screen);
        start(screen);
        say(screen, 0, 64);
        answer(screen, 0, 1);
        QTRY_VERIFY(find(screen, QStringLiteral("lesson.retry")));
        QCOMPARE(textOf(screen, QStringLiteral("lesson.notSaved")), QStringLiteral("Your lesson was not saved yet."));
        // The session counts as finished even though it was not saved.
        QCOMPARE(chipOf(screen), QStringLiteral("Done"));
        QCOMPARE(progressOf(screen), 1.0);
        QTRY_VERIFY(Toast::current(screen));
        QCOMPARE(Toast::current(screen)->text(), toast);
        QVERIFY(Toast::current(screen)->isError());
        QCOMPARE(find<PmButton>(screen, QStringLiteral("lesson.retry"))->width(), 200);

        find<PmButton>(screen, QStringLiteral("lesson.retry"))->tap();
        // The retry may finish fast enough to skip straight to the done page.
        QTRY_VERIFY(find(screen, QStringLiteral("lesson.savingNote")) || find(screen, QStringLiteral("lesson.donePage")));
        QVERIFY(waitDone(screen));
        const auto posted = completions();
        QCOMPARE(posted.size(), size_t(2));
        QCOMPARE(posted[0]["body"].dump(), std::string(R"({"speak_score":64,"quiz_correct":1})"));
        // The retry posts a body identical to the first one.
        QCOMPARE(posted[1]["body"], posted[0]["body"]);
    }

    void unreachableSaveSaysSo() {
        serve(lesson(0, questions(0)));
        LessonScreen* screen = open();
        QVERIFY(screen);
        // Nothing listens on port 1 locally. The base changes after the lesson loaded, so only the
        // save fails; it is restored afterwards.
        Api::I().setBase(QStringLiteral("http://127.0.0.1:1"));
        start(screen);
        QTRY_VERIFY_WITH_TIMEOUT(find(screen, QStringLiteral("lesson.retry")), 10000);
        QCOMPARE(Toast::current(screen)->text(), kUnreachableText);
        Api::I().setBase(server_.origin());
    }

    // Closing while the save is on its way: the answer is dropped, nothing is raised.
    void closedWhileSaving() {
        serve(lesson(0, questions(0)));
        // A 400 ms delay keeps the save in flight when the screen is popped.
        server_.fault(kComplete, Json{{"delay_ms", 400}});
        LessonScreen* screen = open();
        QVERIFY(screen);
        start(screen);
        // With neither sentences nor questions, starting goes straight to saving.
        QVERIFY(find(screen, QStringLiteral("lesson.savingSpinner")));
        QCOMPARE(textOf(screen, QStringLiteral("lesson.savingNote")), QStringLiteral("Saving your lesson…"));
        nav_->pop();
        // 700 ms outlasts the 400 ms delay, so the reply arrives after the screen is gone.
        QTest::qWait(700);
        QCOMPARE(nav_->depth(), 1);
        QVERIFY(!Toast::current(nav_.get()));
        // The POST itself was still sent, once.
        QCOMPARE(completions().size(), size_t(1));
    }

    // "Next lesson" shows only for another lesson's id; a reply without xp shows +0 XP.
    void nextLessonRule_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("xp");
        QTest::newRow("another") << R"({"xp":12,"next":"a0-presenter"})" << true << 12;
        // A numeric next still counts as another lesson; only missing, null, empty or the lesson's
        // own id hide the button.
        QTest::newRow("a number") << R"({"xp":12,"next":7})" << true << 12;
        QTest::newRow("missing") << R"({"xp":12})" << false << 12;
        QTest::newRow("null") << R"({"xp":12,"next":null})" << false << 12;
        QTest::newRow("empty") << R"({"xp":12,"next":""})" << false << 12;
        QTest::newRow("itself") << R"({"xp":12,"next":"a0-bonjour"})" << false << 12;
        QTest::newRow("no xp") << R"({"next":"a0-presenter"})" << true << 0;
        // A reply that is not an object gives neither next nor xp, so +0 XP.
        QTest::newRow("not a map") << R"([1,2])" << false << 0;
    }
    void nextLessonRule() {
        QFETCH(QString, reply);
        QFETCH(bool, shown);
        QFETCH(int, xp);
        serve(lesson(0, questions(0)));
        // Replaces the real completion reply with the row's text.
        server_.fault(kComplete, Json{{"status", 200}, {"body", ss(reply)}});
        LessonScreen* screen = open();
        QVERIFY(screen);
        start(screen);
        QVERIFY(waitDone(screen));
        QCOMPARE(bool(find(screen, QStringLiteral("lesson.nextLesson"))), shown);
        QVERIFY(find(screen, QStringLiteral("lesson.done")));
        QCOMPARE(find<CountUp>(screen, QStringLiteral("lesson.xp"))->value(), xp);
    }

    // The replacement ends the opener's wait and refreshes at once; the replacing lesson
    // closing refreshes again and tells the openers.
    void nextLessonReplacesAndRefreshes() {
        serve(lesson(0, questions(0)));
        nav_ = screentest::stack();
        bool ended = false;
        // The lambda is called at once; ended becomes true when Nav::lesson's await returns in the
        // opener.
        auto opener = [](QWidget* ctx, bool* flag) -> QCoro::Task<void> {
            co_await Nav::lesson(ctx, kId);
            *flag = true;
        }(nav_->first(), &ended);
        QPointer<LessonScreen> first = qobject_cast<LessonScreen*>(nav_->top());
        QVERIFY(first);
        QTRY_VERIFY(find(first, QStringLiteral("lesson.start")));
        start(first);
        QVERIFY(waitDone(first));
        // Finishing alone does not refresh home.
        QCOMPARE(homeGets(), size_t(0));
        QSignalSpy told(&LessonFollowUps::I(), &LessonFollowUps::replacementClosed);

        auto* next = find<PmButton>(first, QStringLiteral("lesson.nextLesson"));
        QVERIFY(next);
        next->tap();
        // The extra tap must not open a third lesson.
        next->tap();  // a second tap replaces nothing more
        QTRY_VERIFY(ended);
        // Replacement ends the opener's wait and refreshes home once. The stack holds the base and
        // the new lesson.
        QCOMPARE(homeGets(), size_t(1));
        QCOMPARE(nav_->depth(), 2);
        auto* second = qobject_cast<LessonScreen*>(nav_->top());
        QVERIFY(second);
        QCOMPARE(second->id(), QStringLiteral("a0-presenter"));
        // The replaced lesson is destroyed.
        QTRY_VERIFY(!first);
        QTRY_VERIFY(find(second, QStringLiteral("lesson.start")));
        QCOMPARE(chipOf(second), QStringLiteral("Understand"));
        // Openers are told only when the replacing lesson closes.
        QCOMPARE(told.count(), 0);

        find<GmTopBar>(second, QStringLiteral("topBar"))->backButton()->tap();
        QTRY_COMPARE(told.count(), 1);
        // Closing the replacement refreshes home a second time.
        QCOMPARE(homeGets(), size_t(2));
        QCOMPARE(nav_->depth(), 1);
    }

    void idsGoIntoPathsEncoded() {
        // The id must travel as one encoded path segment: space as %20, slash as %2F, question
        // mark as %3F.
        server_.fault(QStringLiteral("/api/lessons/a%20b%2Fc%3F"), Json{{"status", 200}, {"body", lesson(0, questions(0)).dump()}, {"method", "GET"}});
        server_.fault(QStringLiteral("/api/lessons/a%20b%2Fc%3F/complete"), Json{{"status", 200}, {"body", R"({"xp":1})"}});
        LessonScreen* screen = open(QStringLiteral("a b/c?"));
        QVERIFY(screen);
        start(screen);
        QVERIFY(waitDone(screen));
        // Exactly one GET and one POST reached the encoded paths.
        QCOMPARE(server_.requests(QStringLiteral("/api/lessons/a%20b%2Fc%3F"), QStringLiteral("GET")).size(), size_t(1));
        QCOMPARE(server_.requests(QStringLiteral("/api/lessons/a%20b%2Fc%3F/complete"), QStringLiteral("POST")).size(), size_t(1));
    }

    void failedLoadShowsProblem() {
        // Only the first load fails, so the reload below succeeds.
        server_.fault(kPath, Json{{"status", 500}, {"body", R"({"message":"Broken lesson."})"}, {"times", 1}});
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->show();
        pmDetach(Nav::lesson(nav_->first(), kId));
        auto* screen = qobject_cast<LessonScreen*>(nav_->top());
        QVERIFY(screen);
        QTRY_VERIFY(screen->frame()->error());
        // The error shown is the server's message.
        QCOMPARE(*screen->frame()->error(), QStringLiteral("Broken lesson."));
        QCOMPARE(find<GmTopBar>(screen, QStringLiteral("topBar"))->title(), QStringLiteral("Lesson"));
        screen->frame()->reload();
        QTRY_VERIFY(find(screen, QStringLiteral("lesson.start")));
    }

    void loadingLine() {
        // The delay keeps the loading line on screen long enough to read.
        server_.fault(kPath, Json{{"delay_ms", 300}});
        // Built directly, without Nav, to read the loading line before content arrives.
        LessonScreen screen(kId);
        screen.show();
        QCOMPARE(textOf(&screen, QStringLiteral("spinnerText")), QStringLiteral("Preparing your lesson…"));
        QCOMPARE(find<GmTopBar>(&screen, QStringLiteral("topBar"))->title(), QStringLiteral("Lesson"));
        QTRY_VERIFY(find(&screen, QStringLiteral("lesson.start")));
    }
};

PM_TEST_MAIN(TestLesson)
#include "tst_lesson.moc"
