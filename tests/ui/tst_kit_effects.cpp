// Pop, Fx, Bob, Confetti and PulseButton: timings, replays and what happens when they go.

#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/shadow.h"
#include "tests/support/anim_driver.h"
#include "tests/support/harness.h"

#include <QPainter>
#include <QPointer>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

// Most slots build their widgets on a local page, so they are destroyed when the slot returns;
// slots that depend on time wait with QTRY or qWait, except the pixel test, which steps a test
// animation driver.
class TestKitEffects : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { harness::installFakes(); }

    // Each row gives a piece's index, its start delay and its fall time in seconds, and where its
    // left edge sits across the page.
    void confettiTiming_data() {
        QTest::addColumn<int>("piece");
        QTest::addColumn<double>("delay");
        QTest::addColumn<double>("fall");
        QTest::addColumn<double>("across");  // share of the width
        QTest::newRow("0") << 0 << 0.0 << 2.2 << 0.0;
        QTest::newRow("1") << 1 << 0.7 << 3.5 << 0.37;
        QTest::newRow("2") << 2 << 0.5 << 2.4 << 0.74;
    }
    // Each piece is sampled halfway down a 400 × 800 page. For example, piece 1 is sampled at 0.7
    // + 3.5 / 2 = 2.45 s, and its left edge must then be at 400 × 0.37 = 148.
    void confettiTiming() {
        QFETCH(int, piece);
        QFETCH(double, delay);
        QFETCH(double, fall);
        QFETCH(double, across);
        QCOMPARE(Confetti::delayOf(piece), delay);
        QVERIFY(std::abs(Confetti::fallTimeOf(piece) - fall) < 1e-9);
        // Halfway through its fall the piece is drawn, at its place across.
        const double t = delay + Confetti::fallTimeOf(piece) / 2;
        const auto p = Confetti::pieceAt(piece, t, QSizeF(400, 800));
        QVERIFY(p);
        QCOMPARE(p->rect.left(), 400 * across);
        QCOMPARE(p->rect.size(), QSizeF(8, 14));
        // Halfway through the fall, the top must be at 0.5 × 800 × 1.1 − 12 = 428 px, the same for
        // all three rows.
        QVERIFY(std::abs(p->rect.top() - (0.5 * 800 * 1.1 - 12)) < 1e-9);
        // By halfway through its fall, a piece has turned a full 2π.
        QVERIFY(std::abs(p->angle - 2 * M_PI) < 1e-9);
        // Alpha at halfway is about 1 − 0.15 × 0.5 = 0.925, checked to within 0.01.
        QVERIFY(std::abs(p->colour.alphaF() - (1 - 0.15 * 0.5)) < 0.01);
    }

    // All 60 pieces are checked. None is drawn at t = 0, not even piece 0, whose delay is 0. Each
    // finishes its delay plus its fall by 5.3 s, so none is drawn at 5.31 s.
    void confettiDrawsNothingAtTheEndsAndLandsByFiveThree() {
        for (int i = 0; i < 60; ++i) {
            QVERIFY(!Confetti::pieceAt(i, 0, QSizeF(400, 800)));
            QVERIFY(Confetti::delayOf(i) + Confetti::fallTimeOf(i) <= 5.3 + 1e-9);
            QVERIFY(!Confetti::pieceAt(i, 5.31, QSizeF(400, 800)));
        }
        QWidget page;
        auto* c = new Confetti(&page);
        page.resize(300, 500);
        page.show();
        // The overlay comes to cover the whole page only after the resize and show take effect, so
        // the check retries until the geometry matches.
        QTRY_COMPARE(c->geometry(), page.rect());
        // The overlay lets clicks through to the widgets under it.
        QVERIFY(c->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(c->count(), 60);
    }

    // With a 150 ms delay, the Pop is still waiting at 80 ms with the effect's opacity at 0. It
    // then plays and is done within 2 s, at the identity pose: opacity 1, no offset, scale 1.
    void popWaitsForItsDelay() {
        QWidget page;
        auto* pop = new Pop(new QWidget, 150, &page);
        page.show();
        QCOMPARE(pop->phase(), Pop::Phase::waiting);
        QCOMPARE(PmEffect::of(pop)->opacity(), 0.0);
        QTest::qWait(80);
        QCOMPARE(pop->phase(), Pop::Phase::waiting);
        QTRY_COMPARE(pop->phase(), Pop::Phase::playing);
        QTRY_COMPARE_WITH_TIMEOUT(pop->phase(), Pop::Phase::done, 2000);
        QCOMPARE(PmEffect::of(pop)->opacity(), 1.0);
        QCOMPARE(PmEffect::of(pop)->offset(), QPointF(0, 0));
        QCOMPARE(PmEffect::of(pop)->scale(), 1.0);
    }

    // A delay of 0 skips the waiting phase, so the Pop is already playing straight after show.
    void popWithoutDelayStartsAtOnce() {
        QWidget page;
        auto* pop = new Pop(new QWidget, 0, &page);
        page.show();
        QCOMPARE(pop->phase(), Pop::Phase::playing);
    }

    // The page is on the heap so it can be deleted during the delay. The QPointer goes null when
    // the Pop is destroyed with it, and waiting 80 ms, past the 40 ms delay, checks that the
    // pending start does not run.
    void popThatLeavesBeforeItsDelayNeverStarts() {
        auto* page = new QWidget;
        QPointer<Pop> pop = new Pop(new QWidget, 40, page);
        page->show();
        delete page;
        QVERIFY(!pop);
        QTest::qWait(80);  // the timer's owner is gone: nothing runs, nothing crashes
    }

    // plays() counts only a change to a new, non-null trigger. Setting true twice plays once, a
    // null QVariant plays nothing, and 2 plays again.
    void fxReplaysOnlyOnANewTrigger() {
        QWidget page;
        // The trigger starts null ({}), so showing the page plays nothing.
        auto* fx = new Fx(FxKind::flash, {}, new QWidget, &page);
        page.show();
        QCOMPARE(fx->plays(), 0);
        QCOMPARE(fx->value(), 1.0);  // at rest
        fx->setTrigger(true);
        QCOMPARE(fx->plays(), 1);
        fx->setTrigger(true);
        QCOMPARE(fx->plays(), 1);
        fx->setTrigger(QVariant());
        QCOMPARE(fx->plays(), 1);
        fx->setTrigger(2);
        QCOMPARE(fx->plays(), 2);
        // After the second play, the value comes back to its rest value of 1.
        QTRY_COMPARE(fx->value(), 1.0);
    }

    // Unlike a null trigger, a trigger of 0 given at construction plays once when the page is
    // first shown, and not before.
    void fxFirstShownWithATriggerPlays() {
        QWidget page;
        auto* fx = new Fx(FxKind::shake, 0, new QWidget, &page);
        QCOMPARE(fx->plays(), 0);
        page.show();
        QCOMPARE(fx->plays(), 1);
    }

    // Shake at 80 of 400 ms is v = 0.2, dx −7, so the 220 px card spans x 33..252: x 35 is red,
    // while x 256, inside the column's 40..259, is white. Flash at 200 of 500 ms is v = 0.4, scale
    // 1.06, which is 220 × 0.06 / 2 = 6.6 px past each side, so x 36 is red. It is also 60 × 0.06
    // / 2 = 1.8 px above the top, so y 39 is red.
    void fxDrawsPastItsParentsBox_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("atMs");
        QTest::addColumn<QPoint>("past");     // a point outside the column the picture must reach
        QTest::addColumn<QPoint>("vacated");  // a point of the column it has left, or (-1, -1)
        // Shake at v = 0.2: 7 px to the left. Flash at v = 0.4: 6 % larger about its centre.
        QTest::newRow("shake") << int(FxKind::shake) << 80 << QPoint(35, 70) << QPoint(256, 70);
        QTest::newRow("flash") << int(FxKind::flash) << 200 << QPoint(36, 70) << QPoint(-1, -1);
        QTest::newRow("flash, top") << int(FxKind::flash) << 200 << QPoint(150, 39) << QPoint(-1, -1);
    }
    void fxDrawsPastItsParentsBox() {
        // A card in a column exactly as wide as it, as a quiz lays out its options: the
        // shake and the flash move the card past the column, and show there.
        QFETCH(int, kind);
        QFETCH(int, atMs);
        QFETCH(QPoint, past);
        QFETCH(QPoint, vacated);
        // Frames are taken at times set by clock.advance() rather than by real time, so the
        // sampled pose is exact.
        TestAnimationDriver clock;
        QWidget window;
        window.resize(300, 200);
        // With a white window background, every pixel the card does not cover reads as white.
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::white);
        window.setPalette(pal);
        auto* column = new QWidget(&window);
        column->setGeometry(40, 40, 220, 60);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        // Painted, as the kit's cards and options are (not an opaque filled widget).
        struct Card : QWidget {
            void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
        };
        auto* card = new Card;
        // The trigger starts null, so nothing plays until setTrigger below.
        auto* fx = new Fx(FxKind(kind), {}, card);
        layout->addWidget(fx);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        fx->setTrigger(1);
        clock.advance(atMs);
        const QImage shot = window.grab().toImage();
        QCOMPARE(shot.pixelColor(past), QColor(Qt::red));
        if (vacated.x() >= 0) QCOMPARE(shot.pixelColor(vacated), QColor(Qt::white));  // not drawn twice
        // 600 ms is longer than either duration (400 for shake, 500 for flash), so the effect is
        // at rest.
        clock.advance(600);
        // At rest it draws in place again, no layer left over it.
        QVERIFY(!PmEffect::of(fx)->bleedHost());
        const QImage rest = window.grab().toImage();
        QCOMPARE(rest.pixelColor(past), QColor(Qt::white));
        // The column's centre, (150, 70), shows the card again.
        QCOMPARE(rest.pixelColor(150, 70), QColor(Qt::red));
    }

    void glowShowsBelowARowAsTallAsItsButtons() {
        // Two buttons in a row with no margins, the row entering through a Pop, as a page's
        // foot holds "Try again" and "Next": the glow under "Next" reaches past the row.
        QWidget window;
        window.resize(400, 300);
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::white);
        window.setPalette(pal);
        auto* column = new QVBoxLayout(&window);
        // The 120 px bottom margin keeps free space under the row, where the glow can show.
        column->setContentsMargins(20, 20, 20, 120);
        auto* row = new QWidget;
        auto* buttons = new QHBoxLayout(row);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->addWidget(new PmButton(
                               QStringLiteral("Try again"), [] {}, {.ghost = true}, row),
                           1);
        auto* next = new PmButton(
            QStringLiteral("Next"), [] {}, {}, row);
        buttons->addWidget(next, 1);
        column->addStretch(1);
        // With a delay of 0, the entrance starts at once; the Pop becomes the row's parent, which
        // is what the next check reads.
        column->addWidget(new Pop(row, 0, &window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(row->parentWidget()->graphicsEffect(), nullptr);  // the entrance is over
        QTRY_VERIFY(PmShadow::of(next)->isOn());
        // This is a point 8 px below the middle of "Next", in window coordinates.
        const QPoint below = next->mapTo(&window, QPoint(next->width() / 2, next->height() + 8));
        // The sampled point must lie outside the row, so any colour there can only come from the
        // glow drawing past it.
        QVERIFY(!row->rect().contains(row->mapFrom(&window, below)));
        const QColor c = window.grab().toImage().pixelColor(below);
        QVERIFY2(c != QColor(Qt::white), "the glow is cut at the foot of the row");
    }

    // The durations, in ms, are the totals behind the pixel test's poses: 80 / 400 = 0.2 and 200 /
    // 500 = 0.4.
    void fxPoses() {
        QCOMPARE(Fx::poseAt(FxKind::shake, 0.3).dx, 0.0);
        QCOMPARE(Fx::poseAt(FxKind::shake, 0.2).dx, -7.0);
        QCOMPARE(Fx::poseAt(FxKind::flash, 0.4).scale, 1.06);
        const auto s0 = Fx::poseAt(FxKind::streak, 0);
        QCOMPARE(s0.scale, 0.4);
        QCOMPARE(s0.rotation, -0.21);
        QCOMPARE(s0.opacity, 0.0);
        const auto s1 = Fx::poseAt(FxKind::streak, 1);
        QVERIFY(std::abs(s1.scale - 1) < 1e-9 && std::abs(s1.rotation) < 1e-9 && s1.opacity == 1);
        // Every kind ends at v = 1 with no offset and a scale of 1, matching a finished effect
        // that draws in place.
        for (FxKind k : {FxKind::shake, FxKind::flash, FxKind::streak}) {
            const auto rest = Fx::poseAt(k, 1);
            QVERIFY(std::abs(rest.dx) < 1e-9 && std::abs(rest.scale - 1) < 1e-9);
        }
        QCOMPARE(Fx::durationOf(FxKind::shake), 400);
        QCOMPARE(Fx::durationOf(FxKind::flash), 500);
        QCOMPARE(Fx::durationOf(FxKind::streak), 450);
    }

    // The lift must rise past 0.5 px and stay at most 5 px.
    void bobFloatsWithinFivePixels() {
        QWidget page;
        auto* bob = new Bob(new QWidget, &page);
        page.show();
        QTRY_VERIFY(bob->lift() > 0.5);
        QVERIFY(bob->lift() <= 5);
    }

    // Stopping the pulse halts the clock and zeroes the halo at once. Starting it again restarts
    // the halo from near 0, not from where it stopped.
    void pulseButtonHaloResets() {
        QWidget page;
        auto* b = new PulseButton(nullptr, {.size = 60, .pulsing = true, .onTap = [] {}, .label = "Play"}, &page);
        page.show();
        QVERIFY(b->clockRunning());
        QTRY_VERIFY(b->pulse() > 0.05);
        b->setPulsing(false);
        QVERIFY(!b->clockRunning());
        QCOMPARE(b->pulse(), 0.0);
        b->setPulsing(true);
        QVERIFY(b->clockRunning());
        QVERIFY(b->pulse() < 0.05);  // the halo starts from the edge again
        // The label given in the options becomes the accessible name.
        QCOMPARE(b->accessibleName(), QStringLiteral("Play"));
    }

    // A button built with enabled = false takes no taps, is drawn at 0.7 opacity and has its
    // shadow off. setAvailable(true) lets the next click through.
    void disabledPulseButtonIgnoresTaps() {
        int taps = 0;
        QWidget page;
        auto* b = new PulseButton(nullptr, {.size = 60, .pulsing = true, .enabled = false, .onTap = [&] { ++taps; }}, &page);
        page.show();
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(taps, 0);
        QCOMPARE(PmEffect::of(b)->opacity(), 0.7);
        QVERIFY(!PmShadow::of(b)->isOn());
        b->setAvailable(true);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }
};

PM_TEST_MAIN(TestKitEffects)
#include "tst_kit_effects.moc"
