// The sound sniper's first sound with the real player, in a process of its own so that
// the media backend is as cold as at a learner's first game: the round's recording is
// asked of the stand-in within the round's pause, not after the player's set-up.

#include "app/base/async.h"
#include "app/screens/frame/nav.h"
#include "app/screens/games/play_timer.h"
#include "app/screens/games/sniper/sniper.h"
#include "app/ui/kit/problem.h"
#include "host/services/player_qt.h"
#include "tests/games/game_driver.h"
#include "tests/support/virtual_mic.h"

#include <QFile>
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

// Whether the media backend (Qt's GStreamer plugin) is in this process yet.
bool mediaBackendLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgstreamermediaplugin");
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
        QVERIFY2(!mediaBackendLoaded(), "the media backend is loaded before the game");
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
        // The play area is built from the game's reply alone: nothing else is waited for.
        if (!QTest::qWaitFor([&] { return (play = nav->findChild<SniperPlay*>()) != nullptr; }, 20000)) {
            const size_t got = server_.requests(QStringLiteral("/api/games/sniper"), QStringLiteral("GET")).size();
            const bool failed = nav->findChild<PmProblem*>() != nullptr;
            QFAIL(qPrintable(QStringLiteral("no play area after 20 s: the stand-in got the game's request %1 time(s); %2")
                                 .arg(got)
                                 .arg(failed ? QStringLiteral("the frame shows its load error") : QStringLiteral("no answer came"))));
        }
        QVERIFY(play->hearTimer()->pending());
        auto asked = [&] { return !server_.requests(QStringLiteral("/audio/note_roux.ogg"), QStringLiteral("GET")).empty(); };
        // The media backend is loaded while the pause runs, not when the sound is wanted (its
        // first set-up took a second and more): read before the pause ends, so that a busy
        // machine only makes both later.
        bool readiedInPause = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!play || !play->hearTimer()->pending()) return true;
                readiedInPause = mediaBackendLoaded();
                return readiedInPause;
            },
            10000));
        QVERIFY(readiedInPause);
        QVERIFY(QTest::qWaitFor(asked, 10000));
        // Asked for once the pause is over, not before.
        QVERIFY(!play->hearTimer()->pending());
        // The suite ends while the sound starts: the voice's player goes with the application.
    }
};

PM_TEST_MAIN(TestSniperSound)
#include "tst_sniper_sound.moc"
