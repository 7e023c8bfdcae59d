// The host's media player gone at any moment of a sound's start: loading, just asked to
// play, playing. Tearing down a pipeline whose streaming threads are still busy with a
// seek could deadlock inside GStreamer; a learner who quits as a sound begins meets that
// teardown (the voice's player goes with the application).

#include "host/services/player_qt.h"
#include "tests/support/devserver.h"
#include "tests/support/virtual_mic.h"

#include <QPointer>

namespace {

enum class Moment { Loading, Loaded, PlayAsked, Playing };

}  // namespace

Q_DECLARE_METATYPE(Moment)

class TestPlayerQt : public QObject {
    Q_OBJECT
    TestServer server_;
    // A private sound server with a silent output: the real player has a device to play on.
    VirtualMic sound_;

    QUrl sound() const { return QUrl(server_.origin() + QStringLiteral("/audio/note_roux.ogg")); }

private slots:
    void initTestCase() {
        if (!sound_.start()) QSKIP(qPrintable(sound_.reason()));
        QVERIFY(server_.start());
    }

    void goneAtAnyMomentOfItsStart_data() {
        QTest::addColumn<Moment>("moment");
        QTest::newRow("loading") << Moment::Loading;
        QTest::newRow("loaded") << Moment::Loaded;
        QTest::newRow("play just asked") << Moment::PlayAsked;
        QTest::newRow("playing") << Moment::Playing;
    }
    void goneAtAnyMomentOfItsStart() {
        QFETCH(Moment, moment);
        QtAudioPlayerFactory factory;
        QVERIFY(factory.canPlay());
        // Several rounds: the window for the deadlock is narrow, and each round starts a
        // fresh pipeline as the voice does for each sound.
        for (int round = 0; round < 5; ++round) {
            QObject owner;
            QPointer<platform::AudioPlayer> p = factory.createPlayer(&owner);
            bool started = false;
            connect(p, &platform::AudioPlayer::started, &owner, [&started] { started = true; });
            QFuture<bool> loaded = p->load(sound());
            if (moment != Moment::Loading) {
                QVERIFY(QTest::qWaitFor([&] { return loaded.isFinished(); }, 15000));
                // The stand-in cannot seek, and GStreamer sometimes gives such a source up
                // at once: that sound is gone before it could start.
                if (!loaded.result()) continue;
            }
            if (moment == Moment::PlayAsked || moment == Moment::Playing) {
                // As the voice starts a sound: its rate (a seek), then play.
                p->setRate(0.75);
                p->play();
            }
            if (moment == Moment::Playing) QVERIFY(QTest::qWaitFor([&] { return started; }, 10000));
            // The owner goes here, and the player with it.
        }
    }

    // A player gone while its sound plays leaves the factory able to make the next one,
    // which starts.
    void theNextPlayerStillStarts() {
        QtAudioPlayerFactory factory;
        {
            QObject owner;
            auto* first = factory.createPlayer(&owner);
            first->load(sound());
            first->play();
        }
        QObject owner;
        auto* p = factory.createPlayer(&owner);
        bool started = false;
        connect(p, &platform::AudioPlayer::started, &owner, [&started] { started = true; });
        QFuture<bool> loaded = p->load(sound());
        QVERIFY(QTest::qWaitFor([&] { return loaded.isFinished(); }, 15000));
        QVERIFY(loaded.result());
        p->play();
        QVERIFY(QTest::qWaitFor([&] { return started; }, 10000));
    }
};

PM_TEST_MAIN(TestPlayerQt)
#include "tst_player_qt.moc"
