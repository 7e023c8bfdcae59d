// Pictures of the two spoken games, narrow and wide, on a clock the test moves by hand:
// the taxi at the start, after a wrong turn, while moving and on the result; the runner in
// roll-in, mid-jump, stumbling and on the result. With PM_SHOTS_DIR set they are written
// there as PNG:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_taxi_pictures

#include "app/base/api.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/runner/runner.h"
#include "app/screens/games/taxi/taxi.h"
#include "app/ui/kit/image.h"
#include "platform/registry.h"
#include "tests/support/anim_driver.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

#include <QTest>

#include <deque>
#include <memory>

class TestTaxiPictures : public QObject {
    Q_OBJECT
    TestServer server_;
    // A fresh driver is made for each width once the street picture has arrived, and dropped after
    // the result shot and in cleanup. While it exists, the animations move only by the
    // milliseconds passed to advance.
    std::unique_ptr<TestAnimationDriver> clock_;
    // Heard text and score pairs, taken front first by the check from fake(). Each micTap is
    // preceded by exactly one push, so the queue is empty again after every answer.
    std::deque<std::pair<QString, int>> answers_;

    // The returned check ignores its text argument and answers with the front of answers_. With
    // nothing queued it yields no result. It captures this, so it must not outlive the test
    // object.
    RunnerPlay::CheckTap fake() {
        return [this](QString) -> QCoro::Task<std::optional<Check>> {
            if (answers_.empty()) co_return std::nullopt;
            Check c;
            c.heard = answers_.front().first;
            c.score = answers_.front().second;
            answers_.pop_front();
            co_return c;
        };
    }

    // On the hand-driven clock nothing moves by waiting: what is posted is handled, then grabbed.
    void shoot(QWidget* w, const QString& name) {
        QCoreApplication::processEvents();
        pictures::snap(w, name);
    }

    // The result comes once the round's end is saved, in real time; its entrance then plays
    // on the hand-driven clock.
    bool resultShown(QWidget* w) {
        // Waits up to 5 s of real time for a child named resultLine and returns false on timeout,
        // so the caller's QVERIFY fails instead of grabbing a screen without a result.
        if (!QTest::qWaitFor([&] { return w->findChild<QWidget*>(QStringLiteral("resultLine")) != nullptr; }, 5000)) return false;
        clock_->advance(1500);
        return true;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // Runs before each test function: a new guest session, then fake speech, recorder and player
    // put in the service registry under the platform keys.
    void init() {
        server_.startGuestSession();
        auto* registry = services::registry();
        registry->add(QString::fromLatin1(platform::kSpeech), new FakeSpeech);
        registry->add(QString::fromLatin1(platform::kRecorder), new FakeRecorder);
        registry->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
    }
    // Dropping the driver here also covers a test that stopped early at a failed QVERIFY, before
    // its own reset.
    void cleanup() { clock_.reset(); }

    void taxi() {
        // Fetched once with the session's token. The same JSON feeds both widths and is read again
        // to find each step's wanted direction.
        const Json data = server_.call(QStringLiteral("GET"), QStringLiteral("/api/games/taxi"), nullptr, *Api::I().token()).json;
        for (int width : {420, 1280}) {
            const QString tag = width < 1000 ? QStringLiteral("narrow") : QStringLiteral("wide");
            // The pick function always returns 0, so the first route is ridden; the loop below
            // reads its steps from data["routes"][0] for the same reason.
            TaxiRide ride(data, {.pick = [](int) { return 0; }, .check = fake()});
            ride.resize(width, 820);
            ride.show();
            auto* street = ride.findChild<PmImage*>(QStringLiteral("taxi.picture"));
            // Either a loaded picture or the fallback lets the shots go on, so they do not hang on
            // the image loading.
            QVERIFY(QTest::qWaitFor([&] { return street->hasPicture() || street->showsFallback(); }, 5000));
            clock_ = std::make_unique<TestAnimationDriver>();
            clock_->advance(500);
            shoot(&ride, tag + "-taxi-1-start");
            // The shot names take the first step's wanted answer to be "tout droit". "à gauche"
            // gives the wrong turn, and "tout droit" at the next tap moves the taxi on, which is
            // why the loop starts at step 1.
            answers_.push_back({QStringLiteral("à gauche"), 0});
            ride.micTap();
            clock_->advance(300);
            shoot(&ride, tag + "-taxi-2-wrong-turn");
            ride.showWords();
            clock_->advance(300);
            shoot(&ride, tag + "-taxi-3-words");
            answers_.push_back({QStringLiteral("tout droit"), 0});
            ride.micTap();
            clock_->advance(700);
            shoot(&ride, tag + "-taxi-4-moving");
            const int steps = ride.stepCount();
            clock_->advance(900);
            for (int i = 1; i < steps; ++i) {
                const QString want = QString::fromStdString(data["routes"][0]["steps"][size_t(i)]["want"].get<std::string>());
                // Only "left", "right" and "stop" have their own phrase; any other wanted value is
                // answered "tout droit".
                const QString say = want == QLatin1String("left")    ? QStringLiteral("à gauche")
                                    : want == QLatin1String("right") ? QStringLiteral("à droite")
                                    : want == QLatin1String("stop")  ? QStringLiteral("arrêtez")
                                                                     : QStringLiteral("tout droit");
                answers_.push_back({say, 0});
                ride.micTap();
                clock_->advance(1600);
            }
            // Only true after every step from 1 to stepCount − 1 has been answered, each given
            // 1600 ms on the clock.
            QVERIFY(ride.over());
            QVERIFY(resultShown(&ride));
            shoot(&ride, tag + "-taxi-5-result");
            clock_.reset();
        }
    }

    // In its page, as the registry opens it: the frame's dark page and top bar round the
    // play, on the stand-in's words (the first two, so that the result comes quickly).
    void runner() {
        for (int width : {420, 1280}) {
            const QString tag = width < 1000 ? QStringLiteral("narrow") : QStringLiteral("wide");
            GameFrame frame(QStringLiteral("/api/games/runner"), {.title = QStringLiteral("Voice runner"), .dark = true},
                            [this](QWidget*, const Json& data, std::function<void()> again) -> QWidget* {
                                std::vector<Json> words = asMaps(field(data, "words"));
                                if (words.size() > 2) words.resize(2);
                                return new RunnerPlay(std::move(words), {.onAgain = std::move(again), .check = fake()});
                            });
            frame.resize(width, 720);
            frame.show();
            QVERIFY(QTest::qWaitFor([&] { return frame.body() != nullptr; }, 5000));
            auto* play = qobject_cast<RunnerPlay*>(frame.body());
            QVERIFY(play);
            QCOMPARE(play->wordCount(), 2);
            clock_ = std::make_unique<TestAnimationDriver>();
            clock_->advance(400);
            shoot(&frame, tag + "-runner-1-roll-in");
            clock_->advance(500);
            const QString first = str(field((*frame.data())["words"][0], "fr"));
            // The first word is said as heard, with score 92. The second tap hears a different
            // phrase scored 55, which the shot names as a stumble.
            answers_.push_back({first, 92});
            play->micTap();
            clock_->advance(380);
            shoot(&frame, tag + "-runner-2-mid-jump");
            clock_->advance(1500);
            answers_.push_back({QStringLiteral("pas du tout"), 55});
            play->micTap();
            clock_->advance(300);
            shoot(&frame, tag + "-runner-3-stumble");
            play->advance(false);
            clock_->advance(1600);
            QVERIFY(play->over());
            QVERIFY(resultShown(&frame));
            shoot(&frame, tag + "-runner-4-result");
            clock_.reset();
        }
    }
};

PM_TEST_MAIN(TestTaxiPictures)
#include "tst_taxi_pictures.moc"
