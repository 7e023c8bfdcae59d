// The shared animation pieces: keyframes, easing ends, the clock's lifetime, delays, rise.

#include "app/ui/kit/effects.h"
#include "app/ui/motion.h"

#include <QPointer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace kit;

class TestKitMotion : public QObject {
    Q_OBJECT
private slots:
    void keyframes_data() {
        QTest::addColumn<QVector<double>>("times");
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("expected");
        const QVector<double> ft{0, 0.4, 1}, fv{1, 1.06, 1};
        QTest::newRow("flash halfway up") << ft << fv << 0.2 << 1.03;
        QTest::newRow("flash peak") << ft << fv << 0.4 << 1.06;
        QTest::newRow("before first") << ft << fv << -1.0 << 1.0;
        QTest::newRow("past last") << ft << fv << 2.0 << 1.0;
        QTest::newRow("first index not below t wins") << QVector<double>{0, 0.5, 0.5, 1} << QVector<double>{0, 1, 3, 0} << 0.5 << 1.0;
        QTest::newRow("just past a zero span") << QVector<double>{0, 0.5, 0.5, 1} << QVector<double>{0, 1, 3, 0} << 0.75 << 1.5;
        QTest::newRow("one key, before") << QVector<double>{0.3} << QVector<double>{7} << 0.0 << 7.0;
        QTest::newRow("one key, after") << QVector<double>{0.3} << QVector<double>{7} << 5.0 << 7.0;
        QTest::newRow("not a number") << ft << QVector<double>{1, 1.06, 2} << std::numeric_limits<double>::quiet_NaN() << 2.0;
        const QVector<double> st{0, 0.2, 0.4, 0.6, 0.8, 1}, sv{0, -7, 7, -4, 4, 0};
        QTest::newRow("shake 0.3") << st << sv << 0.3 << 0.0;
        QTest::newRow("shake 0.2") << st << sv << 0.2 << -7.0;
        QTest::newRow("shake 0.9") << st << sv << 0.9 << 2.0;
    }
    void keyframes() {
        QFETCH(QVector<double>, times);
        QFETCH(QVector<double>, values);
        QFETCH(double, t);
        QFETCH(double, expected);
        const double got = ::keyframes(std::vector<double>(times.begin(), times.end()), std::vector<double>(values.begin(), values.end()), t);
        QVERIFY2(std::abs(got - expected) < 1e-9, qPrintable(QString::number(got)));
    }

    void easingEnds() {
        for (auto f : {ease::outCubic, ease::outBack, ease::inOut}) {
            QVERIFY(std::abs(f(0)) < 1e-9);
            QVERIFY(std::abs(f(1) - 1) < 1e-9);
        }
        QVERIFY(ease::outBack(0.7) > 1);  // overshoots before settling
        QCOMPARE(ease::inOut(0.5), 0.5);
    }

    void riseDelays() {
        QCOMPARE(rise({}).size(), 0);
        QWidget page;
        QList<QWidget*> blocks;
        for (int i = 0; i < 9; ++i) blocks << new QWidget(&page);
        const auto pops = rise(blocks);
        QList<int> delays;
        for (Pop* p : pops) delays << p->delay();
        QCOMPARE(delays, (QList<int>{0, 60, 120, 180, 240, 300, 360, 360, 360}));
        // Each block now lives inside its Pop, which took its place under the page.
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(blocks[i]->parentWidget(), pops[i]);
            QCOMPARE(pops[i]->parentWidget(), &page);
        }
    }

    void clockRunsToTheEnd() {
        QWidget w;
        w.show();
        auto* c = new PmClock(&w, 60);
        QList<double> seen;
        connect(c, &PmClock::ticked, this, [&](double v) { seen << v; });
        QSignalSpy done(c, &PmClock::finished);
        c->forward(0);
        QVERIFY(done.wait(1000));
        QCOMPARE(c->value(), 1.0);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    }

    // A repeating clock, on the animation timer or paced, stands still while its widget is
    // hidden and while its window is minimised (its widgets stay "visible" then), and goes
    // on when shown again; a widget in another window is not held.
    // A clock started before its widget joined its window (a part built, then laid in
    // place) follows that window too.
    void repeatingClockPausesWhileNotShown_data() {
        QTest::addColumn<int>("frameMs");
        QTest::addColumn<bool>("minimise");
        QTest::addColumn<bool>("joinsLater");
        QTest::newRow("hidden") << 0 << false << false;
        QTest::newRow("hidden, paced") << 40 << false << false;
        QTest::newRow("minimised") << 0 << true << false;
        QTest::newRow("minimised, paced") << 40 << true << false;
        QTest::newRow("minimised, started before joining its window") << 0 << true << true;
        QTest::newRow("minimised, paced, started before joining its window") << 40 << true << true;
    }
    void repeatingClockPausesWhileNotShown() {
        QFETCH(int, frameMs);
        QFETCH(bool, minimise);
        QFETCH(bool, joinsLater);
        QWidget window, other;
        auto* w = new QWidget(joinsLater ? nullptr : &window);
        window.show();
        other.show();
        auto* c = new PmClock(w, 200);
        auto* elsewhere = new PmClock(&other, 200);
        c->setFrameInterval(frameMs);
        elsewhere->setFrameInterval(frameMs);
        c->repeat();
        elsewhere->repeat();
        if (joinsLater) {
            w->setParent(&window);
            w->show();
        }
        QVERIFY(c->isRunning());
        QTRY_VERIFY(c->value() > 0);
        if (minimise) window.showMinimized();
        else w->hide();
        QVERIFY(window.isMinimized() == minimise);
        const double at = c->value(), there = elsewhere->value();
        QTest::qWait(150);
        QCOMPARE(c->value(), at);
        // The other window's clock goes on meanwhile (its next frame may come late on a busy machine).
        QTRY_VERIFY_WITH_TIMEOUT(elsewhere->value() != there, 5000);
        QCOMPARE(c->value(), at);
        if (minimise) window.showNormal();
        else w->show();
        QTRY_VERIFY(c->value() != at);
    }

    // A paced repeating clock lets at least its interval of its own time pass between two
    // ticks, pauses while hidden, and stops; a clock running once is not paced.
    void pacedClockTicksNoCloserThanItsInterval_data() {
        QTest::addColumn<bool>("bouncing");
        QTest::newRow("repeat") << false;
        QTest::newRow("bounce") << true;
    }
    void pacedClockTicksNoCloserThanItsInterval() {
        QFETCH(bool, bouncing);
        QWidget w;
        w.show();
        constexpr int kLong = 100000, kFrame = 100;  // long enough that no tick passes a turn
        auto* c = new PmClock(&w, kLong);
        c->setFrameInterval(kFrame);
        QCOMPARE(c->frameInterval(), kFrame);
        QList<double> at;  // the clock's own milliseconds at each tick
        connect(c, &PmClock::ticked, this, [&](double v) { at << v * kLong; });
        // Wall time from before the clock starts: its own time can never be ahead of it.
        QElapsedTimer sinceStart;
        sinceStart.start();
        if (bouncing) c->bounce();
        else c->repeat();
        QVERIFY(c->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(at.size() >= 4, 10000);
        for (int i = 1; i < at.size(); ++i) QVERIFY2(at[i] - at[i - 1] >= kFrame - 8 - 1e-6, qPrintable(QString::number(at[i] - at[i - 1])));

        w.hide();
        // Read after the hide: at least as long as the clock ran before it paused. (Its last
        // tick may lie well before the hide when a busy machine wakes the test late.)
        const qint64 ranBeforeHide = sinceStart.elapsed();
        const int seen = at.size();
        const double was = c->value();
        QTest::qWait(3 * kFrame);
        QCOMPARE(at.size(), seen);
        QElapsedTimer shown;
        shown.start();
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(at.size() > seen, 5000);
        QVERIFY(c->value() >= was);  // resumed where it paused, not from the start
        // The hidden time is not counted: the clock's own time is no more than the wall time
        // it ran before the hide and since the show, however late a busy machine's ticks came.
        const qint64 ranShown = shown.elapsed();
        QVERIFY2(
            c->value() * kLong <= double(ranBeforeHide + ranShown) + 1e-6,
            qPrintable(QStringLiteral("the clock at %1 ms after %2 ms before the hide and %3 ms since the show").arg(c->value() * kLong).arg(ranBeforeHide).arg(ranShown)));

        c->stop();
        QVERIFY(!c->isRunning());
        const int stopped = at.size();
        QTest::qWait(3 * kFrame);
        QCOMPARE(at.size(), stopped);

        QSignalSpy done(c, &PmClock::finished);
        c->setDuration(150);
        c->forward(0);
        QVERIFY(done.wait(2000));
        QCOMPARE(c->value(), 1.0);
        QVERIFY(at.size() >= stopped + 3);
    }

    // A paced clock given its motion ticks only once the motion has gone its step since the
    // last tick: standing still it wakes nothing, a move under the step is not painted, a
    // move of a step is.
    void steppedClockTicksOnlyAsItsMotionMoves() {
        QWidget w;
        w.show();
        auto* c = new PmClock(&w, 100000);
        c->setFrameInterval(20);
        double where = 0;
        c->setStep([&where](double) { return where; }, 1.0);
        int ticks = 0;
        connect(c, &PmClock::ticked, this, [&] { ++ticks; });
        c->bounce();
        QTRY_COMPARE(ticks, 1);  // the first tick paints where it starts
        QTest::qWait(200);
        QCOMPARE(ticks, 1);
        where = 0.6;
        QTest::qWait(200);
        QCOMPARE(ticks, 1);
        const double before = c->value();
        where = 1.3;  // a step and more from where the last tick stood
        QTRY_COMPARE(ticks, 2);
        QVERIFY(c->value() > before);  // it shows the time of the tick, not of the last one
        where = 0.5;
        QTest::qWait(150);
        QCOMPARE(ticks, 2);
        where = 0.2;  // a step back the other way
        QTRY_COMPARE(ticks, 3);
    }

    // A bouncing paced clock runs up, then down; a repeating one starts again from 0.
    void pacedClockTurns_data() {
        QTest::addColumn<bool>("bouncing");
        QTest::newRow("repeat") << false;
        QTest::newRow("bounce") << true;
    }
    void pacedClockTurns() {
        QFETCH(bool, bouncing);
        QWidget w;
        w.show();
        constexpr int kDuration = 200, kFrame = 20;
        auto* c = new PmClock(&w, kDuration);
        c->setFrameInterval(kFrame);
        QList<double> seen;
        QList<qint64> when;  // ms since the start, at each tick
        QElapsedTimer clock;
        clock.start();
        connect(c, &PmClock::ticked, this, [&](double v) {
            seen << v;
            when << clock.elapsed();
        });
        if (bouncing) c->bounce();
        else c->repeat();
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 30, 10000);  // past the first turn
        for (double v : seen) QVERIFY(v >= 0 && v <= 1);
        bool fell = false;
        for (int i = 1; i < seen.size(); ++i) fell = fell || seen[i] < seen[i - 1];
        QVERIFY(fell);
        if (bouncing) {
            // Down gently, not back to 0 in one step: it falls no faster than it rose, by the
            // time between two ticks (a busy machine's late frame only allows a longer step).
            for (int i = 1; i < seen.size(); ++i)
                if (seen[i] < seen[i - 1]) {
                    const double allowed = double(when[i] - when[i - 1] + kFrame) / kDuration;
                    QVERIFY2(seen[i - 1] - seen[i] <= allowed, qPrintable(QStringLiteral("%1 in %2 ms").arg(seen[i - 1] - seen[i]).arg(when[i] - when[i - 1])));
                }
        }
    }

    void clockGoesWithItsWidget() {
        auto* w = new QWidget;
        w->show();
        QPointer<PmClock> c = new PmClock(w, 1000);
        c->repeat();
        delete w;
        QVERIFY(!c);
    }

    void delayAfterOwnerGoneDoesNothing() {
        bool ran = false;
        auto* w = new QWidget;
        pmAfter(w, 20, [&] { ran = true; });
        delete w;
        QTest::qWait(60);
        QVERIFY(!ran);
        QWidget alive;
        pmAfter(&alive, 10, [&] { ran = true; });
        QTRY_VERIFY(ran);
    }
};

PM_TEST_MAIN(TestKitMotion)
#include "tst_kit_motion.moc"
