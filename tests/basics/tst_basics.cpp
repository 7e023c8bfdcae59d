// The basics against the stand-in server with fake speech and players: the hub and its
// reloads, a topic's tabs and tools, the quiz's score saved (and saved again after a
// failure), the next topic taking the topic's place, play-all, and sayClear's request.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/result.h"
#include "app/screens/basics/explore.h"
#include "app/screens/basics/focus.h"
#include "app/screens/basics/hub.h"
#include "app/screens/basics/logic.h"
#include "app/screens/basics/practice.h"
#include "app/screens/basics/tools.h"
#include "app/screens/basics/topic.h"
#include "app/screens/frame/nav.h"
#include "app/speech/say_clear.h"
#include "app/speech/voice.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/ui/speech/meaning.h"
#include "app/ui/runs_text.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/effect.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/pictures.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace kit;

using screentest::find;
using screentest::tap;
using screentest::textOf;

namespace {

// Builds one item with the three texts the screens read: show, say and meaning.
Json item(const std::string& show, const std::string& say, const std::string& meaning) {
    Json it = Json::object();
    it["show"] = show;
    it["say"] = say;
    it["meaning"] = meaning;
    return it;
}

// Builds a topic reply whose items are numbered from 0, so item 2 shows "m2", says "mot 2" and
// means "word 2". An empty id leaves the "id" key out entirely, which idsInPaths relies on.
Json topic(const std::string& id, int n, const std::string& kind = "words") {
    Json t = Json::object();
    if (!id.empty()) t["id"] = id;
    t["title"] = "Test topic";
    t["emoji"] = "🧪";
    t["kind"] = kind;
    Json items = Json::array();
    for (int i = 0; i < n; ++i) items.push_back(item("m" + std::to_string(i), "mot " + std::to_string(i), "word " + std::to_string(i)));
    t["items"] = items;
    return t;
}

}  // namespace

// TestBasics drives the basics screens in a real navigator against the test server. Fake speech
// and players are registered so that every spoken line, its rate and every played sound can be
// counted.
class TestBasics : public QObject {
    Q_OBJECT
    TestServer server_;
    FakeSpeech* speech_ = nullptr;
    FakePlayers* players_ = nullptr;
    // Owns the window stack. stack() replaces it, and cleanup drops it, so no screen outlives its
    // test.
    std::unique_ptr<Navigator> nav_;

    // Serves the body to GET requests on the path with status 200, dumping it to text as the fault
    // expects.
    void serve(const QString& path, const Json& body) { server_.fault(path, Json{{"status", 200}, {"body", body.dump()}, {"method", "GET"}}); }
    // Gives empty text when there is no navigator or no toast showing, so callers can compare
    // against an empty QString.
    QString toastText() const {
        auto* t = nav_ ? Toast::current(nav_.get()) : nullptr;
        return t ? t->text() : QString();
    }
    // Each logged request holds its "body" as JSON. The tests dump it to check both the values and
    // the key order.
    std::vector<Json> posts(const QString& path) { return server_.requests(path, QStringLiteral("POST")); }

    // A fresh navigator for each test. Its first screen is the one the Nav calls push from.
    QWidget* stack() {
        nav_ = screentest::stack();
        return nav_->first();
    }

    // Waits up to ten seconds for either the topic's content or the frame's error. Gives null if
    // the top screen is not a topic screen or neither appears, so callers must check the result.
    BasicsTopicScreen* openTopic(const QString& id) {
        pmDetach(Nav::basic(stack(), id));
        auto* screen = qobject_cast<BasicsTopicScreen*>(nav_->top());
        if (!screen || !QTest::qWaitFor([&] { return find(screen, QStringLiteral("basics.topic")) || screen->frame()->error(); }, 10000)) return nullptr;
        return screen;
    }

    // A topic of five sounds, each said "like ay", opened.
    BasicsTopicScreen* openSoundsTopic() {
        Json t = topic("sounds", 5, "sounds");
        // Every item gets a "sound". quizOptionsAfterAWrongPick expects exactly this text as the
        // heavy run of the sounds-like line.
        for (auto& it : t["items"]) it["sound"] = "like ay";
        serve(QStringLiteral("/api/basics/sounds"), t);
        return openTopic(QStringLiteral("sounds"));
    }

    // The quiz is the third tab (index 2). The wait is two seconds, and null means it never came.
    basics::QuizRound* quizOf(QWidget* screen) {
        tap(screen, QStringLiteral("basics.tab.2"));
        basics::QuizRound* q = nullptr;
        (void)QTest::qWaitFor([&] { return (q = find<basics::QuizRound>(screen, QStringLiteral("basics.quiz"))) != nullptr; }, 2000);
        return q;
    }

    // Answers every question, right unless told, and taps the bottom button each time.
    void answerAll(basics::QuizRound* quiz, int wrongAt = -1) {
        for (int k = 0; k < quiz->questions().size(); ++k) {
            const auto& q = quiz->questions()[k];
            int pick = q.i;
            // For question wrongAt, pick becomes the last option that differs from q.i. Every
            // other question picks q.i.
            if (k == wrongAt) {
                for (int c : q.opts)
                    if (c != q.i) pick = c;
            }
            quiz->choose(pick);
            auto* next = find<PmButton>(quiz, QStringLiteral("basics.quizNext"));
            // The bottom button must look enabled after each pick. A failed check returns from
            // this helper, and the test is then marked failed.
            QVERIFY(next && next->enabledLook());
            next->tap();
        }
    }

private slots:
    // A server that fails to start fails every test of the class.
    void initTestCase() { QVERIFY(server_.start()); }

    // Each test starts as a fresh guest with fake speech, players that finish after 5 ms, voice
    // speed 0.75, random seed 11 and a fixed clock. This makes quiz order, the calendar's today
    // and the clock's now repeat from run to run.
    void init() {
        speech_ = screentest::startGuest(server_);
        players_ = new FakePlayers;
        players_->completeAfterMs = 5;
        services::registry()->add(QString::fromLatin1(platform::kPlayer), players_);
        // At this speed the device voice speaks at rate 0.55. sayClearRequest and numbersTool
        // multiply against that.
        Voice::I().setSpeed(0.75);
        pmSetRandomSeedForTests(11);
        basics::setNowForTests(QDateTime(QDate(2026, 9, 8), QTime(14, 37)));
    }

    // Undoes init's seed and clock and drops the stack. The zero wait lets pending deferred
    // deletions run before the next test builds its screens.
    void cleanup() {
        nav_.reset();
        pmSetRandomSeedForTests(std::nullopt);
        basics::setNowForTests(std::nullopt);
        QTest::qWait(0);
    }

    // The body and its key order; the reply's text "audio" is played; anything else leaves the device voice.
    void sayClearRequest_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("played");
        // Only a reply with text "audio" plays a sound. A null, a number, a list, a non-map body,
        // a server error and non-JSON all fall back to the device voice.
        QTest::newRow("no audio") << R"({"audio":null})" << 200 << false;
        QTest::newRow("a path") << R"({"audio":"/audio/note_roux.ogg"})" << 200 << true;
        QTest::newRow("a number") << R"({"audio":5})" << 200 << false;
        QTest::newRow("a list") << R"({"audio":["/a.ogg"]})" << 200 << false;
        QTest::newRow("not a map") << R"("hello")" << 200 << false;
        QTest::newRow("server error") << R"({"message":"down"})" << 500 << false;
        QTest::newRow("not json") << "<html>" << 200 << false;
    }
    void sayClearRequest() {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(bool, played);
        // Every request to /api/say in this row gets the row's status and body.
        server_.fault(QStringLiteral("/api/say"), Json{{"status", status}, {"body", reply.toStdString()}});
        // harness::run waits for the task to finish, so the counts below are final.
        harness::run(sayClear(QStringLiteral("mille"), {.rate = 0.5}));
        const auto asked = posts(QStringLiteral("/api/say"));
        QCOMPARE(asked.size(), size_t(1));
        // The rate option is not sent. The body is text then clear, in that order.
        QCOMPARE(qs(asked[0]["body"].dump()), QStringLiteral(R"({"text":"mille","clear":true})"));
        if (played) {
            QCOMPARE(players_->made.size(), 1);
            QVERIFY(speech_->spoken.isEmpty());
        } else {
            QCOMPARE(speech_->spoken, QStringList{QStringLiteral("mille")});
            // The fallback speaks at the voice's 0.55 (speed 0.75) times the 0.5 asked for: 0.275.
            QCOMPARE(speech_->rates.last(), 0.55 * 0.5);
        }
    }

    // With skipEmpty set, whitespace-only text neither posts nor speaks. sayClearLater speaks
    // after it returns, hence the retrying compare.
    void sayClearSkipsEmpty() {
        harness::run(sayClear(QStringLiteral("   "), {.skipEmpty = true}));
        QVERIFY(posts(QStringLiteral("/api/say")).empty());
        QVERIFY(speech_->spoken.isEmpty());
        sayClearLater(QStringLiteral("dix"));
        QTRY_COMPARE(speech_->spoken, QStringList{QStringLiteral("dix")});
    }

    void hubCountsAndHero() {
        const QString token = server_.accountToken(Json::object());
        Q_UNUSED(token);
        pmDetach(Nav::basics(stack()));
        auto* hub = qobject_cast<BasicsHubScreen*>(nav_->top());
        QVERIFY(hub);
        QTRY_VERIFY(find(hub, QStringLiteral("basics.hub")));
        QCOMPARE(find<GmChip>(hub, QStringLiteral("basics.doneCount"))->text(), QStringLiteral("0 of 9"));
        QCOMPARE(find<PmButton>(hub, QStringLiteral("basics.heroButton"))->label(), QStringLiteral("Begin: 🔤 The alphabet"));
        // Entrance delays grow 25 per row from 60: row 2 is 110, row 8 is 260. rowDelay reaches
        // 360 at row 12 and stays there at row 14.
        QCOMPARE(find<Pop>(hub, QStringLiteral("basics.hubPop.0"))->delay(), 60);
        QCOMPARE(find<Pop>(hub, QStringLiteral("basics.hubPop.2"))->delay(), 110);
        QCOMPARE(find<Pop>(hub, QStringLiteral("basics.hubPop.8"))->delay(), 260);
        QCOMPARE(BasicsHubScreen::rowDelay(12), 360);
        QCOMPARE(BasicsHubScreen::rowDelay(14), 360);
        // Topics done out of order: "Continue" names the first open one.
        harness::run([]() -> QCoro::Task<void> {
            Json body = Json::object();
            body["score"] = 90;
            co_await Api::I().post(QStringLiteral("/api/basics/alphabet/complete"), body);
            co_await Api::I().post(QStringLiteral("/api/basics/numbers_0_20/complete"), body);
            body["score"] = 40;
            co_await Api::I().post(QStringLiteral("/api/basics/sounds/complete"), body);
        }());
        // The reload refetches, and the checks wait until the chip shows the new count before
        // reading anything else.
        hub->frame()->reload();
        QTRY_VERIFY(find<GmChip>(hub, QStringLiteral("basics.doneCount")) && find<GmChip>(hub, QStringLiteral("basics.doneCount"))->text() == QStringLiteral("2 of 9"));
        QCOMPARE(find<PmButton>(hub, QStringLiteral("basics.heroButton"))->label(), QStringLiteral("Continue: 👄 French sounds"));
        auto* card = find(hub, QStringLiteral("basics.card.alphabet"));
        QCOMPARE(card->property("done").toBool(), true);
        QCOMPARE(textOf(card, QStringLiteral("basics.corner")), QStringLiteral("✓"));
        QCOMPARE(find<GmChip>(card, QStringLiteral("basics.best"))->text(), QStringLiteral("★ 90"));
        // Sounds, posted at 40 and not done, shows something other than the tick. The time topic,
        // never completed, has no best chip at all.
        QCOMPARE(textOf(find(hub, QStringLiteral("basics.card.sounds")), QStringLiteral("basics.corner")), QStringLiteral("12"));
        QVERIFY(!find(find(hub, QStringLiteral("basics.card.time")), QStringLiteral("basics.best")));
    }

    // A reload of the hub (back from a topic) keeps it: every card, the scroll and the focus
    // stay, and the topic now done shows its mark and best score on its own card; a topic no
    // longer listed takes its card with it.
    void hubReloadKeepsItsPlace() {
        pmDetach(Nav::basics(stack()));
        auto* hub = qobject_cast<BasicsHubScreen*>(nav_->top());
        QVERIFY(hub);
        QTRY_VERIFY(find(hub, QStringLiteral("basics.card.colours")));
        QTRY_VERIFY(!nav_->isAnimating());
        auto* scroll = find<QScrollArea>(hub, QStringLiteral("basics.hubList"));
        QPointer<QWidget> card = find(hub, QStringLiteral("basics.card.colours"));
        // The card is scrolled into view so that the watch also covers the scroll position.
        scroll->ensureWidgetVisible(card);
        QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
        QVERIFY(keeps::focus(card));
        harness::run([]() -> QCoro::Task<void> {
            Json body = Json::object();
            body["score"] = 80;
            co_await Api::I().post(QStringLiteral("/api/basics/colours/complete"), body);
        }());
        // Counts hub GETs so far. The condition below then waits for the reload's own request, not
        // an earlier one.
        const int gets = int(server_.requests(QStringLiteral("/api/basics"), QStringLiteral("GET")).size());
        // Reloads and waits for a new GET, data, and the same card object marked done. Every
        // widget must stay, and only the focus ring may be replaced.
        auto r = keeps::watch(
            hub, [&] { hub->frame()->reload(); },
            [&] {
                return int(server_.requests(QStringLiteral("/api/basics"), QStringLiteral("GET")).size()) > gets && hub->frame()->data() && card &&
                       card->property("done").toBool();
            },
            {.mayGo = {"pmFocusRing"}});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(textOf(card, QStringLiteral("basics.corner")), QStringLiteral("✓"));
        QCOMPARE(find<GmChip>(card, QStringLiteral("basics.best"))->text(), QStringLiteral("★ 80"));
        QCOMPARE(find<GmChip>(hub, QStringLiteral("basics.doneCount"))->text(), QStringLiteral("1 of 9"));

        // The first topic no longer listed: its card and the last row go; every other card
        // moves up a place and stays, the focused one with its focus (the list being a row
        // shorter, its scroll may move).
        Json reply = *hub->frame()->data();
        Json topics = reply["topics"];
        const QString gone = qs(topics.front()["id"].get<std::string>());
        QVERIFY(gone != QStringLiteral("colours"));
        topics.erase(topics.begin());
        reply["topics"] = topics;
        serve(QStringLiteral("/api/basics"), reply);
        r = keeps::watch(
            hub, [&] { hub->frame()->reload(); }, [&] { return hub->frame()->data() && !find(hub, QStringLiteral("basics.card.") + gone); },
            {.mayGo = {"pmFocusRing", QStringLiteral("basics.card.") + gone, QStringLiteral("basics.hubPop.8")}, .checkScroll = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(find<GmChip>(hub, QStringLiteral("basics.doneCount"))->text(), QStringLiteral("1 of 8"));
        // Colours moves up one place into row 6, whose gap is now hidden.
        QCOMPARE(card->parentWidget()->objectName(), QStringLiteral("basics.hubRow.6"));
        QVERIFY(find(hub, QStringLiteral("basics.hubRow.6"))->findChild<QWidget*>(QStringLiteral("basics.hubGap"))->isHidden());
    }

    void hubWithoutTopics() {
        // "topics" as text rather than a list reads as no topics: 0 of 0 and no hero button.
        serve(QStringLiteral("/api/basics"), Json{{"topics", "none"}});
        pmDetach(Nav::basics(stack()));
        auto* hub = nav_->top();
        QTRY_VERIFY(find(hub, QStringLiteral("basics.hub")));
        QCOMPARE(find<GmChip>(hub, QStringLiteral("basics.doneCount"))->text(), QStringLiteral("0 of 0"));
        QVERIFY(!find(hub, QStringLiteral("basics.heroButton")));
    }

    // Each of these kinds has a fourth tab naming its tool. Greetings has none, marked by the
    // empty strings.
    void tabsAndTools_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("toolLabel");
        QTest::addColumn<QString>("tool");
        QTest::newRow("time") << "time"
                              << "🕒 Clock"
                              << "basics.clock";
        QTest::newRow("numbers_big") << "numbers_big"
                                     << "🔢 Numbers"
                                     << "basics.numbers";
        QTest::newRow("numbers_0_20") << "numbers_0_20"
                                      << "🔢 Numbers"
                                      << "basics.numbers";
        QTest::newRow("days") << "days"
                              << "📅 Calendar"
                              << "basics.calendar";
        QTest::newRow("months") << "months"
                                << "📅 Calendar"
                                << "basics.calendar";
        QTest::newRow("greetings") << "greetings"
                                   << ""
                                   << "";
    }
    void tabsAndTools() {
        QFETCH(QString, id);
        QFETCH(QString, toolLabel);
        QFETCH(QString, tool);
        auto* screen = openTopic(id);
        QVERIFY(screen);
        QVERIFY(find(screen, QStringLiteral("basics.explore")));
        auto* toolTab = find<Pressable>(screen, QStringLiteral("basics.tab.3"));
        // The tool tab exists exactly when the row names a label.
        QCOMPARE(toolTab != nullptr, !toolLabel.isEmpty());
        if (!toolTab) return;
        QCOMPARE(toolTab->accessibleName(), toolLabel);
        toolTab->tap();
        // Choosing the tool shows it and removes the explore body in its place.
        QTRY_VERIFY(find(screen, tool));
        QVERIFY(!find(screen, QStringLiteral("basics.explore")));
    }

    // The prompt card makes its entrance once per question: an answer shows the marks where
    // the learner was, with the card still; the next question's card comes in.
    void thePromptEntersOncePerQuestion() {
        auto* screen = openTopic(QStringLiteral("greetings"));
        QVERIFY(screen);
        // Sized like a phone so the quiz lays out as it would there.
        nav_->resize(420, 480);
        auto* quiz = quizOf(screen);
        QVERIFY(quiz);
        // The quiz may hold more than one prompt. Only the current one is visible, and its parent
        // is the Pop that animates it.
        auto promptPop = [&]() -> Pop* {
            for (auto* w : quiz->findChildren<QWidget*>(QStringLiteral("basics.prompt")))
                if (w->isVisible()) return qobject_cast<Pop*>(w->parentWidget());
            return nullptr;
        };
        QTRY_VERIFY(promptPop() && promptPop()->phase() == Pop::Phase::done);
        const int at = quiz->index();
        // keeps::place returns what moved, empty when nothing did. Choosing questions()[at].i must
        // move nothing and must leave the card's pop finished.
        const QString moved = keeps::place(
            quiz, [&] { quiz->choose(quiz->questions()[at].i); }, [&] { return quiz->picked().has_value(); });
        QCOMPARE(moved, QString());
        QVERIFY(promptPop());
        QCOMPARE(promptPop()->phase(), Pop::Phase::done);
        find<PmButton>(quiz, QStringLiteral("basics.quizNext"))->tap();
        QTRY_COMPARE(quiz->index(), at + 1);
        QTRY_VERIFY(promptPop());
        // After next, the new question's pop has started its entrance again.
        QVERIFY(promptPop()->phase() != Pop::Phase::done);
    }

    // The tab row stays through a change of tab: the arrows move the choice, and the keyboard
    // with it, along the same tabs; only the old tab's body goes, as the topic starts a tab
    // afresh each time it is shown.
    void theTabRowStaysThroughATabChange() {
        auto* screen = openTopic(QStringLiteral("time"));
        QVERIFY(screen);
        // Keys are ignored on a page still arriving, so the test waits before pressing.
        QTRY_VERIFY(!nav_->arriving(screen));
        auto* explore = find<Pressable>(screen, QStringLiteral("basics.tab.0"));
        QVERIFY(explore && keeps::focus(explore));
        // Left from the first tab lands on the last, the clock at index 3. The explore body and
        // focus ring may go. Focus is not checked by the watch, because it moves on purpose and is
        // checked below.
        const auto r = keeps::watch(
            screen, [&] { QTest::keyClick(explore, Qt::Key_Left); }, [&] { return find(screen, QStringLiteral("basics.clock")) != nullptr; },
            {.mayGo = {"basics.explore", "pmFocusRing"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        auto* clock = find<Pressable>(screen, QStringLiteral("basics.tab.3"));
        QCOMPARE(QApplication::focusWidget(), clock);
        QVERIFY(pmChecked(clock) && !pmChecked(explore));
        // Only the chosen tab takes Tab focus; the others have NoFocus, so the row is a single tab
        // stop.
        QCOMPARE(clock->focusPolicy(), Qt::TabFocus);
        QCOMPARE(explore->focusPolicy(), Qt::NoFocus);  // one stop: the chosen tab
    }

    // A pick from the keyboard shows on the question's page as it stands: no widget of the
    // page goes, the option picked keeps the focus, and the lines under it are added.
    void aPickKeepsTheQuestionsPage() {
        auto* screen = openSoundsTopic();
        auto* quiz = quizOf(screen);
        QVERIFY(quiz);
        const auto& q = quiz->questions()[0];
        int pos = 0;
        while (q.opts[pos] == q.i) ++pos;  // a wrong one: the sound line follows
        auto* option = find<Pressable>(quiz, QStringLiteral("basics.option.%1").arg(pos));
        QTRY_VERIFY(!nav_->arriving(screen));  // keys press nothing on a page still coming in
        QVERIFY(keeps::focus(option));
        const auto r = keeps::watch(
            quiz, [&] { QTest::keyClick(option, Qt::Key_Space); }, [&] { return quiz->revealed(); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(quiz->picked(), std::optional<int>(q.opts[pos]));
        QVERIFY(find(quiz, QStringLiteral("basics.soundsLikeLine")));
    }

    // The quiz's score is posted once, as a whole number, and the result shows the experience.
    void quizSavesScore() {
        auto* screen = openTopic(QStringLiteral("greetings"));
        QVERIFY(screen);
        auto* quiz = quizOf(screen);
        QVERIFY(quiz);
        QCOMPARE(quiz->questions().size(), 8);
        // The third question is answered wrong: 7 of 8 is 87.5, posted as the whole number 88.
        answerAll(quiz, 2);  // 7 of 8
        QTRY_VERIFY(find(screen, QStringLiteral("basics.resultPage")));
        const auto sent = posts(QStringLiteral("/api/basics/greetings/complete"));
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(qs(sent[0]["body"].dump()), QStringLiteral(R"({"score":88})"));
        auto* result = find<GameResult>(screen, QStringLiteral("gameResult"));
        QCOMPARE(result->score(), 88);
        QCOMPARE(result->xp(), std::optional<qint64>(14));
        QCOMPARE(find<GmChip>(screen, QStringLiteral("basics.nextTopic"))->text(), QStringLiteral("Next: 🎨 Colours ▸"));
        // The basics score goes only to the topic's complete path, not to the games result route.
        QVERIFY(server_.requests(QStringLiteral("/api/games/result")).empty());
        // Play again: a new quiz, nothing posted yet.
        tap(screen, QStringLiteral("playAgain"));
        QTRY_VERIFY(find(screen, QStringLiteral("basics.quiz")));
        // Play again builds a new quiz without posting again, so the count stays at one.
        QCOMPARE(posts(QStringLiteral("/api/basics/greetings/complete")).size(), size_t(1));
    }

    // A failed save shows its error and keeps the answered quiz; "See my score" sends the same score once more.
    void failedSaveIsSentAgain() {
        auto* screen = openTopic(QStringLiteral("greetings"));
        QVERIFY(screen);
        auto* quiz = quizOf(screen);
        // times 1 fails only the first post with 503 and its message. The resend then gets the
        // normal reply.
        server_.fault(QStringLiteral("/api/basics/greetings/complete"), Json{{"status", 503}, {"body", R"({"message":"The server is resting."})"}, {"times", 1}});
        answerAll(quiz, 0);
        // busy clears once the failed post has answered. Exactly one post has been made so far.
        QTRY_VERIFY(!quiz->busy() && posts(QStringLiteral("/api/basics/greetings/complete")).size() == 1);
        QTRY_VERIFY(toastText() == QStringLiteral("The server is resting."));
        QVERIFY(!find(screen, QStringLiteral("basics.resultPage")));
        // The quiz stays on its last question, index 7 of eight, with the pick kept, so the button
        // offers to show the score.
        QCOMPARE(quiz->index(), 7);
        QVERIFY(quiz->picked());
        auto* again = find<PmButton>(quiz, QStringLiteral("basics.quizNext"));
        QCOMPARE(again->label(), QStringLiteral("See my score"));
        QVERIFY(again->enabledLook());
        again->tap();
        QTRY_VERIFY(find(screen, QStringLiteral("basics.resultPage")));
        const auto sent = posts(QStringLiteral("/api/basics/greetings/complete"));
        QCOMPARE(sent.size(), size_t(2));
        // The resend carries the very same body as the failed post, 88 for one wrong of eight.
        QCOMPARE(sent[1]["body"], sent[0]["body"]);
        QCOMPARE(qs(sent[1]["body"].dump()), QStringLiteral(R"({"score":88})"));
    }

    // Ids go into paths as one segment; a reply without its own id posts to the one opened.
    void idsInPaths() {
        // The id "a/b" travels as a%2Fb, one path segment. The served topic has no id, so the
        // complete post goes to the path opened.
        const QString path = QStringLiteral("/api/basics/a%2Fb");
        serve(path, topic("", 3));
        auto* screen = openTopic(QStringLiteral("a/b"));
        QVERIFY(screen);
        QCOMPARE(server_.requests(path, QStringLiteral("GET")).size(), size_t(1));
        auto* quiz = quizOf(screen);
        answerAll(quiz);
        QTRY_COMPARE(posts(path + QStringLiteral("/complete")).size(), size_t(1));
        // Three items, all answered with q.i, score 100.
        QCOMPARE(qs(posts(path + QStringLiteral("/complete"))[0]["body"].dump()), QStringLiteral(R"({"score":100})"));
    }

    // The next-topic chip replaces the topic: the hub reloads at once and again when the replacement closes.
    void nextTopicReplaces() {
        pmDetach(Nav::basics(stack()));
        auto* hub = qobject_cast<BasicsHubScreen*>(nav_->top());
        QTRY_VERIFY(find(hub, QStringLiteral("basics.heroButton")));
        auto* hero = find<PmButton>(hub, QStringLiteral("basics.heroButton"));
        // Starts the request log afresh so later counts only see this test's traffic.
        server_.clearLog();
        hero->tap();
        hero->tap();  // a second tap while the topic opens does nothing
        // Depth 3 is the first screen, the hub and one topic, despite the double tap.
        QTRY_COMPARE(nav_->depth(), 3);
        auto* topicScreen = qobject_cast<BasicsTopicScreen*>(nav_->top());
        QCOMPARE(topicScreen->id(), QStringLiteral("alphabet"));
        QTRY_VERIFY(find(topicScreen, QStringLiteral("basics.topic")));
        answerAll(quizOf(topicScreen));
        QTRY_VERIFY(find(topicScreen, QStringLiteral("basics.nextTopic")));
        const size_t listsBefore = server_.requests(QStringLiteral("/api/basics"), QStringLiteral("GET")).size();
        auto* chip = find<GmChip>(topicScreen, QStringLiteral("basics.nextTopic"));
        chip->tap();
        // A second tap on the chip must not push another topic: depth stays 3 once sounds is on
        // top.
        chip->tap();
        QTRY_VERIFY(qobject_cast<BasicsTopicScreen*>(nav_->top()) && qobject_cast<BasicsTopicScreen*>(nav_->top())->id() == QLatin1String("sounds"));
        QCOMPARE(nav_->depth(), 3);
        // Replacing the topic reloads the hub once, and the hub then shows alphabet done.
        QTRY_COMPARE(server_.requests(QStringLiteral("/api/basics"), QStringLiteral("GET")).size(), listsBefore + 1);
        QTRY_VERIFY(find(hub, QStringLiteral("basics.card.alphabet")) && find(hub, QStringLiteral("basics.card.alphabet"))->property("done").toBool());
        // The replacement topic is fetched exactly once, even though the chip was tapped twice.
        QCOMPARE(server_.requests(QStringLiteral("/api/basics/sounds"), QStringLiteral("GET")).size(), size_t(1));
        // The replacement's back returns to the hub, which loads its marks once more.
        const size_t homes = server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).size();
        QVERIFY(nav_->pop());
        QTRY_COMPARE(server_.requests(QStringLiteral("/api/basics"), QStringLiteral("GET")).size(), listsBefore + 2);
        QTRY_VERIFY(server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).size() > homes);
        QCOMPARE(nav_->top(), static_cast<QWidget*>(hub));
    }

    void playAll() {
        serve(QStringLiteral("/api/basics/five"), topic("five", 5));
        auto* screen = openTopic(QStringLiteral("five"));
        auto* explore = find<basics::Explore>(screen, QStringLiteral("basics.explore"));
        QVERIFY(explore);
        auto* chip = find<GmChip>(explore, QStringLiteral("basics.playAll"));
        // The chip switches to Stop at once. Play-all then runs until explore stops playing,
        // within eight seconds.
        chip->tap();
        QCOMPARE(chip->text(), QStringLiteral("■ Stop"));
        QTRY_VERIFY_WITH_TIMEOUT(!explore->playing(), 8000);
        QCOMPARE(explore->heard().size(), 5);
        QCOMPARE(textOf(explore, QStringLiteral("basics.heardCount")), QStringLiteral("TAP TO HEAR · 5 OF 5"));
        // Each item is said in order and marked heard, five of five.
        QCOMPARE(speech_->spoken, (QStringList{"mot 0", "mot 1", "mot 2", "mot 3", "mot 4"}));
        QCOMPARE(chip->text(), QStringLiteral("▶ Play all"));

        // A tap on an item ends a running play-all at its next step.
        speech_->spoken.clear();
        // Each line now takes 60 ms, so the tap on row 2 lands while play-all is still on its
        // first item.
        speech_->finishAfterMs = 60;
        chip->tap();
        QTRY_COMPARE(speech_->spoken.size(), 1);
        QVERIFY(tap(explore, QStringLiteral("basics.row.2")));
        QCOMPARE(chip->text(), QStringLiteral("▶ Play all"));
        QCOMPARE(explore->selected(), 2);
        // 700 ms would cover several more steps had play-all gone on; only row 2's line follows
        // the first.
        QTest::qWait(700);
        QCOMPARE(speech_->spoken, (QStringList{"mot 0", "mot 2"}));
    }

    void slowly_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("rate");
        // Voice speed maps to a rate factor: 0.75 gives 0.55, 0.6 gives 0.5, 1.0 gives 0.8. The
        // slow button speaks at 0.55 times it, e.g. 0.3025 at speed 0.75.
        QTest::newRow("0.75") << 0.75 << 0.55;
        QTest::newRow("0.6") << 0.6 << 0.5;
        QTest::newRow("1.0") << 1.0 << 0.8;
    }
    void slowly() {
        QFETCH(double, speed);
        QFETCH(double, rate);
        Voice::I().setSpeed(speed);
        serve(QStringLiteral("/api/basics/five"), topic("five", 5));
        auto* screen = openTopic(QStringLiteral("five"));
        QVERIFY(tap(screen, QStringLiteral("basics.focusSlow")));
        QTRY_COMPARE(speech_->spoken.size(), 1);
        QVERIFY(std::abs(speech_->rates.last() - 0.55 * rate) < 1e-9);
    }

    void noItems() {
        serve(QStringLiteral("/api/basics/empty"), topic("empty", 0));
        auto* screen = openTopic(QStringLiteral("empty"));
        QVERIFY(screen);
        // Each of the first three tabs has its own note for a topic without items.
        QCOMPARE(find<GmNote>(screen, QStringLiteral("gmNote"))->text(), QStringLiteral("Nothing in this topic yet. Please come back soon."));
        tap(screen, QStringLiteral("basics.tab.1"));
        QTRY_COMPARE(find<GmNote>(find(screen, QStringLiteral("basics.say")), QStringLiteral("gmNote"))->text(),
                     QStringLiteral("Nothing to say in this topic. Try the quiz."));
        tap(screen, QStringLiteral("basics.tab.2"));
        QTRY_COMPARE(find<GmNote>(find(screen, QStringLiteral("basics.quiz")), QStringLiteral("gmNote"))->text(), QStringLiteral("Nothing to quiz in this topic yet."));
    }

    // A listening question plays its item after 350 ms; a wrong pick replays it at once and reveals after 450 ms.
    void cueAndReveal() {
        serve(QStringLiteral("/api/basics/five"), topic("five", 5));
        auto* screen = openTopic(QStringLiteral("five"));
        auto* quiz = quizOf(screen);
        // The first question listens, and nothing is said at once. Its item follows after a delay,
        // hence the retrying compare.
        QVERIFY(quiz->questions()[0].hear);
        QVERIFY(speech_->spoken.isEmpty());
        const QString said = QStringLiteral("mot %1").arg(quiz->questions()[0].i);
        QTRY_COMPARE(speech_->spoken, QStringList{said});
        int wrong = -1;
        for (int c : quiz->questions()[0].opts)
            if (c != quiz->questions()[0].i) wrong = c;
        // A wrong pick replays the item at once but reveals later, so revealed is still false
        // right after choose.
        quiz->choose(wrong);
        QVERIFY(!quiz->revealed());
        QTRY_COMPARE(speech_->spoken.size(), 2);
        QTRY_VERIFY(quiz->revealed());
        quiz->choose(quiz->questions()[0].i);  // a second pick is ignored
        // right stays 0, because only the first pick counts.
        QCOMPARE(quiz->right(), 0);
        find<PmButton>(quiz, QStringLiteral("basics.quizNext"))->tap();
        QCOMPARE(quiz->index(), 1);
        QVERIFY(!quiz->questions()[1].hear);
        // This wait outlasts the 350 ms cue a listening question would have used.
        QTest::qWait(450);
        QCOMPARE(speech_->spoken.size(), 2);  // a reading question says nothing by itself
    }

    void numbersTool() {
        auto* screen = openTopic(QStringLiteral("numbers_big"));
        tap(screen, QStringLiteral("basics.tab.3"));
        basics::NumbersTool* tool = nullptr;
        QTRY_VERIFY((tool = find<basics::NumbersTool>(screen, QStringLiteral("basics.numbers"))));
        // The tool opens on 21. Two Backspaces empty it to zéro with figure 0, and the 1000 chip
        // then gives mille.
        QCOMPARE(tool->line()->text(), QStringLiteral("vingt et un"));
        QCOMPARE(tool->line()->note(), QStringLiteral("21 · type any number up to 999 999"));
        QVERIFY(tap(tool, QStringLiteral("basics.key.⌫")));
        QVERIFY(tap(tool, QStringLiteral("basics.key.⌫")));
        QCOMPARE(tool->line()->text(), QStringLiteral("zéro"));
        QCOMPARE(textOf(tool, QStringLiteral("basics.figure")), QStringLiteral("0"));
        QVERIFY(tap(tool, QStringLiteral("basics.number.1000")));
        QCOMPARE(tool->line()->text(), QStringLiteral("mille"));
        // The figure groups thousands with a space.
        QCOMPARE(textOf(tool, QStringLiteral("basics.figure")), QStringLiteral("1 000"));
        server_.clearLog();
        QVERIFY(tap(tool, QStringLiteral("basics.listen")));
        QTRY_COMPARE(speech_->spoken, QStringList{QStringLiteral("mille")});
        // Listen posts the same body sayClearRequest checks, then the voice says it.
        QCOMPARE(qs(posts(QStringLiteral("/api/say"))[0]["body"].dump()), QStringLiteral(R"({"text":"mille","clear":true})"));
        // The server unreachable: the device voice still says it, no message.
        server_.fault(QStringLiteral("/api/say"), Json{{"status", 502}, {"body", "{}"}});
        QVERIFY(tap(tool, QStringLiteral("basics.slowly")));
        QTRY_COMPARE(speech_->spoken.size(), 2);
        QVERIFY(std::abs(speech_->rates.last() - 0.55 * 0.55) < 1e-9);
        QCOMPARE(toastText(), QString());
    }

    // "Type any number": digits and Backspace from the keyboard work as the keypad does,
    // wherever the keyboard is in the window; letters and shortcuts change nothing.
    void numbersToolTakesTypedDigits() {
        auto* screen = openTopic(QStringLiteral("numbers_big"));
        tap(screen, QStringLiteral("basics.tab.3"));
        basics::NumbersTool* tool = nullptr;
        QTRY_VERIFY((tool = find<basics::NumbersTool>(screen, QStringLiteral("basics.numbers"))));
        // Keys are sent only once the tool is shown and the stack has stopped animating.
        QTRY_VERIFY(tool->isVisible() && !Navigator::of(tool)->isAnimating());
        QWidget* window = tool->window();
        // As the desktop delivers a key: to the window's focus, else to the window.
        auto type = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, key, mods); };
        type(Qt::Key_Backspace);
        type(Qt::Key_Backspace);
        QCOMPARE(tool->typed(), QString());
        QCOMPARE(tool->line()->text(), QStringLiteral("zéro"));
        type(Qt::Key_7);
        type(Qt::Key_0);
        QCOMPARE(tool->typed(), QStringLiteral("70"));
        QCOMPARE(tool->line()->text(), QStringLiteral("soixante-dix"));
        QCOMPARE(textOf(tool, QStringLiteral("basics.figure")), QStringLiteral("70"));
        type(Qt::Key_A);
        type(Qt::Key_5, Qt::ControlModifier);
        // A letter and Ctrl+5 leave the typed number unchanged at 70.
        QCOMPARE(tool->typed(), QStringLiteral("70"));
        // The keyboard on a key of the pad (reached with Tab): digits still go to the number.
        find(tool, QStringLiteral("basics.key.9"))->setFocus(Qt::TabFocusReason);
        type(Qt::Key_1);
        QCOMPARE(tool->typed(), QStringLiteral("701"));
    }

    // The keypad stays where it is while the French line above it grows and shrinks with
    // the number and its gloss: a finger on a key does not find another one there.
    void numbersKeypadStaysInPlace() {
        auto* screen = openTopic(QStringLiteral("numbers_big"));
        tap(screen, QStringLiteral("basics.tab.3"));
        basics::NumbersTool* tool = nullptr;
        QTRY_VERIFY((tool = find<basics::NumbersTool>(screen, QStringLiteral("basics.numbers"))));
        QVERIFY(pictures::settle(tool, 600));
        QWidget* key = find(tool, QStringLiteral("basics.key.1"));
        // Measures key 1's top in the tool's own coordinates, so only movement inside the tool
        // counts.
        const auto keyAt = [&] { return key->mapTo(tool, QPoint(0, 0)).y(); };
        const int first = keyAt();
        QStringList moved;
        // Numbers of six, two, six and one digits give French lines of very different lengths. Any
        // shift is recorded with its digits.
        for (const QString& digits : {QStringLiteral("777777"), QStringLiteral("80"), QStringLiteral("971971"), QStringLiteral("1")}) {
            tool->setTyped(digits);
            QVERIFY(pictures::settle(tool, 400));  // the gloss has come
            if (keyAt() != first) moved << QStringLiteral("%1: %2 px").arg(digits).arg(keyAt() - first);
        }
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral(", "))));
    }

    // The hub's topic cards are all as wide, the last one alone on its row too (Colours
    // was 6 px wider: an empty column takes no share of the gap).
    void hubCardsAreAsWide_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("360") << 360;
        QTest::newRow("528") << 528;
    }
    void hubCardsAreAsWide() {
        QFETCH(int, width);
        nav_ = screentest::stack(width, 820);
        pmDetach(Nav::basics(nav_->first()));
        QVERIFY(QTest::qWaitFor([&] { return find(nav_->top(), QStringLiteral("basics.hub")) != nullptr; }, 10000));
        QVERIFY(pictures::settle(nav_.get(), 300));
        // One width group means every card is equally wide. No zero-width entry means every card
        // was laid out. Colours in the group covers the last card alone on its row.
        QMap<int, QStringList> byWidth;
        for (QWidget* c : nav_->top()->findChildren<QWidget*>())
            if (c->objectName().startsWith(QLatin1String("basics.card."))) byWidth[c->width()] << c->objectName();
        QVERIFY(byWidth.value(0).isEmpty());
        QCOMPARE(byWidth.size(), 1);
        QVERIFY(byWidth.first().contains(QStringLiteral("basics.card.colours")));
    }

    void calendarTool() {
        auto* screen = openTopic(QStringLiteral("days"));
        tap(screen, QStringLiteral("basics.tab.3"));
        basics::CalendarTool* cal = nullptr;
        QTRY_VERIFY((cal = find<basics::CalendarTool>(screen, QStringLiteral("basics.calendar"))));
        // The fixed clock from init gives this line and the note Today. Another day changes the
        // note to the tap hint.
        QCOMPARE(cal->line()->text(), QStringLiteral("Nous sommes le mardi huit septembre."));
        QCOMPARE(cal->line()->note(), QStringLiteral("Today"));
        QVERIFY(tap(cal, QStringLiteral("basics.day.1")));
        QCOMPARE(cal->line()->text(), QStringLiteral("C'est le mardi premier septembre."));
        QCOMPARE(cal->line()->note(), QStringLiteral("Tap any day to hear its date"));
        QVERIFY(tap(cal, QStringLiteral("basics.day.8")));
        QCOMPARE(cal->line()->note(), QStringLiteral("Today"));
        // February 2026 begins on a Sunday: six empty cells.
        QVERIFY(tap(cal, QStringLiteral("basics.month.2")));
        QCOMPARE(cal->selected(), QDate(2026, 2, 1));
        QTRY_COMPARE(find(cal, QStringLiteral("basics.monthGrid"))->property("lead").toInt(), 6);
        // The February grid holds six leading blanks and 28 days, and the month's name is spoken.
        QCOMPARE(find(cal, QStringLiteral("basics.monthGrid"))->property("days").toInt(), 28);
        QTRY_VERIFY(!speech_->spoken.isEmpty() && speech_->spoken.last() == QStringLiteral("février"));
        QVERIFY(tap(cal, QStringLiteral("basics.month.2")));  // the month shown only says its name
        QCOMPARE(cal->selected(), QDate(2026, 2, 1));
        // From January, the arrow before goes to December of the year before and the arrow after
        // comes back. The selection is always day 1 of the month shown.
        QVERIFY(tap(cal, QStringLiteral("basics.month.1")));
        QVERIFY(tap(cal, QStringLiteral("basics.monthBefore")));
        QCOMPARE(cal->selected(), QDate(2025, 12, 1));
        QVERIFY(tap(cal, QStringLiteral("basics.monthAfter")));
        QCOMPARE(cal->selected(), QDate(2026, 1, 1));
    }

    // A day, a month or the month arrows chosen keep the tool: no widget that stays goes, and
    // the control pressed keeps the focus.
    void calendarKeepsItsWidgets_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QDate>("selected");
        // The rows cover a day, the last day of the 30-day month, a month chip and both arrows,
        // each with the date it must select.
        QTest::newRow("a day") << "basics.day.20" << QDate(2026, 9, 20);
        QTest::newRow("the last day") << "basics.day.30" << QDate(2026, 9, 30);
        QTest::newRow("another month") << "basics.month.2" << QDate(2026, 2, 1);
        QTest::newRow("the month after") << "basics.monthAfter" << QDate(2026, 10, 1);
        QTest::newRow("the month before") << "basics.monthBefore" << QDate(2026, 8, 1);
    }
    void calendarKeepsItsWidgets() {
        QFETCH(QString, control);
        QFETCH(QDate, selected);
        auto* screen = openTopic(QStringLiteral("days"));
        QVERIFY(screen);
        tap(screen, QStringLiteral("basics.tab.3"));
        basics::CalendarTool* cal = nullptr;
        QTRY_VERIFY((cal = find<basics::CalendarTool>(screen, QStringLiteral("basics.calendar"))));
        QTRY_VERIFY(!nav_->isAnimating());
        auto* pressed = find<Pressable>(cal, control);
        QVERIFY(pressed);
        QVERIFY(QTest::qWaitForWindowExposed(nav_.get()));
        nav_->activateWindow();
        QApplication::setActiveWindow(nav_.get());
        // Keyboard focus needs an exposed and active window. On failure, the active window's name
        // is printed.
        QVERIFY2(QTest::qWaitForWindowActive(nav_.get()), qPrintable(QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QStringLiteral("none")));
        QVERIFY(keeps::focus(pressed));
        const auto r = keeps::watch(
            cal, [&] { QTest::keyClick(pressed, Qt::Key_Space); }, [&] { return cal->selected() == selected; }, {.mayGo = {"pmFocusRing"}});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        auto* grid = find(cal, QStringLiteral("basics.monthGrid"));
        QCOMPARE(grid->property("days").toInt(), selected.daysInMonth());
        // All 31 cells exist. Only those within the month show, and only the selected day carries
        // selected.
        for (int day = 1; day <= 31; ++day) {
            auto* cell = find(grid, QStringLiteral("basics.day.%1").arg(day));
            QCOMPARE(cell->isVisible(), day <= selected.daysInMonth());
            QCOMPARE(cell->property("selected").toBool(), day == selected.day());
        }
        QVERIFY(find<PmText>(cal, QStringLiteral("basics.monthTitle"))->text().endsWith(QString::number(selected.year()) + QStringLiteral(" 🔊")));
    }

    void clockTool() {
        auto* screen = openTopic(QStringLiteral("time"));
        tap(screen, QStringLiteral("basics.tab.3"));
        basics::ClockTool* clock = nullptr;
        QTRY_VERIFY((clock = find<basics::ClockTool>(screen, QStringLiteral("basics.clock"))));
        QCOMPARE(clock->line()->text(), QStringLiteral("Il est trois heures et quart de l'après-midi."));
        QCOMPARE(clock->line()->note(), QStringLiteral("15 h 15 · the everyday way, with friends"));
        // The face's value is minutes from midnight: 15:15 is 915.
        QCOMPARE(clock->face()->value(), 915.0);
        QVERIFY(tap(clock, QStringLiteral("basics.twentyFour")));
        QCOMPARE(clock->line()->text(), QStringLiteral("Il est quinze heures quinze."));
        QVERIFY(tap(clock, QStringLiteral("basics.preset.21:45")));
        QCOMPARE(clock->line()->text(), QStringLiteral("Il est vingt et une heures quarante-cinq."));
        QVERIFY(tap(clock, QStringLiteral("basics.everyday")));
        QCOMPARE(clock->line()->text(), QStringLiteral("Il est dix heures moins le quart du soir."));
        QVERIFY(tap(clock, QStringLiteral("basics.preset.00:00")));
        QVERIFY(tap(clock, QStringLiteral("basics.step.-5")));
        QCOMPARE(clock->line()->text(), QStringLiteral("Il est minuit moins cinq."));
        QVERIFY(tap(clock, QStringLiteral("basics.now")));
        // Now follows init's fixed clock; the face then animates to 14 * 60 + 37 = 877.
        QCOMPARE(clock->line()->text(), QStringLiteral("Il est trois heures moins vingt-trois de l'après-midi."));
        QTRY_COMPARE(clock->face()->value(), 14.0 * 60 + 37);
        QVERIFY(tap(clock, QStringLiteral("basics.preset.08:00")));
        QVERIFY(tap(clock, QStringLiteral("basics.step.5")));
        // Five minutes past 08:00 shows in the note as 08 h 05.
        QCOMPARE(clock->line()->note(), QStringLiteral("08 h 05 · the everyday way, with friends"));
        // At 12:00 both hands point straight up; at 15:15 the minute hand points to 3.
        const QPointF c(105, 105);
        // With centre (105, 105), a hand of 52 at 720 minutes ends 52 straight up, at (105, 53). A
        // hand of 78 at 915 ends 78 to the right, at (183, 105).
        QCOMPARE(basics::ClockFace::handTip(c, basics::hourTurns(720), 52), QPointF(105, 53));
        const QPointF m = basics::ClockFace::handTip(c, basics::minuteTurns(915), 78);
        QVERIFY(std::abs(m.x() - 183) < 1e-6 && std::abs(m.y() - 105) < 1e-6);
    }

    // At every minute of the day the minute hand's line keeps clear of the ink
    // of all twelve numerals, and the numerals stay on the white face.
    void clockHandsClearTheNumerals() {
        using basics::ClockFace;
        const QPointF c(117, ClockFace::kRadius);
        // Gives the distance from a point to a box, zero inside: dx and dy are how far the point
        // lies beyond each side.
        auto distance = [](const QRectF& box, QPointF p) {
            const qreal dx = std::max({box.left() - p.x(), 0.0, p.x() - box.right()});
            const qreal dy = std::max({box.top() - p.y(), 0.0, p.y() - box.bottom()});
            return std::hypot(dx, dy);
        };
        for (int i = 1; i <= 12; ++i) {
            const QRectF box = ClockFace::numeralBox(c, i);
            for (const QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
                QVERIFY2(QLineF(c, corner).length() < ClockFace::kRadius - 6, qPrintable(QString::number(i)));
            for (int minute = 0; minute < 60; ++minute) {
                const QPointF tip = ClockFace::handTip(c, basics::minuteTurns(minute), ClockFace::kMinuteHand);
                // Samples 21 points from the centre to the minute hand's tip, including both ends.
                // Each must lie more than half a pixel from the numeral's box.
                for (int k = 0; k <= 20; ++k) {
                    const QPointF at = c + (tip - c) * (k / 20.0);
                    QVERIFY2(distance(box, at) > 0.5, qPrintable(QStringLiteral("numeral %1 at minute %2").arg(i).arg(minute)));
                }
            }
        }
    }

    // The quiz's options after a wrong pick: the text 10 px after its letter disc and centred
    // with it, the options not picked dimmed as a whole, and only the sound heavy in the
    // "sounds like" line.
    void quizOptionsAfterAWrongPick() {
        auto* screen = openSoundsTopic();
        auto* quiz = quizOf(screen);
        QVERIFY(quiz);
        const auto& q = quiz->questions()[0];
        int wrong = -1;
        for (int c : q.opts)
            if (c != q.i) wrong = c;
        quiz->choose(wrong);
        // The options fade to their new looks on the kit's clock: none has switched yet.
        for (int pos = 0; pos < q.opts.size(); ++pos) {
            auto* option = find<Pressable>(quiz, QStringLiteral("basics.option.%1").arg(pos));
            QVERIFY(option);
            // Right after the pick, every option still has full opacity and ink text.
            QCOMPARE(PmEffect::of(option)->opacity(), 1.0);
            QCOMPARE(find<PmText>(option, QStringLiteral("basics.optionText"))->style().color, Pm::ink);
        }
        QTRY_VERIFY(quiz->revealed());
        QApplication::processEvents();
        for (int pos = 0; pos < q.opts.size(); ++pos) {
            auto* option = find<Pressable>(quiz, QStringLiteral("basics.option.%1").arg(pos));
            QVERIFY(option);
            auto* label = find<PmText>(option, QStringLiteral("basics.optionText"));
            const QRect box(label->mapTo(option, QPoint(0, 0)), label->size());
            // The text starts at least 14 + 26 + 10 = 50 px into the option.
            QVERIFY2(box.left() >= 14 + 26 + 10, qPrintable(QString::number(box.left())));
            // The text's middle, from its height for its width, lies within 1.5 px of the option's
            // middle.
            const qreal textMiddle = box.top() + label->heightForWidth(label->width()) / 2.0;
            QVERIFY2(std::abs(textMiddle - option->height() / 2.0) <= 1.5, qPrintable(QString::number(textMiddle)));
            const int c = q.opts[pos];
            // Options equal to q.i or to the wrong pick stay at 1.0; the rest dim to 0.5.
            const qreal expected = (c == q.i || c == wrong) ? 1.0 : 0.5;
            QTRY_COMPARE(PmEffect::of(option)->opacity(), expected);
        }
        auto* line = find<RunsText>(quiz, QStringLiteral("basics.soundsLikeLine"));
        QVERIFY(line);
        // Two runs: plain text at weight 0, then "like ay" at weight 800.
        QCOMPARE(line->runs().size(), 2);
        QCOMPARE(line->runs()[0].weight, 0);
        QCOMPARE(line->runs()[1].text, QStringLiteral("like ay"));
        QCOMPARE(line->runs()[1].weight, 800);
    }

    // At the phone's 420 px the say tab's count chip stays on one line beside long facts,
    // which wrap instead.
    void sayHeaderKeepsTheCountOnOneLine() {
        Json t = topic("long", 8);
        // Every gloss is longer than a row, so the facts beside the chip must wrap.
        for (auto& it : t["items"]) it["meaning"] = "a rather long English gloss of this word, longer than the row";
        serve(QStringLiteral("/api/basics/long"), t);
        auto* screen = openTopic(QStringLiteral("long"));
        tap(screen, QStringLiteral("basics.tab.1"));
        GmChip* chip = nullptr;
        QTRY_VERIFY((chip = find<GmChip>(screen, QStringLiteral("basics.sayCount"))) != nullptr);
        QApplication::processEvents();
        QCOMPARE(chip->text(), QStringLiteral("1 of 8"));
        // The chip keeps its hinted width and the height for that width, so it is not squeezed
        // onto two lines.
        QCOMPARE(chip->width(), chip->sizeHint().width());
        QCOMPARE(chip->height(), chip->heightForWidth(chip->sizeHint().width()));
        auto* facts = find<RunsText>(screen, QStringLiteral("basics.sayFacts"));
        QVERIFY(facts && facts->height() >= facts->heightForWidth(facts->width()));
        // The facts start at or beyond the chip's right edge, and their height fits their wrapped
        // text.
        QVERIFY(facts->geometry().left() >= chip->geometry().right());
    }

    // The example's gloss comes after the focus panel was first fitted: the panel grows to
    // hold it, with no inner scrolling while it is below its limit.
    void focusPanelFitsALateGloss() {
        Json t = topic("ex", 3);
        // Only the first item carries an example and a tip, so the focus panel opens with an
        // example gloss to fill.
        t["items"][0]["example"] = "un mot";
        t["items"][0]["tip"] = "A short tip.";
        serve(QStringLiteral("/api/basics/ex"), t);
        auto* screen = openTopic(QStringLiteral("ex"));
        auto* explore = find<basics::Explore>(screen, QStringLiteral("basics.explore"));
        QVERIFY(explore);
        auto* gloss = explore->findChild<Meaning*>(QStringLiteral("basics.exampleMeaning"));
        QVERIFY(gloss);
        auto* panel = find(explore, QStringLiteral("basics.focus"));
        QTest::qWait(300);  // whatever gloss the stand-in gives has come
        QApplication::processEvents();
        const int before = panel->height();
        // A gloss longer than the first one arrives after the panel was fitted. The panel must
        // grow for it.
        gloss->setMeaning(QStringLiteral("a word, said in a way that takes two lines or more in this narrow panel of the phone"));
        QTRY_VERIFY(panel->height() > before);
        auto* scroll = panel->findChild<QScrollArea*>();
        // A scroll maximum of 0 means the whole panel fits without inner scrolling.
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
    }
};

PM_TEST_MAIN(TestBasics)
#include "tst_basics.moc"
