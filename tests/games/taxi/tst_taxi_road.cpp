// The taxi end to end against the stand-in: the game loads its routes, and each direction
// is said aloud (espeak-ng into the virtual microphone, the real recorder, the stand-in's
// transcript scripted); "à droite" among them. Each direction's sound reaches the stand-in
// (silence would be heard as nothing). The ride ends on the posted score of 100.
// Without PulseAudio or espeak-ng a recorder fed from a PCM fixture stands in (not in CI).

#include "app/base/api.h"
#include "app/screens/games/taxi/taxi.h"
#include "app/speech/speech_check.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "tests/support/anim_driver.h"
#include "tests/support/road.h"

#include <QTest>

using namespace kit;

class TestTaxiRoad : public QObject {
    Q_OBJECT
    Road road_;
    TestServer& server_ = road_.server();

private slots:
    // The fake speech engine finishes only on cue, as it always has for this game.
    void initTestCase() { QVERIFY2(road_.start({.speechFinishMs = -1}), qPrintable(road_.error())); }
    void cleanupTestCase() { road_.stop(); }

    void wholeRideAloud() {
        const auto stack = road_.openStack(420, 820);
        QVERIFY2(stack, qPrintable(road_.error()));
        TaxiGame* game = road::openGame<TaxiGame>(*stack, QStringLiteral("taxi"));
        QVERIFY2(game, "The game never opened.");
        TaxiRide* ride = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (ride = game->findChild<TaxiRide*>()) != nullptr; }, 10000));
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
            road_.script(said);
            QCOMPARE(ride->at(), int(i));
            auto* mic = ride->findChild<MicButton*>(QStringLiteral("taxi.mic"));
            road_.markHeard();
            mic->tap();
            QVERIFY(QTest::qWaitFor([&] { return ride->speechCheck()->state() == MicState::recording; }, 5000));
            QVERIFY2(road_.speak(said), qPrintable(road_.error()));
            mic->tap();
            QVERIFY2(road_.heardSpeech(), qPrintable(said + QStringLiteral(": ") + road_.error()));
            QVERIFY2(QTest::qWaitFor([&] { return ride->moving(); }, 20000), qPrintable(said));
            QCOMPARE(ride->wrongTurns(), 0);
            clock.advance(1600);  // a frame or so more: the drive registers with the clock on the next frame
        }
        QVERIFY(saidRight);
        QVERIFY(ride->over());
        QCOMPARE(ride->points(), 150 * int(steps.size()));
        QVERIFY(QTest::qWaitFor([&] { return !server_.requests(QStringLiteral("/api/games/result"), QStringLiteral("POST")).empty(); }, 10000));
        QCOMPARE(server_.requests(QStringLiteral("/api/games/result"), QStringLiteral("POST"))[0]["body"].dump(), std::string(R"({"game":"taxi","score":100})"));
    }
};

PM_TEST_MAIN(TestTaxiRoad)
#include "tst_taxi_road.moc"
