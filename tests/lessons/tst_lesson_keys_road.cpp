// The main road with the keyboard alone, against the stand-in server: from Today, Tab and
// Shift+Tab reach each control, Space or Return presses it; the proposed lesson is said
// sentence by sentence (the microphone pressed with Space), its questions answered, its
// done page left with Return, and the list then shows the lesson done and has the keyboard
// on the lesson it proposes now, in view. Esc leaves a page. Then, wide and narrow, a save
// that fails: the keyboard waits on "Try again", not on the back arrow.

#include "app/base/api.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/frame/shell.h"
#include "app/screens/lessons/lesson.h"
#include "app/screens/lessons/lessons.h"
#include "app/speech/speech_check.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/road.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

using road::find;

namespace {

constexpr int kMaxTabs = 400;

QWidget* focused() { return QApplication::focusWidget(); }

// Sends a key where the keyboard would: to the focused widget, else the window.
void key(QWidget* window, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(focused() ? focused() : window, Qt::Key(k), mods);
    QCoreApplication::processEvents();  // a control that takes no press passes the focus on
}

}  // namespace

class TestLessonKeysRoad : public QObject {
    Q_OBJECT
    Road road_;
    QWidget* window_ = nullptr;
    QStringList trail_;  // the controls Tab passed, for a failure's message

    // Tabs (backwards when told) until the control of that name inside within has the
    // focus; false when the keyboard never reaches it.
    bool tabTo(const QWidget* within, const QString& name, bool backwards = false) {
        trail_.clear();
        for (int i = 0; i < kMaxTabs; ++i) {
            QWidget* f = focused();
            if (f && f->objectName() == name && within->isAncestorOf(f) && f->isVisible()) return true;
            if (backwards) key(window_, Qt::Key_Backtab, Qt::ShiftModifier);
            else key(window_, Qt::Key_Tab);
            if (focused()) trail_ << focused()->objectName();
        }
        return false;
    }
    QByteArray missed(const QString& name) const {
        return (name + QStringLiteral(" never reached; Tab went through: ") + trail_.mid(0, 60).join(QStringLiteral(", "))).toUtf8();
    }
    bool settled(Navigator* nav) {
        return QTest::qWaitFor([&] { return !nav->isAnimating(); }, 5000);
    }
    // The keyboard on the control of that name inside within, with its ring.
    static bool ringedOn(const QWidget* within, const QString& name, int ms = 5000) {
        return QTest::qWaitFor(
            [&] { return focused() && focused()->objectName() == name && within->isAncestorOf(focused()) && focused()->isVisible() && pmFocusRing(focused()); }, ms);
    }
    // The list's keyboard on the row of the lesson it proposes, with its ring, and the row
    // whole in the list's view once the list has glided to it.
    static bool proposedInView(QWidget* list, const QString& id) {
        const QString name = QStringLiteral("lessons.row.") + id;
        if (!ringedOn(list, name)) return false;
        auto* scroll = find<QScrollArea>(list, QStringLiteral("lessons.scroll"));
        QWidget* row = focused();
        return scroll && QTest::qWaitFor(
                             [&] {
                                 const QRect at(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
                                 return scroll->viewport()->rect().contains(at) && row->hasFocus();
                             },
                             5000);
    }

private slots:
    void initTestCase() { QVERIFY2(road_.start(), qPrintable(road_.error())); }
    void cleanupTestCase() { road_.stop(); }

    void lessonWithTheKeyboardOnly() {
        const auto shell = road_.openShell();
        QVERIFY(shell);
        window_ = shell.get();
        QApplication::setActiveWindow(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
        Navigator* nav = shell->navigator();

        // Today → "Lessons" in the link grid.
        QVERIFY(QTest::qWaitFor([&] { return find(shell.get(), QStringLiteral("link_lessons")) != nullptr; }, 10000));
        QVERIFY2(tabTo(nav, QStringLiteral("link_lessons")), missed(QStringLiteral("link_lessons")).constData());
        QWidget* ring = pmFocusRing(focused());
        QVERIFY(ring && ring->isVisible());
        key(window_, Qt::Key_Return);
        QPointer<LessonsScreen> list;
        QVERIFY(QTest::qWaitFor([&] { return (list = qobject_cast<LessonsScreen*>(nav->top())) && list->frame()->data(); }, 10000));
        QVERIFY(settled(nav));

        // Esc goes back to Today; Tab reaches the link again and Space opens the list.
        key(window_, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return nav->depth() == 1 && !nav->isAnimating(); }, 5000));
        QVERIFY2(tabTo(nav, QStringLiteral("link_lessons")), missed(QStringLiteral("link_lessons")).constData());
        key(window_, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return (list = qobject_cast<LessonsScreen*>(nav->top())) && list->frame()->data(); }, 10000));
        QVERIFY(settled(nav));

        // The proposed lesson, reached with Tab.
        const QString id = QStringLiteral("a0-bonjour");
        QVERIFY(find(list, QStringLiteral("lessons.row.") + id)->property("proposed").toBool());
        QVERIFY2(tabTo(list, QStringLiteral("lessons.row.") + id), missed(QStringLiteral("lessons.row.") + id).constData());
        key(window_, Qt::Key_Return);
        QPointer<LessonScreen> lesson;
        QVERIFY(QTest::qWaitFor([&] { return (lesson = qobject_cast<LessonScreen*>(nav->top())) && find(lesson, "lesson.start"); }, 10000));
        QVERIFY(settled(nav));
        const Json content = road_.server().call(QStringLiteral("GET"), QStringLiteral("/api/lessons/") + id, nullptr, *Api::I().token()).json;
        const auto phrases = asMaps(field(content, "phrases"));
        const auto quiz = asMaps(field(content, "quiz"));
        QVERIFY(phrases.size() >= 3 && quiz.size() >= 1);
        QVERIFY2(tabTo(lesson, QStringLiteral("lesson.start")), missed(QStringLiteral("lesson.start")).constData());
        key(window_, Qt::Key_Space);

        // Each sentence: Tab to the microphone, Space to record, speak, Space to stop;
        // then Tab to "next". One sentence is reached backwards with Shift+Tab.
        for (size_t i = 0; i < phrases.size(); ++i) {
            const QString fr = str(field(phrases[i], "fr"));
            road_.script(fr);
            QPointer<SayPractice> say;
            QVERIFY(QTest::qWaitFor([&] { return (say = find<SayPractice>(lesson, QStringLiteral("lesson.say.%1").arg(i))) && say->isVisible(); }, 3000));
            const bool backwards = i == 1;
            QVERIFY2(tabTo(say, QStringLiteral("sayPractice.mic"), backwards), missed(QStringLiteral("sayPractice.mic")).constData());
            key(window_, Qt::Key_Space);
            QVERIFY2(QTest::qWaitFor([&] { return say && say->speechCheck()->state() == MicState::recording; }, 15000), qPrintable(fr));
            QVERIFY2(road_.speak(fr), qPrintable(road_.error()));
            QVERIFY2(tabTo(say, QStringLiteral("sayPractice.mic"), backwards), missed(QStringLiteral("sayPractice.mic")).constData());
            key(window_, Qt::Key_Space);
            QVERIFY2(QTest::qWaitFor([&] { return say && bool(say->check()); }, 15000), qPrintable(fr));
            QCOMPARE(say->check()->score, 100);
            // The verdict hands the microphone's place to "next", its ring with it.
            QVERIFY2(QTest::qWaitFor([&] { return focused() && focused()->objectName() == QLatin1String("sayPractice.next") && pmFocusRing(focused()); }, 3000),
                     qPrintable(QStringLiteral("after the verdict the focus is on ") + screentest::focusName()));
            QVERIFY2(tabTo(say, QStringLiteral("sayPractice.next"), backwards), missed(QStringLiteral("sayPractice.next")).constData());
            key(window_, Qt::Key_Return);
            QVERIFY(QTest::qWaitFor([&] { return !say || !say->isVisible(); }, 3000));
        }

        // The questions: Tab to the right option, Space; Tab to "next", Return.
        for (size_t i = 0; i < quiz.size(); ++i) {
            QPointer<Quiz> q;
            QVERIFY(QTest::qWaitFor([&] { return (q = find<Quiz>(lesson, QStringLiteral("lesson.quiz.%1").arg(i))) && q->isVisible(); }, 3000));
            const QString option = QStringLiteral("quiz.option.%1").arg(asInt(field(quiz[i], "a")));
            QVERIFY2(tabTo(q, option), missed(option).constData());
            key(window_, Qt::Key_Space);
            QVERIFY(q->right());
            QVERIFY2(tabTo(q, QStringLiteral("quiz.next")), missed(QStringLiteral("quiz.next")).constData());
            key(window_, Qt::Key_Return);
            QVERIFY(QTest::qWaitFor([&] { return !q || !q->isVisible(); }, 3000));
        }

        // The done page: its button, with the keyboard; the list shows the lesson done.
        QVERIFY(QTest::qWaitFor([&] { return find(lesson, "lesson.donePage") != nullptr; }, 10000));
        QCOMPARE(find<PmText>(lesson, QStringLiteral("lesson.doneTitle"))->text(), QStringLiteral("Leçon terminée !"));
        QVERIFY2(tabTo(lesson, QStringLiteral("lesson.done")), missed(QStringLiteral("lesson.done")).constData());
        key(window_, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return nav->top() == list && list->frame()->generation() == 2 && list->frame()->data(); }, 10000));
        const auto posted = road_.server().requests(QStringLiteral("/api/lessons/") + id + QStringLiteral("/complete"), QStringLiteral("POST"));
        QCOMPARE(posted.size(), size_t(1));
        QCOMPARE(qs(posted[0]["body"].dump()), QStringLiteral(R"({"speak_score":100,"quiz_correct":%1})").arg(quiz.size()));
        QWidget* row = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (row = find(list, QStringLiteral("lessons.row.") + id)) != nullptr; }, 5000));
        QVERIFY(row->property("done").toBool());
        // The keyboard, given back to the lesson done, goes on to the one proposed now,
        // which the list centres.
        const QString next = str(field(road_.server().call(QStringLiteral("GET"), QStringLiteral("/api/lessons"), nullptr, *Api::I().token()).json, "next"));
        QVERIFY(!next.isEmpty() && next != id);
        QVERIFY2(proposedInView(list, next), qPrintable(QStringLiteral("back from the lesson the focus is on ") + screentest::focusName()));
    }

    // Wide and narrow: a short lesson opened from the list by keyboard (the list gives the
    // keyboard to the lesson it proposes, in view), its one question answered; the save fails
    // once and "Try again" has the keyboard, with its ring; Return saves, the done page's
    // button has it, and back on the list the lesson proposed next has it.
    void saveFailureByKeyboard_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << true;
        QTest::newRow("narrow") << false;
    }
    void saveFailureByKeyboard() {
        QFETCH(bool, wide);
        const auto shell = road_.openShell(wide ? 1280 : 420, wide ? 820 : 880);
        QVERIFY(shell);
        window_ = shell.get();
        QApplication::setActiveWindow(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
        Navigator* nav = shell->navigator();
        const QString token = *Api::I().token();
        const QString id = str(field(road_.server().call(QStringLiteral("GET"), QStringLiteral("/api/lessons"), nullptr, token).json, "next"));
        QVERIFY(!id.isEmpty());
        Json quiz = Json::array();
        quiz.push_back(Json{{"q", "Bonjour means…"}, {"options", Json::array({"Hello", "Goodbye"})}, {"a", 0}});
        const Json lesson{{"title_en", "Short"}, {"title_fr", "Court"}, {"level", "A0"}, {"phrases", Json::array()}, {"quiz", quiz}};
        road_.server().fault(QStringLiteral("/api/lessons/") + id, Json{{"status", 200}, {"body", lesson.dump()}, {"method", "GET"}});
        road_.server().fault(QStringLiteral("/api/lessons/") + id + QStringLiteral("/complete"),
                             Json{{"status", 500}, {"body", R"({"message":"The server is resting."})"}, {"method", "POST"}, {"times", 1}});
        road_.server().clearLog();

        if (wide) {
            auto* row = find<kit::Pressable>(window_, QStringLiteral("sideLink_lessons"));
            QVERIFY(row && keeps::focus(row));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return find(window_, QStringLiteral("link_lessons")) != nullptr; }, 10000));
            QVERIFY2(tabTo(nav, QStringLiteral("link_lessons")), missed(QStringLiteral("link_lessons")).constData());
        }
        key(window_, Qt::Key_Return);
        QPointer<LessonsScreen> list;
        QVERIFY(QTest::qWaitFor([&] { return (list = qobject_cast<LessonsScreen*>(nav->top())) && list->frame()->data(); }, 10000));
        QVERIFY(settled(nav));
        QVERIFY2(proposedInView(list, id), qPrintable(QStringLiteral("on arrival the focus is on ") + screentest::focusName()));
        key(window_, Qt::Key_Return);

        QPointer<LessonScreen> screen;
        QVERIFY(QTest::qWaitFor([&] { return (screen = qobject_cast<LessonScreen*>(nav->top())) && find(screen, "lesson.start"); }, 10000));
        QVERIFY(settled(nav));
        QVERIFY2(ringedOn(screen, QStringLiteral("lesson.start")), qPrintable(screentest::focusName()));
        key(window_, Qt::Key_Return);
        QVERIFY2(ringedOn(screen, QStringLiteral("quiz.option.0")), qPrintable(screentest::focusName()));
        key(window_, Qt::Key_Space);
        QVERIFY2(tabTo(screen, QStringLiteral("quiz.next")), missed(QStringLiteral("quiz.next")).constData());
        key(window_, Qt::Key_Return);

        // The failure: "Try again" has the keyboard; one Return saves.
        QVERIFY2(ringedOn(screen, QStringLiteral("lesson.retry"), 10000), qPrintable(screentest::focusName()));
        QCOMPARE(road_.server().requests(QStringLiteral("/api/lessons/") + id + QStringLiteral("/complete"), QStringLiteral("POST")).size(), size_t(1));
        key(window_, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return find(screen, "lesson.donePage") != nullptr; }, 10000));
        QCOMPARE(road_.server().requests(QStringLiteral("/api/lessons/") + id + QStringLiteral("/complete"), QStringLiteral("POST")).size(), size_t(2));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return focused() && (focused()->objectName() == QLatin1String("lesson.nextLesson") || focused()->objectName() == QLatin1String("lesson.done")) &&
                                pmFocusRing(focused());
                     },
                     5000),
                 qPrintable(screentest::focusName()));
        QVERIFY2(tabTo(screen, QStringLiteral("lesson.done")), missed(QStringLiteral("lesson.done")).constData());
        key(window_, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return nav->top() == list && list->frame()->generation() == 2 && list->frame()->data(); }, 10000));
        const QString next = str(field(road_.server().call(QStringLiteral("GET"), QStringLiteral("/api/lessons"), nullptr, token).json, "next"));
        QVERIFY(!next.isEmpty() && next != id);
        QVERIFY2(proposedInView(list, next), qPrintable(QStringLiteral("back from the lesson the focus is on ") + screentest::focusName()));
        road_.server().clearFaults();
    }
};

PM_TEST_MAIN(TestLessonKeysRoad)
#include "tst_lesson_keys_road.moc"
