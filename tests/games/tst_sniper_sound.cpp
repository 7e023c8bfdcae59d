// The sound sniper's first sound with the real player, in a process of its own so that
// the media backend is as cold as at a learner's first game: the round's recording is
// asked of the stand-in within the round's pause, not after the player's set-up.

#include "app/base/async.h"
#include "app/screens/frame/nav.h"
#include "app/screens/games/play_timer.h"
#include "app/screens/games/sniper/sniper.h"
#include "host/services/player_qt.h"
#include "tests/games/game_driver.h"
#include "tests/support/virtual_mic.h"

#include <QElapsedTimer>
#include <QPointer>

using namespace gametest;

namespace {

// Rounds whose words have a recording of the stand-in.
Json roundsWithAudio() {
    Json rounds = Json::array();
    for (const char* said : {"roux", "gare"}) {
        Json r = Json::object();
        r["a"] = "roux";
        r["b"] = "rue";
        r["meaning_a"] = "red-haired";
        r["meaning_b"] = "street";
        r["answer"] = "a";
        r["said"] = said;
        r["focus"] = "u_ou";
        r["audio"] = std::string(said) == "roux" ? "/audio/note_roux.ogg" : "/audio/exam_gare.ogg";
        rounds.push_back(r);
    }
    Json body = Json::object();
    body["rounds"] = rounds;
    return body;
}

}  // namespace

// Whether one of the registry's media players is still loading, buffering or stalled
// (QMediaPlayer's statuses 1, 3 and 4), read through its properties.
bool anyPlayerLoading() {
    for (QObject* o : services::registry()->findChildren<QObject*>()) {
        if (!o->inherits("QMediaPlayer")) continue;
        const int status = o->property("mediaStatus").toInt();
        if (status == 1 || status == 3 || status == 4) return true;
    }
    return false;
}

class TestSniperSound : public QObject {
    Q_OBJECT
    TestServer server_;
    // A private sound server with a silent output: the real player has a device to play on.
    VirtualMic sound_;

private slots:
    void initTestCase() {
        if (!sound_.start()) QSKIP(qPrintable(sound_.reason()));
        QVERIFY(server_.start());
    }

    void firstSoundLeavesWithinItsPause() {
        startSession(server_);
        services::registry()->add(QString::fromLatin1(platform::kPlayer), new QtAudioPlayerFactory);
        Json fault = Json::object();
        fault["status"] = 200;
        fault["body"] = roundsWithAudio().dump();
        fault["method"] = "GET";
        server_.fault(QStringLiteral("/api/games/sniper"), fault);
        server_.clearLog();

        auto nav = show(new QWidget);
        pmDetach(Nav::game(nav->first(), QStringLiteral("sniper")));
        QPointer<SniperPlay> play;
        QElapsedTimer sinceLoaded;
        QVERIFY(QTest::qWaitFor([&] { return (play = nav->findChild<SniperPlay*>()) != nullptr; }, 20000));
        sinceLoaded.start();
        QVERIFY(play->hearTimer()->pending());
        auto asked = [&] { return !server_.requests(QStringLiteral("/audio/note_roux.ogg"), QStringLiteral("GET")).empty(); };
        QVERIFY(QTest::qWaitFor(asked, 10000));
        const qint64 ms = sinceLoaded.elapsed();
        // The pause, and room for a loaded machine; the player's first set-up took a second and more.
        QVERIFY2(ms < SniperPlay::kHearMs + 600, qPrintable(QStringLiteral("first sound asked for after %1 ms").arg(ms)));
        QVERIFY(ms >= SniperPlay::kHearMs - 50);
        // The sound is left to load before the suite ends: GStreamer can deadlock tearing
        // down a player that is still loading its first sound (seen about once in six runs).
        QVERIFY(QTest::qWaitFor([] { return !anyPlayerLoading(); }, 10000));
    }
};

PM_TEST_MAIN(TestSniperSound)
#include "tst_sniper_sound.moc"
