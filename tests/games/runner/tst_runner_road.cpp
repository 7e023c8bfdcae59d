// The voice runner end to end against the stand-in: the words load, the first is said
// well into the virtual microphone (a jump, "match" shown), the second is checked by the
// stand-in without a live transcript and scores 69 (a stumble). Each word's sound reaches
// the stand-in (silence would be heard as nothing).

#include "app/base/api.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/runner/runner.h"
#include "app/speech/speech_check.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "tests/support/anim_driver.h"
#include "tests/support/road.h"

#include <QTest>

using namespace kit;

class TestRunnerRoad : public QObject {
    Q_OBJECT
    Road road_;

    void sayAloud(RunnerPlay* play, const QString& fr) {
        auto* mic = play->findChild<MicButton*>(QStringLiteral("runner.mic"));
        road_.markHeard();
        mic->tap();
        QVERIFY(QTest::qWaitFor([&] { return play->speechCheck()->state() == MicState::recording; }, 5000));
        QVERIFY2(road_.speak(fr), qPrintable(road_.error()));
        mic->tap();
        QVERIFY2(road_.heardSpeech(), qPrintable(fr + QStringLiteral(": ") + road_.error()));
    }

private slots:
    // The fake speech engine finishes only on cue, as it always has for this game.
    void initTestCase() { QVERIFY2(road_.start({.speechFinishMs = -1}), qPrintable(road_.error())); }
    void cleanupTestCase() { road_.stop(); }

    void oneJumpOneStumble() {
        TestAnimationDriver clock;
        const auto stack = road_.openStack(480, 760);
        QVERIFY2(stack, qPrintable(road_.error()));
        // The clock stands still: no slide to wait for.
        RunnerGame* game = road::openGame<RunnerGame>(*stack, QStringLiteral("runner"), {}, Transition::None);
        QVERIFY2(game, "The game never opened.");
        RunnerPlay* play = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (play = game->findChild<RunnerPlay*>()) != nullptr; }, 10000));
        QCOMPARE(play->wordCount(), 8);
        const Json words = field(*game->frame()->data(), "words");

        clock.advance(950);
        QCOMPARE(play->phase(), RunnerPhase::wait);
        const QString first = str(field(words[0], "fr"));
        road_.script(first);
        sayAloud(play, first);
        QVERIFY2(QTest::qWaitFor([&] { return play->phase() == RunnerPhase::jump; }, 20000), qPrintable(first));
        QCOMPARE(play->jumps(), 1);
        QVERIFY(QTest::qWaitFor([&] { return play->speechCheck()->state() == MicState::ready; }, 5000));
        QCoreApplication::processEvents();
        auto* heard = play->findChild<PmText*>(QStringLiteral("runner.heard"));
        QVERIFY(heard);
        QVERIFY2(heard->text().contains(QStringLiteral(" · match 100%")), qPrintable(heard->text()));

        clock.advance(1100);
        clock.advance(950);
        QCOMPARE(play->at(), 1);
        QCOMPARE(play->phase(), RunnerPhase::wait);
        const QString second = str(field(words[1], "fr"));
        const Json stumble{{"check", Json{{"heard", "une chose"}, {"score", 69}, {"words", Json::array()}}}};
        road_.script(stumble);
        sayAloud(play, second);
        QVERIFY2(QTest::qWaitFor([&] { return play->phase() == RunnerPhase::stumble; }, 20000), qPrintable(second));
        QCOMPARE(play->misses(), 1);
        QCOMPARE(play->check()->score, 69);
        QCOMPARE(play->statusLine(), QStringLiteral("Almost. Listen again and have one more go."));
    }
};

PM_TEST_MAIN(TestRunnerRoad)
#include "tst_runner_road.moc"
