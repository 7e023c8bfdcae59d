// The games with the keyboard alone, against the stand-in, in the wide frame beside the
// sidebar and in the phone's frame: the sidebar opens the Games tab, Tab and Return open
// each game from the hub, its main control is a few Tabs from where the page arrives, and
// after each round, question, sheet, sending, voice switch or interview the focus is on the
// control that goes on, never back on the page's first control or the window's. Le or la?
// is played to its result with the arrows. The focus ring shows where the keyboard brought
// the focus.

#include "app/screens/frame/shell.h"
#include "app/screens/games/detective/accuse_sheet.h"
#include "app/screens/games/detective/detective.h"
#include "app/screens/games/games.h"
#include "app/screens/games/gender/gender.h"
#include "app/screens/games/listening/listening.h"
#include "app/screens/games/newsroom/newsroom.h"
#include "app/screens/games/play_timer.h"
#include "app/screens/games/reading/reading.h"
#include "app/screens/games/sniper/sniper.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/conversation/conversation.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/navigator.h"
#include "tests/support/fake_speech.h"
#include "tests/support/key_walk.h"
#include "tests/support/road.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPointer>
#include <QTest>

using road::find;

using screentest::focusName;

namespace {}  // namespace

class TestGamesKeysRoad : public QObject {
    Q_OBJECT
    Road road_;
    std::unique_ptr<Shell> shell_;
    keywalk::Walk walk_{[this] { return static_cast<QWidget*>(shell_.get()); }};

    bool settled() {
        return QTest::qWaitFor([&] { return !shell_->navigator()->isAnimating(); }, 5000);
    }
    GamesScreen* hub() const { return qobject_cast<GamesScreen*>(shell_->tabScreen(2)); }
    // The window at a wide or a phone's width, its frame laid out for it.
    bool setWide(bool wide) {
        if (shell_->isWide() != wide) shell_->resize(wide ? 1280 : 420, wide ? 820 : 880);
        return QTest::qWaitFor([&] { return shell_->isWide() == wide; }, 5000);
    }

    // From the hub, Tab to the game's card and Return; the game's body once it is there.
    template <class Body>
    Body* openFromHub(const QString& id, const QString& bodyName) {
        // A game an earlier case left open goes first.
        Navigator* nav = shell_->navigator();
        while (nav->depth() > 1) nav->close(nav->top());
        if (!QTest::qWaitFor([&] { return !nav->isAnimating() && hub()->isVisible(); }, 5000)) return nullptr;
        GamesScreen* games = hub();
        QWidget* card = nullptr;
        for (QWidget* c : games->findChildren<QWidget*>())
            if ((c->objectName() == QLatin1String("gameCard") || c->objectName() == QLatin1String("gameHero")) && c->property("gameId").toString() == id && c->isVisible())
                card = c;
        if (!card) return nullptr;
        walk_.trail.clear();
        for (int i = 0; i < keywalk::kMaxTabs && keywalk::focused() != card; ++i) {
            walk_.key(Qt::Key_Tab);
            walk_.trail << focusName();
        }
        if (keywalk::focused() != card) return nullptr;
        walk_.key(Qt::Key_Return);
        QPointer<Body> body;
        const bool arrived = QTest::qWaitFor(
            [&] { return (body = shell_->navigator()->findChild<Body*>(bodyName)) && body->isVisible() && !shell_->navigator()->isAnimating(); }, 10000);
        return arrived ? body.data() : nullptr;
    }
    // Leaves a game's result with Return on "Done"; the hub is shown again.
    bool leaveResult(QWidget* within) {
        if (walk_.tabs(within, QStringLiteral("resultDone")) < 0) return false;
        walk_.key(Qt::Key_Return);
        return QTest::qWaitFor([&] { return shell_->navigator()->depth() == 1 && !shell_->navigator()->isAnimating(); }, 5000);
    }

    // A suspect questioned from the keyboard: the talk ends with its close button and
    // "finish", the replay with its back button, all by keys, and the case page gives the
    // focus back to that suspect's button.
    void interviewComesBack(Detective* d) {
        QVERIFY2(walk_.tabs(d, QStringLiteral("detective.question.0")) >= 0, walk_.missed(QStringLiteral("detective.question.0")).constData());
        walk_.key(Qt::Key_Return);
        Navigator* nav = shell_->navigator();
        QPointer<ConversationScreen> talk = road_.conversationOnTop(*nav);
        QVERIFY2(talk, qPrintable(road_.error()));
        QVERIFY(settled());
        // One question, aloud: a talk with something said asks how to leave it.
        const QString fr = QStringLiteral("Où étiez-vous jeudi après-midi ?");
        road_.script(fr);
        QVERIFY2(road_.sayInto(talk, fr), qPrintable(road_.error()));
        QVERIFY(QTest::qWaitFor([&] { return talk->micState() == MicState::ready && !talk->heard().isEmpty(); }, 15000));
        QVERIFY2(walk_.tabs(talk, QStringLiteral("talk.close")) >= 0, walk_.missed(QStringLiteral("talk.close")).constData());
        walk_.key(Qt::Key_Return);
        QPointer<QWidget> leave;
        QVERIFY(QTest::qWaitFor([&] { return (leave = road::shown(nav, QStringLiteral("talk.leaveSheet"))) != nullptr && !nav->isAnimating(); }, 5000));
        QVERIFY2(walk_.tabs(leave, QStringLiteral("talk.leaveFinish")) >= 0, walk_.missed(QStringLiteral("talk.leaveFinish")).constData());
        walk_.key(Qt::Key_Return);
        QPointer<QWidget> replay;
        QVERIFY(QTest::qWaitFor([&] { return (replay = nav->top()) && replay->inherits("ReplayScreen") && !nav->isAnimating(); }, 15000));
        QVERIFY2(walk_.tabs(replay, QStringLiteral("replay.back")) >= 0, walk_.missed(QStringLiteral("replay.back")).constData());
        walk_.key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !replay && !nav->isAnimating() && !d->interviewing(); }, 10000));
        QCOMPARE(d->page(), Detective::Page::caseFile);
        QVERIFY2(QTest::qWaitFor([&] { return keywalk::isOn(d, QStringLiteral("detective.question.0")); }, 2000),
                 keywalk::lost(QStringLiteral("detective.question.0")).constData());
        QVERIFY2(keywalk::unringed(QStringLiteral("detective.question.0")).isEmpty(), keywalk::unringed(QStringLiteral("detective.question.0")).constData());
    }

private slots:
    void initTestCase() {
        QVERIFY2(road_.start({.speechFinishMs = 20, .microphone = false}), qPrintable(road_.error()));
        shell_ = road_.openShell(1280, 820);
        QVERIFY(keywalk::activate(shell_.get()));
        // The sidebar's "Games", with the keyboard.
        QVERIFY(QTest::qWaitFor([&] { return find(shell_.get(), QStringLiteral("sideTabGames")) != nullptr; }, 10000));
        QVERIFY2(walk_.tabs(shell_.get(), QStringLiteral("sideTabGames")) >= 0, walk_.missed(QStringLiteral("sideTabGames")).constData());
        walk_.key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return hub()->isVisible() && hub()->games().has_value(); }, 10000));
    }
    void cleanupTestCase() {
        shell_.reset();
        road_.stop();
    }
    // Each case runs in the frame its row names; the window crosses to it by a resize.
    void init() {
        // The learner's window is the active one at the start of each case.
        if (QApplication::activeWindow() != shell_.get()) {
            QApplication::setActiveWindow(shell_.get());
            QVERIFY(QTest::qWaitForWindowActive(shell_.get()));
        }
        if (QTest::currentDataTag() == nullptr) return;
        QVERIFY(setWide(QByteArray(QTest::currentDataTag()) == "wide"));
    }

    // The hub's hero, the game put forward, is the first control of the tab.
    void hubsMainControlIsNear() {
        QVERIFY(setWide(true));
        QWidget* hero = find(hub(), QStringLiteral("gameHero"));
        QVERIFY(hero && hero->isVisible());
        QVERIFY2(walk_.tabs(shell_.get(), QStringLiteral("sideTabGames")) >= 0, walk_.missed(QStringLiteral("sideTabGames")).constData());
        // Past the sidebar's last row, the first stop in the tab is the hero: no scroll area
        // or label takes a Tab before it.
        walk_.trail.clear();
        for (int i = 0; i < keywalk::kMaxTabs && !(keywalk::focused() && hub()->isAncestorOf(keywalk::focused())); ++i) {
            walk_.key(Qt::Key_Tab);
            walk_.trail << focusName();
        }
        QVERIFY2(keywalk::isOn(hub(), QStringLiteral("gameHero")), walk_.missed(QStringLiteral("gameHero")).constData());
    }

    // Each round's cards go; the next round's first card has the focus, then the result's
    // first button.
    void soundSniper_data() { keywalk::frames(); }
    void soundSniper() {
        SniperPlay* play = openFromHub<SniperPlay>(QStringLiteral("sniper"), QStringLiteral("sniperPlay"));
        QVERIFY2(play, walk_.missed(QStringLiteral("sniper")).constData());
        const int tabs = walk_.tabs(play, QStringLiteral("card.a"));
        QVERIFY2(tabs >= 0 && tabs <= keywalk::kArrivalTabs, walk_.missed(QStringLiteral("card.a")).constData());
        const int rounds = int(asMaps(field(*qobject_cast<GameFrame*>(shell_->navigator()->top())->data(), "rounds")).size());
        QVERIFY(rounds >= 2);
        for (int i = 0; i < rounds; ++i) {
            QVERIFY2(keywalk::isOn(play, QStringLiteral("card.a")), keywalk::lost(QStringLiteral("card.a")).constData());
            walk_.key(Qt::Key_Space);
            QVERIFY(QTest::qWaitFor([&] { return play->picked().has_value(); }, 2000));
            play->nextTimer()->fire();
        }
        QVERIFY(QTest::qWaitFor([&] { return play->isOver(); }, 2000));
        QVERIFY2(keywalk::isOn(play, QStringLiteral("playAgain")), keywalk::lost(QStringLiteral("playAgain")).constData());
        QVERIFY(leaveResult(play));
    }

    // After each question the next one's first answer has the focus; after the last, the
    // result's first button.
    void noticeboard_data() { keywalk::frames(); }
    void noticeboard() {
        ReadingPlay* play = openFromHub<ReadingPlay>(QStringLiteral("reading"), QStringLiteral("readingPlay"));
        QVERIFY2(play, walk_.missed(QStringLiteral("reading")).constData());
        const int tabs = walk_.tabs(play, QStringLiteral("quiz.option.0"));
        QVERIFY2(tabs >= 0 && tabs <= keywalk::kArrivalTabs, walk_.missed(QStringLiteral("quiz.option.0")).constData());
        while (!play->isOver()) {
            QVERIFY2(keywalk::isOn(play->quiz(), QStringLiteral("quiz.option.0")), keywalk::lost(QStringLiteral("quiz.option.0")).constData());
            walk_.key(Qt::Key_Space);
            QVERIFY2(walk_.tabs(play->quiz(), QStringLiteral("quiz.next"), 6) >= 0, walk_.missed(QStringLiteral("quiz.next")).constData());
            walk_.key(Qt::Key_Return);
        }
        QVERIFY2(keywalk::isOn(play, QStringLiteral("playAgain")), keywalk::lost(QStringLiteral("playAgain")).constData());
        QVERIFY(leaveResult(play));
    }

    // The play button, each question's first answer, "Show the text", the next recording,
    // the next recording's play button, and at the end the result's first button.
    void radio_data() { keywalk::frames(); }
    void radio() {
        ListeningPlay* play = openFromHub<ListeningPlay>(QStringLiteral("listening"), QString());
        QVERIFY2(play, walk_.missed(QStringLiteral("listening")).constData());
        const int tabs = walk_.tabs(play, QStringLiteral("radioPlay"));
        QVERIFY2(tabs >= 0 && tabs <= keywalk::kArrivalTabs, walk_.missed(QStringLiteral("radioPlay")).constData());
        while (!play->isOver()) {
            QVERIFY2(keywalk::isOn(play, QStringLiteral("radioPlay")), keywalk::lost(QStringLiteral("radioPlay")).constData());
            walk_.key(Qt::Key_Space);
            QVERIFY(QTest::qWaitFor([&] { return play->quiz() != nullptr && play->quiz()->isVisible(); }, 3000));
            QVERIFY(QTest::qWaitFor([&] { return !play->isPlaying(); }, 5000));
            // The play button keeps the focus while the recording plays; the first answer is near.
            QVERIFY2(keywalk::isOn(play, QStringLiteral("radioPlay")), keywalk::lost(QStringLiteral("radioPlay")).constData());
            const int toAnswer = walk_.tabs(play->quiz(), QStringLiteral("quiz.option.0"));
            QVERIFY2(toAnswer >= 0 && toAnswer <= keywalk::kArrivalTabs, walk_.missed(QStringLiteral("quiz.option.0")).constData());
            while (!play->inReview()) {
                QVERIFY2(keywalk::isOn(play->quiz(), QStringLiteral("quiz.option.0")), keywalk::lost(QStringLiteral("quiz.option.0")).constData());
                walk_.key(Qt::Key_Space);
                QVERIFY2(walk_.tabs(play->quiz(), QStringLiteral("quiz.next"), 6) >= 0, walk_.missed(QStringLiteral("quiz.next")).constData());
                walk_.key(Qt::Key_Return);
            }
            QVERIFY2(keywalk::isOn(play, QStringLiteral("showText")), keywalk::lost(QStringLiteral("showText")).constData());
            walk_.key(Qt::Key_Return);
            QVERIFY2(keywalk::isOn(play, QStringLiteral("nextRecording")), keywalk::lost(QStringLiteral("nextRecording")).constData());
            walk_.key(Qt::Key_Return);
        }
        QVERIFY2(keywalk::isOn(play, QStringLiteral("playAgain")), keywalk::lost(QStringLiteral("playAgain")).constData());
        QVERIFY(leaveResult(play));
    }

    // "Start" has the focus when the game opens and Return starts the sprint; the arrows
    // answer every word until the clock runs out, and the result's first button has the focus.
    void leOrLaWithTheArrows_data() { keywalk::frames(); }
    void leOrLaWithTheArrows() {
        GenderPlay* play = openFromHub<GenderPlay>(QStringLiteral("gender"), QStringLiteral("genderPlay"));
        QVERIFY2(play, walk_.missed(QStringLiteral("gender")).constData());
        qint64 now = 0;
        play->setClock([&now] { return now; });
        QVERIFY2(keywalk::isOn(play, QStringLiteral("start")), keywalk::lost(QStringLiteral("start")).constData());
        // The keyboard brought the learner here: "Start" shows it.
        QVERIFY2(keywalk::unringed(QStringLiteral("start")).isEmpty(), keywalk::unringed(QStringLiteral("start")).constData());
        QVERIFY(!find(play, QStringLiteral("start"))->accessibleName().isEmpty());
        walk_.key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return play->phase() == GenderPlay::Phase::play; }, 2000));
        QVERIFY2(keywalk::focused() == play, keywalk::lost(QStringLiteral("the play area")).constData());
        QVERIFY(!play->accessibleName().isEmpty());
        for (int i = 0; i < 6; ++i) {
            const bool masculine = str(play->current()["gender"]) == QLatin1String("m");
            walk_.key(masculine ? Qt::Key_Left : Qt::Key_Right);
            QCOMPARE(play->played(), i + 1);
            play->nextTimer()->fire();
            now += 1000;
        }
        QCOMPARE(play->right(), 6);
        now += GenderPlay::kSeconds * 1000;
        play->tick();
        QCOMPARE(play->phase(), GenderPlay::Phase::over);
        QVERIFY2(keywalk::isOn(play, QStringLiteral("playAgain")), keywalk::lost(QStringLiteral("playAgain")).constData());
        QVERIFY2(keywalk::unringed(QStringLiteral("playAgain")).isEmpty(), keywalk::unringed(QStringLiteral("playAgain")).constData());
        // The next stop is the result's other button: the play area is no stop any more.
        walk_.key(Qt::Key_Tab);
        QVERIFY2(keywalk::isOn(play, QStringLiteral("resultDone")), keywalk::lost(QStringLiteral("resultDone")).constData());
        QVERIFY(leaveResult(play));
    }

    // A task opens with its text field focused: what is typed at once is in the draft.
    // Back, the list is the same and its task has the focus again.
    void newsroomTypesAtOnce_data() { keywalk::frames(); }
    void newsroomTypesAtOnce() {
        Newsroom* room = openFromHub<Newsroom>(QStringLiteral("newsroom"), QStringLiteral("newsroom"));
        QVERIFY2(room, walk_.missed(QStringLiteral("newsroom")).constData());
        QPointer<QWidget> list = find(room, QStringLiteral("newsroom.list"));
        const int tabs = walk_.tabs(room, QStringLiteral("newsroom.task.0"));
        QVERIFY2(tabs >= 0 && tabs <= keywalk::kArrivalTabs, walk_.missed(QStringLiteral("newsroom.task.0")).constData());
        walk_.key(Qt::Key_Return);
        QCOMPARE(room->page(), Newsroom::Page::writing);
        QVERIFY2(keywalk::isOn(room, QStringLiteral("newsroom.text")), keywalk::lost(QStringLiteral("newsroom.text")).constData());
        QTest::keyClicks(keywalk::focused(), QStringLiteral("Bonjour"));
        QCOMPARE(room->draft(), QStringLiteral("Bonjour"));
        walk_.key(Qt::Key_Escape);
        QCOMPARE(room->page(), Newsroom::Page::list);
        QCOMPARE(find(room, QStringLiteral("newsroom.list")), list.data());
        QVERIFY2(keywalk::isOn(room, QStringLiteral("newsroom.task.0")), keywalk::lost(QStringLiteral("newsroom.task.0")).constData());
        // The kept draft reopens with the cursor after it: what is typed next follows it.
        walk_.key(Qt::Key_Return);
        QVERIFY2(keywalk::isOn(room, QStringLiteral("newsroom.text")), keywalk::lost(QStringLiteral("newsroom.text")).constData());
        QTest::keyClicks(keywalk::focused(), QStringLiteral(", hier soir le maire a ouvert la nouvelle salle du quartier."));
        QCOMPARE(room->draft(), QStringLiteral("Bonjour, hier soir le maire a ouvert la nouvelle salle du quartier."));
        // Sent from the keyboard: the reading page holds the focus, then the corrected page's
        // first control; "Write another" goes back to the task on the list.
        QVERIFY2(walk_.tabs(room, QStringLiteral("newsroom.send"), 6) >= 0, walk_.missed(QStringLiteral("newsroom.send")).constData());
        walk_.key(Qt::Key_Return);
        QCOMPARE(room->page(), Newsroom::Page::reading);
        QVERIFY2(keywalk::isOn(room, QStringLiteral("newsroom.reading")), keywalk::lost(QStringLiteral("newsroom.reading")).constData());
        QVERIFY(QTest::qWaitFor([&] { return room->page() == Newsroom::Page::corrected; }, 15000));
        QVERIFY2(keywalk::unringed(QStringLiteral("newsroom.another")).isEmpty(), keywalk::unringed(QStringLiteral("newsroom.another")).constData());
        QVERIFY(room->isAncestorOf(keywalk::focused()));
        walk_.key(Qt::Key_Return);
        QCOMPARE(room->page(), Newsroom::Page::list);
        QVERIFY2(keywalk::isOn(room, QStringLiteral("newsroom.task.0")), keywalk::lost(QStringLiteral("newsroom.task.0")).constData());
        walk_.key(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return shell_->navigator()->depth() == 1 && !shell_->navigator()->isAnimating(); }, 5000));
    }

    // A case opens on its briefing; the accusation sheet takes the focus on its first
    // suspect and keeps Tab among its suspects; Esc closes it and "I know who did it" has
    // the focus again; a suspect questioned has it back after the talk and its replay; Esc
    // goes back to the list, on the case that was opened.
    void detectiveSheetKeepsTab_data() { keywalk::frames(); }
    void detectiveSheetKeepsTab() {
        Detective* d = openFromHub<Detective>(QStringLiteral("detective"), QStringLiteral("detective"));
        QVERIFY2(d, walk_.missed(QStringLiteral("detective")).constData());
        const int tabs = walk_.tabs(d, QStringLiteral("detective.case.0"));
        QVERIFY2(tabs >= 0 && tabs <= keywalk::kArrivalTabs, walk_.missed(QStringLiteral("detective.case.0")).constData());
        walk_.key(Qt::Key_Return);
        QCOMPARE(d->page(), Detective::Page::caseFile);
        QVERIFY2(keywalk::isOn(d, QStringLiteral("detective.hear")), keywalk::lost(QStringLiteral("detective.hear")).constData());
        QVERIFY2(walk_.tabs(d, QStringLiteral("detective.know")) >= 0, walk_.missed(QStringLiteral("detective.know")).constData());
        walk_.key(Qt::Key_Return);
        QVERIFY(d->sheetShown());
        QVERIFY2(keywalk::isOn(d->sheet(), QStringLiteral("detective.accuse.0")), keywalk::lost(QStringLiteral("detective.accuse.0")).constData());
        QStringList visited;
        for (int i = 0; i < 2 * d->sheet()->cardCount() + 1; ++i) {
            walk_.key(i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab, i % 3 == 2 ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY2(keywalk::focused() && d->sheet()->isAncestorOf(keywalk::focused()), keywalk::lost(QStringLiteral("a suspect of the sheet")).constData());
            QVERIFY(!keywalk::focused()->accessibleName().isEmpty());
            visited << focusName();
        }
        for (int i = 0; i < d->sheet()->cardCount(); ++i) QVERIFY2(visited.contains(QStringLiteral("detective.accuse.%1").arg(i)), qPrintable(visited.join(", ")));
        walk_.key(Qt::Key_Escape);
        QVERIFY(!d->sheetShown());
        QVERIFY2(keywalk::isOn(d, QStringLiteral("detective.know")), keywalk::lost(QStringLiteral("detective.know")).constData());
        interviewComesBack(d);
        if (QTest::currentTestFailed()) return;
        walk_.key(Qt::Key_Escape);
        QCOMPARE(d->page(), Detective::Page::list);
        QVERIFY2(keywalk::isOn(d, QStringLiteral("detective.case.0")), keywalk::lost(QStringLiteral("detective.case.0")).constData());
        walk_.key(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return shell_->navigator()->depth() == 1 && !shell_->navigator()->isAnimating(); }, 5000));
    }

    // The voice switch is one stop: the arrows choose the other voice, whose frame loads
    // with the keyboard on its chip, and back again.
    void radioVoiceSwitchKeepsTheFocus_data() { keywalk::frames(); }
    void radioVoiceSwitchKeepsTheFocus() {
        QPointer<ListeningPlay> play = openFromHub<ListeningPlay>(QStringLiteral("listening"), QString());
        QVERIFY2(play, walk_.missed(QStringLiteral("listening")).constData());
        auto* game = qobject_cast<ListeningGame*>(shell_->navigator()->top());
        QVERIFY(game);
        const int tabs = walk_.tabs(play, QStringLiteral("voiceStandard"));
        QVERIFY2(tabs >= 0 && tabs <= keywalk::kArrivalTabs, walk_.missed(QStringLiteral("voiceStandard")).constData());
        // One stop: the next Tab leaves the switch for the play button.
        walk_.key(Qt::Key_Tab);
        QVERIFY2(keywalk::isOn(play, QStringLiteral("radioPlay")), keywalk::lost(QStringLiteral("radioPlay")).constData());
        walk_.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(keywalk::isOn(play, QStringLiteral("voiceStandard")), keywalk::lost(QStringLiteral("voiceStandard")).constData());
        const struct {
            int arrow;
            bool quebec;
            const char* chip;
        } steps[] = {{Qt::Key_Right, true, "voiceQuebec"}, {Qt::Key_Left, false, "voiceStandard"}};
        for (const auto& step : steps) {
            QPointer<GameFrame> was = game->frame();
            walk_.key(step.arrow);
            QVERIFY(QTest::qWaitFor([&] { return game->quebec() == step.quebec && game->frame() != was && game->frame()->body() && game->frame()->body()->isVisible(); },
                                    5000));
            QVERIFY(QTest::qWaitFor([&] { return keywalk::isOn(game->frame(), QString::fromLatin1(step.chip)); }, 2000));
            QVERIFY2(keywalk::unringed(QString::fromLatin1(step.chip)).isEmpty(), keywalk::unringed(QString::fromLatin1(step.chip)).constData());
            QCOMPARE(pmChecked(qobject_cast<kit::Pressable*>(keywalk::focused())), true);
        }
        walk_.key(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return shell_->navigator()->depth() == 1 && !shell_->navigator()->isAnimating(); }, 5000));
    }
};

PM_TEST_MAIN(TestGamesKeysRoad)
#include "tst_games_keys_road.moc"
