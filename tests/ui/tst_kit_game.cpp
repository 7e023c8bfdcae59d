// The game-screen parts: top bar, chips, buttons, result rows, segmented bar, counter,
// filling scroll page and the dashed outline.

#include "app/ui/kit/effect.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "tests/support/harness.h"

#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace kit;

// Most parts are built on the stack and checked through their own accessors, child names and
// accessible names.
class TestKitGame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { harness::installFakes(); }
    // A test's leave handler captures its locals by reference, so it is cleared after each test,
    // before those locals are gone.
    void cleanup() { pmSetLeaveHandler(nullptr); }

    // With no onBack, a back tap goes to the leave handler, which records the widget it is given.
    // With onBack set, only that callback runs, and the handler's list stays at 1.
    void backWithoutActionLeavesTheScreen() {
        QList<QWidget*> left;
        pmSetLeaveHandler([&](QWidget* from) {
            left << from;
            return true;
        });
        GmTopBar bar("Verbs");
        bar.show();
        QTest::mouseClick(bar.backButton(), Qt::LeftButton);
        QCOMPARE(left.size(), 1);
        QCOMPARE(bar.backButton()->accessibleName(), QStringLiteral("Back"));

        int backs = 0;
        GmTopBar own("Verbs", {.onBack = [&] { ++backs; }});
        own.show();
        QTest::mouseClick(own.backButton(), Qt::LeftButton);
        QCOMPARE(backs, 1);
        QCOMPARE(left.size(), 1);  // only onBack ran
    }

    void longTitleStaysOnOneLine() {
        auto* chip = new GmChip("3 / 10");
        // The repeated title is far wider than the 360 px bar, so it must fit on a single line
        // ending in an ellipsis.
        GmTopBar bar(QString("A title far too long to fit beside the back button and the chip, really").repeated(2), {.chip = chip});
        bar.resize(360, 70);
        bar.show();
        auto* title = bar.findChild<PmText*>("title");
        QVERIFY(title);
        const auto lines = title->lines(title->width());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].text.endsWith(QChar(0x2026)));
        QCOMPARE(chip->width(), chip->sizeHint().width());  // the chip keeps its own width
    }

    // Only a tappable chip dims when it is not enabled, to 0.4. A plain label stays at 1 either
    // way, and only an enabled tappable chip counts a tap.
    void chipOpacityAndTaps_data() {
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<int>("taps");
        QTest::newRow("plain label") << false << true << 1.0 << 0;
        QTest::newRow("plain label, not enabled") << false << false << 1.0 << 0;
        QTest::newRow("tappable") << true << true << 1.0 << 1;
        QTest::newRow("tappable, not enabled") << true << false << 0.4 << 0;
    }
    void chipOpacityAndTaps() {
        QFETCH(bool, withAction);
        QFETCH(bool, enabled);
        QFETCH(qreal, opacity);
        QFETCH(int, taps);
        int n = 0;
        // A chip without an action gets a null onTap.
        GmChip chip("Passé composé", {.onTap = withAction ? std::function<void()>([&] { ++n; }) : nullptr, .enabled = enabled});
        chip.show();
        QCOMPARE(chip.shownOpacity(), opacity);
        QCOMPARE(PmEffect::of(&chip)->opacity(), opacity);
        QTest::mouseClick(&chip, Qt::LeftButton);
        QCOMPARE(n, taps);
    }

    // 30 repeats of a 17-character phrase make 510 characters, far more than six lines at 200 px.
    // The counts are therefore the chips' line limits: 2 by default, 6 when multiline.
    void chipLines() {
        const QString longText = QString("beaucoup de mots ").repeated(30);
        GmChip two(longText);
        GmChip six(longText, {.multiline = true});
        auto lineCount = [](GmChip& c) {
            auto* t = c.findChild<PmText*>();
            return int(t->lines(200).size());
        };
        QCOMPARE(lineCount(two), 2);
        QCOMPARE(lineCount(six), 6);
    }

    // A button with a null action shows at 0.45 opacity and ignores clicks. The regular height is
    // 52 and the small one 40.
    void buttonWithoutActionIsDimmedAndInert() {
        int n = 0;
        GmButton idle("Skip", nullptr);
        GmButton live("Skip", [&] { ++n; }, {.small = true});
        idle.show();
        live.show();
        QCOMPARE(idle.shownOpacity(), 0.45);
        QCOMPARE(idle.height(), 52);
        QCOMPARE(live.height(), 40);
        QTest::mouseClick(&idle, Qt::LeftButton);
        QTest::mouseClick(&live, Qt::LeftButton);
        QCOMPARE(n, 1);
    }

    // A value widget takes precedence over value text, which stays empty. A value colour is
    // applied to the child named rowValue.
    void resultRowValues() {
        ResultRow none("Right answers");
        QCOMPARE(none.label(), QStringLiteral("Right answers"));
        QCOMPARE(none.valueText(), QString());
        auto* w = new QWidget;
        ResultRow widget("XP", {.value = "ignored", .valueWidget = w});
        QCOMPARE(widget.valueWidget(), w);
        QCOMPARE(widget.valueText(), QString());
        ResultRow coloured("Best", {.value = "5", .valueColour = Pm::green});
        QCOMPARE(coloured.findChild<PmText*>("rowValue")->style().color, Pm::green);
    }

    // The gap between segments is 5 up to 30 segments and drops to 2 at 31.
    void segDotsGaps_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("gap");
        QTest::newRow("5") << 5 << 5.0;
        QTest::newRow("30") << 30 << 5.0;
        QTest::newRow("31") << 31 << 2.0;
    }
    // Segments must start at 0, end at 400 and be separated by exactly the gap. For example, 5
    // segments have 4 gaps taking 20 px, which leaves 380 px for the segments.
    void segDotsGaps() {
        QFETCH(int, count);
        QFETCH(qreal, gap);
        SegDots dots(
            count, [](int) { return Pm::track; }, 8);
        const auto segs = dots.segments(400);
        QCOMPARE(segs.size(), count);
        for (int i = 1; i < segs.size(); ++i) QVERIFY(std::abs(segs[i].left() - segs[i - 1].right() - gap) < 1e-9);
        QVERIFY(std::abs(segs.last().right() - 400) < 1e-9);
        QCOMPARE(segs.first().left(), 0.0);
    }

    // A count of 0 gives no segments. The colour callback is read again on refresh(), and the
    // shown colour moves to the new one over time rather than at once.
    void segDotsEmptyAndColourGlide() {
        SegDots empty(
            0, [](int) { return Pm::green; }, 8);
        QVERIFY(empty.segments(300).isEmpty());
        int done = 1;
        SegDots dots(
            3, [&](int i) { return i < done ? Pm::green : Pm::track; }, 8);
        dots.show();
        QCOMPARE(dots.shownColours().at(1), Pm::track);
        done = 2;
        dots.refresh();
        QCOMPARE(dots.shownColours().at(1), Pm::track);  // glides, not jumps
        QTRY_COMPARE(dots.shownColours().at(1), Pm::green);
    }

    void countUpEndsExactly_data() {
        QTest::addColumn<qint64>("value");
        QTest::newRow("0") << qint64(0);
        QTest::newRow("7") << qint64(7);
        QTest::newRow("1234") << qint64(1234);
    }
    // The text reads +0 XP even before show. Each poll records the text, and mid(1, size − 4)
    // strips the + and the 3-character suffix, so +12 XP yields 12. Every number seen must lie
    // between 0 and the target.
    void countUpEndsExactly() {
        QFETCH(qint64, value);
        CountUp c(value, Pm::display(28), {.prefix = "+", .suffix = " XP"});
        QCOMPARE(c.text(), QStringLiteral("+0 XP"));
        c.show();
        QStringList seen;
        QTRY_VERIFY_WITH_TIMEOUT((seen << c.text(), c.text() == QStringLiteral("+%1 XP").arg(value)), 3000);
        for (const QString& s : seen) {
            const qint64 n = s.mid(1, s.size() - 4).toLongLong();
            QVERIFY(n >= 0 && n <= value);
        }
        // Later changes glide from the number shown.
        c.setValue(value + 10);
        QTRY_COMPARE_WITH_TIMEOUT(c.text(), QStringLiteral("+%1 XP").arg(value + 10), 3000);
    }

    void countUpHasRoomForEveryNumberOnTheWay_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("suffix");
        // The result ring's score: "30" and "20" on the way to "33" are wider than "33".
        QTest::newRow("33") << qint64(33) << QString();
        QTest::newRow("91 %") << qint64(91) << QStringLiteral("%");
        QTest::newRow("111 XP") << qint64(111) << QStringLiteral(" XP");
    }
    // The size hint is taken once, for the final value. Each number from 0 up is then laid out
    // unwrapped at that width and must fit as one uncut line.
    void countUpHasRoomForEveryNumberOnTheWay() {
        QFETCH(qint64, value);
        QFETCH(QString, suffix);
        const Pm::TextStyle style = Pm::text(24, {.height = 1.1, .weight = 800});
        CountUp c(value, style, {.suffix = suffix});
        const int room = c.sizeHint().width();
        PmText probe(QString(), style);
        probe.setWrap(false);
        for (qint64 n = 0; n <= value; ++n) {
            probe.setText(CountUp::textFor(QString(), double(n), suffix));
            const auto lines = probe.lines(room);
            QVERIFY2(lines.size() == 1 && lines[0].text == probe.text(), qPrintable(QStringLiteral("\"%1\" is cut in %2 px").arg(probe.text()).arg(room)));
        }
    }

    // 2.5 rounds up to 3, while 2.49 rounds down to 2 and keeps its suffix.
    void countUpRoundsHalvesAway() {
        QCOMPARE(CountUp::textFor("", 2.5, ""), QStringLiteral("3"));
        QCOMPARE(CountUp::textFor("", 2.49, "%"), QStringLiteral("2%"));
    }

    // The box is the area shrunk by the inset on each side, or none when nothing is left. A 10 ×
    // 10 area with inset 5 leaves 0 × 0, and 100 × 4 with inset 2 leaves 96 × 0, so neither
    // paints.
    void dashedInset_data() {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<qreal>("inset");
        QTest::addColumn<QRectF>("box");  // empty: nothing painted
        QTest::newRow("10x10 inset 5") << QRectF(0, 0, 10, 10) << 5.0 << QRectF();
        QTest::newRow("10x10 inset 1") << QRectF(0, 0, 10, 10) << 1.0 << QRectF(1, 1, 8, 8);
        QTest::newRow("wide but flat") << QRectF(0, 0, 100, 4) << 2.0 << QRectF();
        QTest::newRow("card") << QRectF(0, 0, 200, 120) << 1.0 << QRectF(1, 1, 198, 118);
    }
    void dashedInset() {
        QFETCH(QRectF, area);
        QFETCH(qreal, inset);
        QFETCH(QRectF, box);
        const DashedRRect d{Pm::purple, 22, 2, inset};
        const auto got = d.box(area);
        QCOMPARE(got.has_value(), !box.isNull());
        if (got) QCOMPARE(*got, box);
        // The image is 2 px larger than the area, so pixels painted at its edges are still caught.
        QImage img(int(area.width()) + 2, int(area.height()) + 2, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        d.paint(p, area);
        p.end();
        // The image must hold a visible pixel exactly when a box exists.
        bool any = false;
        for (int y = 0; y < img.height() && !any; ++y)
            for (int x = 0; x < img.width() && !any; ++x) any = qAlpha(img.pixel(x, y)) > 0;
        QCOMPARE(any, !box.isNull());
    }

    void dashesAreSixOnFiveOff() {
        // Along the straight top edge of a long outline, painted runs are 6 long and gaps 5.
        QImage img(400, 60, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        DashedRRect{Qt::black, 10, 2, 1}.paint(p, QRectF(0, 0, 400, 60));
        p.end();
        QList<int> runs;
        int run = 0;
        bool on = false;
        // Runs along row y = 1 are recorded signed, positive for ink and negative for gaps,
        // starting at x 40 to keep clear of the corners. A pixel counts as ink only above half
        // alpha.
        for (int x = 40; x < 360; ++x) {
            const bool ink = qAlpha(img.pixel(x, 1)) > 128;
            if (ink == on) ++run;
            else {
                if (run) runs << (on ? run : -run);
                on = ink;
                run = 1;
            }
        }
        runs.removeFirst();  // partial runs at the ends
        // The run still open at x = 359 is never appended, since a run is stored only when the
        // next one begins.
        for (int r : runs) QVERIFY2(r == 6 || r == -5, qPrintable(QString::number(r)));
    }

    // With 10 px padding in a 400 px page, the stretch pushes the bottom widget down to row 400 −
    // 10 − 1 = 389, because a QRect's bottom is inclusive; the top widget sits at y 10.
    void fillScrollPushesToTheBottom() {
        auto* top = new QWidget;
        top->setFixedHeight(40);
        auto* bottom = new QWidget;
        bottom->setFixedHeight(40);
        FillScroll page({top}, {.padding = QMargins(10, 10, 10, 10)});
        page.column()->addStretch(1);
        page.column()->addWidget(bottom);
        page.resize(300, 400);
        page.show();
        QTRY_COMPARE(bottom->geometry().bottom(), 400 - 10 - 1);
        QCOMPARE(top->y(), 10);
        // Taller than the page: it scrolls and the stretch takes nothing.
        top->setFixedHeight(800);
        QTRY_VERIFY(page.verticalScrollBar()->maximum() > 0);
        QCOMPARE(bottom->y(), top->geometry().bottom() + 1);
    }

    // Each screen's page is rendered to an image. The light one must be cream at its centre, and
    // the dark one dusk near its top, at y 1.
    void screenLooks() {
        GmScreen light(nullptr, {});
        GmScreen dark(nullptr, {.dark = true});
        light.resize(400, 600);
        dark.resize(400, 600);
        QImage a(light.size(), QImage::Format_ARGB32_Premultiplied), b(dark.size(), QImage::Format_ARGB32_Premultiplied);
        light.page()->resize(400, 600);
        dark.page()->resize(400, 600);
        light.page()->render(&a);
        dark.page()->render(&b);
        QCOMPARE(a.pixelColor(200, 300).rgb(), Pm::cream.rgb());
        QCOMPARE(b.pixelColor(200, 1).rgb(), Pm::dusk.rgb());  // the night gradient from dusk at the top
    }

    // A spinner built without text creates no spinnerText child at all.
    void noteAndSpinnerTexts() {
        GmNote note("Nothing in this topic yet. Please come back soon.", {.dark = true});
        QCOMPARE(note.text(), QStringLiteral("Nothing in this topic yet. Please come back soon."));
        GmSpinner spinner({.text = "Loading…"});
        QCOMPARE(spinner.findChild<PmText*>("spinnerText")->text(), QStringLiteral("Loading…"));
        QCOMPARE(spinner.findChild<PmText*>("spinnerText")->style().color, Pm::muted);
        GmSpinner bare;
        QVERIFY(!bare.findChild<PmText*>("spinnerText"));
    }
};

PM_TEST_MAIN(TestKitGame)
#include "tst_kit_game.moc"
