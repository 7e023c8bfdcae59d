// The games hub against the stand-in: its reading of the list (hero, grid, chips,
// badges), failures before and after a list was shown, overlapping loads, the reloads
// after a game (none after the exam), a double tap, pull-to-refresh and the registry.

#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/frame/shell.h"
#include "app/screens/games/games.h"
#include "app/screens/games/live_badge.h"
#include "app/screens/games/registry.h"
#include "app/session/state.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/pull_refresh.h"
#include "app/ui/motion.h"
#include "tests/games/game_driver.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <map>

using namespace kit;

using namespace gametest;

namespace {

// The path of the hub's list, both for queued replies and for counting its GET requests.
const QString kGames = QStringLiteral("/api/games");

// Builds a reply for server_.fault: status 200 with the given body, "times" 1 and method GET.
// delay_ms is added only when nonzero; overlappingLoadsShowTheNewer and pullToRefresh use it to
// make a reply arrive later.
Json reply(const std::string& body, int delayMs = 0) {
    Json f = Json::object();
    f["status"] = 200;
    f["body"] = body;
    f["times"] = 1;
    f["method"] = "GET";
    if (delayMs) f["delay_ms"] = delayMs;
    return f;
}

// Returns one string per visible "rowPop" row, holding the game ids of its cards joined by commas,
// in layout order. For example, hero B over A and C gives {"A,C"}. Rows hidden after a shrinking
// reload are skipped, and layout items that are not "gameCard" widgets are ignored.
QStringList gridRows(QWidget* hub) {
    QStringList rows;
    for (Pop* pop : hub->findChildren<Pop*>(QStringLiteral("rowPop"))) {
        if (!pop->isVisibleTo(hub)) continue;
        // In the row's own order, as laid out.
        QStringList ids;
        QLayout* row = pop->child()->layout();
        for (int i = 0; row && i < row->count(); ++i)
            if (QWidget* card = row->itemAt(i)->widget(); card && card->objectName() == QLatin1String("gameCard")) ids << card->property("gameId").toString();
        rows << ids.join(QLatin1Char(','));
    }
    return rows;
}

// Awaits a load and then raises the flag. keeps::watch can then wait on the flag while the load
// runs spawned on the hub.
QCoro::Task<void> loadThen(GamesScreen* hub, bool* loaded) {
    co_await hub->load();
    *loaded = true;
}

// The grid's cards by game id.
std::map<QString, QPointer<QWidget>> cardsById(QWidget* hub) {
    // Keyed by id, so if two cards share an id, the later one in findChildren order wins.
    std::map<QString, QPointer<QWidget>> cards;
    for (QWidget* c : hub->findChildren<QWidget*>(QStringLiteral("gameCard"))) cards[c->property("gameId").toString()] = c;
    return cards;
}

// The entrance delay of each visible row, in findChildren order. The data expects 60 ms more for
// each row down: 60, then 120.
QList<int> gridDelays(QWidget* hub) {
    QList<int> delays;
    for (Pop* pop : hub->findChildren<Pop*>(QStringLiteral("rowPop")))
        if (pop->isVisibleTo(hub)) delays << pop->delay();
    return delays;
}

}  // namespace

// Every test builds a new hub in its own navigator. init starts a session and runs a quiet refresh
// first, so that a later refresh bringing nothing new does not reload the hub.
class TestGamesHub : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;
    QPointer<GamesScreen> hub_;

    // The hub as the first page of a stack, its first load waited for.
    GamesScreen* open(bool wait = true) {
        // The hub is shown at 420×900. With wait, it returns null if, after 5 s, neither a list
        // nor an error has arrived, so QVERIFY(open()) fails rather than testing an empty hub.
        hub_ = new GamesScreen;
        nav_ = show(hub_, {420, 900});
        if (wait && !QTest::qWaitFor([&] { return hub_->games() || hub_->error(); }, 5000)) return nullptr;
        return hub_;
    }
    // Counts the logged GET requests for one path. Tests clear the log first when they count only
    // what follows.
    size_t gets(const QString& path) { return server_.requests(path, QStringLiteral("GET")).size(); }
    // Every logged path in the order the server received it, whatever the method.
    // reloadsAfterAGameOnce compares the whole sequence.
    QStringList paths() {
        QStringList out;
        for (const Json& e : server_.log()) out << qs(e.value("path", ""));
        return out;
    }
    QWidget* hero() { return shown(hub_, QStringLiteral("gameHero")); }
    // A mouse event at height y of a widget, the left button held (as the platform sends it).
    static void mouse(QWidget* w, QEvent::Type type, int y) {
        const QPointF at(200, y);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        fakes_ = startSession(server_);
        // The session's record as the frame knows it once the learner is in: a refresh that
        // brings nothing new is no news to the hub.
        harness::run(App::I().refreshQuietly());
    }
    void cleanup() { nav_.reset(); }

    // In the phone layout the list's end leaves room for the floating tab bar: scrolled to
    // the end, the last card lies above the bar and the tutor button over it.
    void lastCardClearsTheTabBar() {
        // A real Shell at phone size, with tab 2 as the games hub. The test waits for the list and
        // the exam card, scrolls to the bottom, then measures the exam card's foot in shell
        // coordinates.
        Shell shell;
        shell.resize(420, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        shell.goTo(2);
        auto* hub = qobject_cast<GamesScreen*>(shell.tabScreen(2));
        QVERIFY(hub);
        QVERIFY(QTest::qWaitFor([&] { return hub->games() && shown(hub, QStringLiteral("examPop")); }, 10000));
        auto* scroll = hub->findChild<QScrollArea*>(QStringLiteral("gamesScroll"));
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QWidget* last = shown(hub, QStringLiteral("examPop"));
        const int cardFoot = last->mapTo(&shell, QPoint(0, last->height())).y();
        // barTop starts at the shell's height and falls to the highest visible "barTab…" or tutor
        // button. The next check proves at least one of them was found.
        int barTop = shell.height();
        for (auto* w : shell.findChildren<QWidget*>())
            if (w->isVisible() && (w->objectName().startsWith(QLatin1String("barTab")) || w->objectName() == QLatin1String("tutorButton")))
                barTop = std::min(barTop, w->mapTo(&shell, QPoint(0, 0)).y());
        QVERIFY(barTop < shell.height());
        QVERIFY2(cardFoot <= barTop, qPrintable(QStringLiteral("card to %1, bar from %2").arg(cardFoot).arg(barTop)));
    }

    // The rows bear out these rules. The hero is the first game with no plays; if every game was
    // played, it is the first game and the label is "PLAY AGAIN". The other games fill rows of two
    // in list order, each row entering 60 ms after the one above. The chip counts played games out
    // of all games.
    void readsTheList_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("hero");
        QTest::addColumn<QString>("heroLabel");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<QString>("chip");
        QTest::newRow("first unplayed is the hero") << R"({"games":[{"id":"A","plays":3},{"id":"B","plays":0},{"id":"C","plays":0}]})"
                                                    << "B"
                                                    << "TRY THIS ONE NEXT" << QStringList{"A,C"} << QList<int>{60} << "1 of 3 played";
        QTest::newRow("all played: the first, not repeated") << R"({"games":[{"id":"A","plays":3},{"id":"B","plays":1}]})"
                                                             << "A"
                                                             << "PLAY AGAIN" << QStringList{"B"} << QList<int>{60} << "2 of 2 played";
        QTest::newRow("a single game") << R"({"games":[{"id":"A"}]})"
                                       << "A"
                                       << "TRY THIS ONE NEXT" << QStringList{} << QList<int>{} << "0 of 1 played";
        QTest::newRow("five, hero first") << R"({"games":[{"id":"A"},{"id":"B","plays":1},{"id":"C","plays":1},{"id":"D","plays":1},{"id":"E","plays":1}]})"
                                          << "A"
                                          << "TRY THIS ONE NEXT" << QStringList{"B,C", "D,E"} << QList<int>{60, 120} << "4 of 5 played";
        // Plays as text "2" and as 2.6 count as played, so C, with none, is the first unplayed.
        // D's 0.4 does not count, which gives "2 of 4 played".
        QTest::newRow("plays as text, real or missing") << R"({"games":[{"id":"A","plays":"2"},{"id":"B","plays":2.6},{"id":"C"},{"id":"D","plays":0.4}]})"
                                                        << "C"
                                                        << "TRY THIS ONE NEXT" << QStringList{"A,B", "D"} << QList<int>{60, 120} << "2 of 4 played";
        // Two equal entries: only the first becomes the hero; the second is still shown in the
        // grid.
        QTest::newRow("equal entries: only the hero's own left out") << R"({"games":[{"id":"A","plays":1},{"id":"A","plays":1}]})"
                                                                     << "A"
                                                                     << "PLAY AGAIN" << QStringList{"A"} << QList<int>{60} << "2 of 2 played";
        // Only the map counts as a game, so one game with an empty id becomes the hero.
        QTest::newRow("non-map entries, a missing id") << R"({"games":[1,"x",{"title":"T"}]})"
                                                       << ""
                                                       << "TRY THIS ONE NEXT" << QStringList{} << QList<int>{} << "0 of 1 played";
        // With no usable game, neither a hero, a grid nor a chip is shown ("-" marks no hero). The
        // exam card is still checked for below in every row.
        QTest::newRow("empty list") << R"({"games":[]})"
                                    << "-"
                                    << "" << QStringList{} << QList<int>{} << "";
        QTest::newRow("games not a list") << R"({"games":"all"})"
                                          << "-"
                                          << "" << QStringList{} << QList<int>{} << "";
        QTest::newRow("reply not a map") << R"([{"id":"A"}])"
                                         << "-"
                                         << "" << QStringList{} << QList<int>{} << "";
    }
    void readsTheList() {
        QFETCH(QString, body);
        QFETCH(QString, hero);
        QFETCH(QString, heroLabel);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, delays);
        QFETCH(QString, chip);
        server_.fault(kGames, reply(body.toStdString()));
        QVERIFY(open());
        QWidget* h = this->hero();
        QCOMPARE(h ? h->property("gameId").toString() : QStringLiteral("-"), hero);
        if (h) {
            QCOMPARE(textOf(h, "heroLabel"), heroLabel);
            QCOMPARE(hub_->findChild<Pop*>("heroPop")->delay(), 0);
        }
        QCOMPARE(gridRows(hub_), rows);
        QCOMPARE(gridDelays(hub_), delays);
        QCOMPARE(shown<GmChip>(hub_, "playedChip") ? chipText(hub_, "playedChip") : QString(), chip);
        QVERIFY(shown(hub_, "examCard"));
        // The exam card always enters last, at 200 ms, after the hero at 0.
        QCOMPARE(hub_->findChild<Pop*>("examPop")->delay(), 200);
    }

    // Two cards of a row are equally tall; an odd last row leaves its right half empty.
    void gridGeometry() {
        // H is the only unplayed game, so it is the hero and A, B, C form the rows "A,B" and "C".
        // A's long blurb must not make it taller than B, and C, alone, keeps the width of a
        // half-row card.
        server_.fault(
            kGames,
            reply(R"({"games":[{"id":"H"},{"id":"A","plays":1,"blurb":"A long line of text that wraps over several lines of the card for sure."},{"id":"B","plays":1,"blurb":"Short."},{"id":"C","plays":1}]})"));
        QVERIFY(open());
        QList<QWidget*> cards;
        for (QWidget* c : hub_->findChildren<QWidget*>("gameCard")) cards << c;
        QCOMPARE(cards.size(), 3);
        QTRY_VERIFY(cards[2]->width() < hub_->width() / 2);
        QCOMPARE(cards[0]->height(), cards[1]->height());
        QVERIFY(cards[2]->width() <= cards[0]->width() + 1);
        QVERIFY(cards[2]->width() < hub_->width() / 2);
    }

    // Only JSON true makes a game live; the text "true" and the number 1 do not. A best score is
    // shown only when above zero: 85 shows, 0 and a missing value do not.
    void bestAndLive() {
        server_.fault(
            kGames,
            reply(R"({"games":[{"id":"H","live":true,"skill":"Speaking"},{"id":"A","plays":1,"best":85,"live":true},{"id":"B","plays":1,"best":0,"live":"true"},{"id":"C","plays":1,"live":1}]})"));
        QVERIFY(open());
        QCOMPARE(chipText(hero(), "heroLive"), QStringLiteral("🎙 live"));
        QCOMPARE(chipText(hero(), "heroSkill"), QStringLiteral("Speaking"));
        QCOMPARE(chipText(hero(), "heroPlay"), QStringLiteral("Play ▸"));
        QMap<QString, QWidget*> cards;
        for (QWidget* c : hub_->findChildren<QWidget*>("gameCard")) cards[c->property("gameId").toString()] = c;
        QCOMPARE(chipText(cards["A"], "cardBest"), QStringLiteral("★ 85"));
        QVERIFY(!shown(cards["B"], "cardBest") && !shown(cards["C"], "cardBest"));
        auto* badge = shown<LiveBadge>(cards["A"]);
        QVERIFY(badge);
        QVERIFY(!shown<LiveBadge>(cards["B"]) && !shown<LiveBadge>(cards["C"]));
        // The badge's clock runs while it is shown and goes with it.
        QPointer<PmClock> clock = badge->clock();
        QVERIFY(clock->isRunning());
        QCOMPARE(clock->duration(), 700);
        server_.fault(kGames, reply(R"({"games":[{"id":"H"}]})"));
        harness::run(hub_->load());
        QVERIFY(QTest::qWaitFor([&] { return clock.isNull(); }, 2000));
        // Data from elsewhere: "live" text from a map in the badge reading.
        QVERIFY(!GamesScreen::isLive(Json::parse(R"({"live":"true"})")));
        QVERIFY(GamesScreen::isLive(Json::parse(R"({"live":true})")));
    }

    // The first load fails with 503 and, with no list yet, the server's message is shown in a
    // problem panel. The fault is used once, so the retry gets the normal list, clears the error
    // and the panel, and shows a hero.
    void firstFailureThenTryAgain() {
        server_.fault(kGames, Json{{"status", 503}, {"body", R"({"message":"The games are resting."})"}, {"times", 1}});
        QVERIFY(open());
        auto* problem = shown<PmProblem>(hub_);
        QVERIFY(problem);
        QCOMPARE(problem->message(), QStringLiteral("The games are resting."));
        QVERIFY(tap(problem, "retry"));
        QVERIFY(QTest::qWaitFor([&] { return hub_->games().has_value(); }, 5000));
        QVERIFY(!hub_->error());
        QVERIFY(!shown<PmProblem>(hub_));
        QVERIFY(hero());
    }

    // The test server's default list has 11 games. A failed reload after a list was shown keeps
    // that list and records the server's message as the error. It shows no problem panel. The next
    // successful load clears the error.
    void failedReloadKeepsTheList() {
        QVERIFY(open());
        const size_t n = hub_->games()->size();
        QCOMPARE(n, size_t(11));
        server_.fault(kGames, Json{{"status", 500}, {"body", R"({"message":"down"})"}, {"times", 1}});
        harness::run(hub_->load());
        QCOMPARE(hub_->games()->size(), n);
        QCOMPARE(*hub_->error(), QStringLiteral("down"));
        QVERIFY(!shown<PmProblem>(hub_));
        QVERIFY(hero());
        harness::run(hub_->load());
        QVERIFY(!hub_->error());
    }

    // The older of two overlapping loads is dropped, whichever answers last.
    void overlappingLoadsShowTheNewer() {
        // The first load takes the reply delayed by 600 ms. The test waits until that GET has
        // reached the server, so the second load gets the prompt reply. The newer load ends first
        // and shows NEW; when the older one ends later, its reply must not replace NEW.
        QVERIFY(open());
        server_.fault(kGames, reply(R"({"games":[{"id":"OLD"}]})", 600));
        server_.fault(kGames, reply(R"({"games":[{"id":"NEW"}]})"));
        const size_t asked = gets(kGames);
        auto older = hub_->load();
        QTRY_VERIFY(gets(kGames) > asked);
        harness::run(hub_->load());
        QCOMPARE(hero()->property("gameId").toString(), QStringLiteral("NEW"));
        harness::run(std::move(older));
        QCOMPARE(hero()->property("gameId").toString(), QStringLiteral("NEW"));
    }

    // After a game: the game's GET, the session's refresh, then the hub's reload. A
    // second tap while the game opens does nothing.
    void reloadsAfterAGameOnce() {
        // Picks the "sniper" card from the grid, or the hero if sniper is there. Tapping twice
        // must open one game only: the depth is 2, not 3. After popping back, the log must hold
        // exactly the game's GET, the session's home refresh and one hub reload, in that order.
        QVERIFY(open());
        server_.clearLog();
        QWidget* card = nullptr;
        for (QWidget* c : hub_->findChildren<QWidget*>("gameCard"))
            if (c->property("gameId") == "sniper") card = c;
        if (!card) card = hero();
        QVERIFY(card);
        const QString id = card->property("gameId").toString();
        static_cast<Pressable*>(card)->tap();
        static_cast<Pressable*>(card)->tap();
        QVERIFY(hub_->isOpening());
        QCOMPARE(nav_->depth(), 2);
        auto* frame = qobject_cast<GameFrame*>(nav_->top());
        QVERIFY(frame);
        QVERIFY(QTest::qWaitFor([&] { return frame->data().has_value(); }, 5000));
        nav_->pop();
        QVERIFY(QTest::qWaitFor([&] { return gets(kGames) == 1; }, 5000));
        QTRY_VERIFY(!hub_->isOpening());
        QCOMPARE(paths(), (QStringList{QStringLiteral("/api/games/") + id, QStringLiteral("/api/home"), kGames}));
        QVERIFY(!hub_->isOpening());
    }

    // A click anywhere on a card opens its game, its label chips included, and the card
    // is not left drawn pressed. Clicked through the window, as the platform delivers it.
    void aClickAnywhereOnACardOpensItsGame_data() {
        // Each row clicks one part of a card. Hero rows use the hero's parts; grid rows name the
        // game id whose card holds the part.
        QTest::addColumn<QString>("card");  // "hero" or a grid card's game id
        QTest::addColumn<QString>("spot");  // the part clicked
        QTest::newRow("hero's Play pill") << "hero"
                                          << "heroPlay";
        QTest::newRow("hero's skill chip") << "hero"
                                           << "heroSkill";
        QTest::newRow("hero's live chip") << "hero"
                                          << "heroLive";
        QTest::newRow("hero's title") << "hero"
                                      << "heroTitle";
        QTest::newRow("card's skill chip") << "dictation"
                                           << "cardSkill";
        QTest::newRow("card's best chip") << "dictation"
                                          << "cardBest";
        QTest::newRow("card's title") << "gender"
                                      << "cardTitle";
    }
    // The click goes through QTest on the window, after the push animation ends and the pictures
    // settle, so the chips' own event handling sits in the path. The card must not stay drawn
    // pressed, and the game's data must be fetched exactly once.
    void aClickAnywhereOnACardOpensItsGame() {
        QFETCH(QString, card);
        QFETCH(QString, spot);
        server_.fault(kGames, reply(R"({"games":[{"id":"sniper","title":"Sound sniper","skill":"Listening","live":true},)"
                                    R"({"id":"dictation","title":"Spell it","plays":1,"best":85,"skill":"Spelling"},)"
                                    R"({"id":"gender","title":"Gender sprint","plays":1,"skill":"Grammar"}]})"));
        QVERIFY(open());
        QVERIFY(QTest::qWaitForWindowExposed(nav_.get()));
        QVERIFY(QTest::qWaitFor([&] { return !nav_->isAnimating(); }, 2000));
        QVERIFY(pictures::settle(nav_.get(), 0));
        Pressable* target = nullptr;
        if (card == QLatin1String("hero")) target = static_cast<Pressable*>(hero());
        else
            for (QWidget* c : hub_->findChildren<QWidget*>("gameCard"))
                if (c->property("gameId") == card) target = static_cast<Pressable*>(c);
        QVERIFY(target);
        QWidget* part = shown(target, spot);
        QVERIFY2(part, qPrintable(spot));
        const QString id = target->property("gameId").toString();
        QWindow* window = nav_->window()->windowHandle();
        QTest::mouseClick(window, Qt::LeftButton, {}, part->mapTo(nav_->window(), part->rect().center()));
        QVERIFY(QTest::qWaitFor([&] { return nav_->depth() == 2; }, 2000));
        QVERIFY(!target->isPressed());
        auto* frame = qobject_cast<GameFrame*>(nav_->top());
        QVERIFY(frame);
        QVERIFY(QTest::qWaitFor([&] { return frame->data().has_value(); }, 5000));
        QVERIFY(server_.requests(QStringLiteral("/api/games/") + id, QStringLiteral("GET")).size() == 1);
    }

    // Back from a game, the reloaded hub stays where the learner had scrolled to.
    void comingBackKeepsTheScroll() {
        // The list is scrolled to half its range, which needs at least 300 px of scrolling, and
        // the last card that is fully in view is tapped. After the game is popped and the hub has
        // reloaded once, both the scroll value and that card's position in the viewport must
        // match, to within 2 px.
        QVERIFY(open());
        QVERIFY(QTest::qWaitFor([&] { return !nav_->isAnimating(); }, 2000));
        QScrollBar* bar = hub_->scrollArea()->verticalScrollBar();
        QVERIFY(QTest::qWaitFor([&] { return bar->maximum() > 300; }, 3000));
        bar->setValue(bar->maximum() / 2);
        const int kept = bar->value();
        // A card in view, tapped where the learner sees it.
        QWidget* viewport = hub_->scrollArea()->viewport();
        Pressable* card = nullptr;
        for (QWidget* c : hub_->findChildren<QWidget*>("gameCard")) {
            const QRect seen(c->mapTo(viewport, QPoint(0, 0)), c->size());
            if (viewport->rect().contains(seen)) card = static_cast<Pressable*>(c);
        }
        QVERIFY(card);
        const QString id = card->property("gameId").toString();
        const int cardY = card->mapTo(viewport, QPoint(0, 0)).y();
        server_.clearLog();
        card->tap();
        QVERIFY(QTest::qWaitFor([&] { return nav_->depth() == 2 && !nav_->isAnimating(); }, 3000));
        nav_->pop();
        QVERIFY(QTest::qWaitFor([&] { return gets(kGames) == 1 && !hub_->isOpening(); }, 5000));
        QTRY_COMPARE(bar->value(), kept);
        QWidget* again = nullptr;
        for (QWidget* c : hub_->findChildren<QWidget*>("gameCard"))
            if (c->isVisible() && c->property("gameId") == id) again = c;
        QVERIFY(again);
        QVERIFY(qAbs(again->mapTo(viewport, QPoint(0, 0)).y() - cardY) <= 2);
    }

    // A game played elsewhere (from Today's plan) changes the learner's record: the hub
    // reloads by itself into the widgets that stay, focus and scroll kept, and counts the
    // play. A record that comes back the same loads nothing.
    void reloadsWhenThePracticeChanges() {
        // A result is posted straight to the test server with the session's token, as a game
        // played elsewhere would do. Then the app refreshes quietly. keeps::watch checks that the
        // hub's widgets and focus survive. It ends once the generation has risen, no reload is
        // pending and the count shows one play.
        QVERIFY(open());
        QVERIFY(QTest::qWaitFor([&] { return !nav_->isAnimating(); }, 2000));
        QVERIFY(pictures::settle(nav_.get(), 0));
        QVERIFY(!hub_->reloadPending());
        QCOMPARE(GamesScreen::playedCount(*hub_->games()), 0);
        QScrollBar* bar = hub_->scrollArea()->verticalScrollBar();
        QVERIFY(QTest::qWaitFor([&] { return bar->maximum() > 300; }, 3000));
        bar->setValue(bar->maximum() / 2);
        QWidget* viewport = hub_->scrollArea()->viewport();
        QWidget* card = nullptr;
        for (QWidget* c : hub_->findChildren<QWidget*>("gameCard"))
            if (viewport->rect().contains(QRect(c->mapTo(viewport, QPoint(0, 0)), c->size()))) card = c;
        QVERIFY(card);
        QVERIFY(keeps::focus(card));
        const size_t loads = gets(kGames);
        server_.call(QStringLiteral("POST"), QStringLiteral("/api/games/result"), Json{{"game", "gender"}, {"score", 85}}, *Api::I().token());
        const int generation = hub_->generation();
        const keeps::Report r = keeps::watch(
            hub_, [&] { pmSpawn(hub_, App::I().refreshQuietly()); },
            [&] { return hub_->generation() > generation && !hub_->reloadPending() && GamesScreen::playedCount(*hub_->games()) == 1; });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(gets(kGames), loads + 1);
        QCOMPARE(chipText(hub_, "playedChip"), GamesScreen::playedChip(*hub_->games()));

        // A second quiet refresh brings the same record, so it must leave no reload pending and
        // cause no further GET of the list.
        harness::run(App::I().refreshQuietly());
        QVERIFY(!hub_->reloadPending());
        QCOMPARE(gets(kGames), loads + 1);
    }

    // A reload with the same games keeps every widget of the hub, the focused card focused
    // and the list where it was scrolled to; no entrance plays again.
    void reloadKeepsTheHub() {
        // Same list reloaded: keeps::watch reports no widget created and no entrance replayed, and
        // keeps its default checks on focus and the rest.
        QVERIFY(open());
        QVERIFY(QTest::qWaitFor([&] { return !nav_->isAnimating(); }, 2000));
        QVERIFY(pictures::settle(nav_.get(), 0));
        QScrollBar* bar = hub_->scrollArea()->verticalScrollBar();
        QVERIFY(QTest::qWaitFor([&] { return bar->maximum() > 300; }, 3000));
        bar->setValue(bar->maximum() / 2);
        QWidget* viewport = hub_->scrollArea()->viewport();
        QWidget* card = nullptr;
        for (QWidget* c : hub_->findChildren<QWidget*>("gameCard"))
            if (viewport->rect().contains(QRect(c->mapTo(viewport, QPoint(0, 0)), c->size()))) card = c;
        QVERIFY(card);
        QVERIFY(keeps::focus(card));
        bool loaded = false;
        const keeps::Report r = keeps::watch(
            hub_, [&] { pmSpawn(hub_, loadThen(hub_, &loaded)); }, [&] { return loaded; });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(r.created, 0);
        QCOMPARE(r.entrances, 0);
    }

    // After a game the reply differs: the hero's game was played, one game went, one came
    // and a best score rose. The cards of the games that stayed are the same widgets, the
    // grid is laid out again in the new order, and each card shows its game's new state.
    void reloadUpdatesTheCardsInPlace() {
        // In the first list, H is the hero and A, B, C, D fill two rows. In the second, H was
        // played, B went, E came in unplayed, A's best rose to 90, A lost "live" and D gained a
        // skill.
        server_.fault(kGames, reply(R"({"games":[{"id":"H","title":"Hero"},{"id":"A","plays":1,"best":40,"live":true},)"
                                    R"({"id":"B","plays":1,"skill":"Listening"},{"id":"C","plays":1},{"id":"D","plays":1}]})"));
        QVERIFY(open());
        QPointer<QWidget> heroCard = hero();
        QVERIFY(heroCard);
        auto before = cardsById(hub_);
        QCOMPARE(gridRows(hub_), (QStringList{"A,B", "C,D"}));
        QPointer<QWidget> badge = shown<LiveBadge>(before["A"]);
        QVERIFY(badge);
        server_.fault(kGames, reply(R"({"games":[{"id":"H","title":"Hero","plays":1},{"id":"A","plays":2,"best":90},)"
                                    R"({"id":"C","plays":1},{"id":"E","title":"New one"},{"id":"D","plays":1,"skill":"Reading"}]})"));
        harness::run(hub_->load());
        // The new game is put forward; the old hero's game joins the grid.
        QCOMPARE(hero(), heroCard.data());
        QCOMPARE(hero()->property("gameId").toString(), QStringLiteral("E"));
        QCOMPARE(textOf(hero(), "heroTitle"), QStringLiteral("New one"));
        QCOMPARE(textOf(hero(), "heroLabel"), QStringLiteral("TRY THIS ONE NEXT"));
        QCOMPARE(gridRows(hub_), (QStringList{"H,A", "C,D"}));
        QCOMPARE(gridDelays(hub_), (QList<int>{60, 120}));
        auto after = cardsById(hub_);
        for (const char* id : {"A", "C", "D"}) QVERIFY2(before[id] && after[id] == before[id], id);
        QTRY_VERIFY(!before["B"]);
        QCOMPARE(chipText(after["A"], "cardBest"), QStringLiteral("★ 90"));
        QVERIFY(!shown<LiveBadge>(after["A"]));
        QTRY_VERIFY(!badge);
        QCOMPARE(chipText(after["D"], "cardSkill"), QStringLiteral("Reading"));
        QCOMPARE(after["C"]->property("position").toInt(), 2);
        QCOMPARE(chipText(hub_, "playedChip"), QStringLiteral("4 of 5 played"));
        // All played: the first is the hero again, and its label says so.
        server_.fault(kGames, reply(R"({"games":[{"id":"H","title":"Hero","plays":1},{"id":"A","plays":2}]})"));
        harness::run(hub_->load());
        QCOMPARE(hero(), heroCard.data());
        QCOMPARE(textOf(hero(), "heroLabel"), QStringLiteral("PLAY AGAIN"));
        QCOMPARE(gridRows(hub_), QStringList{"A"});
        QCOMPARE(cardsById(hub_)["A"], before["A"]);
    }

    // The focused card whose game went hands the focus to the card that takes its place, even
    // when that card moves to another row; a second reload that changes nothing keeps it.
    void theFocusGoesOnFromACardThatWent() {
        // The focus is on B, which the next list drops. C moves up from the second row into B's
        // place. mayGo allows the going card and its focus ring, and focus checking is off because
        // the focus is meant to move. It must land on C. Reloading the same list again creates
        // nothing.
        server_.fault(kGames, reply(R"({"games":[{"id":"H"},{"id":"A","plays":1},{"id":"B","plays":1},{"id":"C","plays":1},{"id":"D","plays":1}]})"));
        QVERIFY(open());
        QVERIFY(QTest::qWaitFor([&] { return !nav_->isAnimating(); }, 2000));
        auto before = cardsById(hub_);
        QCOMPARE(gridRows(hub_), (QStringList{"A,B", "C,D"}));
        QVERIFY(keeps::focus(before["B"]));
        const QString next = R"({"games":[{"id":"H"},{"id":"A","plays":1},{"id":"C","plays":1},{"id":"D","plays":1}]})";
        server_.fault(kGames, reply(next.toStdString()));
        bool loaded = false;
        keeps::Report r = keeps::watch(
            hub_, [&] { pmSpawn(hub_, loadThen(hub_, &loaded)); }, [&] { return loaded && !before["B"]; }, {.mayGo = {"gameCard", "pmFocusRing"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(gridRows(hub_), (QStringList{"A,C", "D"}));
        auto after = cardsById(hub_);
        for (const char* id : {"A", "C", "D"}) QVERIFY2(before[id] && after[id] == before[id], id);
        QCOMPARE(hub_->window()->focusWidget(), after["C"].data());
        server_.fault(kGames, reply(next.toStdString()));
        loaded = false;
        r = keeps::watch(
            hub_, [&] { pmSpawn(hub_, loadThen(hub_, &loaded)); }, [&] { return loaded; });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(r.created, 0);
    }

    // Tab runs as the hub is shown: the hero, the grid row by row, then the exam card at the
    // foot; after a reload that puts a new game forward and moves the cards, still so.
    void tabRunsAsShown() {
        server_.fault(kGames, reply(R"({"games":[{"id":"H"},{"id":"A","plays":1},{"id":"B","plays":1},{"id":"C","plays":1},{"id":"D","plays":1}]})"));
        QVERIFY(open());
        QVERIFY(QTest::qWaitFor([&] { return !nav_->isAnimating(); }, 2000));
        QApplication::setActiveWindow(nav_.get());
        // walk starts on the hero and presses Tab until it reaches the exam card, or twenty steps
        // pass, recording each game id or, for widgets without one, the object name.
        const auto walk = [&] {
            QStringList out;
            QWidget* at = hero();
            at->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 20 && at; ++i) {
                const QString id = at->property("gameId").toString();
                out << (id.isEmpty() ? at->objectName() : id);
                if (at->objectName() == QLatin1String("examCard")) break;
                QTest::keyClick(at, Qt::Key_Tab);
                at = QApplication::focusWidget();
            }
            return out;
        };
        QCOMPARE(gridRows(hub_), (QStringList{"A,B", "C,D"}));
        QCOMPARE(walk(), (QStringList{"H", "A", "B", "C", "D", "examCard"}));
        server_.fault(kGames, reply(R"({"games":[{"id":"H","plays":1},{"id":"A","plays":1},{"id":"C","plays":1},{"id":"E"},{"id":"D","plays":1},{"id":"F","plays":1}]})"));
        harness::run(hub_->load());
        // The rows are read right after the load, so pending events are processed first to let
        // them show their new cards.
        QApplication::processEvents();  // the rows show what they now hold
        QCOMPARE(gridRows(hub_), (QStringList{"H,A", "C,D", "F"}));
        // E is now the only unplayed game, so it leads; H, played, joins the grid; the six games
        // fill three rows, the last holding only F.
        QCOMPARE(walk(), (QStringList{"E", "H", "A", "C", "D", "F", "examCard"}));
    }

    // The exam card opens a page on the stack. After popping it, the test waits for the home
    // refresh, then 200 ms more, and the hub must not have reloaded its list.
    void noReloadAfterTheExam() {
        QVERIFY(open());
        server_.clearLog();
        QVERIFY(tap(hub_, "examCard"));
        QCOMPARE(nav_->depth(), 2);
        nav_->pop();
        QVERIFY(QTest::qWaitFor([&] { return gets(QStringLiteral("/api/home")) == 1; }, 5000));
        QTest::qWait(200);
        QCOMPARE(gets(kGames), size_t(0));
    }

    // A drag down past the top of the list reloads it, however short the list.
    void pullToRefresh() {
        // The second reply is delayed by 300 ms so that the refreshing state can be seen before it
        // ends. The drag runs from y 60 down to 260 in steps of 30, which takes the pull past
        // kThreshold, and the release starts the refresh with its indicator shown. One GET brings
        // B as the hero.
        server_.fault(kGames, reply(R"({"games":[{"id":"A"}]})"));
        QVERIFY(open());
        QWidget* viewport = hub_->scrollArea()->viewport();
        server_.clearLog();
        server_.fault(kGames, reply(R"({"games":[{"id":"B"}]})", 300));
        mouse(viewport, QEvent::MouseButtonPress, 60);
        for (int y = 70; y <= 260; y += 30) mouse(viewport, QEvent::MouseMove, y);
        QVERIFY(hub_->pullRefresh()->pull() > PmPullRefresh::kThreshold);
        mouse(viewport, QEvent::MouseButtonRelease, 260);
        QVERIFY(hub_->pullRefresh()->isRefreshing());
        QVERIFY(shown(hub_, "pullRefresh"));
        QVERIFY(QTest::qWaitFor([&] { return !hub_->pullRefresh()->isRefreshing(); }, 5000));
        QCOMPARE(gets(kGames), size_t(1));
        QCOMPARE(hero()->property("gameId").toString(), QStringLiteral("B"));
        // A short drag does nothing.
        mouse(viewport, QEvent::MouseButtonPress, 60);
        mouse(viewport, QEvent::MouseMove, 90);
        mouse(viewport, QEvent::MouseButtonRelease, 90);
        QTest::qWait(200);
        QCOMPARE(gets(kGames), size_t(1));
    }

    // Each entry gives the title, the data path and the dark and bare flags. Note that debate's
    // path is "/api/games/debates", not its id.
    void registry_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("bare");
        QTest::newRow("taxi") << "taxi"
                              << "Taxi driver"
                              << "/api/games/taxi" << true << true;
        QTest::newRow("detective") << "detective"
                                   << "Detective"
                                   << "/api/games/detective" << true << true;
        QTest::newRow("sniper") << "sniper"
                                << "Sound sniper"
                                << "/api/games/sniper" << true << false;
        QTest::newRow("runner") << "runner"
                                << "Voice runner"
                                << "/api/games/runner" << true << false;
        QTest::newRow("debate") << "debate"
                                << "Debate arena"
                                << "/api/games/debates" << false << false;
        QTest::newRow("newsroom") << "newsroom"
                                  << "Newsroom"
                                  << "/api/games/newsroom" << false << true;
        QTest::newRow("gender") << "gender"
                                << "Le or la?"
                                << "/api/games/gender" << true << false;
        QTest::newRow("reading") << "reading"
                                 << "Noticeboard"
                                 << "/api/games/reading" << false << false;
        QTest::newRow("listening") << "listening"
                                   << "Radio Parlemontier"
                                   << "/api/games/listening" << false << false;
        QTest::newRow("builder") << "builder"
                                 << "Sentence builder"
                                 << "/api/games/builder" << false << false;
        QTest::newRow("dictation") << "dictation"
                                   << "Spell it"
                                   << "/api/games/dictation" << false << false;
    }
    // gameScreen must set "gameId" on the page. A page that is, or holds, a GameFrame shows the
    // game's title in its top bar while loading. Otherwise it must be the "gameNotOpen" page.
    void registry() {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(bool, dark);
        QFETCH(bool, bare);
        const auto entry = gameEntry(id);
        QVERIFY(entry);
        QCOMPARE(entry->title, title);
        QCOMPARE(entry->path, path);
        QCOMPARE(entry->dark, dark);
        QCOMPARE(entry->bare, bare);
        std::unique_ptr<QWidget> page(gameScreen(id));
        QVERIFY(page);
        QCOMPARE(page->property("gameId").toString(), id);
        auto* frame = qobject_cast<GameFrame*>(page.get());
        if (!frame) frame = page->findChild<GameFrame*>();  // a game that holds its frame
        if (frame) {
            // A landed game: its loader with its title in the top bar while it loads.
            auto* bar = frame->findChild<GmTopBar*>();
            QVERIFY(bar);
            QCOMPARE(bar->title(), title);
        } else {
            QCOMPARE(page->objectName(), QStringLiteral("gameNotOpen"));
        }
    }

    // Ids are matched exactly: a different case, an empty id, an unknown id and a leading space
    // are all refused.
    void registryRefusesOtherIds_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("capital T") << "Taxi";
        QTest::newRow("empty") << "";
        QTest::newRow("unknown") << "chess";
        QTest::newRow("padded") << " sniper";
    }
    // A refused id still gets a page, not null, since the test dereferences it at once:
    // "gameNotOpen", titled "Games", holding the kGameNotOpen note.
    void registryRefusesOtherIds() {
        QFETCH(QString, id);
        QVERIFY(!gameEntry(id));
        std::unique_ptr<QWidget> page(gameScreen(id));
        QCOMPARE(page->objectName(), QStringLiteral("gameNotOpen"));
        QCOMPARE(page->findChild<GmTopBar*>()->title(), QStringLiteral("Games"));
        QCOMPARE(page->findChild<GmNote*>()->text(), kGameNotOpen);
    }
};

PM_TEST_MAIN(TestGamesHub)
#include "tst_games_hub.moc"
