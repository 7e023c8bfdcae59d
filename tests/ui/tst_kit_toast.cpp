// A toast goes without a trace: once it is gone, the window's foot shows the page again,
// on the screen (the window's backing store), not only in a fresh picture.

#include "app/ui/kit/toast.h"
#include "app/ui/theme.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace kit;

using screentest::onScreen;

namespace {

QWidget* filled(QWidget* parent, QColor colour, QRect box) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setGeometry(box);
    return w;
}

}  // namespace

class TestKitToast : public QObject {
    Q_OBJECT

private slots:
    void toastLeavesNoStripBehind_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("panelAtFoot");
        QTest::newRow("message over a bare page") << false << false;
        QTest::newRow("failure over a bare page") << true << false;
        QTest::newRow("message over a panel at the page's foot") << false << true;
    }
    void toastLeavesNoStripBehind() {
        QFETCH(bool, error);
        QFETCH(bool, panelAtFoot);
        QWidget window;
        window.resize(420, 820);
        QWidget* page = filled(&window, Pm::cream, window.rect());
        page->setProperty("pmPage", true);
        if (panelAtFoot) filled(page, Pm::sand, QRect(0, 640, 420, 180));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const QImage before = onScreen(&window);

        QPointer<Toast> toast = Toast::show(page, QStringLiteral("Saved ✓"), error);
        QVERIFY(toast);
        QTRY_VERIFY(toast && !toast->graphicsEffect());  // risen
        QTRY_VERIFY(onScreen(&window) != before);
        QVERIFY(QTest::qWaitFor([&] { return !toast; }, Toast::kShownMs + 2000));
        QTRY_VERIFY2(onScreen(&window) == before, "the toast left a strip at the window's foot");
    }

    void toastEndsInItsFullColour_data() {
        QTest::addColumn<bool>("error");
        QTest::newRow("message") << false;
        QTest::newRow("failure") << true;
    }
    void toastEndsInItsFullColour() {
        // Over an opaque page the last step of the fade must reach the screen too.
        QFETCH(bool, error);
        QWidget window;
        window.resize(420, 820);
        QWidget* page = filled(&window, Pm::cream, window.rect());
        page->setProperty("pmPage", true);
        page->setAttribute(Qt::WA_OpaquePaintEvent);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<Toast> toast = Toast::show(page, QStringLiteral("Saved ✓"), error);
        QVERIFY(toast);
        QTRY_VERIFY(toast && !toast->graphicsEffect());
        // Left of the text, inside the rounded box.
        const QPoint at = toast->mapTo(&window, QPoint(8, toast->height() / 2));
        const QColor want = error ? Pm::red : Pm::ink;
        QTRY_COMPARE(onScreen(&window).pixelColor(at).name(QColor::HexArgb), want.name(QColor::HexArgb));
    }

    void toastKeepsClearOfTheNextControl_data() {
        QTest::addColumn<QRect>("control");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("moves");
        QTest::newRow("a button at the page's foot") << QRect(22, 740, 376, 56) << true << true;
        QTest::newRow("a line just above where it would lie") << QRect(16, 700, 200, 60) << true << true;
        QTest::newRow("a hidden button at the foot") << QRect(22, 740, 376, 56) << false << false;
        QTest::newRow("a control far above") << QRect(22, 200, 376, 56) << true << false;
    }
    void toastKeepsClearOfTheNextControl() {
        QFETCH(QRect, control);
        QFETCH(bool, shown);
        QFETCH(bool, moves);
        QWidget window;
        window.resize(420, 820);
        QWidget* page = filled(&window, Pm::cream, window.rect());
        page->setProperty("pmPage", true);
        // Inside a column of its own, as a page's foot lies in its layout.
        QWidget* foot = filled(page, Pm::cream, QRect(0, control.top() - 10, 420, control.height() + 20));
        QWidget* button = filled(foot, Pm::coral, control.translated(0, -(control.top() - 10)));
        Toast::keepClear(button);
        button->setVisible(shown);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int plainBottom = 819 - 24 - 1;  // 24 px above the page's last row
        QPointer<Toast> toast = Toast::show(page, QStringLiteral("We could not reach Parlemontier."), true);
        QVERIFY(toast);
        QTRY_VERIFY(toast && !toast->graphicsEffect());
        const QRect box = toast->geometry();
        if (moves) {
            QCOMPARE(box.bottom(), control.top() - 12 - 1);
        } else {
            QCOMPARE(box.bottom(), plainBottom);
        }
        if (shown) QVERIFY(!box.intersects(control));
    }

    void toastFollowsAControlLaidOutLate() {
        // The control the toast keeps clear of shows with the toast, before its page has
        // laid it out: the toast still ends above it.
        QWidget window;
        window.resize(420, 820);
        QWidget* page = filled(&window, Pm::cream, window.rect());
        page->setProperty("pmPage", true);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        QWidget* line = filled(nullptr, Pm::sand, {});
        line->setFixedHeight(48);
        layout->addWidget(line);
        layout->addSpacing(40);
        line->hide();
        Toast::keepClear(line);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        line->show();
        QPointer<Toast> toast = Toast::show(page, QStringLiteral("✓ Order a coffee"), false);
        QTRY_VERIFY(toast && !toast->graphicsEffect());
        QCOMPARE(line->geometry().top(), 820 - 40 - 48);
        QCOMPARE(toast->geometry().bottom(), line->geometry().top() - 12 - 1);
    }

    void toastKeepsToThePageOfItsScreen_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("the screen holding its card") << QStringLiteral("screen");
        QTest::newRow("a control on the card") << QStringLiteral("control");
    }
    void toastKeepsToThePageOfItsScreen() {
        // The wide layout: a column (itself a page) holds a screen that shows its own phone
        // card in the middle; the toast keeps to the card, not to the column.
        QFETCH(QString, from);
        QWidget window;
        window.resize(1300, 820);
        QWidget* column = filled(&window, Pm::sand, QRect(260, 0, 1040, 820));
        column->setProperty("pmPage", true);
        QWidget* screen = filled(column, Pm::sand, column->rect());
        QWidget* card = filled(screen, Pm::cream, QRect(240, 18, 560, 784));
        card->setProperty("pmPage", true);
        QWidget* control = filled(card, Pm::white, QRect(20, 100, 200, 40));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<Toast> toast = Toast::show(from == QLatin1String("screen") ? screen : control, QStringLiteral("Saved ✓"), false);
        QVERIFY(toast);
        QTRY_VERIFY(toast && !toast->graphicsEffect());
        const QRect cardBox(card->mapTo(&window, QPoint(0, 0)), card->size());
        const QRect box(toast->mapTo(&window, QPoint(0, 0)), toast->size());
        QVERIFY2(cardBox.contains(box), "the toast spans more than the screen's card");
    }

    void toastPlacedAnewRisesToItsNewPlace() {
        // A screen that keeps its controls in sight places the toast above them at once.
        QWidget window;
        window.resize(420, 820);
        QWidget* page = filled(&window, Pm::cream, window.rect());
        page->setProperty("pmPage", true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<Toast> toast = Toast::show(page, QStringLiteral("✓ Order a coffee"), false);
        QVERIFY(toast);
        const QRect placed(16, 500, toast->width(), toast->height());
        toast->setGeometry(placed);
        // Where its rise ends (a busy machine runs the 180 ms rise late).
        QTRY_COMPARE(toast->geometry(), placed);
    }
};

PM_TEST_MAIN(TestKitToast)
#include "tst_kit_toast.moc"
