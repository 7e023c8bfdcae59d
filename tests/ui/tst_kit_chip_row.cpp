// The chip row that is wider than its column: the wheel, the keys and its fades.

#include "app/ui/kit/chip_row.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace kit;

namespace {

// Sends a wheel event at the widget's centre with an empty pixel delta, so only the angle delta
// counts (120 is one notch). sendEvent delivers it at once, so the scroll position can be checked
// as soon as this returns.
void wheel(QWidget* target, QPoint angle) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

}  // namespace

class TestKitChipRow : public QObject {
    Q_OBJECT

private slots:
    // Wheel, sideways or plain, moves the row; at its end the page gets the wheel.
    void chipRowWheel_data() {
        // A negative y angle scrolls down, which this row turns into moving forward. A positive y
        // at the start has nowhere to go, so the row stays at 0.
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("forward");
        QTest::newRow("plain wheel down") << QPoint(0, -120) << true;
        QTest::newRow("sideways wheel") << QPoint(-120, 0) << true;
        QTest::newRow("plain wheel up at the start") << QPoint(0, 120) << false;
    }
    void chipRowWheel() {
        QFETCH(QPoint, angle);
        QFETCH(bool, forward);
        QWidget page;
        auto* l = new QVBoxLayout(&page);
        auto* row = new PmChipRow({.page = Qt::white});
        // Twelve long labels in a 320 px page make the row wider than its viewport. The QTRY below
        // waits until the layout has run and the scroll bar has a range.
        for (int i = 0; i < 12; ++i) {
            auto* chip = new GmChip(QStringLiteral("Theme number %1").arg(i));
            chip->setObjectName(QStringLiteral("chip%1").arg(i));
            row->addChip(chip);
        }
        l->addWidget(row);
        page.resize(320, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(row->horizontalScrollBar()->maximum() > 0);
        QVERIFY(!row->moreBefore());
        QVERIFY(row->moreAfter());
        // A scroll area receives wheel events through its viewport, so the event goes there and
        // not to the row itself.
        wheel(row->viewport(), angle);
        // "forward" says only whether the row moved at all, not by how much.
        QCOMPARE(row->horizontalScrollBar()->value() > 0, forward);
        QCOMPARE(row->moreBefore(), forward);
    }

    void chipRowKeys() {
        QWidget page;
        auto* l = new QVBoxLayout(&page);
        auto* row = new PmChipRow({.page = Qt::white});
        QList<GmChip*> chips;
        for (int i = 0; i < 10; ++i) {
            // Chips that take taps: one without is no keyboard stop.
            auto* chip = new GmChip(QStringLiteral("Theme number %1").arg(i), {.onTap = [] {}});
            chip->setObjectName(QStringLiteral("chip%1").arg(i));
            row->addChip(chip);
            chips << chip;
        }
        l->addWidget(row);
        page.resize(320, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::setActiveWindow(&page);
        // The row takes no focus of its own, so focus goes to the chips directly.
        QCOMPARE(row->focusPolicy(), Qt::NoFocus);
        chips[0]->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chips[0]->hasFocus());
        // Focus moves with each press, so each click goes to the widget that holds focus now. Nine
        // presses lead from chip 0 to chip 9.
        for (int i = 1; i < 10; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QVERIFY(chips[9]->hasFocus());
        // Focusing the last chip scrolls the row to its end, and the trailing fade goes away.
        QCOMPARE(row->horizontalScrollBar()->value(), row->horizontalScrollBar()->maximum());
        QVERIFY(!row->moreAfter());
        QTest::keyClick(chips[9], Qt::Key_Right);  // the last stays
        QVERIFY(chips[9]->hasFocus());
        QTest::keyClick(chips[9], Qt::Key_Left);
        QVERIFY(chips[8]->hasFocus());
        // Tab backwards through the row brings each chip into view, clear of the fade.
        for (int i = 0; i < 8; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(chips[0]->hasFocus());
        // Eight backtabs from chip 8 reach chip 0. The row scrolls back to its start so the chip
        // is fully shown.
        QCOMPARE(row->horizontalScrollBar()->value(), 0);
    }
};

PM_TEST_MAIN(TestKitChipRow)
#include "tst_kit_chip_row.moc"
