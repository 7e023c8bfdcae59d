// The taxi game: reading directions from what was heard, the points and the score, and
// the ride driven by a fake speech check on a clock the test moves by hand.

#include "app/base/api.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/screens/activity/result.h"
#include "app/screens/games/taxi/taxi.h"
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

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

using namespace kit;

using screentest::find;
using screentest::shownText;

namespace {

// Every ride built here carries these lists, and direction_data passes them as serialized text in
// its rows. The rows show how matching works: in "à droite" the straight keyword "droit" does not
// match "droite", so the answer is right and not straight.
Json keywords() {
    return Json::parse(R"({"straight":["tout droit","droit","continuez"],"left":["à gauche","gauche"],
                           "right":["à droite","droite"],"stop":["arrêtez","arrête","stop"]})");
}

// The English text defaults to empty. threeSteps leaves it empty on its second and third steps,
// yet rightAnswerDrivesOn still expects "turn right" on the English label for the second step.
Json step(const char* want, const char* say, const char* en = "") { return Json{{"want", want}, {"say", say}, {"en", en}}; }

// Builds a reply with exactly one route, to "la gare". Each key of extra is copied onto that route
// and replaces a key of the same name, as lastStepEndsOnTheResult does to set "emoji" to null.
// Because there is one route, the pick that always returns 0 in open always lands on it.
Json ride(Json steps, Json extra = Json::object()) {
    Json route = Json{{"dest", "la gare"}, {"emoji", "🚉"}, {"steps", std::move(steps)}};
    for (auto it = extra.begin(); it != extra.end(); ++it) route[it.key()] = it.value();
    return Json{{"routes", Json::array({route})}, {"keywords", keywords()}};
}

// Three steps (left, right, stop), which is why the first screen reads "3 turns left".
Json threeSteps() {
    return ride(Json::array(
        {step("left", "Tournez à gauche au feu.", "Turn left at the lights."), step("right", "Tournez à droite."), step("stop", "Arrêtez-vous ici, s'il vous plaît.")}));
}

}  // namespace

class TestTaxi : public QObject {
    Q_OBJECT
    TestServer server_;
    // init makes a fresh driver for each test function, so a drive left running by one test cannot
    // advance in the next. cleanup resets it only after the ride has been destroyed.
    std::unique_ptr<TestAnimationDriver> clock_;
    std::deque<QString> heard_;  // what the fake check hears next
    // Counts every call to the fake check, including calls that throw and calls that find nothing
    // queued.
    int checks_ = 0;
    std::function<void()> failNext_;  // throws in place of the next check's answer
    // open replaces any earlier ride here, and cleanup destroys it. leavingCancelsEverything
    // resets it by hand to destroy the widget in the middle of a drive.
    std::unique_ptr<TaxiRide> ride_;

    // Passing fakeCheck false leaves o.check unset, so the ride uses its own speech check on the
    // registered recorder. blockedMicrophoneSkipsOnce needs that path.
    TaxiRide* open(const Json& data, bool fakeCheck = true) {
        TaxiRide::Options o;
        o.pick = [](int) { return 0; };
        if (fakeCheck) {
            // checks_ is incremented before the failure hook runs. So a check that throws still
            // counts, and failedCheckIsToldAndTheStepStays ends at 2 calls: one thrown, one
            // answered.
            o.check = [this](QString) -> QCoro::Task<std::optional<Check>> {
                ++checks_;
                // std::exchange empties failNext_ before the hook is called, so the throw fires
                // exactly once and the next check answers normally.
                if (failNext_) std::exchange(failNext_, {})();
                // An empty queue yields no result at all. notUnderstood uses this with a bare
                // micTap to show that tries is left untouched.
                if (heard_.empty()) co_return std::nullopt;
                Check c;
                c.heard = heard_.front();
                heard_.pop_front();
                c.score = 10;  // not used by the game
                co_return c;
            };
        }
        ride_ = std::make_unique<TaxiRide>(data, o);
        ride_->resize(420, 800);
        ride_->show();
        QCoreApplication::processEvents();  // the clocks started on showing are registered
        return ride_.get();
    }
    // The answer is queued before the tap, so the check started by the tap finds it. processEvents
    // lets the result be applied before the caller reads points, toasts or labels.
    void say(TaxiRide* r, const QString& heard) {
        heard_.push_back(heard);
        r->micTap();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // Each test function gets a guest session, no server faults, fresh fake speech, recorder and
    // players, and cleared check state. blockedMicrophoneSkipsOnce later replaces the recorder
    // registered here with its own.
    void init() {
        server_.startGuestSession();
        server_.clearFaults();
        auto* registry = services::registry();
        registry->add(QString::fromLatin1(platform::kSpeech), new FakeSpeech);
        registry->add(QString::fromLatin1(platform::kRecorder), new FakeRecorder);
        registry->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
        clock_ = std::make_unique<TestAnimationDriver>();
        heard_.clear();
        checks_ = 0;
        failNext_ = {};
    }
    void cleanup() {
        ride_.reset();
        clock_.reset();
    }

    // The rows expect these rules: lowercase, accents dropped (including a combining circumflex
    // after the letter), punctuation and the curly apostrophe turned into single spaces, ends
    // trimmed, and digits kept. "Ça, señor ÿ" folds to "ca senor y", and "?!… «»" folds to
    // nothing.
    void plain_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("sentence") << QStringLiteral("Tournez à DROITE, s’il vous plaît !") << "tournez a droite s il vous plait";
        QTest::newRow("capitals") << QStringLiteral("À GAUCHE") << "a gauche";
        QTest::newRow("decomposed ê") << QStringLiteral("arre\u0302tez-vous") << "arretez vous";
        QTest::newRow("cedilla and tilde") << QStringLiteral("Ça, señor ÿ") << "ca senor y";
        QTest::newRow("punctuation only") << QStringLiteral("?!… «»") << "";
        QTest::newRow("digits kept") << QStringLiteral("rue 42") << "rue 42";
    }
    void plain() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(taxi::plain(text), folded);
    }

    // A keyword matches only as a whole word, so "droitement" gives no direction. When several
    // directions match, straight wins. The "continuez tout droit puis à gauche" row names both
    // straight and left and expects straight. A keyword that folds to nothing, such as "!!!",
    // matches nothing, and a list that is missing, not an array, or null keywords give no
    // direction.
    void direction_data() {
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("direction");
        const QString k = QString::fromStdString(keywords().dump());
        QTest::newRow("à droite is right") << QStringLiteral("à droite") << k << "right";
        QTest::newRow("tout droit") << QStringLiteral("tout droit") << k << "straight";
        QTest::newRow("straight breaks the tie") << QStringLiteral("continuez tout droit puis à gauche") << k << "straight";
        QTest::newRow("capitals") << QStringLiteral("À GAUCHE") << k << "left";
        QTest::newRow("stop") << QStringLiteral("arrêtez-vous ici") << k << "stop";
        QTest::newRow("decomposed ê") << QStringLiteral("arre\u0302te") << k << "stop";
        QTest::newRow("within a word") << QStringLiteral("droitement") << k << "";
        QTest::newRow("nothing heard") << QString() << k << "";
        QTest::newRow("punctuation keyword") << QStringLiteral("!!! gauche") << R"({"straight":["!!!"],"left":["gauche"]})"
                                             << "left";
        QTest::newRow("missing list") << QStringLiteral("tout droit") << R"({"left":["gauche"]})"
                                      << "";
        QTest::newRow("list not a list") << QStringLiteral("tout droit") << R"({"straight":"tout droit"})"
                                         << "";
        QTest::newRow("no keywords") << QStringLiteral("tout droit") << R"(null)"
                                     << "";
    }
    void direction() {
        QFETCH(QString, heard);
        QFETCH(QString, keywords);
        QFETCH(QString, direction);
        // value_or turns "no direction" into an empty string, which is what the rows write for it.
        const auto d = taxi::directionOf(heard, Json::parse(keywords.toStdString()));
        QCOMPARE(d.value_or(QString()), direction);
    }

    // The rows fit 100 minus 15 per wrong turn and 10 per help, held at no less than 20. For
    // example, 3 wrong and 2 helps give 100-45-20=35, and 8 wrong would give -20 but the row
    // expects 20.
    void score_data() {
        QTest::addColumn<int>("wrong");
        QTest::addColumn<int>("helps");
        QTest::addColumn<double>("score");
        QTest::newRow("clean") << 0 << 0 << 100.0;
        QTest::newRow("3 wrong, 2 helps") << 3 << 2 << 35.0;
        QTest::newRow("8 wrong") << 8 << 0 << 20.0;
        QTest::newRow("one skip") << 0 << 1 << 90.0;
        QTest::newRow("three skips") << 0 << 3 << 70.0;
    }
    void score() {
        QFETCH(int, wrong);
        QFETCH(int, helps);
        QFETCH(double, score);
        QCOMPARE(taxi::scoreOf(wrong, helps), score);
    }

    // Replies the ride cannot play: no routes, a route without steps, or steps that are not
    // objects.
    void notReady_data() {
        QTest::addColumn<QString>("reply");
        QTest::newRow("empty") << R"({})";
        QTest::newRow("no routes") << R"({"routes":[]})";
        QTest::newRow("no steps") << R"({"routes":[{"dest":"la gare"}]})";
        QTest::newRow("steps not maps") << R"({"routes":[{"dest":"la gare","steps":[1,"a"]}]})";
    }
    void notReady() {
        QFETCH(QString, reply);
        TaxiRide* r = open(Json::parse(reply.toStdString()));
        QVERIFY(!r->ready());
        QVERIFY(find(r, QStringLiteral("taxi.notReady")));
        QCOMPARE(r->findChild<GmNote*>()->text(), QStringLiteral("The taxi is not ready yet. Please come back soon."));
        // On a ride that is not ready, neither the microphone nor skip reaches the check, so
        // checks_ stays 0.
        r->micTap();
        r->skip();
        QCOMPARE(checks_, 0);
    }

    // A right answer: the toast, 150 points, the drive of 1500 ms, the microphone ignored meanwhile.
    void rightAnswerDrivesOn() {
        TaxiRide* r = open(threeSteps());
        QCOMPARE(shownText(r, QStringLiteral("taxi.turnsLeft")), QStringLiteral("3 turns left"));
        QCOMPARE(shownText(r, QStringLiteral("taxi.english")), QStringLiteral("turn left"));
        QCOMPARE(r->statusLine(), QStringLiteral("Tap and tell the driver, in French"));
        say(r, QStringLiteral("Tournez à gauche"));
        QVERIFY(r->moving());
        QCOMPARE(Toast::current(r)->text(), QStringLiteral("Parfait ! +150"));
        QCOMPARE(r->points(), 150);
        QCOMPARE(r->statusLine(), QStringLiteral("On our way…"));
        QCOMPARE(find<MicButton>(r, QStringLiteral("taxi.mic"))->state(), MicState::waiting);
        QCOMPARE(shownText(r, QStringLiteral("taxi.moving")), QStringLiteral("🚕 C’est parti !"));
        // This answer stays queued because the tap is ignored. Clearing it below keeps it from
        // answering a later check.
        say(r, QStringLiteral("à droite"));  // ignored while moving
        QCOMPARE(checks_, 1);
        heard_.clear();
        // 1400 + 116 = 1516 ms, which is past the 1500 ms drive, so only the second advance ends
        // it.
        clock_->advance(1400);
        QVERIFY(r->moving());
        QCOMPARE(r->cameraScale(), 1.2);  // the camera's tween has ended on the left pose
        QCOMPARE(r->cameraShift(), 0.05);
        clock_->advance(116);
        QVERIFY(!r->moving());
        QCOMPARE(r->at(), 1);
        QCOMPARE(shownText(r, QStringLiteral("taxi.turnsLeft")), QStringLiteral("2 turns left"));
        QCOMPARE(shownText(r, QStringLiteral("taxi.english")), QStringLiteral("turn right"));
    }

    // Points never go below 0: a wrong turn at 20 and "Words" at 20 leave 0.
    void pointsStayAboveZero() {
        TaxiRide* r = open(threeSteps());
        say(r, QStringLiteral("à gauche"));
        // Finishes the first drive, so the step that wants "right" is current when the trace below
        // starts.
        clock_->advance(1516);
        QCOMPARE(r->points(), 150);
        // Showing the words costs 30: 150 → 120.
        r->showWords();
        QCOMPARE(r->points(), 120);
        QCOMPARE(r->helps(), 1);
        r->showWords();  // once per step
        QCOMPARE(r->helps(), 1);
        say(r, QStringLiteral("tout droit"));
        // A wrong turn costs 50: 120 → 70, and again 70 → 20.
        QCOMPARE(r->points(), 70);
        QCOMPARE(r->wrongWay().value_or(QString()), QStringLiteral("straight"));
        QCOMPARE(shownText(r, QStringLiteral("taxi.oops")), QStringLiteral("↩︎ Oops, the taxi went straight on. Let’s go back and try again."));
        QCOMPARE(shownText(r, QStringLiteral("taxi.youSaid")), QStringLiteral("You said: « tout droit »"));
        say(r, QStringLiteral("à gauche"));
        QCOMPARE(r->points(), 20);
        say(r, QStringLiteral("stop"));
        // A third wrong turn from 20 would reach -30, but points stop at 0.
        QCOMPARE(r->points(), 0);
        QCOMPARE(r->wrongTurns(), 3);
        QCOMPARE(r->tries(), 3);
        QVERIFY(!r->moving());
        QCOMPARE(r->at(), 1);
        // Right at last: the step goes on with the gain.
        say(r, QStringLiteral("tournez à droite"));
        // A right answer gains 150 from 0. The earlier wrong tries take nothing back from it.
        QCOMPARE(r->points(), 150);
    }

    // Heard text that names no direction: the panel, the words shown, no help counted.
    void notUnderstood() {
        // A heard phrase with no direction neither gains nor loses points. The words open by
        // themselves without counting as a help, and the words chip is disabled because they are
        // already shown.
        TaxiRide* r = open(threeSteps());
        say(r, QStringLiteral("bonjour"));
        QVERIFY(r->lost());
        QVERIFY(r->wordsShown());
        QCOMPARE(r->helps(), 0);
        QCOMPARE(r->points(), 0);
        QVERIFY(!find<GmChip>(r, QStringLiteral("taxi.words"))->isChipEnabled());
        QCOMPARE(shownText(r, QStringLiteral("taxi.lost")), QStringLiteral("The driver did not understand."));
        QCOMPARE(shownText(r, QStringLiteral("taxi.heHeard")), QStringLiteral("He heard: « bonjour »"));
        QCOMPARE(shownText(r, QStringLiteral("taxi.french")), QStringLiteral("Tournez à gauche au feu."));
        // An empty transcript is still a try: it shows "nothing clear" and brings tries to 2.
        say(r, QString());
        QCOMPARE(shownText(r, QStringLiteral("taxi.heHeard")), QStringLiteral("He heard: nothing clear"));
        // No check at all (nothing heard): nothing changes.
        r->micTap();
        QCoreApplication::processEvents();
        QCOMPARE(r->tries(), 2);
    }

    // A check that fails is told on the page and leaves the step as it was: the next tap
    // listens again. A fault that is not the server's also reaches the escape handler.
    void failedCheckIsToldAndTheStepStays_data() {
        // An ApiError shows its own message and raises no escape. Any other exception shows
        // kServerErrorText and is counted once by the escape catcher.
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("escapes");
        QTest::newRow("server's failure") << true << "The driver cannot hear you." << 0;
        QTest::newRow("other fault") << false << kServerErrorText << 1;
    }
    void failedCheckIsToldAndTheStepStays() {
        QFETCH(bool, server);
        QFETCH(QString, toast);
        QFETCH(int, escapes);
        harness::CaughtEscapes caught;
        TaxiRide* r = open(threeSteps());
        failNext_ = [server] {
            if (server) throw ApiError(503, QStringLiteral("The driver cannot hear you."));
            throw std::runtime_error("the check broke");
        };
        say(r, QStringLiteral("à gauche"));
        QVERIFY(Toast::current(r));
        QCOMPARE(Toast::current(r)->text(), toast);
        QVERIFY(Toast::current(r)->isError());
        QCOMPARE(caught.count, escapes);
        if (escapes) QVERIFY(caught.last->shown);
        // The throw happened before the queue was read, so the first answer is still queued.
        // Clearing it leaves only the one the next say adds.
        heard_.clear();
        QVERIFY(!r->moving());
        // The failed check counted as no try and cost nothing.
        QCOMPARE(r->tries(), 0);
        QCOMPARE(r->points(), 0);
        say(r, QStringLiteral("à gauche"));
        QVERIFY(r->moving());
        QCOMPARE(checks_, 2);
    }

    // On a short window the talk area scrolls, and what was said last (the instruction
    // card at its bottom) stays in view; nothing is squeezed or pushed off the page.
    void talkScrollsToItsNewestLines() {
        TaxiRide* r = open(threeSteps());
        // 560 pixels is too short for the talk area once the "not understood" panel and the words
        // are shown, so a scroll bar appears.
        r->resize(420, 560);
        say(r, QStringLiteral("bonjour"));
        // Gives the panel and scroll animations time to run on the hand-moved clock before the bar
        // is read.
        clock_->advance(600);
        auto* scroll = r->findChild<QScrollArea*>(QStringLiteral("taxi.talkScroll"));
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        auto* card = find<QWidget>(r, QStringLiteral("taxi.instruction"));
        QVERIFY(card);
        const QRect inView = QRect(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
        // The bottom edge is pulled in by one pixel, giving one pixel of slack at the bottom of
        // the viewport.
        QVERIFY2(scroll->viewport()->rect().contains(inView.adjusted(0, 0, 0, -1)), "the instruction card is in view");
        // Room enough again: nothing to scroll, the talk sits at the bottom.
        r->resize(420, 1000);
        clock_->advance(100);
        QCOMPARE(bar->maximum(), 0);
    }

    // A reply without keywords: every attempt is not understood.
    void noKeywords() {
        Json data = threeSteps();
        data.erase("keywords");
        // With no keywords, even the correct "à gauche" is not understood and the taxi stays put.
        TaxiRide* r = open(data);
        say(r, QStringLiteral("à gauche"));
        QVERIFY(r->lost());
        QVERIFY(!r->moving());
    }

    // The last step: the result 1500 ms after the right answer, with its rows.
    void lastStepEndsOnTheResult() {
        // The emoji key is set to null on the single route. The one-step ride shows "1 turn left"
        // in the singular.
        TaxiRide* r = open(ride(Json::array({step("stop", "Arrêtez-vous ici.")}), Json{{"emoji", nullptr}}));
        QCOMPARE(shownText(r, QStringLiteral("taxi.turnsLeft")), QStringLiteral("1 turn left"));
        say(r, QStringLiteral("arrêtez"));
        QCOMPARE(shownText(r, QStringLiteral("taxi.moving")), QStringLiteral("🛑 On s’arrête ici !"));
        // 1488 ms is still inside the drive, and 1488 + 16 = 1504 ms passes 1500, bringing up the
        // result.
        clock_->advance(1488);
        QVERIFY(!r->over());
        clock_->advance(16);
        QVERIFY(r->over());
        auto* result = find<GameResult>(r, QStringLiteral("taxi.result"));
        QVERIFY(result);
        QCOMPARE(result->score(), 100);
        QCOMPARE(find<ResultRow>(r, QStringLiteral("taxi.rowPoints"))->valueText(), QStringLiteral("150"));
        QCOMPARE(find<ResultRow>(r, QStringLiteral("taxi.rowWrong"))->valueText(), QStringLiteral("0"));
        // The result is posted asynchronously, so the test waits for the POST before reading its
        // body.
        QVERIFY(QTest::qWaitFor([&] { return !server_.requests(QStringLiteral("/api/games/result"), QStringLiteral("POST")).empty(); }, 5000));
        QCOMPARE(server_.requests(QStringLiteral("/api/games/result"), QStringLiteral("POST"))[0]["body"].dump(), std::string(R"({"game":"taxi","score":100})"));
    }

    // A blocked microphone: the message, "Skip speaking" once per step, 10 off the score each.
    void blockedMicrophoneSkipsOnce() {
        // Permission, stream and file recording are all refused. This recorder replaces the one
        // registered in init for this test only.
        auto* recorder = new FakeRecorder;
        recorder->permission = false;
        recorder->streamOk = false;
        recorder->fileOk = false;
        services::registry()->add(QString::fromLatin1(platform::kRecorder), recorder);
        TaxiRide* r = open(threeSteps(), false);
        r->micTap();
        QVERIFY(QTest::qWaitFor([&] { return r->speechCheck()->micBlocked(); }, 5000));
        QCOMPARE(r->statusLine(), QStringLiteral("We cannot reach your microphone. Allow it for Parlemontier, or skip this turn."));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(find(r, QStringLiteral("taxi.skip"))->isVisible());
            r->skip();
            // The second skip in the same step counts no extra help.
            r->skip();  // a double click
            QCOMPARE(r->helps(), i + 1);
            QCOMPARE(r->points(), 0);
            QVERIFY(!find(r, QStringLiteral("taxi.skip"))->isVisible());
            clock_->advance(1516);
            // The ride stays on its last step, index 2, after the third skip, hence the qMin.
            QCOMPARE(r->at(), qMin(i + 1, 2));
        }
        QVERIFY(r->over());
        // Three skips cost 10 each: 100 - 30 = 70.
        QCOMPARE(find<GameResult>(r, QStringLiteral("taxi.result"))->score(), 70);
    }

    // "Hear it": one POST /api/say per text; the second plays from the cache.
    void hearingIsFetchedOnce() {
        // The fault rule makes POST /api/say answer with an audio path, which the ride can keep
        // for the second play.
        server_.fault(QStringLiteral("/api/say"), Json{{"status", 200}, {"body", R"({"audio":"/audio/tournez.ogg"})"}, {"method", "POST"}});
        TaxiRide* r = open(threeSteps());
        r->showWords();
        r->hear();
        // A press while the first fetch is pending sends no second request.
        r->hear();  // while the first is fetched
        QVERIFY(QTest::qWaitFor([&] { return !r->hearing(); }, 5000));
        r->hear();
        QCoreApplication::processEvents();
        const auto says = server_.requests(QStringLiteral("/api/say"), QStringLiteral("POST"));
        QCOMPARE(says.size(), size_t(1));
        // The request carries the step's French text and the voice name "tristan".
        QCOMPARE(says[0]["body"].dump(), std::string(R"({"text":"Tournez à gauche au feu.","voice":"tristan"})"));
    }

    // Pressing "Hear it" (after a try the driver did not understand) keeps the button and its
    // focus, the instruction card and the panels, while the voice is fetched and after.
    void hearItKeepsTheTalkArea() {
        // The 150 ms delay keeps the fetch pending long enough for hearing() to read true right
        // after the key press.
        server_.fault(QStringLiteral("/api/say"), Json{{"status", 200}, {"body", R"({"audio":"/audio/tournez.ogg"})"}, {"method", "POST"}, {"delay_ms", 150}});
        TaxiRide* r = open(threeSteps());
        say(r, QStringLiteral("bonjour"));
        QVERIFY(r->lost() && r->wordsShown());
        auto* hear = find<Pressable>(r, QStringLiteral("taxi.hear"));
        QVERIFY(hear);
        r->activateWindow();
        // Focus can only be checked once the window is active, so the test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(r));
        QVERIFY(keeps::focus(hear));
        QPointer<QWidget> card = find(r, QStringLiteral("taxi.instruction"));
        bool sawHearing = false;
        // keeps::watch runs the press, then waits until the POST has been seen and hearing has
        // ended. It records whether focus and widgets survived that span.
        const auto k = keeps::watch(
            r,
            [&] {
                QTest::keyClick(hear, Qt::Key_Space);
                sawHearing = r->hearing();
            },
            [&] { return !server_.requests(QStringLiteral("/api/say"), QStringLiteral("POST")).empty() && !r->hearing(); });
        QVERIFY(sawHearing);
        QVERIFY2(k.kept(), qPrintable(k.describe()));
        // No widget was created for the press. The instruction card is the same object before and
        // after.
        QCOMPARE(k.created, 0);
        QCOMPARE(find(r, QStringLiteral("taxi.instruction")), card.data());
        QCOMPARE(shownText(r, QStringLiteral("taxi.heHeard")), QStringLiteral("He heard: « bonjour »"));
    }

    // An empty audio path is not kept: the next "Hear it" asks again.
    void emptyAudioIsNotCached() {
        // No fault is set for /api/say here. With two hears, the test expects two requests,
        // because the first answer is not kept.
        TaxiRide* r = open(threeSteps());
        r->showWords();
        r->hear();
        QVERIFY(QTest::qWaitFor([&] { return server_.requests(QStringLiteral("/api/say"), QStringLiteral("POST")).size() == 1 && !r->hearing(); }, 5000));
        r->hear();
        QVERIFY(QTest::qWaitFor([&] { return server_.requests(QStringLiteral("/api/say"), QStringLiteral("POST")).size() == 2; }, 5000));
    }

    // Leaving mid-drive cancels the drive and the clocks: nothing runs afterwards.
    void leavingCancelsEverything() {
        TaxiRide* r = open(threeSteps());
        say(r, QStringLiteral("à gauche"));
        QVERIFY(r->moving());
        QPointer<TaxiRide> gone(r);
        // Destroying the ride mid-drive must also stop its animations. The QPointer confirms that
        // the widget is gone.
        ride_.reset();
        QVERIFY(!gone);
        // 2000 ms passes the end of the 1500 ms drive that had been running when the ride was
        // destroyed.
        clock_->advance(2000);  // no clock of the ride is left to fire
    }
};

PM_TEST_MAIN(TestTaxi)
#include "tst_taxi.moc"
