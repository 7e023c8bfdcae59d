// Radio Parlemontier with a fake player that reports progress: the status line through
// the plays and the review, stopping, stale reports, the panels, scoring, a double click
// on the quiz's button, and the Québec switch loading its own path.

#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/games/listening/listening.h"
#include "app/screens/games/registry.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/effects.h"
#include "app/ui/motion.h"
#include "tests/games/game_driver.h"

#include <QPointer>

using namespace kit;

using namespace gametest;

namespace {

// Builds one question whose right option is index a, with options named "Option 0" up to "Option
// n-1". Passing options = 0 gives a question with no options, which the scoring test uses as one
// that can never be answered.
Json question(int a, int options = 3) {
    Json q = Json::object();
    q["q"] = "Où va le train ?";
    Json o = Json::array();
    for (int i = 0; i < options; ++i) o.push_back("Option " + std::to_string(i));
    q["options"] = o;
    q["a"] = a;
    return q;
}

// A recording with its questions' right answers.
Json recordingItem(const std::vector<int>& answers, bool audio = true) {
    Json r = Json::object();
    r["kind"] = "Station";
    r["title"] = "A late train";
    r["script"] = "Le train part du quai trois.";
    // Without "audio" the recording has no file to play; the scoring test expects such a recording
    // to be spoken by the speech fake instead.
    if (audio) r["audio"] = "/audio/train.mp3";
    Json qs = Json::array();
    for (int a : answers) qs.push_back(question(a));
    r["questions"] = qs;
    return r;
}

}  // namespace

// Drives ListeningPlay on its own and ListeningGame as a real screen. The server starts once for
// the case, init opens a fresh session and fakes for every test, and cleanup drops the navigator
// and with it the shown page.
class TestListening : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;
    // A QPointer so it reads null once the page that holds the play through its layout is deleted.
    QPointer<ListeningPlay> play_;

    // Wraps the play in a plain page so the navigator can show it. The other constructor arguments
    // are a no-op callback, false and a no-op bool callback.
    ListeningPlay* open(std::vector<Json> items) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        play_ = new ListeningPlay(
            std::move(items), [] {}, false, [](bool) {});
        l->addWidget(play_);
        nav_ = show(page);
        return play_;
    }
    // Reads the last player the fakes made each time rather than keeping one, and gives null
    // before any was made.
    FakePlayer* player() { return fakes_.players->made.isEmpty() ? nullptr : fakes_.players->made.last().data(); }
    // Starts a play and waits until the fake player runs it.
    void startPlay() {
        // Counting from the value before the tap lets this helper serve the first play, the second
        // one and plays in review alike. Waiting for both the count and isPlaying keeps the test
        // from reading state before the tap has reached the player.
        const int before = player() ? player()->plays : 0;
        play_->playButton()->tap();
        QVERIFY(QTest::qWaitFor([&] { return player() && player()->plays == before + 1 && player()->isPlaying(); }, 2000));
    }
    void endPlay() {
        // The end is reported by the fake, and the play is not assumed to see it at once, so the
        // helper waits for isPlaying to drop.
        player()->complete();
        QVERIFY(QTest::qWaitFor([&] { return !play_->isPlaying(); }, 2000));
    }
    // Picks an option and presses the quiz's button. A failing QVERIFY here only returns from this
    // helper; the failure is still recorded against the test.
    void answer(int option) {
        Quiz* quiz = play_->quiz();
        QVERIFY(quiz);
        QVERIFY(tap(quiz, QStringLiteral("quiz.option.%1").arg(option)));
        QVERIFY(tap(quiz, "quiz.next"));
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { fakes_ = startSession(server_); }
    void cleanup() { nav_.reset(); }

    void statusThroughPlaysAndReview() {
        // Two recordings with one question each, so the second play's end leaves no plays and one
        // answer moves to review.
        open({recordingItem({0}), recordingItem({1})});
        QCOMPARE(play_->statusText(), QStringLiteral("Tap to listen · 2 plays, like the exam"));
        QVERIFY(shown(play_, "listenFirst"));
        QCOMPARE(textOf(play_, "listenFirstLine"), QStringLiteral("The questions appear when the recording starts. There is 1 question."));
        QVERIFY(!play_->equalizerClock()->isRunning());
        startPlay();
        QCOMPARE(play_->statusText(), QStringLiteral("Listen carefully…"));
        QVERIFY(play_->quiz());  // questions as soon as the first play starts
        QVERIFY(play_->equalizerClock()->isRunning());
        QCOMPARE(play_->equalizerClock()->duration(), 1400);
        QVERIFY(shown(play_, "onAir"));
        // Half-way through the fake recording: the test expects progress 0.5 from a report at 500.
        player()->moveTo(500);
        QVERIFY(QTest::qWaitFor([&] { return qFuzzyCompare(play_->progress(), 0.5); }, 1000));
        endPlay();
        // At the end progress is exactly 1.0, not the last reported position.
        QCOMPARE(play_->progress(), 1.0);
        QCOMPARE(play_->statusText(), QStringLiteral("1 play left"));
        QVERIFY(!play_->equalizerClock()->isRunning());
        QVERIFY(!shown(play_, "onAir"));
        startPlay();
        endPlay();
        QCOMPARE(play_->statusText(), QStringLiteral("No plays left. Answer from memory"));
        QVERIFY(!play_->playButton()->isAvailable());
        // Calling play() directly after both plays are used must not add a third.
        play_->play();
        QCOMPARE(play_->plays(), 2);
        Quiz* quiz = play_->quiz();
        QVERIFY(tap(quiz, "quiz.option.0"));
        // The recording's only question is its last, so the button reads Continue rather than Next
        // question.
        QCOMPARE(quiz->findChild<PmButton*>(QStringLiteral("quiz.next"))->label(), QStringLiteral("Continue"));
        QVERIFY(tap(quiz, "quiz.next"));
        QVERIFY(play_->inReview());
        QCOMPARE(play_->statusText(), QStringLiteral("Listen as often as you like now"));
        QVERIFY(play_->playButton()->isAvailable());
        startPlay();  // not counted in review
        QCOMPARE(play_->plays(), 2);
        endPlay();
        QVERIFY(tap(play_, "showText"));
        QCOMPARE(textOf(play_, "scriptText"), QStringLiteral("Le train part du quai trois."));
        QVERIFY(tap(play_, "nextRecording"));
        QCOMPARE(play_->at(), 1);
        // Moving to the next recording resets the play count, the review and the shown script.
        QCOMPARE(play_->plays(), 0);
        QVERIFY(!play_->inReview() && !play_->showsText());
    }

    // A stopped play stays counted; its late reports and its end change nothing.
    void stoppedPlayIsCountedAndStale() {
        // Two questions keep the quiz open while the play is stopped, so stopping is what ends the
        // play here.
        open({recordingItem({0, 1})});
        startPlay();
        player()->moveTo(300);
        QVERIFY(QTest::qWaitFor([&] { return play_->progress() > 0.29; }, 1000));
        // Stopping must raise the token, which is how reports from the stopped play are told apart
        // from a newer play's.
        const int token = play_->playToken();
        play_->playButton()->tap();  // stop
        QVERIFY(!play_->isPlaying());
        QCOMPARE(play_->plays(), 1);
        QVERIFY(play_->playToken() > token);
        // Gives any late report from the stopped player time to arrive; progress must still be 0.3
        // afterwards.
        QTest::qWait(50);
        QVERIFY(qFuzzyCompare(play_->progress(), 0.3));  // the stopped play's final report is stale
        QCOMPARE(play_->statusText(), QStringLiteral("1 play left"));
        startPlay();
        player()->moveTo(100);
        // The second play's report at 100 moves progress back to 0.1, so only the current play's
        // reports count.
        QVERIFY(QTest::qWaitFor([&] { return qFuzzyCompare(play_->progress(), 0.1); }, 1000));
        QVERIFY(play_->isPlaying());
        endPlay();
        QCOMPARE(play_->plays(), 2);
    }

    void scoring_data() {
        QTest::addColumn<QList<int>>("picks");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("emoji");
        // Picks run across all six questions in order: right answers are 0, 1 / 2 / 0, 1, 2, so
        // these picks are all right.
        QTest::newRow("six of six") << QList<int>{0, 1, 2, 0, 1, 2} << 100 << "6 of 6"
                                    << "📻";
        // Questions three and six are missed: 4 of 6 is 66.7, posted as 67.
        QTest::newRow("four of six") << QList<int>{0, 1, 0, 0, 1, 0} << 67 << "4 of 6"
                                     << "👏";
    }
    void scoring() {
        QFETCH(QList<int>, picks);
        QFETCH(int, score);
        QFETCH(QString, row);
        QFETCH(QString, emoji);
        // 2, 1 and 3 questions, a recording without questions and one whose only question has no options.
        Json none = recordingItem({});
        Json unanswerable = recordingItem({});
        unanswerable["questions"] = Json::array({question(0, 0)});
        // The empty and the unanswerable recordings are dropped, leaving three with 2 + 1 + 3 = 6
        // questions; the last has no audio.
        open({recordingItem({0, 1}), none, recordingItem({2}), unanswerable, recordingItem({0, 1, 2}, false)});
        QCOMPARE(int(play_->items().size()), 3);
        QCOMPARE(play_->total(), 6);
        int k = 0;
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(chipText(play_, "recordingChip"), QStringLiteral("Recording %1 of 3").arg(r + 1));
            // The third recording is spoken rather than played, so startPlay's wait on the fake
            // player would not hold; waiting for the quiz works for all three.
            play_->playButton()->tap();
            QVERIFY(QTest::qWaitFor([&] { return play_->quiz() != nullptr; }, 2000));
            while (!play_->inReview()) answer(picks[k++]);
            QCOMPARE(shown<PmButton>(play_, "nextRecording")->label(), r < 2 ? QStringLiteral("Next recording") : QStringLiteral("See my score"));
            QVERIFY(tap(play_, "nextRecording"));
        }
        QVERIFY(play_->isOver());
        // Exactly one result is posted once the play is over, carrying the percentage score.
        QVERIFY(QTest::qWaitFor([&] { return posted(server_, "listening").size() == 1; }, 5000));
        QCOMPARE(posted(server_, "listening").front(), qint64(score));
        QCOMPARE(rowValue(play_, QStringLiteral("✅  Right answers")), row);
        QCOMPARE(resultEmoji(play_), emoji);
        // The recording without audio was spoken by the French voice.
        QVERIFY(fakes_.speech->spoken.contains(QStringLiteral("Le train part du quai trois.")));
    }

    // The quiz's button answers every tap; only the first counts.
    void doubleClickCountsOnce() {
        open({recordingItem({0, 1, 2})});
        startPlay();
        Quiz* quiz = play_->quiz();
        QVERIFY(tap(quiz, "quiz.option.0"));
        auto* next = quiz->findChild<PmButton*>(QStringLiteral("quiz.next"));
        QCOMPARE(next->label(), QStringLiteral("Next question"));
        // The second tap comes before the quiz has moved on; the counts below show it was not
        // taken as a second answer.
        next->tap();
        next->tap();
        QCOMPARE(play_->right(), 1);
        QCOMPARE(play_->question(), 1);
    }

    void quietRadio() {
        open({recordingItem({}), recordingItem({})});
        // Recordings that all lack questions give the quiet note and no play button, and nothing
        // is posted.
        QCOMPARE(shown<GmNote>(play_)->text(), ListeningPlay::kQuiet);
        QVERIFY(!play_->playButton());
        QTest::qWait(100);
        QVERIFY(posted(server_, "listening").empty());
    }

    void equalizerBars() {
        // With both arguments zero the height is 5 + 25 × 0.5 = 17.5; the loop checks 18 bars stay
        // between 5 and 30 for sampled values.
        QCOMPARE(ListeningPlay::barHeight(0, 0), 5 + 25 * 0.5);
        for (int i = 0; i < 18; ++i)
            for (double v : {0.0, 0.3, 0.77}) {
                const qreal h = ListeningPlay::barHeight(i, v);
                QVERIFY(h >= 5 && h <= 30);
            }
    }

    // The switch builds a new frame on the Québec path from the start, and back.
    void quebecSwitch() {
        nav_ = show(gameScreen(QStringLiteral("listening")));
        auto* game = qobject_cast<ListeningGame*>(nav_->top());
        QVERIFY(game);
        // Frames are rebuilt on each switch, so loaded is checked against the frame current at
        // each call.
        auto loaded = [&] { return game->frame() && game->frame()->body() && game->frame()->body()->isVisible(); };
        QVERIFY(QTest::qWaitFor(loaded, 5000));
        QCOMPARE(game->frame()->findChild<GmTopBar*>()->title(), QStringLiteral("Radio Parlemontier"));
        auto* first = qobject_cast<ListeningPlay*>(game->frame()->body());
        QVERIFY(first);
        // A play in progress lets the test check that switching silences it: either the speech
        // fake was stopped or the play ended.
        first->playButton()->tap();
        QVERIFY(QTest::qWaitFor([&] { return first->isPlaying(); }, 2000));
        // Clearing the log leaves only the GETs made by the switch to count.
        server_.clearLog();
        const int stops = fakes_.speech->stops;
        QPointer<GameFrame> old = game->frame();
        QVERIFY(tap(first, "voiceQuebec"));
        QVERIFY(game->quebec());
        QVERIFY(fakes_.speech->stops > stops || !first->isPlaying());
        QVERIFY(QTest::qWaitFor([&] { return loaded() && game->frame() != old; }, 5000));
        // The old frame must be deleted, not merely replaced, which the QPointer shows by going
        // null.
        QVERIFY(QTest::qWaitFor([&] { return old.isNull(); }, 2000));
        const auto gets = server_.requests(QStringLiteral("/api/games/listening"), QStringLiteral("GET"));
        QCOMPARE(gets.size(), size_t(1));
        QCOMPARE(gets.front()["query"], Json("voice=qc"));
        QCOMPARE(game->frame()->findChild<GmTopBar*>()->title(), QStringLiteral("Radio Parlemontier · Québec"));
        auto* qc = qobject_cast<ListeningPlay*>(game->frame()->body());
        QCOMPARE(qc->at(), 0);
        QCOMPARE(qc->plays(), 0);
        // The current variant does nothing: no other frame, no other load.
        QPointer<GameFrame> same = game->frame();
        QVERIFY(tap(qc, "voiceQuebec"));
        // Lets any queued reload run before checking that the frame and the request count are
        // unchanged.
        QCoreApplication::processEvents();
        QVERIFY(game->quebec());
        QCOMPARE(game->frame(), same.data());
        QCOMPARE(server_.requests(QStringLiteral("/api/games/listening"), QStringLiteral("GET")).size(), size_t(1));
        QVERIFY(tap(qc, "voiceStandard"));
        QVERIFY(QTest::qWaitFor([&] { return loaded() && !game->quebec(); }, 5000));
        const auto back = server_.requests(QStringLiteral("/api/games/listening"), QStringLiteral("GET"));
        QCOMPARE(back.size(), size_t(2));
        // The standard voice is fetched with an empty query.
        QCOMPARE(back.back()["query"], Json(""));
    }
};

PM_TEST_MAIN(TestListening)
#include "tst_listening.moc"
