// Bottom sheets keep inside the window and the page they belong to: taller content scrolls
// inside the panel, content that grows takes its new height, and a sheet over a page
// narrower than the window sits and dims over that page alone.

#include "app/ui/kit/sheet_panel.h"
#include "app/ui/navigator.h"
#include "tests/support/harness.h"

#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace kit;

namespace {

QCoro::Task<void> openSheet(Navigator* nav, QWidget* content) { co_await nav->sheet(content); }

// A sheet of rows fixed at 50 px, ending in a "last" row.
SheetPanel* rowsSheet(int rows) {
    auto* s = new SheetPanel(true);
    for (int i = 0; i < rows; ++i) {
        auto* row = new QLabel(QStringLiteral("row %1").arg(i));
        row->setFixedHeight(50);
        if (i == rows - 1) row->setObjectName(QStringLiteral("last"));
        s->column()->addWidget(row);
    }
    return s;
}

QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// Counts the presses that reach it.
class PressCount : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }
};

// The wide layout in small: a window wider than its page, with a control beside the page
// (a sidebar link, a field) under the stack's first route.
struct WidePage {
    QWidget window;
    QWidget* page = nullptr;
    PressCount* beside = nullptr;
    QLineEdit* field = nullptr;
    Navigator* nav = nullptr;
    WidePage() {
        window.resize(1200, 800);
        auto* first = new QWidget;
        page = new QWidget(first);
        page->setProperty("pmPage", true);
        page->setGeometry(300, 20, 560, 760);
        beside = new PressCount(first);
        beside->setGeometry(20, 300, 200, 200);
        field = new QLineEdit(first);
        field->setGeometry(900, 300, 200, 30);
        nav = new Navigator(first, &window);
        nav->setGeometry(window.rect());
        window.show();
    }
};

}  // namespace

class TestKitSheet : public QObject {
    Q_OBJECT

private slots:
    void sheetStaysInsideItsWindowAndScrollsWhenTaller_data() {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("short window, tall sheet") << 360 << 12 << true;
        QTest::newRow("phone window, tall sheet") << 820 << 20 << true;
        QTest::newRow("room to spare") << 820 << 4 << false;
    }
    void sheetStaysInsideItsWindowAndScrollsWhenTaller() {
        QFETCH(int, windowHeight);
        QFETCH(int, rows);
        QFETCH(bool, scrolls);
        QWidget window;
        window.resize(420, windowHeight);
        auto* nav = new Navigator(new QWidget, &window);
        nav->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        SheetPanel* sheet = rowsSheet(rows);
        auto t = openSheet(nav, sheet);
        QVERIFY(QTest::qWaitFor([&] { return !nav->isAnimating() && sheet->isVisible(); }));
        QVERIFY2(window.rect().contains(inWindow(sheet)), "the sheet runs past its window");
        QScrollBar* bar = sheet->scroller()->verticalScrollBar();
        QCOMPARE(bar->maximum() > 0, scrolls);
        if (!scrolls) QCOMPARE(sheet->height(), sheet->heightForWidth(sheet->width()));

        // The last row can be brought into sight, inside the sheet and the window.
        auto* last = sheet->findChild<QWidget*>(QStringLiteral("last"));
        QVERIFY(last);
        sheet->scroller()->ensureWidgetVisible(last, 0, 0);
        const QRect lastBox = inWindow(last);
        QVERIFY2(inWindow(sheet).contains(lastBox), "the last row stays out of reach");
        QVERIFY(window.rect().contains(lastBox));
    }

    void sheetTakesItsNewHeightWhenItsContentGrows() {
        QWidget window;
        window.resize(420, 820);
        auto* nav = new Navigator(new QWidget, &window);
        nav->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        SheetPanel* sheet = rowsSheet(3);
        auto* error = new QLabel(QStringLiteral("Wrong email or password."));
        error->setFixedHeight(40);
        error->hide();
        sheet->column()->insertWidget(2, error);
        auto t = openSheet(nav, sheet);
        QVERIFY(QTest::qWaitFor([&] { return !nav->isAnimating() && sheet->isVisible(); }));
        const int before = sheet->height();

        error->show();  // an error line under the fields
        QVERIFY(QTest::qWaitFor([&] { return sheet->height() >= before + 40; }));
        QCOMPARE(sheet->geometry().bottom(), nav->height() - 1);
        QCOMPARE(sheet->scroller()->verticalScrollBar()->maximum(), 0);
        auto* last = sheet->findChild<QWidget*>(QStringLiteral("last"));
        QVERIFY(window.rect().contains(inWindow(last)));
    }

    void sheetSitsOverThePageItBelongsTo() {
        // A window wider than its page (the wide layout's card): the sheet and its dim
        // layer keep to the page.
        QWidget window;
        window.resize(1200, 800);
        auto* first = new QWidget;
        auto* page = new QWidget(first);
        page->setProperty("pmPage", true);
        page->setGeometry(300, 20, 560, 760);
        auto* nav = new Navigator(first, &window);
        nav->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        SheetPanel* sheet = rowsSheet(4);
        auto t = openSheet(nav, sheet);
        QVERIFY(QTest::qWaitFor([&] { return !nav->isAnimating() && sheet->isVisible(); }));
        const QRect pageBox = inWindow(page);
        const QRect sheetBox = inWindow(sheet);
        QVERIFY2(pageBox.contains(sheetBox), "the sheet straddles the page's edge");
        QCOMPARE(sheetBox.center().x(), pageBox.center().x());
        QCOMPARE(sheetBox.bottom(), pageBox.bottom());

        const QImage shot = window.grab().toImage();
        const QColor outside = shot.pixelColor(100, 400), under = shot.pixelColor(pageBox.left() + 10, 200);
        QVERIFY2(outside != under, "the dim layer covers the whole window, or not the page");
        const QColor bare = window.palette().color(QPalette::Window);
        QCOMPARE(outside.rgb(), bare.rgb());
        // The sheet's route itself keeps to the page: nothing of it lies over the window beside.
        auto* route = nav->findChild<QWidget*>(QStringLiteral("pmSheetRoute"));
        QVERIFY(route);
        QCOMPARE(inWindow(route), pageBox);
    }

    void tapBesideThePageClosesTheSheetAndReachesNothingUnder_data() {
        QTest::addColumn<bool>("refuses");
        QTest::newRow("a sheet that may close") << false;
        QTest::newRow("a busy sheet that refuses") << true;
    }
    void tapBesideThePageClosesTheSheetAndReachesNothingUnder() {
        QFETCH(bool, refuses);
        WidePage w;
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        SheetPanel* sheet = rowsSheet(2);
        auto* ok = new QLineEdit;
        sheet->column()->addWidget(ok);
        if (refuses) Navigator::refuseBack(sheet);
        auto t = openSheet(w.nav, sheet);
        QVERIFY(QTest::qWaitFor([&] { return !w.nav->isAnimating() && sheet->isVisible(); }));
        ok->setFocus();

        QTest::mouseClick(w.beside, Qt::LeftButton, {}, QPoint(80, 100));
        QCOMPARE(w.beside->presses, 0);
        QCOMPARE(w.nav->depth(), refuses ? 2 : 1);
        // A field beside a sheet that stays does not take the keyboard from it.
        QTest::mouseClick(w.field, Qt::LeftButton, {}, QPoint(50, 15));
        if (refuses) {
            QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
            QCOMPARE(w.nav->depth(), 2);
        }
        QCOMPARE(w.beside->presses, 0);
    }

    void tabStaysInsideASheetOverAPage() {
        WidePage w;
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        SheetPanel* sheet = rowsSheet(1);
        auto* a = new QLineEdit;
        auto* b = new QLineEdit;
        sheet->column()->addWidget(a);
        sheet->column()->addWidget(b);
        auto t = openSheet(w.nav, sheet);
        QVERIFY(QTest::qWaitFor([&] { return !w.nav->isAnimating() && sheet->isVisible(); }));
        a->setFocus();
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(sheet->isAncestorOf(QApplication::focusWidget()), "Tab left the sheet");
        }
        QVERIFY(!w.field->hasFocus());
    }
};

PM_TEST_MAIN(TestKitSheet)
#include "tst_kit_sheet.moc"
