// The voice runner end to end against the stand-in: the words load, the first is said
// well into the virtual microphone (a jump, "match" shown), the second is checked by the
// stand-in without a live transcript and scores 69 (a stumble).

#include "app/base/api.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/runner/runner.h"
#include "app/speech/live.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/voice_display.h"
#include "host/services/recorder_qt.h"
#include "platform/registry.h"
#include "tests/support/anim_driver.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/paths.h"
#include "tests/support/virtual_mic.h"

#include <QFile>
#include <QTest>

class TestRunnerRoad : public QObject {
    Q_OBJECT
    VirtualMic mic_;
    bool realMic_ = false;
    TestServer server_;

    Json sttReceived() { return server_.call(QStringLiteral("GET"), QStringLiteral("/_stt/received")).json; }

    void sayAloud(RunnerPlay* play, const QString& fr) {
        auto* mic = play->findChild<MicButton*>(QStringLiteral("runner.mic"));
        mic->tap();
        QVERIFY(QTest::qWaitFor([&] { return play->speechCheck()->state() == MicState::recording; }, 5000));
        if (realMic_) {
            QVERIFY(QTest::qWaitFor([] { return Live::I().isOpen(); }, 5000));
            QVERIFY(mic_.say(fr));
            QTest::qWait(300);
        } else {
            QTest::qWait(600);
        }
        mic->tap();
    }

private slots:
    void initTestCase() {
        realMic_ = mic_.start();
        if (realMic_) qInfo("Speaking through the virtual microphone at %s", qPrintable(mic_.server()));
        else qInfo("No virtual microphone (%s): a recorder fed from a fixture stands in.", qPrintable(mic_.reason()));
        QVERIFY(server_.start());
        server_.startGuestSession();
        auto* registry = services::registry();
        if (realMic_) {
            registry->add(QString::fromLatin1(platform::kRecorder), new QtAudioRecorder);
        } else {
            auto* recorder = new FakeRecorder;
            QFile pcm(testpaths::fixture(QStringLiteral("bonjour_16k.pcm")));
            QVERIFY(pcm.open(QIODevice::ReadOnly));
            recorder->source = pcm.readAll();
            registry->add(QString::fromLatin1(platform::kRecorder), recorder);
        }
        registry->add(QString::fromLatin1(platform::kSpeech), new FakeSpeech);
        registry->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
        Origins::setCurrent(Origins::from(server_.origin(), QStringLiteral("ws://127.0.0.1:%1").arg(sttReceived()["port"].get<int>())));
    }
    void cleanupTestCase() {
        Live::I().cancel();
        mic_.stop();
    }

    void oneJumpOneStumble() {
        TestAnimationDriver clock;
        RunnerGame game;
        game.resize(480, 760);
        game.show();
        RunnerPlay* play = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (play = game.findChild<RunnerPlay*>()) != nullptr; }, 10000));
        QCOMPARE(play->wordCount(), 8);
        const Json words = field(*game.frame()->data(), "words");

        clock.advance(950);
        QCOMPARE(play->phase(), RunnerPhase::wait);
        const QString first = str(field(words[0], "fr"));
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json{{"partial", ss(first)}, {"committed", ss(first)}});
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
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"),
                     Json{{"check", Json{{"heard", "une chose"}, {"score", 69}, {"words", Json::array()}}}});
        sayAloud(play, second);
        QVERIFY2(QTest::qWaitFor([&] { return play->phase() == RunnerPhase::stumble; }, 20000), qPrintable(second));
        QCOMPARE(play->misses(), 1);
        QCOMPARE(play->check()->score, 69);
        QCOMPARE(play->statusLine(), QStringLiteral("Almost. Listen again and have one more go."));
    }
};

QTEST_MAIN(TestRunnerRoad)
#include "tst_runner_road.moc"
