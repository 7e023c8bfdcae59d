// A basics topic with the keyboard alone, wide (the sidebar beside the page) and narrow,
// against the stand-in server: after each step the focus is on the named control that goes
// on, with its ring: "Now say them aloud" to the microphone, each sentence's "Next" after its
// verdict, the last one to the quiz's first answer, a pick to the quiz's button below it, the
// score to the result page, "Play again" to the new quiz; the tab row is one stop moved by
// the arrows, and the clock's mode buttons keep the keyboard.

#include "app/screens/activity/say_practice.h"
#include "app/screens/basics/practice.h"
#include "app/screens/basics/tools.h"
#include "app/screens/basics/topic.h"
#include "app/screens/frame/shell.h"
#include "app/speech/speech_check.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/navigator.h"
#include "tests/support/key_walk.h"
#include "tests/support/road.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace kit;

using road::find;
using screentest::focusName;

namespace {}  // namespace

// The windows shown besides the main one: a part shown before it has a place on the page
// opens as a window of its own and takes the keyboard from the app.
class StrayWindows : public QObject {
public:
    StrayWindows(const QWidget* main, QObject* parent) : QObject(parent), main_(main) { qApp->installEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow() && o != main_)
            seen << QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(':') + o->objectName();
        return false;
    }

private:
    const QWidget* main_;
};

class TestBasicsKeysRoad : public QObject {
    Q_OBJECT
    Road road_;
    std::unique_ptr<Shell> shell_;
    keywalk::Walk walk_{[this] { return static_cast<QWidget*>(shell_.get()); }};

    Navigator* nav() const { return shell_->navigator(); }

    bool settled() {
        return QTest::qWaitFor([&] { return !nav()->isAnimating(); }, 10000);
    }
    bool openShell(int width, int height) {
        shell_ = road_.openShell(width, height);
        return keywalk::activate(shell_.get());
    }

    // The basics hub with the keyboard: the wide frame's sidebar row, or Today's link grid.
    bool openHub(bool wide) {
        if (wide) {
            auto* row = find<Pressable>(shell_.get(), QStringLiteral("sideLink_basics"));
            if (!row || !keeps::focus(row)) return false;
        } else {
            if (!QTest::qWaitFor([&] { return find(shell_.get(), QStringLiteral("link_basics")) != nullptr; }, 10000)) return false;
            if (!walk_.reaches(nav(), QStringLiteral("link_basics"), 80)) return false;
        }
        walk_.key(Qt::Key_Return);
        return QTest::qWaitFor([&] { return nav()->depth() == 2; }, 5000) && settled();
    }
    // A topic of the hub by its card (or the hero's button), with Return; the topic loaded.
    BasicsTopicScreen* openTopic(const QString& control) {
        QWidget* hub = nav()->top();
        if (!QTest::qWaitFor([&] { return find(hub, control) != nullptr; }, 10000)) return nullptr;
        if (!walk_.reaches(hub, control, 60)) return nullptr;
        walk_.key(Qt::Key_Return);
        QPointer<BasicsTopicScreen> topic;
        if (!QTest::qWaitFor([&] { return (topic = qobject_cast<BasicsTopicScreen*>(nav()->top())) && find(topic, QStringLiteral("basics.topic")); }, 10000))
            return nullptr;
        if (!settled()) return nullptr;
        return topic;
    }

private slots:
    void initTestCase() {
        QVERIFY2(road_.start({.speechFinishMs = 10}), qPrintable(road_.error()));
        pmSetRandomSeedForTests(21);
    }
    void cleanupTestCase() {
        shell_.reset();
        road_.stop();
        pmSetRandomSeedForTests(std::nullopt);
    }
    void cleanup() { shell_.reset(); }

    void topicByKeyboard_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << true;
        QTest::newRow("narrow") << false;
    }
    void topicByKeyboard() {
        QFETCH(bool, wide);
        QVERIFY(openShell(wide ? 1280 : 420, wide ? 820 : 880));
        QCOMPARE(shell_->isWide(), wide);
        StrayWindows strays(shell_.get(), nullptr);
        QVERIFY(openHub(wide));
        QPointer<BasicsTopicScreen> topic = openTopic(QStringLiteral("basics.heroButton"));
        QVERIFY(topic);
        QVERIFY2(keywalk::focused() && topic->isAncestorOf(keywalk::focused()), keywalk::at(QStringLiteral("arrival")).constData());

        // Explore → "Now say them aloud" → the first sentence's microphone.
        QVERIFY2(walk_.reaches(topic, QStringLiteral("basics.toSay"), 60), walk_.why(QStringLiteral("basics.toSay")).constData());
        walk_.key(Qt::Key_Return);
        basics::SayTab* say = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (say = road::shown<basics::SayTab>(topic, QStringLiteral("basics.say"))) != nullptr; }, 3000));
        const auto records = say->records();
        QVERIFY(!records.isEmpty());
        for (int i = 0; i < records.size(); ++i) {
            QPointer<SayPractice> practice;
            QVERIFY(QTest::qWaitFor([&] { return (practice = road::shown<SayPractice>(topic, QStringLiteral("basics.sayPractice.%1").arg(i))) != nullptr; }, 3000));
            QVERIFY2(keywalk::Walk::lands(practice, QStringLiteral("sayPractice.mic")), keywalk::at(QStringLiteral("sentence %1").arg(i)).constData());
            const QString fr = records[i].fr;
            road_.script(fr);
            walk_.key(Qt::Key_Space);
            QVERIFY2(QTest::qWaitFor([&] { return practice && practice->speechCheck()->state() == MicState::recording; }, 15000), qPrintable(fr));
            QVERIFY2(road_.speak(fr), qPrintable(road_.error()));
            walk_.key(Qt::Key_Space);
            QVERIFY2(QTest::qWaitFor([&] { return practice && bool(practice->check()); }, 15000), qPrintable(fr));
            // The verdict hands the microphone's place to its way on, ring and all.
            QVERIFY2(keywalk::Walk::lands(practice, QStringLiteral("sayPractice.next")), keywalk::at(QStringLiteral("verdict %1").arg(i)).constData());
            walk_.key(Qt::Key_Return);
        }

        // The quiz: its first answer; a pick, then Tab down to the button under the question.
        basics::QuizRound* quiz = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (quiz = road::shown<basics::QuizRound>(topic, QStringLiteral("basics.quiz"))) != nullptr; }, 3000));
        for (int k = 0; k < quiz->questions().size(); ++k) {
            QVERIFY(QTest::qWaitFor([&] { return quiz->index() == k; }, 3000));
            QVERIFY2(keywalk::Walk::lands(quiz, QStringLiteral("basics.option.0")), keywalk::at(QStringLiteral("question %1").arg(k)).constData());
            const auto& q = quiz->questions()[k];
            const QString right = QStringLiteral("basics.option.%1").arg(q.opts.indexOf(q.i));
            QVERIFY2(walk_.reaches(quiz, right, 4), walk_.why(right).constData());
            walk_.key(Qt::Key_Space);
            QVERIFY(quiz->picked());
            QVERIFY2(walk_.reaches(quiz, QStringLiteral("basics.quizNext"), 4), walk_.why(QStringLiteral("basics.quizNext")).constData());
            walk_.key(Qt::Key_Return);
        }

        // The result: its first control (the next topic), then "Play again" to a new quiz.
        QVERIFY(QTest::qWaitFor([&] { return find(topic, QStringLiteral("basics.resultPage")) != nullptr; }, 10000));
        QWidget* result = find(topic, QStringLiteral("basics.resultPage"));
        QVERIFY2(keywalk::Walk::lands(result, QStringLiteral("basics.nextTopic")), keywalk::at(QStringLiteral("result")).constData());
        QVERIFY2(walk_.reaches(result, QStringLiteral("playAgain"), 3), walk_.why(QStringLiteral("playAgain")).constData());
        walk_.key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return (quiz = road::shown<basics::QuizRound>(topic, QStringLiteral("basics.quiz"))) != nullptr; }, 3000));
        QVERIFY2(keywalk::Walk::lands(quiz, QStringLiteral("basics.option.0")), keywalk::at(QStringLiteral("play again")).constData());
        QVERIFY2(strays.seen.isEmpty(), qPrintable(strays.seen.join(QStringLiteral(", "))));
    }

    // The tab row is one stop: Tab leaves it, Shift+Tab comes back to the chosen tab, the
    // arrows choose the tab beside and the keyboard stays on it. On the clock, each mode
    // button keeps the keyboard when pressed, and they stay side by side in the Tab order.
    void tabsAndClockByKeyboard_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << true;
        QTest::newRow("narrow") << false;
    }
    void tabsAndClockByKeyboard() {
        QFETCH(bool, wide);
        QVERIFY(openShell(wide ? 1280 : 420, wide ? 820 : 880));
        StrayWindows strays(shell_.get(), nullptr);
        QVERIFY(openHub(wide));
        QPointer<BasicsTopicScreen> topic = openTopic(QStringLiteral("basics.card.time"));
        QVERIFY(topic);
        QVERIFY2(walk_.reaches(topic, QStringLiteral("basics.tab.0"), 3), walk_.why(QStringLiteral("basics.tab.0")).constData());
        walk_.key(Qt::Key_Tab);
        QVERIFY2(!keywalk::named(keywalk::focused(), QStringLiteral("basics.tab.*")), keywalk::at(QStringLiteral("Tab from the tab row")).constData());
        walk_.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("basics.tab.0"));
        for (int tab = 1; tab <= 3; ++tab) {
            walk_.key(Qt::Key_Right);
            QVERIFY2(keywalk::Walk::lands(topic, QStringLiteral("basics.tab.%1").arg(tab)), keywalk::at(QStringLiteral("Right to tab %1").arg(tab)).constData());
        }
        auto* clock = road::shown<basics::ClockTool>(topic, QStringLiteral("basics.clock"));
        QVERIFY(clock);

        QVERIFY2(walk_.reaches(clock, QStringLiteral("basics.twentyFour"), 20), walk_.why(QStringLiteral("basics.twentyFour")).constData());
        walk_.key(Qt::Key_Return);
        QVERIFY(clock->twentyFour());
        QVERIFY2(keywalk::Walk::lands(clock, QStringLiteral("basics.twentyFour")), keywalk::at(QStringLiteral("24-hour")).constData());
        walk_.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("basics.everyday"));
        walk_.key(Qt::Key_Return);
        QVERIFY(!clock->twentyFour());
        QVERIFY2(keywalk::Walk::lands(clock, QStringLiteral("basics.everyday")), keywalk::at(QStringLiteral("Everyday")).constData());
        walk_.key(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("basics.twentyFour"));
        walk_.key(Qt::Key_Backtab, Qt::ShiftModifier);
        walk_.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("basics.now"));
        QVERIFY2(strays.seen.isEmpty(), qPrintable(strays.seen.join(QStringLiteral(", "))));
    }
};

PM_TEST_MAIN(TestBasicsKeysRoad)
#include "tst_basics_keys_road.moc"
