// The study areas with the keyboard alone in the wide frame, against the stand-in server:
// each opened from its sidebar row with Return, its main control a few Tabs from where the
// focus lands, and after each step of a lesson, a story, the basics and the rehearsal the
// focus on the control that goes on.

#include "app/base/api.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/basics/tools.h"
#include "app/screens/exam/exam_body.h"
#include "app/screens/frame/shell.h"
#include "app/screens/lessons/lesson.h"
#include "app/speech/speech_check.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/navigator.h"
#include "tests/support/key_walk.h"
#include "tests/support/road.h"
#include "tests/support/screen_keeps.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace kit;

using road::find;

using screentest::focusName;

namespace {

QWidget* focused() { return QApplication::focusWidget(); }

bool named(const QWidget* w, const QStringList& names) {
    if (!w) return false;
    for (const QString& n : names)
        if (n.endsWith(QLatin1Char('*')) ? w->objectName().startsWith(n.chopped(1)) : w->objectName() == n) return true;
    return false;
}

// The frames under w that are still loading.
bool loaded(const QWidget* w) {
    if (!w) return false;
    for (GameFrame* f : w->findChildren<GameFrame*>())
        if (f->isVisible() && !f->data() && !f->error()) return false;
    return true;
}

}  // namespace

class TestKeysWide : public QObject {
    Q_OBJECT
    Road road_;
    std::unique_ptr<Shell> shell_;
    QStringList trail_;

    Navigator* nav() const { return shell_->navigator(); }

    // A key where the keyboard sends it: to the focused control, else the window.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(focused() ? focused() : shell_.get(), Qt::Key(k), mods);
        QCoreApplication::processEvents();
    }
    bool settled() {
        return QTest::qWaitFor([&] { return !nav()->isAnimating() && loaded(nav()->top()); }, 10000);
    }
    // Back to the first page, then the sidebar row of the area with the focus, and Return.
    bool openFromSidebar(const QString& id) {
        while (nav()->depth() > 1) {
            if (!nav()->pop()) break;
            if (!QTest::qWaitFor([&] { return !nav()->isAnimating(); }, 5000)) return false;
        }
        auto* row = find<Pressable>(shell_.get(), QStringLiteral("sideLink_") + id);
        if (!row || !keeps::focus(row)) return false;
        key(Qt::Key_Return);
        return QTest::qWaitFor([&] { return nav()->depth() == 2; }, 5000) && settled();
    }
    // Tabs at most `most` times from where the focus is until a control of those names inside
    // within has it; the Tabs taken, or -1 (trail_ says where Tab went).
    int tabsTo(const QWidget* within, const QStringList& names, int most = 3) {
        trail_ = QStringList{focusName()};
        for (int tabs = 0;; ++tabs) {
            if (named(focused(), names) && within->isAncestorOf(focused()) && focused()->isVisible()) return tabs;
            if (tabs == most) return -1;
            key(Qt::Key_Tab);
            trail_ << focusName();
        }
    }
    QByteArray why(const QString& what) const { return (what + QStringLiteral(": Tab went through ") + trail_.join(QStringLiteral(", "))).toUtf8(); }
    // Waits until a control of that name inside within has the focus.
    bool focusLands(const QWidget* within, const QStringList& names, int ms = 5000) {
        return QTest::qWaitFor([&] { return named(focused(), names) && within->isAncestorOf(focused()) && focused()->isVisible(); }, ms);
    }

private slots:
    void initTestCase() {
        QVERIFY2(road_.start(), qPrintable(road_.error()));
        shell_ = road_.openShell(1280, 820);
        QVERIFY(keywalk::activate(shell_.get()));
        QVERIFY(shell_->isWide());
    }
    void cleanupTestCase() {
        shell_.reset();
        road_.stop();
    }

    // From the page's arrival, its main control is at most three Tabs away.
    void mainControlNearArrival_data() {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QStringList>("main");
        QTest::newRow("lessons") << "lessons" << QStringList{"lessons.row.*"};
        QTest::newRow("stories") << "stories" << QStringList{"stories.card.*"};
        QTest::newRow("basics") << "basics" << QStringList{"basics.heroButton"};
        QTest::newRow("review") << "review" << QStringList{"review.show", "review.toLessons"};
        QTest::newRow("verbs") << "verbs" << QStringList{"verbs.card.*"};
        QTest::newRow("dictionary") << "dictionary" << QStringList{"dictionary.search", "dictionary.tile.*"};
        QTest::newRow("notebook") << "notebook" << QStringList{"notebook.practise", "notebook.talk", "notebook.card.*"};
        QTest::newRow("exam") << "exam" << QStringList{"exam.start"};
        QTest::newRow("schedule") << "schedule" << QStringList{"day:*", "minutes:*", "saveSchedule"};
        QTest::newRow("class") << "class" << QStringList{"codeField", "codePill", "classCard"};
        QTest::newRow("settings") << "settings" << QStringList{"nameField", "tutor*", "lang*", "seg*"};
    }
    void mainControlNearArrival() {
        QFETCH(QString, area);
        QFETCH(QStringList, main);
        QVERIFY(openFromSidebar(area));
        QWidget* page = nav()->top();
        QVERIFY2(focused() && page->isAncestorOf(focused()), qPrintable(QStringLiteral("the focus is on %1 after arrival").arg(focusName())));
        QVERIFY2(tabsTo(page, main) >= 0, why(main.join(QLatin1Char('/'))).constData());
    }

    // A tab chosen from its sidebar row with Return: the keyboard goes into the tab, as into a
    // page, and the tab's main control is at most three Tabs from there.
    void tabsNearArrival_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("main");
        QTest::newRow("today") << "Today"
                               << "homeScreen" << QStringList{"step", "notePlay"};
        QTest::newRow("town") << "Town"
                              << "townScreen" << QStringList{"town.place.*"};
        // A new learner's progress has nothing to tap: the keyboard is on the page itself.
        QTest::newRow("progress") << "Progress"
                                  << "progressScreen" << QStringList{};
    }
    void tabsNearArrival() {
        QFETCH(QString, tab);
        QFETCH(QString, screen);
        QFETCH(QStringList, main);
        auto* page = shell_->findChild<QWidget*>(screen);
        QVERIFY(page);
        // Its content loads after Today's first frame.
        QVERIFY(QTest::qWaitFor([&] { return main.isEmpty() || std::ranges::any_of(page->findChildren<QWidget*>(), [&](const QWidget* w) { return named(w, main); }); },
                                10000));
        auto* row = find<Pressable>(shell_.get(), QStringLiteral("sideTab") + tab);
        QVERIFY(row && keeps::focus(row));
        key(Qt::Key_Return);
        QVERIFY2(QTest::qWaitFor([&] { return page->isVisible() && focused() && (page == focused() || page->isAncestorOf(focused())); }, 5000),
                 qPrintable(QStringLiteral("the focus is on %1 after arrival").arg(focusName())));
        if (main.isEmpty()) QCOMPARE(focused(), page);
        else QVERIFY2(tabsTo(page, main) >= 0, why(main.join(QLatin1Char('/'))).constData());
    }

    // A lesson from the sidebar: the focus lands in the lesson, "Start speaking" is near,
    // and each stage hands the focus to the control that goes on.
    void lessonStagesHandTheFocusOn() {
        QVERIFY(openFromSidebar(QStringLiteral("lessons")));
        QWidget* list = nav()->top();
        const QString id = QStringLiteral("a0-bonjour");
        QVERIFY2(tabsTo(list, {QStringLiteral("lessons.row.") + id}, 40) >= 0, why(id).constData());
        key(Qt::Key_Return);
        QPointer<LessonScreen> lesson;
        QVERIFY(QTest::qWaitFor([&] { return (lesson = qobject_cast<LessonScreen*>(nav()->top())) != nullptr; }, 5000));
        QVERIFY(settled());
        QVERIFY2(focusLands(lesson, {QStringLiteral("lesson.start")}), qPrintable(focusName()));
        const Json content = road_.server().call(QStringLiteral("GET"), QStringLiteral("/api/lessons/") + id, nullptr, *Api::I().token()).json;
        const auto phrases = asMaps(field(content, "phrases"));
        const auto quiz = asMaps(field(content, "quiz"));
        QVERIFY(!phrases.empty() && !quiz.empty());
        key(Qt::Key_Return);

        // Each sentence: the microphone has the focus; Space records, Space stops, then
        // "next" is reached with Tab and pressed.
        for (size_t i = 0; i < phrases.size(); ++i) {
            QPointer<SayPractice> say;
            QVERIFY(QTest::qWaitFor([&] { return (say = road::shown<SayPractice>(lesson, QStringLiteral("lesson.say.%1").arg(i))) != nullptr; }, 3000));
            QVERIFY2(focusLands(say, {QStringLiteral("sayPractice.mic")}), qPrintable(QStringLiteral("sentence %1: %2").arg(i).arg(focusName())));
            const QString fr = str(field(phrases[i], "fr"));
            road_.script(fr);
            key(Qt::Key_Space);
            QVERIFY2(QTest::qWaitFor([&] { return say && say->speechCheck()->state() == MicState::recording; }, 15000), qPrintable(fr));
            QVERIFY2(road_.speak(fr), qPrintable(road_.error()));
            QVERIFY(focusLands(say, {QStringLiteral("sayPractice.mic")}));
            key(Qt::Key_Space);
            QVERIFY2(QTest::qWaitFor([&] { return say && bool(say->check()); }, 15000), qPrintable(fr));
            QVERIFY2(tabsTo(say, {QStringLiteral("sayPractice.next")}, 10) >= 0, why(QStringLiteral("next")).constData());
            key(Qt::Key_Return);
        }
        // Each question: its first option has the focus.
        for (size_t i = 0; i < quiz.size(); ++i) {
            QPointer<Quiz> q;
            QVERIFY(QTest::qWaitFor([&] { return (q = road::shown<Quiz>(lesson, QStringLiteral("lesson.quiz.%1").arg(i))) != nullptr; }, 3000));
            QVERIFY2(focusLands(q, {QStringLiteral("quiz.option.*")}), qPrintable(QStringLiteral("question %1: %2").arg(i).arg(focusName())));
            const QString option = QStringLiteral("quiz.option.%1").arg(asInt(field(quiz[i], "a")));
            QVERIFY2(tabsTo(q, {option}, 10) >= 0, why(option).constData());
            key(Qt::Key_Space);
            QVERIFY2(tabsTo(q, {QStringLiteral("quiz.next")}, 10) >= 0, why(QStringLiteral("quiz.next")).constData());
            key(Qt::Key_Return);
        }
        // The done page's button.
        QVERIFY(QTest::qWaitFor([&] { return find(lesson, QStringLiteral("lesson.donePage")) != nullptr; }, 10000));
        QVERIFY2(focusLands(lesson, {QStringLiteral("lesson.nextLesson"), QStringLiteral("lesson.done")}), qPrintable(focusName()));
    }

    // A story from its list: a control of the reader has the focus, and stays in the reader
    // when a sentence is read; "Ask me" hands it to the first answer.
    void storyReaderKeepsTheFocus() {
        QVERIFY(openFromSidebar(QStringLiteral("stories")));
        QWidget* list = nav()->top();
        QVERIFY2(tabsTo(list, {QStringLiteral("stories.card.*")}) >= 0, why(QStringLiteral("stories.card")).constData());
        key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return nav()->top() != list; }, 5000));
        QVERIFY(settled());
        QWidget* story = nav()->top();
        QWidget* body = find(story, QStringLiteral("story.body"));
        QVERIFY(body);
        QVERIFY2(focused() && body->isAncestorOf(focused()), qPrintable(focusName()));
        QVERIFY2(tabsTo(body, {QStringLiteral("story.sentence.0")}, 6) >= 0, why(QStringLiteral("story.sentence.0")).constData());
        key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return find(body, QStringLiteral("story.sentence.0"))->property("current").toBool(); }, 3000));
        QVERIFY2(focused() && body->isAncestorOf(focused()), qPrintable(focusName()));
        QVERIFY2(tabsTo(body, {QStringLiteral("story.ask")}, 40) >= 0, why(QStringLiteral("story.ask")).constData());
        key(Qt::Key_Return);
        QVERIFY2(focusLands(body, {QStringLiteral("quiz.option.*")}), qPrintable(focusName()));
    }

    // Back from a topic of the basics: the hub is the one left, scrolled as it was, and the
    // card that opened the topic has the focus again.
    void basicsBackToTheSameCard() {
        QVERIFY(openFromSidebar(QStringLiteral("basics")));
        QWidget* hub = nav()->top();
        QVERIFY2(tabsTo(hub, {QStringLiteral("basics.card.colours")}, 30) >= 0, why(QStringLiteral("basics.card.colours")).constData());
        QPointer<QWidget> card = focused();
        auto* scroll = find<QAbstractScrollArea>(hub, QStringLiteral("basics.hubList"));
        QVERIFY(scroll);
        QTRY_VERIFY(!nav()->isAnimating());
        const int y = scroll->verticalScrollBar()->value();
        const keeps::Report r = keeps::watch(
            hub,
            [&] {
                key(Qt::Key_Return);
                QVERIFY(QTest::qWaitFor([&] { return nav()->depth() == 3 && !nav()->isAnimating(); }, 5000));
                QVERIFY(settled());
                key(Qt::Key_Escape);
            },
            [&] { return nav()->top() == hub && !nav()->isAnimating() && loaded(hub) && card && card->hasFocus(); }, {.mayGo = {"pmFocusRing"}, .timeoutMs = 10000});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(scroll->verticalScrollBar()->value(), y);
    }

    // The rehearsal: "Start the rehearsal" hands the focus to the first part's first control.
    void examStartHandsTheFocusOn() {
        QVERIFY(openFromSidebar(QStringLiteral("exam")));
        QWidget* page = nav()->top();
        QVERIFY2(tabsTo(page, {QStringLiteral("exam.start")}) >= 0, why(QStringLiteral("exam.start")).constData());
        key(Qt::Key_Return);
        auto* body = find<exam::ExamBody>(page, QStringLiteral("exam.body"));
        QVERIFY(body);
        QVERIFY(QTest::qWaitFor([&] { return body->step() != exam::Step::intro; }, 3000));
        QVERIFY2(focusLands(body, {QStringLiteral("exam.play")}), qPrintable(focusName()));
    }
};

PM_TEST_MAIN(TestKeysWide)
#include "tst_keys_wide.moc"
