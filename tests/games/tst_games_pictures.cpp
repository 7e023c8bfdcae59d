// Renders the games hub (phone and wide) and each game at its start, in the middle of a
// round and on its result, against the stand-in's content, and checks that each picture
// shows something. With PM_SHOTS_DIR set, the pictures are written there as PNG files:
//     PM_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen build/tests/tst_games_pictures

#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/frame/shell.h"
#include "app/screens/games/games.h"
#include "app/screens/games/builder/builder.h"
#include "app/screens/games/dictation/dictation.h"
#include "app/screens/games/gender/gender.h"
#include "app/screens/games/listening/listening.h"
#include "app/screens/games/play_timer.h"
#include "app/screens/games/reading/reading.h"
#include "app/screens/games/registry.h"
#include "app/screens/games/sniper/sniper.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "tests/games/game_driver.h"
#include "tests/support/pictures.h"

#include <QLineEdit>
#include <QPointer>

using namespace kit;

using namespace gametest;

// Drives the games hub and each game through a scripted path, one fresh session per test function
// and data row. init starts a session on the shared test server and makes fake speech finish after
// 30 ms. openGame replaces nav_ with a game screen sized by the data row and waits for its play
// widget. Each game function taps or calls play methods to reach a miss and a result, waits until
// the server has received the game's result, then shoots it, while the hub functions build their
// own Shell instead of using nav_.
class TestGamesPictures : public QObject {
    Q_OBJECT
    TestServer server_;
    // Replaced in each init by startSession, so fake state such as the speech timing set here or
    // in listening never leaks between rows.
    Fakes fakes_;
    // Owns the shown game screen; openGame overwrites it and cleanup resets it, so each row closes
    // its window before the next one opens.
    std::unique_ptr<Navigator> nav_;

    // Each game is drawn phone and wide: the data row names the width and ends the picture's name.
    static bool wide() { return QTest::currentDataTag() && qstrcmp(QTest::currentDataTag(), "wide") == 0; }
    // The name gets the "games-" prefix and, on the wide row, a "-wide" suffix: "sniper-1-start"
    // becomes "games-sniper-1-start-wide" there and "games-sniper-1-start" on the phone row.
    void shoot(QWidget* w, const QString& name, int settleMs = 700) {
        pictures::shoot(w, QStringLiteral("games-") + name + (wide() ? QStringLiteral("-wide") : QString()), settleMs);
    }
    template <class Play>
    Play* openGame(const QString& id) {
        // Phone rows get a 420x860 window and wide rows 1280x860, the same widths hub_data gives
        // the hub.
        nav_ = show(gameScreen(id), {wide() ? 1280 : 420, 860});
        auto* frame = qobject_cast<GameFrame*>(nav_->top());
        // The listening screen is not a GameFrame itself, so its frame is taken from it instead of
        // from top().
        if (auto* radio = qobject_cast<ListeningGame*>(nav_->top())) frame = radio->frame();
        // The body appears only after the frame has loaded its data; after 5 s, or if the body is
        // not a Play, this returns null and the caller's QVERIFY fails.
        if (!frame || !QTest::qWaitFor([&] { return frame->body() != nullptr; }, 5000)) return nullptr;
        return qobject_cast<Play*>(frame->body());
    }

private slots:
    // Started once for the whole class, while sessions are made per row in init.
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        fakes_ = startSession(server_);
        // Spoken prompts end after 30 ms, so games that wait on speech move on without real audio.
        fakes_.speech->finishAfterMs = 30;
    }
    void cleanup() { nav_.reset(); }

    // Every other _data function reuses these rows, and wide() matches the "wide" tag.
    void hub_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 420;
        QTest::newRow("wide") << 1280;
    }
    void hub() {
        QFETCH(int, width);
        // Uses the token of the session init opened, so the two posted results belong to the shown
        // user and the hub loads with results for gender and reading.
        const QString token = *Api::I().token();
        for (const char* game : {"gender", "reading"})
            server_.call(QStringLiteral("POST"), QStringLiteral("/api/games/result"), Json{{"game", game}, {"score", 85}}, token);
        auto shell = std::make_unique<Shell>();
        shell->resize(width, 860);
        shell->show();
        // Tab 2 is the games tab; tabScreen(2) is checked below to be a GamesScreen.
        shell->goTo(2);
        auto* hub = qobject_cast<GamesScreen*>(shell->tabScreen(2));
        QVERIFY(hub);
        // The hub fetches its list asynchronously; shooting before it arrives would show an empty
        // screen.
        QVERIFY(QTest::qWaitFor([&] { return hub->games().has_value(); }, 5000));
        shoot(shell.get(), QStringLiteral("hub"));
    }

    // As at start-up: the frame opens on Today and the Games tab loads and lays itself out
    // unseen; shown later, its chips are pills of one line (or of the lines their width
    // needs), never the tall ovals of a height asked for while it was laid out hidden.
    void hubFirstShow_data() { hub_data(); }
    // Unlike hub, this waits for the games to load while tab 2 is still hidden and only then
    // switches to it.
    void hubFirstShow() {
        QFETCH(int, width);
        auto shell = std::make_unique<Shell>();
        shell->resize(width, 860);
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
        auto* hub = qobject_cast<GamesScreen*>(shell->tabScreen(2));
        QVERIFY(hub);
        QVERIFY(QTest::qWaitFor([&] { return hub->games().has_value(); }, 5000));
        QVERIFY(!hub->isVisible());
        // Lets the hidden hub finish its layout before it is shown.
        QVERIFY(pictures::settle(shell.get(), 200));
        shell->goTo(2);
        shoot(shell.get(), QStringLiteral("hub-first-show"));
        int chips = 0;
        for (GmChip* c : hub->findChildren<GmChip*>()) {
            if (!c->isVisibleTo(hub)) continue;
            ++chips;
            // The chip's height for its current width; one extra pixel is allowed for rounding,
            // and height below width rules out the tall ovals.
            const int fits = c->heightForWidth(c->width());
            QVERIFY2(c->height() <= fits + 1 && c->height() < c->width(),
                     qPrintable(QStringLiteral("%1 \"%2\" is %3x%4, its text needs %5 px").arg(c->objectName(), c->text()).arg(c->width()).arg(c->height()).arg(fits)));
        }
        // More than three visible chips are required, so the loop cannot pass by checking nothing.
        QVERIFY(chips > 3);
    }

    void sniper_data() { hub_data(); }
    void sniper() {
        auto* play = openGame<SniperPlay>(QStringLiteral("sniper"));
        QVERIFY(play);
        shoot(nav_.get(), QStringLiteral("sniper-1-start"));
        auto* frame = qobject_cast<GameFrame*>(nav_->top());
        const Json rounds = (*frame->data())["rounds"];
        // Picks whichever of "a" and "b" is not round 0's answer, so the first tap is a miss.
        const std::string miss = rounds[0]["answer"] == "a" ? "b" : "a";
        QVERIFY(tap(play, QStringLiteral("card.") + qs(miss)));
        shoot(nav_.get(), QStringLiteral("sniper-2-miss"), 500);
        // Round 0 was already answered by the miss, so only later rounds tap the right card;
        // firing nextTimer advances at once instead of waiting for it.
        for (size_t i = 0; i < rounds.size(); ++i) {
            if (i > 0) QVERIFY(tap(play, QStringLiteral("card.") + qs(rounds[i]["answer"].get<std::string>())));
            play->nextTimer()->fire();
        }
        QVERIFY(QTest::qWaitFor([&] { return !posted(server_, "sniper").empty(); }, 5000));
        shoot(nav_.get(), QStringLiteral("sniper-3-result"), 1500);
    }

    void reading_data() { hub_data(); }
    void reading() {
        auto* play = openGame<ReadingPlay>(QStringLiteral("reading"));
        QVERIFY(play);
        shoot(nav_.get(), QStringLiteral("reading-1-start"));
        const Json& q = play->items()[0]["questions"][0];
        // Option 1 when the right answer is 0, otherwise option 0, so the first pick is always
        // wrong.
        const int wrong = q["a"].get<int>() == 0 ? 1 : 0;
        QVERIFY(tap(play->quiz(), QStringLiteral("quiz.option.%1").arg(wrong)));
        shoot(nav_.get(), QStringLiteral("reading-2-answered"));
        while (!play->isOver()) {
            Quiz* quiz = play->quiz();
            // The first question was answered above, so it only needs "next"; the others take
            // option 0 first.
            if (!quiz->picked()) QVERIFY(tap(quiz, "quiz.option.0"));
            QVERIFY(tap(quiz, "quiz.next"));
        }
        QVERIFY(QTest::qWaitFor([&] { return !posted(server_, "reading").empty(); }, 5000));
        shoot(nav_.get(), QStringLiteral("reading-3-result"), 1500);
    }

    void gender_data() { hub_data(); }
    void gender() {
        auto* play = openGame<GenderPlay>(QStringLiteral("gender"));
        QVERIFY(play);
        // The play reads time from this fake clock, so the test moves time only by changing now
        // and calling tick.
        qint64 now = 0;
        play->setClock([&now] { return now; });
        shoot(nav_.get(), QStringLiteral("gender-1-ready"));
        QVERIFY(tap(play, "start"));
        // Three right answers, each followed by firing nextTimer to go straight to the next word.
        for (int i = 0; i < 3; ++i) {
            play->answer(str(play->current()["gender"]));
            play->nextTimer()->fire();
        }
        // Moves the fake clock 37 400 ms ahead; tick makes the play read it before the wrong
        // answer is shot.
        now += 37'400;
        play->tick();
        const QString g = str(play->current()["gender"]);
        // Answers "f" when the word is "m" and "m" otherwise, so this answer is wrong.
        play->answer(g == "m" ? "f" : "m");
        shoot(nav_.get(), QStringLiteral("gender-2-wrong"), 450);
        // 47 400 ms in all on the fake clock; the wait below expects this tick to end the game and
        // post its result.
        now += 10'000;
        play->tick();
        QVERIFY(QTest::qWaitFor([&] { return !posted(server_, "gender").empty(); }, 5000));
        shoot(nav_.get(), QStringLiteral("gender-3-result"), 1500);
    }

    void listening_data() { hub_data(); }
    void listening() {
        // With -1 the speech does not finish on its own, so the questions can be shot while the
        // recording still counts as playing; finish() ends it below.
        fakes_.speech->finishAfterMs = -1;
        auto* play = openGame<ListeningPlay>(QStringLiteral("listening"));
        QVERIFY(play);
        shoot(nav_.get(), QStringLiteral("listening-1-start"));
        play->playButton()->tap();
        QVERIFY(QTest::qWaitFor([&] { return play->quiz() != nullptr; }, 2000));
        shoot(nav_.get(), QStringLiteral("listening-2-questions"), 600);
        fakes_.speech->finish();
        while (!play->isOver()) {
            // Starts the recording again when the play has not yet played it.
            if (play->plays() == 0) play->playButton()->tap();
            // In the question phase option 0 is answered and the loop goes on; in review the first
            // recording shows its text once for the picture.
            if (!play->inReview()) {
                Quiz* quiz = play->quiz();
                QVERIFY(tap(quiz, "quiz.option.0"));
                QVERIFY(tap(quiz, "quiz.next"));
                continue;
            }
            if (play->at() == 0 && !play->showsText()) {
                QVERIFY(tap(play, "showText"));
                shoot(nav_.get(), QStringLiteral("listening-3-text"), 600);
            }
            QVERIFY(tap(play, "nextRecording"));
        }
        QVERIFY(QTest::qWaitFor([&] { return !posted(server_, "listening").empty(); }, 5000));
        shoot(nav_.get(), QStringLiteral("listening-4-result"), 1500);
    }

    void dictation_data() { hub_data(); }
    void dictation() {
        auto* play = openGame<DictationPlay>(QStringLiteral("dictation"));
        QVERIFY(play);
        shoot(nav_.get(), QStringLiteral("dictation-1-start"));
        auto* frame = qobject_cast<GameFrame*>(nav_->top());
        const Json items = (*frame->data())["items"];
        // The first item's French text passed through bare, expected to differ from the answer
        // only in accents.
        play->answerField()->setText(DictationPlay::bare(qs(items[0]["fr"].get<std::string>())));
        // The main button alternates: this tap checks the answer, the next one moves on.
        play->mainButton()->tap();
        shoot(nav_.get(), QStringLiteral("dictation-2-accents"), 600);
        play->mainButton()->tap();
        // A misspelled answer for the second item, so the shot shows a wrong answer.
        play->answerField()->setText(QStringLiteral("je vai a la boulangeri"));
        play->mainButton()->tap();
        shoot(nav_.get(), QStringLiteral("dictation-3-wrong"), 600);
        play->mainButton()->tap();
        while (!play->isOver()) {
            // Each remaining item gets "x", then one tap to check and one to move on.
            play->answerField()->setText(QStringLiteral("x"));
            play->mainButton()->tap();
            play->mainButton()->tap();
        }
        QVERIFY(QTest::qWaitFor([&] { return !posted(server_, "dictation").empty(); }, 5000));
        shoot(nav_.get(), QStringLiteral("dictation-4-result"), 1500);
    }

    void builder_data() { hub_data(); }
    void builder() {
        auto* play = openGame<BuilderPlay>(QStringLiteral("builder"));
        QVERIFY(play);
        shoot(nav_.get(), QStringLiteral("builder-1-start"));
        // Places every bank word in bank order.
        for (int i = 0; i < play->bank().size(); ++i) play->place(i);
        // The bank's own order is never the sentence's (the first sentences have several words).
        play->check();
        shoot(nav_.get(), QStringLiteral("builder-2-wrong"), 600);
        while (!play->isOver()) {
            while (!play->picked().isEmpty() && play->state() != BuilderPlay::St::right) play->takeBack(play->picked()[0]);
            if (play->state() != BuilderPlay::St::right) {
                auto* frame = qobject_cast<GameFrame*>(nav_->top());
                // The words the current item's French sentence splits into, in order.
                const QStringList target = BuilderPlay::split(str((*frame->data())["items"][size_t(play->at())]["fr"]));
                QList<int> used;
                for (const QString& w : target)
                    for (int k = 0; k < play->bank().size(); ++k)
                        if (play->bank()[k] == w && !used.contains(k)) {
                            used << k;
                            play->place(k);
                            break;
                        }
                play->check();
            }
            // Only the first item's right answer is shot.
            if (play->at() == 0) shoot(nav_.get(), QStringLiteral("builder-3-right"), 500);
            play->next();
        }
        QVERIFY(QTest::qWaitFor([&] { return !posted(server_, "builder").empty(); }, 5000));
        shoot(nav_.get(), QStringLiteral("builder-4-result"), 1500);
    }
};

PM_TEST_MAIN(TestGamesPictures)
#include "tst_games_pictures.moc"
