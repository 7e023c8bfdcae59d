// Each game shows a step that keeps its page's shape by updating the widgets that stay:
// an answer, a pick, a typed letter, a stopped recording, a case or a task opened and
// left, a debate opened and closed. Nothing that stays is destroyed, the focused control
// keeps the focus and no scroll moves.

#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/games/debate/debate.h"
#include "app/screens/games/detective/detective.h"
#include "app/screens/games/dictation/dictation.h"
#include "app/screens/games/gender/gender.h"
#include "app/screens/games/listening/listening.h"
#include "app/screens/games/newsroom/newsroom.h"
#include "app/screens/games/reading/reading.h"
#include "app/screens/games/registry.h"
#include "app/screens/games/sniper/sniper.h"
#include "app/ui/kit/effects.h"
#include "tests/games/game_driver.h"
#include "tests/support/pictures.h"
#include "tests/support/road.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

using namespace kit;

using namespace gametest;

class TestGamesKeep : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;

    // The game's body once it is shown, its page settled.
    template <class Body>
    Body* open(const QString& id, const QString& name = {}) {
        nav_ = show(new QWidget, {420, 860});
        QApplication::setActiveWindow(nav_.get());
        if (!QTest::qWaitForWindowActive(nav_.get())) return nullptr;
        QPointer<Body> body = road::openGame<Body>(*nav_, id, name);
        if (!body) return nullptr;
        // The entrances of the first show are over.
        if (!pictures::settle(nav_.get(), 0)) return nullptr;
        return body;
    }
    static QByteArray describe(const keeps::Report& r) { return r.describe().toUtf8(); }
    // The keyboard's focus on w, its window active.
    static bool focus(QWidget* w) {
        if (!w) return false;
        QApplication::setActiveWindow(w->window());
        return QTest::qWaitForWindowActive(w->window()) && keeps::focus(w);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        fakes_ = startSession(server_);
        fakes_.speech->finishAfterMs = 30;
    }
    void cleanup() { nav_.reset(); }

    // A pick marks the round's cards where they are.
    void soundSniperPick() {
        auto* play = open<SniperPlay>(QStringLiteral("sniper"), QStringLiteral("sniperPlay"));
        QVERIFY(play);
        QVERIFY(focus(shown<QWidget>(play, QStringLiteral("card.b"))));
        const auto r = keeps::watch(
            play, [&] { play->pick(QStringLiteral("b")); }, [&] { return play->picked().has_value(); });
        QVERIFY2(r.kept(), describe(r).constData());
    }

    // An answer shows its verdict on the word's card, which stays until the next word.
    void leOrLaAnswer() {
        auto* play = open<GenderPlay>(QStringLiteral("gender"), QStringLiteral("genderPlay"));
        QVERIFY(play);
        QPointer<QWidget> ready = shown<QWidget>(play, QStringLiteral("start"));
        play->start();
        QVERIFY(QTest::qWaitFor([&] { return !ready; }, 2000));  // the ready view has gone
        QVERIFY(focus(play));
        const QString wrong = str(play->current()["gender"]) == QLatin1String("m") ? QStringLiteral("f") : QStringLiteral("m");
        const auto r = keeps::watch(
            play, [&] { play->answer(wrong); }, [&] { return play->last().has_value(); });
        QVERIFY2(r.kept(), describe(r).constData());
        QVERIFY(!play->lineText().isEmpty());
    }

    // Picking an answer shows its feedback inside the question.
    void noticeboardPick() {
        auto* play = open<ReadingPlay>(QStringLiteral("reading"), QStringLiteral("readingPlay"));
        QVERIFY(play);
        QVERIFY(focus(shown<QWidget>(play->quiz(), QStringLiteral("quiz.option.1"))));
        const auto r = keeps::watch(
            play, [&] { QVERIFY(tapNow(play->quiz(), QStringLiteral("quiz.option.1"))); }, [&] { return play->quiz()->picked().has_value(); });
        QVERIFY2(r.kept(), describe(r).constData());
    }

    // Stopping a recording keeps its card, its questions and the play button focused.
    void radioStop() {
        fakes_.speech->finishAfterMs = -1;
        auto* play = open<ListeningPlay>(QStringLiteral("listening"));
        QVERIFY(play);
        QVERIFY(focus(play->playButton()));
        play->playButton()->tap();
        QVERIFY(QTest::qWaitFor([&] { return play->isPlaying() && play->quiz() && !play->findChild<QWidget*>(QStringLiteral("listenFirst")); }, 2000));
        const auto r = keeps::watch(
            play, [&] { play->playButton()->tap(); }, [&] { return !play->isPlaying(); });
        QVERIFY2(r.kept(), describe(r).constData());
    }

    // Typing keeps the sentence's page: its sounds, its accents and the field itself.
    void spellItTyping() {
        auto* play = open<DictationPlay>(QStringLiteral("dictation"));
        QVERIFY(play);
        const auto r = keeps::watch(
            play, [&] { QTest::keyClicks(play->answerField(), QStringLiteral("je v")); }, [&] { return play->answerField()->text() == QLatin1String("je v"); },
            {.checkFocus = false});
        QVERIFY2(r.kept(), describe(r).constData());
    }

    // A case opened and left: the list is the one that was there, scrolled and focused as it was.
    void detectiveCaseAndBack() {
        auto* d = open<Detective>(QStringLiteral("detective"), QStringLiteral("detective"));
        QVERIFY(d);
        QVERIFY(focus(shown<QWidget>(d, QStringLiteral("detective.case.1"))));
        const auto r = keeps::watch(
            d,
            [&] {
                QVERIFY(tapNow(d, QStringLiteral("detective.case.1")));
                QCOMPARE(d->page(), Detective::Page::caseFile);
                d->back();
            },
            [&] { return d->page() == Detective::Page::list; }, {.mayGo = {QStringLiteral("pmFocusRing")}});
        QVERIFY2(r.kept(), describe(r).constData());
        QCOMPARE(r.entrances, 0);
    }

    // A task opened and left: the same list, focused on the task.
    void newsroomTaskAndBack() {
        auto* room = open<Newsroom>(QStringLiteral("newsroom"), QStringLiteral("newsroom"));
        QVERIFY(room);
        QVERIFY(focus(shown<QWidget>(room, QStringLiteral("newsroom.task.1"))));
        const auto r = keeps::watch(
            room,
            [&] {
                QVERIFY(tapNow(room, QStringLiteral("newsroom.task.1")));
                QCOMPARE(room->page(), Newsroom::Page::writing);
                room->back();
            },
            [&] { return room->page() == Newsroom::Page::list; }, {.mayGo = {QStringLiteral("pmFocusRing")}});
        QVERIFY2(r.kept(), describe(r).constData());
    }

    // A debate opened and closed: the arena's list stays as it was under the conversation.
    void debateOpenAndClose() {
        auto* list = open<DebateList>(QStringLiteral("debate"), QStringLiteral("debates"));
        QVERIFY(list);
        const int depth = nav_->depth();
        const auto r = keeps::watch(
            list,
            [&] {
                QVERIFY(tapNow(list, QStringLiteral("debate.card.0")));
                QVERIFY(QTest::qWaitFor([&] { return nav_->depth() == depth + 1 && !nav_->isAnimating(); }, 10000));
                nav_->close(nav_->top());
            },
            [&] { return nav_->depth() == depth && !nav_->isAnimating() && !list->talking(); }, {.checkFocus = false});
        QVERIFY2(r.kept(), describe(r).constData());
    }
};

PM_TEST_MAIN(TestGamesKeep)
#include "tst_games_keep.moc"
