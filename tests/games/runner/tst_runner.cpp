// The voice runner: its phases and counters driven by a fake speech check on a clock the
// test moves by hand, the motion table, the landscape standing still, and the result.

#include "app/base/api.h"
#include "app/base/services.h"
#include "app/screens/activity/result.h"
#include "app/screens/games/runner/runner.h"
#include "app/speech/voice.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "platform/registry.h"
#include "tests/support/anim_driver.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

using namespace kit;

using screentest::find;

namespace {

// n words with French "mot i" and English "word i", i counting from 0, so every word differs from
// the others.
std::vector<Json> words(int n) {
    std::vector<Json> out;
    for (int i = 0; i < n; ++i) out.push_back(Json{{"fr", "mot " + std::to_string(i)}, {"en", "word " + std::to_string(i)}});
    return out;
}

}  // namespace

// Each test drives a RunnerPlay on a TestAnimationDriver clock moved by hand, with speech checks
// answered from the scores_ queue; init registers fresh fake speech, recorder and players and
// resets every piece of check state.
class TestRunner : public QObject {
    Q_OBJECT
    TestServer server_;
    // Made anew in init and reset in cleanup after play_, so the play never outlives the clock it
    // ticks on.
    std::unique_ptr<TestAnimationDriver> clock_;
    // Scores the fake check hands out first in, first out; when the queue is empty the check gives
    // no result.
    std::deque<int> scores_;
    // Counts checks started, including those that then throw or are held.
    int checks_ = 0;
    // A check that stays open until the test answers it.
    bool hold_ = false;
    // Set by a held check; calling it lets that check finish. It refers to a flag inside the
    // check's coroutine frame, so it is only meaningful while that check is still held.
    std::function<void()> release_;
    std::function<void()> failNext_;  // throws in place of the next check's answer
    // Reset in cleanup before the clock, and in leavingStopsEverything to delete the play mid-run.
    std::unique_ptr<RunnerPlay> play_;

    // With fakeCheck false the options keep their own check, so the queue and counters here are
    // not used.
    RunnerPlay* open(int n, bool fakeCheck = true) {
        RunnerPlay::Options o;
        if (fakeCheck) {
            // The fake check counts itself, throws if failNext_ is set, holds while hold_ is set
            // by polling every 1 ms until release_ is called, then answers with the target as
            // heard and the next queued score.
            o.check = [this](QString target) -> QCoro::Task<std::optional<Check>> {
                ++checks_;
                // std::exchange empties failNext_ before calling it, so exactly one check throws.
                if (failNext_) std::exchange(failNext_, {})();
                if (hold_) {
                    bool done = false;
                    // done lives in the coroutine frame, which stays alive across the sleeps, so
                    // the captured reference is still valid when release_ runs.
                    release_ = [&done] { done = true; };
                    while (!done) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                }
                if (scores_.empty()) co_return std::nullopt;
                Check c;
                c.heard = target;
                c.score = scores_.front();
                scores_.pop_front();
                co_return c;
            };
        }
        play_ = std::make_unique<RunnerPlay>(words(n), o);
        play_->resize(480, 720);
        play_->show();
        QCoreApplication::processEvents();  // the clocks started on showing are registered
        return play_.get();
    }
    // 864 ms is the first multiple of 16 past the 850 ms roll-in, so the phase must now be wait.
    void toWait(RunnerPlay* p) {
        clock_->advance(864);
        QCOMPARE(p->phase(), RunnerPhase::wait);
    }
    // Queues the score, then taps the microphone; processEvents lets the check finish and its
    // result apply before the test reads the state.
    void say(RunnerPlay* p, int score) {
        scores_.push_back(score);
        p->micTap();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        server_.startGuestSession();
        auto* registry = services::registry();
        registry->add(QString::fromLatin1(platform::kSpeech), new FakeSpeech);
        registry->add(QString::fromLatin1(platform::kRecorder), new FakeRecorder);
        registry->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
        clock_ = std::make_unique<TestAnimationDriver>();
        scores_.clear();
        checks_ = 0;
        hold_ = false;
        failNext_ = {};
    }
    void cleanup() {
        play_.reset();
        clock_.reset();
    }

    // t is in seconds, so 0.85 is the roll-in's end. A negative expected dx or degrees marks that
    // column as not checked, as in the row before the skip's pass; dy and the obstacle are always
    // checked. The obstacle comes in from 340 to 0 during the roll-in and has gone to -420 once a
    // jump lands or a skip ends.
    void motion_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("obstacle");
        QTest::newRow("roll-in start") << int(RunnerPhase::rollIn) << 0.0 << 0.0 << 0.0 << 0.0 << 340.0;
        QTest::newRow("roll-in end") << int(RunnerPhase::rollIn) << 0.85 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("wait") << int(RunnerPhase::wait) << 0.3 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("jump landed") << int(RunnerPhase::jump) << 1.0 << 0.0 << 0.0 << 0.0 << -420.0;
        QTest::newRow("jump start") << int(RunnerPhase::jump) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("stumble end") << int(RunnerPhase::stumble) << 0.7 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("skip before the pass") << int(RunnerPhase::skip) << 0.4 << -1.0 << 0.0 << -1.0 << 0.0;
        QTest::newRow("skip end") << int(RunnerPhase::skip) << 1.5 << 0.0 << 0.0 << 0.0 << -420.0;
    }
    void motion() {
        QFETCH(int, phase);
        QFETCH(double, t);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, degrees);
        QFETCH(double, obstacle);
        // At clock 0 the roll-in's bob is at rest.
        const auto pose = RunnerScene::runnerPose(RunnerPhase(phase), t, 0);
        // Negative expected values skip these two checks.
        if (dx >= 0) QVERIFY(qAbs(pose.dx - dx) < 1e-6);
        QVERIFY(qAbs(pose.dy - dy) < 1e-6);
        if (degrees >= 0) QVERIFY(qAbs(pose.degrees - degrees) < 1e-6);
        // On failure the message is the obstacle position actually computed.
        QVERIFY2(qAbs(RunnerScene::obstacleX(RunnerPhase(phase), t) - obstacle) < 1e-6, qPrintable(QString::number(RunnerScene::obstacleX(RunnerPhase(phase), t))));
    }

    // A miss shows what was heard under the word; the scene, the counters, the microphone
    // and the word's chip are the widgets that were there.
    void aMissKeepsThePage() {
        // keeps::watch runs the miss, waits until a check result exists, and reports whether the
        // page kept the same widgets; describe() tells which ones did not.
        RunnerPlay* p = open(3);
        toWait(p);
        const keeps::Report r = keeps::watch(
            p, [&] { say(p, 40); }, [&] { return p->check().has_value(); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
    }

    // Samples the jump every 0.01 s and keeps the lowest dy, upward being negative, so the peak
    // must lie between 111 and 112 above the ground.
    void jumpPeaksHigh() {
        double top = 0;
        for (double t = 0; t <= 1; t += 0.01) top = std::min(top, RunnerScene::runnerPose(RunnerPhase::jump, t, 0).dy);
        QVERIFY(top <= -111 && top >= -112);
    }

    // The obstacles repeat every 8 words: word 8 shares word 0's obstacle and word 13 shares word
    // 5's.
    void obstacles() {
        QCOMPARE(RunnerScene::obstacleFor(0), QStringLiteral("🪨"));
        QCOMPARE(RunnerScene::obstacleFor(7), QStringLiteral("🧺"));
        QCOMPARE(RunnerScene::obstacleFor(8), RunnerScene::obstacleFor(0));
        QCOMPARE(RunnerScene::obstacleFor(13), RunnerScene::obstacleFor(5));
    }

    // The posted score is the share of words jumped, rounded to a percentage: 2 of 3 is 66.7,
    // shown as 67; 1 of 3 gives 33.
    void shares_data() {
        QTest::addColumn<int>("jumps");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("posted");
        QTest::newRow("2 of 3") << 2 << 3 << 67;
        QTest::newRow("1 of 3") << 1 << 3 << 33;
        QTest::newRow("all") << 8 << 8 << 100;
        QTest::newRow("none") << 0 << 8 << 0;
    }
    void shares() {
        QFETCH(int, jumps);
        QFETCH(int, words);
        QFETCH(int, posted);
        QCOMPARE(GameResult::shownScore(RunnerPlay::scoreOf(jumps, words)), posted);
    }

    // With no words the page shows a note, and a microphone tap starts no check.
    void noWords() {
        RunnerPlay* p = open(0);
        QCOMPARE(p->findChild<GmNote*>()->text(), QStringLiteral("There are no words to run with yet. Please come back soon."));
        p->micTap();
        QCOMPARE(checks_, 0);
    }

    // Roll-in 850 ms, then wait; the microphone does nothing before.
    void rollInThenWait() {
        // A tap during the roll-in starts no check; clearing the queue drops the unused 90 so no
        // later check takes it.
        RunnerPlay* p = open(3);
        QCOMPARE(p->statusLine(), QStringLiteral("Here comes the next one…"));
        say(p, 90);
        QCOMPARE(checks_, 0);
        scores_.clear();
        // 832 ms is still within the 850 ms roll-in; 32 ms more, 864 ms, is past it.
        clock_->advance(832);
        QCOMPARE(p->phase(), RunnerPhase::rollIn);
        clock_->advance(32);
        QCOMPARE(p->phase(), RunnerPhase::wait);
        QCOMPARE(p->statusLine(), QStringLiteral("Tap the button and say the word"));
        QCOMPARE(find<GmChip>(p, QStringLiteral("runner.word"))->text(), QStringLiteral("Word 1 of 3"));
        // The clock is time, not frames: the same distance at 30 and at 60 frames a second.
        QVERIFY(qAbs(p->distance() - p->clock()) < 0.02);
    }

    // 600 ms in 33 ms frames makes 18 whole frames, 594 ms, so the distance is close to 0.594, the
    // same as it would be at a faster frame rate.
    void distanceFollowsTimeAtAnyFrameRate() {
        RunnerPlay* slow = open(2);
        clock_->advance(600, 33);
        const double d = slow->distance();
        QVERIFY(qAbs(d - 0.594) < 0.04);
    }

    // 70 jumps; 69 stumbles, then a second 69 skips; distance stands still in wait and stumble.
    void jumpsAndStumbles() {
        RunnerPlay* p = open(3);
        toWait(p);
        // The distance stays put for 500 ms of waiting.
        const double still = p->distance();
        clock_->advance(500);
        QCOMPARE(p->distance(), still);
        // 70 is enough for a jump; 69, below, is a miss.
        say(p, 70);
        QCOMPARE(p->phase(), RunnerPhase::jump);
        QCOMPARE(p->jumps(), 1);
        QCOMPARE(p->streak(), 1);
        QCOMPARE(p->statusLine(), QStringLiteral("Hop ! Clean jump."));
        // The jump lasts past 992 ms but not 1008 ms; then the next word rolls in and its index
        // moves to 1.
        clock_->advance(992);
        QCOMPARE(p->phase(), RunnerPhase::jump);
        clock_->advance(16);
        QCOMPARE(p->phase(), RunnerPhase::rollIn);
        QCOMPARE(p->at(), 1);
        // The new word starts with no check result.
        QVERIFY(!p->check());
        toWait(p);
        say(p, 69);
        QCOMPARE(p->phase(), RunnerPhase::stumble);
        QCOMPARE(p->misses(), 1);
        QCOMPARE(p->statusLine(), QStringLiteral("Almost. Listen again and have one more go."));
        const double stumbling = p->distance();
        clock_->advance(400);
        QCOMPARE(p->distance(), stumbling);
        QVERIFY(find(p, QStringLiteral("runner.skip"))->isVisible());
        // A second miss on the same word skips it: jumps stay at 1, the streak drops to 0, and the
        // index moves only at the skip's end, after 1488 ms and by 1504 ms.
        say(p, 69);
        QCOMPARE(p->phase(), RunnerPhase::skip);
        QCOMPARE(p->jumps(), 1);
        QCOMPARE(p->streak(), 0);
        QCOMPARE(p->statusLine(), QStringLiteral("Ouch. On to the next one."));
        clock_->advance(1488);
        QCOMPARE(p->at(), 1);
        clock_->advance(16);
        QCOMPARE(p->at(), 2);
    }

    // "Skip word" after a stumble is the second miss; a double tap skips one word only.
    void skipAfterStumble() {
        // Two good answers make a streak of 2, with the streak display shown; a miss of 10 then
        // stumbles, and two quick advance calls skip just that one word.
        RunnerPlay* p = open(3);
        toWait(p);
        say(p, 90);
        clock_->advance(1008);
        toWait(p);
        say(p, 95);
        QCOMPARE(p->streak(), 2);
        QVERIFY(find(p, QStringLiteral("runner.streak"))->parentWidget()->isVisible());
        clock_->advance(1008);
        toWait(p);
        say(p, 10);
        QCOMPARE(p->phase(), RunnerPhase::stumble);
        p->advance(false);
        p->advance(false);
        QCOMPARE(p->phase(), RunnerPhase::skip);
        QCOMPARE(p->streak(), 0);
        QCOMPARE(p->jumps(), 2);
        clock_->advance(1504);
        // With the last of 3 words skipped the game is over: 2 of 3 jumps post 67.
        QVERIFY(p->over());
        QCOMPARE(find<GameResult>(p, QStringLiteral("runner.result"))->score(), 67);
        QCOMPARE(find<ResultRow>(p, QStringLiteral("runner.rowJumps"))->valueText(), QStringLiteral("2 of 3"));
        // The landscape stops for good on the result, and the clock with it.
        const double d = p->distance();
        clock_->advance(500);
        QCOMPARE(p->distance(), d);
        QVERIFY(!p->ticking());
    }

    // A check that fails is told on the page and the runner keeps waiting on the same word.
    // A fault that is not the server's also reaches the escape handler.
    void failedCheckIsToldAndTheWordStays_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("escapes");
        QTest::newRow("server's failure") << true << "Speech is resting." << 0;
        QTest::newRow("other fault") << false << kServerErrorText << 1;
    }
    // failNext_ throws either an ApiError 503, whose message becomes the toast, or a plain
    // exception, which shows the general server error text and reaches CaughtEscapes once; either
    // way the runner waits on word 0, and a later 95 still jumps.
    void failedCheckIsToldAndTheWordStays() {
        QFETCH(bool, server);
        QFETCH(QString, toast);
        QFETCH(int, escapes);
        harness::CaughtEscapes caught;
        RunnerPlay* p = open(2);
        toWait(p);
        failNext_ = [server] {
            if (server) throw ApiError(503, QStringLiteral("Speech is resting."));
            throw std::runtime_error("the check broke");
        };
        p->micTap();
        QCoreApplication::processEvents();
        QVERIFY(Toast::current(p));
        QCOMPARE(Toast::current(p)->text(), toast);
        QVERIFY(Toast::current(p)->isError());
        QCOMPARE(caught.count, escapes);
        if (escapes) QVERIFY(caught.last->shown);
        QCOMPARE(p->phase(), RunnerPhase::wait);
        QCOMPARE(p->at(), 0);
        say(p, 95);
        QCOMPARE(p->phase(), RunnerPhase::jump);
        QCOMPARE(p->jumps(), 1);
    }

    // A check that ends after the word was skipped is dropped.
    void lateCheckAfterSkipIsDropped() {
        // After a stumble, a check is started and held with 95 queued; the word is skipped before
        // release, so the late 95 must not count: no jump, the phase stays skip.
        RunnerPlay* p = open(2);
        toWait(p);
        say(p, 10);
        QCOMPARE(p->phase(), RunnerPhase::stumble);
        hold_ = true;
        scores_.push_back(95);
        p->micTap();
        QCoreApplication::processEvents();
        QVERIFY(release_);
        p->advance(false);
        QCOMPARE(p->phase(), RunnerPhase::skip);
        release_();
        QTest::qWait(20);
        QCOMPARE(p->jumps(), 0);
        QCOMPARE(p->phase(), RunnerPhase::skip);
    }

    // Two words answered with 100 each end the game at 100; the body is compared as exact text, so
    // key order and any extra key matter.
    void allJumpedPostsAHundred() {
        RunnerPlay* p = open(2);
        for (int i = 0; i < 2; ++i) {
            toWait(p);
            say(p, 100);
            clock_->advance(1008);
        }
        QVERIFY(p->over());
        auto* result = find<GameResult>(p, QStringLiteral("runner.result"));
        QCOMPARE(result->score(), 100);
        QVERIFY(QTest::qWaitFor([&] { return !server_.requests(QStringLiteral("/api/games/result"), QStringLiteral("POST")).empty(); }, 5000));
        QCOMPARE(server_.requests(QStringLiteral("/api/games/result"), QStringLiteral("POST"))[0]["body"].dump(), std::string(R"({"game":"runner","score":100})"));
    }

    // Hidden, nothing ticks; shown again, the run goes on from where it stood.
    void hiddenPageStandsStill() {
        // Hidden after 300 ms of the roll-in, the clock stops; 2000 ms later it has not moved, and
        // once shown, 600 ms more reaches 900 ms, past the 850 ms roll-in.
        RunnerPlay* p = open(2);
        clock_->advance(300);
        p->hide();
        const double at = p->clock();
        clock_->advance(2000);
        QCOMPARE(p->clock(), at);
        QCOMPARE(p->phase(), RunnerPhase::rollIn);
        p->show();
        clock_->advance(600);
        QCOMPARE(p->phase(), RunnerPhase::wait);
    }

    // A frame repaints the scene alone.
    void framesRepaintOnlyTheScene() {
        RunnerPlay* p = open(2);
        QVERIFY(QTest::qWaitForWindowExposed(p));
        clock_->advance(100);
        QCoreApplication::processEvents();
        const int before = p->scene()->paints();
        auto* status = find<PmText>(p, QStringLiteral("runner.status"));
        int statusPaints = 0;
        // Counts paint events on the status text; returning false lets each paint go through.
        struct Counter : QObject {
            int* n;
            explicit Counter(int* c) : n(c) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) ++*n;
                return false;
            }
        } counter(&statusPaints);
        status->installEventFilter(&counter);
        // 320 ms of frames must repaint the scene more than 5 times while the status text is not
        // repainted at all.
        clock_->advance(320);
        QCoreApplication::processEvents();
        QVERIFY(p->scene()->paints() > before + 5);
        QCOMPARE(statusPaints, 0);
        status->removeEventFilter(&counter);
    }

    // The scene paints nothing outside its rounded box: the page's own colours show in its
    // corners, not squares of another dark.
    void sceneCornersAreClear() {
        RunnerPlay* p = open(2);
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QWidget* scene = p->scene();
        // The scene does not claim to paint its whole area, so its parent's background shows where
        // it draws nothing.
        QVERIFY(!scene->testAttribute(Qt::WA_OpaquePaintEvent));
        QImage shot(scene->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        // Renders into a transparent image: the four corners must stay fully transparent, while a
        // point mid-width 30 px down is fully opaque.
        scene->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        for (const QPoint corner : {QPoint(0, 0), QPoint(shot.width() - 1, 0), QPoint(0, shot.height() - 1), QPoint(shot.width() - 1, shot.height() - 1)})
            QCOMPARE(qAlpha(shot.pixel(corner)), 0);
        QCOMPARE(qAlpha(shot.pixel(shot.width() / 2, 30)), 255);
    }

    // Deletes the play while a jump is under way; advancing the clock 2000 ms afterwards must not
    // reach the deleted play.
    void leavingStopsEverything() {
        RunnerPlay* p = open(2);
        toWait(p);
        say(p, 90);
        QPointer<RunnerPlay> gone(p);
        play_.reset();
        QVERIFY(!gone);
        clock_->advance(2000);
    }
};

PM_TEST_MAIN(TestRunner)
#include "tst_runner.moc"
