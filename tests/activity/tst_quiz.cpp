// The one-pick multiple-choice question.

#include "app/ui/kit/button.h"
#include "app/base/api.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/text.h"
#include "app/ui/speech/meaning.h"
#include "app/screens/activity/quiz.h"
#include "tests/support/harness.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace kit;

namespace {
// Finds the tappable option by its object name "quiz.option.<i>"; Qt's findChild gives null when
// no such option exists, so the tests only ask for indexes inside the options they passed.
Pressable* option(Quiz& quiz, int i) { return quiz.findChild<Pressable*>(QStringLiteral("quiz.option.%1").arg(i)); }
// The shake wrapper of an option is the flash wrapper's parent.
Fx* shakeOf(Pressable* o) { return qobject_cast<Fx*>(o->parentWidget()->parentWidget()); }
// The flash wrapper is the option's direct parent; qobject_cast gives null if that parent is not
// an Fx.
Fx* flashOf(Pressable* o) { return qobject_cast<Fx*>(o->parentWidget()); }
}  // namespace

// Drives Quiz directly: options are tapped, then lookOf, revealed, picked and the feedback text
// are read back, and each onDone call is appended to a vector so repeated calls can be counted.
class TestQuiz : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Runs before every test function, so each quiz starts with the harness fakes in place and
        // an API base that no server answers.
        harness::installFakes();
        Api::I().setBase(QStringLiteral("http://127.0.0.1:9"));  // glosses find no server
    }

    void rightPick() {
        QVector<bool> done;
        // Options count from 0, so answer 1 is "Paris"; onDone appends each result it is given.
        Quiz quiz({.question = "Capital?", .options = {"Lyon", "Paris", "Nice"}, .answer = 1, .onDone = [&](bool r) { done << r; }, .nextLabel = "Next"});
        quiz.show();
        // The next button does not exist until an option has been picked.
        QVERIFY(!quiz.findChild<PmButton*>("quiz.next"));
        option(quiz, 1)->tap();
        QCOMPARE(quiz.lookOf(1), Quiz::Look::right);
        QCOMPARE(quiz.lookOf(0), Quiz::Look::dimmed);
        QCOMPARE(quiz.lookOf(2), Quiz::Look::dimmed);
        QVERIFY(quiz.revealed());  // green at once, nothing pending
        QCOMPARE(quiz.findChild<PmText*>("quiz.feedback")->text(), QStringLiteral("✓ That is right."));
        // A valid trigger is taken as "this effect was started": a right pick flashes the chosen
        // option and does not shake it.
        QVERIFY(flashOf(option(quiz, 1))->trigger().isValid());
        QVERIFY(!shakeOf(option(quiz, 1))->trigger().isValid());

        // Later taps on any option change nothing.
        option(quiz, 0)->tap();
        // Once a pick is made, taps on options are ignored: picked stays 1 and no tap calls
        // onDone.
        option(quiz, 1)->tap();
        QCOMPARE(*quiz.picked(), 1);
        QVERIFY(done.isEmpty());

        auto* next = quiz.findChild<PmButton*>("quiz.next");
        QCOMPARE(next->label(), QStringLiteral("Next"));
        next->tap();
        // Every tap on next calls onDone again, so two taps give {true, true}.
        next->tap();
        QCOMPARE(done, (QVector<bool>{true, true}));
    }

    // The next button's glow shows whole: the widget it is painted in leaves it room below
    // the button instead of cutting it square under the round corners.
    void nextButtonGlowIsNotCut() {
        // No onDone here; the quiz is sized and exposed so that the layout and the glow's geometry
        // are real.
        Quiz quiz({.question = "Capital?", .options = {"Lyon", "Paris", "Nice"}, .answer = 1, .nextLabel = "Next question"});
        quiz.resize(380, 600);
        quiz.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quiz));
        option(quiz, 1)->tap();
        auto* next = quiz.findChild<PmButton*>("quiz.next");
        QVERIFY(next);
        QVERIFY(QTest::qWaitFor([&] { return next->isVisible() && next->glows(); }, 2000));
        PmShadow* glow = PmShadow::of(next);
        QVERIFY(glow && glow->parentWidget());
        const PmShadowSpec spec = glow->spec();
        QWidget* holder = glow->parentWidget();
        const QRectF box(next->mapTo(holder, QPoint(0, 0)), next->size());
        // The glow's reach is the button's box in the holder's coordinates, grown by spread on
        // every side, moved by offset, then grown by blur. For example, a box bottom of 500 with
        // spread 2, offset y 4 and blur 10 reaches 516.
        const QRectF reach = box.adjusted(-spec.spread, -spec.spread, spec.spread, spec.spread).translated(spec.offset).adjusted(-spec.blur, -spec.blur, spec.blur, spec.blur);
        // Only the bottom edge is compared, against the holder's height.
        QVERIFY2(reach.bottom() <= holder->height(), qPrintable(QStringLiteral("glow to %1, holder %2").arg(reach.bottom()).arg(holder->height())));
    }

    void wrongPickRevealsLater() {
        QVector<bool> done;
        Quiz quiz({.question = "Capital?", .options = {"Lyon", "Paris", "Nice"}, .answer = 1, .onDone = [&](bool r) { done << r; }, .nextLabel = "See my score"});
        quiz.show();
        option(quiz, 2)->tap();
        QCOMPARE(quiz.lookOf(2), Quiz::Look::wrong);
        // The right answer stays plain until the reveal, while the other wrong option dims at
        // once.
        QCOMPARE(quiz.lookOf(1), Quiz::Look::plain);  // not dimmed while it waits
        QCOMPARE(quiz.lookOf(0), Quiz::Look::dimmed);
        QVERIFY(shakeOf(option(quiz, 2))->trigger().isValid());
        QVERIFY(!flashOf(option(quiz, 1))->trigger().isValid());
        QCOMPARE(quiz.findChild<PmText*>("quiz.feedback")->text(), QStringLiteral("Not this time. The right answer is in green."));
        // The button is there before the reveal.
        quiz.findChild<PmButton*>("quiz.next")->tap();
        // Tapping next before the reveal reports false straight away.
        QCOMPARE(done, QVector<bool>{false});

        // 150 ms before kRevealMs the reveal has not happened yet; it then gets up to 1000 ms more
        // to happen.
        QTest::qWait(Quiz::kRevealMs - 150);
        QVERIFY(!quiz.revealed());
        QVERIFY(QTest::qWaitFor([&] { return quiz.revealed(); }, 1000));
        QCOMPARE(quiz.lookOf(1), Quiz::Look::right);
        QCOMPARE(quiz.lookOf(2), Quiz::Look::wrong);
        // The reveal is no right pick: no flash.
        QVERIFY(!flashOf(option(quiz, 1))->trigger().isValid());
    }

    void closedBeforeReveal() {
        bool done = false;
        auto* quiz = new Quiz({.question = "Q", .options = {"a", "b"}, .answer = 0, .onDone = [&](bool) { done = true; }, .nextLabel = "Next"});
        quiz->show();
        option(*quiz, 1)->tap();
        QVERIFY(!quiz->revealed());
        // The reveal of a wrong pick waits on a timer; closing the quiz first takes the timer
        // with it, so nothing fires into the gone quiz.
        QList<QPointer<QTimer>> pending;
        // Only the timers that are running are kept; a QPointer turns null when its timer is
        // deleted.
        for (QTimer* t : quiz->findChildren<QTimer*>())
            if (t->isActive()) pending << t;
        QVERIFY(!pending.isEmpty());
        // Qt deletes child objects with their parent, so every pending timer is expected to be
        // gone with the quiz.
        delete quiz;
        for (const QPointer<QTimer>& t : pending) QVERIFY(t.isNull());
        // Waiting past the reveal time shows that onDone was never reached.
        QTest::qWait(Quiz::kRevealMs + 100);
        QVERIFY(!done);
    }

    // Answers outside the three options' range: one below the first index, and one equal to the
    // count.
    void invalidAnswer_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("missing") << -1;
        QTest::newRow("past the end") << 3;
    }
    void invalidAnswer() {
        QFETCH(int, answer);
        QVector<bool> done;
        Quiz quiz({.question = "Q", .options = {"a", "b", "c"}, .answer = answer, .onDone = [&](bool r) { done << r; }, .nextLabel = "Next"});
        quiz.show();
        option(quiz, 0)->tap();
        QCOMPARE(quiz.lookOf(0), Quiz::Look::wrong);
        QCOMPARE(quiz.lookOf(1), Quiz::Look::dimmed);
        // With no valid answer, no option turns right after the reveal delay; options 1 and 2 stay
        // dimmed.
        QTest::qWait(Quiz::kRevealMs + 100);
        for (int i = 1; i < 3; ++i) QCOMPARE(quiz.lookOf(i), Quiz::Look::dimmed);
        // The next button still appears and reports false.
        quiz.findChild<PmButton*>("quiz.next")->tap();
        QCOMPARE(done, QVector<bool>{false});
    }

    void letters_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("letters");
        QTest::newRow("four") << 4 << QStringList{"A", "B", "C", "D"};
        // The first six options get letters A to F; after that the label is the 1-based position,
        // so the seventh is "7" and the eighth "8".
        QTest::newRow("seven") << 7 << QStringList{"A", "B", "C", "D", "E", "F", "7"};
        QTest::newRow("eight") << 8 << QStringList{"A", "B", "C", "D", "E", "F", "7", "8"};
    }
    void letters() {
        QFETCH(int, count);
        QFETCH(QStringList, letters);
        QStringList options;
        for (int i = 0; i < count; ++i) options << QStringLiteral("option %1").arg(i);
        Quiz quiz({.question = "Q", .options = options, .answer = 0, .nextLabel = "Next"});
        QStringList shown;
        // The label is read as the part of the accessible name before the first ". ".
        for (int i = 0; i < count; ++i) shown << option(quiz, i)->accessibleName().section(QStringLiteral(". "), 0, 0);
        QCOMPARE(shown, letters);
    }

    void glossLines_data() {
        QTest::addColumn<bool>("french");
        QTest::newRow("french") << true;
        QTest::newRow("not french") << false;
    }
    void glossLines() {
        QFETCH(bool, french);
        Quiz quiz({.question = "Où est la gare ?", .options = {"Ici", "Là-bas", "Loin"}, .answer = 0, .nextLabel = "Next", .french = french});
        // French text gives one Meaning for the question and one for each of the three options, so
        // 4 in all. It also sets the question in the display family; otherwise the body family is
        // used and no Meaning appears.
        QCOMPARE(quiz.findChildren<Meaning*>().size(), french ? 4 : 0);
        QCOMPARE(quiz.findChild<PmText*>("quiz.question")->style().family, french ? Pm::displayFamily : Pm::bodyFamily);
    }
};

PM_TEST_MAIN(TestQuiz)
#include "tst_quiz.moc"
