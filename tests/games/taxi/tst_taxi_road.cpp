// The taxi end to end against the stand-in: the game loads its routes, and each direction
// is said aloud (espeak-ng into the virtual microphone, the real recorder, the stand-in's
// transcript scripted); "à droite" among them. The ride ends on the posted score of 100.
// Without PulseAudio or espeak-ng a recorder fed from a PCM fixture stands in.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/result.h"
#include "app/screens/games/taxi/taxi.h"
#include "app/session/state.h"
#include "app/speech/live.h"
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
#include <QPointer>
#include <QTest>

class TestTaxiRoad : public QObject {
    Q_OBJECT
    VirtualMic mic_;
    bool realMic_ = false;
    TestServer server_;

    Json sttReceived() { return server_.call(QStringLiteral("GET"), QStringLiteral("/_stt/received")).json; }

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

    void wholeRideAloud() {
        TaxiGame game;
        game.resize(420, 820);
        game.show();
        TaxiRide* ride = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (ride = game.findChild<TaxiRide*>()) != nullptr; }, 10000));
        QVERIFY(ride->ready());
        TestAnimationDriver clock;
        const auto steps = asMaps(field(ride->route(), "steps"));
        bool saidRight = false;
        for (size_t i = 0; i < steps.size(); ++i) {
            const QString want = str(field(steps[i], "want"));
            const QString said = want == QLatin1String("left")    ? QStringLiteral("Tournez à gauche.")
                                 : want == QLatin1String("right") ? QStringLiteral("À droite, s'il vous plaît.")
                                 : want == QLatin1String("stop")  ? QStringLiteral("Arrêtez-vous ici.")
                                                                  : QStringLiteral("Continuez tout droit.");
            saidRight = saidRight || want == QLatin1String("right");
            server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json{{"partial", ss(said)}, {"committed", ss(said)}});
            QCOMPARE(ride->at(), int(i));
            auto* mic = ride->findChild<MicButton*>(QStringLiteral("taxi.mic"));
            mic->tap();
            QVERIFY(QTest::qWaitFor([&] { return ride->speechCheck()->state() == MicState::recording; }, 5000));
            if (realMic_) {
                QVERIFY(QTest::qWaitFor([] { return Live::I().isOpen(); }, 5000));
                QVERIFY(mic_.say(said));
                QTest::qWait(300);
            } else {
                QTest::qWait(600);
            }
            mic->tap();
            QVERIFY2(QTest::qWaitFor([&] { return ride->moving(); }, 20000), qPrintable(said));
            QCOMPARE(ride->wrongTurns(), 0);
            clock.advance(1600);  // a frame or so more: the drive registers with the clock on the next frame
        }
        QVERIFY(saidRight);
        QVERIFY(ride->over());
        QCOMPARE(ride->points(), 150 * int(steps.size()));
        QVERIFY(QTest::qWaitFor([&] { return !server_.requests(QStringLiteral("/api/games/result"), QStringLiteral("POST")).empty(); }, 10000));
        QCOMPARE(server_.requests(QStringLiteral("/api/games/result"), QStringLiteral("POST"))[0]["body"].dump(),
                 std::string(R"({"game":"taxi","score":100})"));
    }
};

QTEST_MAIN(TestTaxiRoad)
#include "tst_taxi_road.moc"
