// Renders the conversation in each microphone state, with the hint, the ideas and the
// "Say this" guide, the leave sheet, the start error and both replay pages; and the town
// map loading, failing, with its districts, and the place sheet at each level; narrow and
// wide. Each picture must show something. With PM_SHOTS_DIR set they are written there:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_talk_pictures

#include "app/base/api.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/replay.h"
#include "app/screens/town/place_sheet.h"
#include "app/screens/town/town.h"
#include "app/session/state.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/talk_fakes.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using screentest::pushOn;

namespace {

// Awaits the navigator's sheet. The loop keeps the task in a local while the sheet is shot and
// then closed with handleBack.
QCoro::Task<void> sheetOf(Navigator* nav, QWidget* sheet) { co_await nav->sheet(sheet); }

}  // namespace

// Renders conversation, replay and town states against the test server with faults armed, and
// shoots each state at two widths.
class TestTalkPictures : public QObject {
    Q_OBJECT
    TestServer server_;
    FakeSpeech* speech_ = nullptr;

    void shoot(QWidget* w, const QString& name) { pictures::shoot(w, name, 650); }

private slots:
    // The server starts once for all tests; if it cannot start, the whole case fails.
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        // Fakes are installed again before each test. The recorder gets a 64000-byte buffer, so a
        // recording has audio to send. refresh runs to completion first, so the app state is
        // loaded before any page is built.
        const talkfakes::Fakes fakes = talkfakes::install(server_);
        speech_ = fakes.speech;
        fakes.recorder->source = QByteArray(64000, '\x20');
        harness::run(App::I().refresh());
    }
    // Clearing faults after each test keeps a fault armed in one test from hitting the next.
    void cleanup() { server_.clearFaults(); }

    // The data tag starts every file name, so narrow and wide shots do not overwrite each other.
    void conversation_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1280;
    }
    void conversation() {
        QFETCH(int, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        auto nav = std::make_unique<Navigator>(new QWidget);
        nav->resize(width, 860);
        nav->show();
        auto route = ConversationScreen::route(QStringLiteral("scene"), 1, QStringLiteral("boulangerie"));
        // QPointer turns null if the page is deleted once popped, instead of dangling.
        QPointer<ConversationScreen> page = static_cast<ConversationScreen*>(route.page);
        // At -1 the speech does not finish on its own, so the page stays in the waiting state for
        // the first shot. finish() then ends it, and 5 brings back automatic finishing.
        speech_->finishAfterMs = -1;
        auto running = pushOn(nav.get(), route);
        QTRY_VERIFY(!page->partnerLine().isEmpty());
        shoot(nav.get(), tag + "-talk-1-waiting");
        speech_->finish();
        QTRY_COMPARE(page->micState(), MicState::ready);
        speech_->finishAfterMs = 5;
        shoot(nav.get(), tag + "-talk-2-ready");
        page->askHint();
        QTRY_VERIFY(page->hintStart().has_value());
        shoot(nav.get(), tag + "-talk-3-hint");
        page->toggleIdeas();
        QTRY_VERIFY(page->ideas().has_value());
        shoot(nav.get(), tag + "-talk-4-ideas");
        page->chooseIdea((*page->ideas())[0]);
        page->setTyping(true);
        shoot(nav.get(), tag + "-talk-5-guide-typing");
        // The first tap starts recording and the second stops it.
        page->micTap();
        QTRY_COMPARE(page->micState(), MicState::recording);
        shoot(nav.get(), tag + "-talk-6-recording");
        page->micTap();
        // The delay is keyed to this session's turn path and armed for one request only, so just
        // this turn is held back.
        server_.fault(QStringLiteral("/api/sessions/%1/turn").arg(*page->sessionId()), Json{{"delay_ms", 1500}, {"times", 1}});
        page->setTypedText(QStringLiteral("Bonjour, madame !"));
        // The turn's reply is held back 1.5 s on purpose, and a busy machine adds to that.
        QTRY_COMPARE_WITH_TIMEOUT(page->micState(), MicState::ready, 15000);
        // The typed turn is sent and shot at once, while the page is still waiting for the reply.
        page->sendTyped();
        shoot(nav.get(), tag + "-talk-7-thinking");
        QTRY_COMPARE(page->micState(), MicState::ready);
        page->toggleCaptions();
        shoot(nav.get(), tag + "-talk-8-reached-no-captions");
        // Leaving opens the leave sheet. handleBack then closes the sheet without leaving the
        // conversation.
        page->leave();
        QTRY_VERIFY(nav->findChild<QWidget*>(QStringLiteral("talk.leaveSheet")));
        shoot(nav.get(), tag + "-talk-9-leave-sheet");
        nav->handleBack();
        QTRY_VERIFY(!nav->findChild<QWidget*>(QStringLiteral("talk.leaveSheet")));

        // The tutor's page.
        App::I().setUser(Json{{"tutor", "amina"}, {"lang", "en"}});
        auto tutorRoute = ConversationScreen::route(QStringLiteral("tutor"), 2);
        auto tutorRunning = pushOn(nav.get(), tutorRoute);
        QTRY_COMPARE(static_cast<ConversationScreen*>(tutorRoute.page)->micState(), MicState::ready);
        shoot(nav.get(), tag + "-talk-10-tutor");

        // The start error.
        server_.fault(QStringLiteral("/api/sessions"), Json{{"status", 500}, {"body", R"({"message": "The town is asleep."})"}, {"times", 1}});
        auto errRoute = ConversationScreen::route(QStringLiteral("scene"), 1, QStringLiteral("cafe"));
        auto errRunning = pushOn(nav.get(), errRoute);
        QTRY_VERIFY(static_cast<ConversationScreen*>(errRoute.page)->startError().has_value());
        shoot(nav.get(), tag + "-talk-11-start-error");
        // Pops every pushed conversation before the navigator is destroyed.
        nav->popToFirst();
    }

    void replay_data() { conversation_data(); }
    void replay() {
        QFETCH(int, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const Json record = Json::parse(R"({"score": 87.9, "summary": "You reached every goal with Madame Roux, all in French. Well done!",
          "strengths": ["You managed to greet Madame Roux.", "You managed to ask for a baguette."],
          "turns": [{"said": "je veux une baguette", "better": "Je voudrais une baguette.", "meaning": "I would like a baguette.",
                     "why": "In a shop, je voudrais (I would like) is the polite way to ask; je veux sounds blunt.", "audio": null}],
          "focus": "In a shop, je voudrais (I would like) is the polite way to ask.", "goals": [1, 2, 3, 4],
          "goals_done": [true, true, true, true], "live_ms": 125000, "meta": {"place": "La boulangerie", "emoji": "🥐"}, "xp": 30,
          "reward": "A basket of warm croissants for your kitchen"})");
        // This record reaches every goal and has an emoji, a reward and a correction, so the full
        // reward page and a filled replay page are shot.
        Navigator nav(new ReplayScreen(record, QStringLiteral("scene"), QStringLiteral("boulangerie"), 1));
        nav.resize(width, 860);
        nav.show();
        // A fixed wait, not a condition, before the reward shot.
        QTest::qWait(1500);
        shoot(&nav, tag + "-replay-1-reward");
        static_cast<ReplayScreen*>(nav.first())->showReplay();
        shoot(&nav, tag + "-replay-2-replay");
        // Two of four goals, no emoji and no reward: the tutor version that falls short.
        Navigator partial(new ReplayScreen(Json::parse(R"({"goals": [1, 2, 3, 4], "goals_done": [true, false, true, false], "live_ms": 42000, "xp": 20})"),
                                           QStringLiteral("tutor"), std::nullopt, 1));
        partial.resize(width, 860);
        partial.show();
        shoot(&partial, tag + "-replay-3-partial");
    }

    void town_data() { conversation_data(); }
    void town() {
        QFETCH(int, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The town request is held back 3 s, so the first shot catches the loading state. The
        // navigator is then reset, which destroys it before the next setup.
        server_.fault(QStringLiteral("/api/town"), Json{{"delay_ms", 3000}, {"times", 1}});
        auto nav = std::make_unique<Navigator>(new TownScreen);
        nav->resize(width, 880);
        nav->show();
        shoot(nav.get(), tag + "-town-1-loading");
        nav.reset();
        // Faults are cleared before each new one is armed, so only the intended fault applies.
        server_.clearFaults();
        server_.fault(QStringLiteral("/api/town"), Json{{"status", 500}, {"body", R"({"message": "The map is being redrawn."})"}, {"times", 1}});
        nav = std::make_unique<Navigator>(new TownScreen);
        nav->resize(width, 880);
        nav->show();
        QTRY_VERIFY(static_cast<TownScreen*>(nav->first())->error().has_value());
        shoot(nav.get(), tag + "-town-2-error");
        nav.reset();
        server_.clearFaults();
        // No fault this time, so the map loads and its districts can be shot.
        nav = std::make_unique<Navigator>(new TownScreen);
        nav->resize(width, 880);
        nav->show();
        QTRY_VERIFY(static_cast<TownScreen*>(nav->first())->data().has_value());
        shoot(nav.get(), tag + "-town-3-districts");
        auto* scroll = nav->findChild<QScrollArea*>(QStringLiteral("town.scroll"));
        // Scrolling to the bottom brings the later districts into view; this step is skipped if
        // the scroll area is missing.
        if (scroll) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shoot(nav.get(), tag + "-town-4-locked-and-soon");
        const Json data = *static_cast<TownScreen*>(nav->first())->data();
        // Takes the first place of the first district as the template for the sheets.
        const Json bakery = data["districts"][0]["places"][0];
        for (int level = 1; level <= 3; ++level) {
            Json place = bakery;
            // Level 1 gets a place never played, with times and best_goals at 0. Levels 2 and 3
            // get one played 5 times with 3 goals at best.
            place["times"] = level == 1 ? 0 : 5;
            place["best_goals"] = level == 1 ? 0 : 3;
            auto* sheet = new PlaceSheet(place, level);
            auto t = sheetOf(nav.get(), sheet);
            shoot(nav.get(), tag + QStringLiteral("-town-5-sheet-level-%1").arg(level));
            nav->handleBack();
            // The wait lets the closed sheet go before the next one opens.
            QTest::qWait(300);
        }
    }
};

PM_TEST_MAIN(TestTalkPictures)
#include "tst_talk_pictures.moc"
