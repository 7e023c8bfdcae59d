// Styles, the wide-window test and the toast.

#include "app/ui/kit/toast.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/theme.h"
#include "tests/support/harness.h"

#include <QFontDatabase>
#include <QTest>

using namespace kit;

// Checks the theme's text styles, colour opacity, the wide-window threshold and toast replacement.
// Fakes are installed once for the whole case.
class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { harness::installFakes(); }

    void textStyles() {
        const Pm::TextStyle body = Pm::text(15);
        QCOMPARE(body.family, Pm::bodyFamily);
        QCOMPARE(body.size, 15.0);
        QCOMPARE(body.color, Pm::ink);
        QCOMPARE(body.height, 1.4);
        QCOMPARE(body.weight, 500);
        // Line height is the size times the height factor: 15 × 1.4 = 21.
        QCOMPARE(body.lineHeight(), 21.0);

        const Pm::TextStyle display = Pm::display(28, {.color = Pm::white});
        QCOMPARE(display.family, Pm::displayFamily);
        QCOMPARE(display.color, Pm::white);
        QCOMPARE(display.height, 1.15);
        QCOMPARE(display.weight, 800);
        QCOMPARE(display.letterSpacing, -0.2);

        const Pm::TextStyle label = Pm::label();
        QCOMPARE(label.size, 10.5);
        QCOMPARE(label.color, Pm::coral);
        QCOMPARE(label.weight, 800);
        QCOMPARE(label.letterSpacing, 1.3);

        // The faces come from the app's own resources.
        QVERIFY(QFontDatabase::families().contains(Pm::bodyFamily));
        QVERIFY(QFontDatabase::families().contains(Pm::displayFamily));
        QCOMPARE(QFontInfo(body.font()).family(), Pm::bodyFamily);
    }

    void opacityReplacesAlpha() {
        // 0.18 × 255 = 45.9, which comes out as 46.
        QCOMPARE(Pm::alpha(Pm::white, 0.18).alpha(), 46);
        // The outer call gives 0.08 × 255 = 20.4, so 20, not 0.5 × 0.08 × 255 ≈ 10: a second
        // opacity replaces the first instead of multiplying it.
        QCOMPARE(Pm::alpha(Pm::alpha(Pm::ink, 0.5), 0.08).alpha(), 20);
        // Only the alpha channel changes, and the RGB stays the ink's.
        QCOMPARE(Pm::alpha(Pm::ink, 0.08).rgb(), Pm::ink.rgb());
    }

    void wideFromOneThousand() {
        QVERIFY(pmWide(1000.0));
        QVERIFY(!pmWide(999.9));
        // Comparisons with NaN are false, so a NaN width does not count as wide.
        QVERIFY(!pmWide(std::nan("")));
        QWidget w;
        w.resize(999, 600);
        // The widget form judges by the widget's width, with the same inclusive bound at 1000.
        QVERIFY(!pmWide(&w));
        w.resize(1000, 600);
        QVERIFY(pmWide(&w));
    }

    void secondToastReplacesFirst() {
        QWidget window;
        window.resize(400, 700);
        window.show();
        pmToast(&window, QStringLiteral("Code copied ✓"));
        QCOMPARE(Toast::current(&window)->text(), QStringLiteral("Code copied ✓"));
        // The third argument marks the toast as an error.
        pmToast(&window, QStringLiteral("We could not save your score."), true);
        Toast* now = Toast::current(&window);
        QCOMPARE(now->text(), QStringLiteral("We could not save your score."));
        QVERIFY(now->isError());
        // Retried because the replaced toast may still be among the window's children just after
        // the call.
        QTRY_COMPARE(window.findChildren<Toast*>().size(), qsizetype(1));
        QVERIFY(now->geometry().bottom() < window.height() && now->geometry().left() >= 16);
    }
};

PM_TEST_MAIN(TestTheme)
#include "tst_theme.moc"
