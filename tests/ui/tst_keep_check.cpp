// The keep check of the screen suites: a change that rebuilds a column is caught (what went,
// the focus and the scroll it took), one that sets texts on the widgets that stay is not.

#include "tests/support/harness.h"
#include "tests/support/keep_check.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A scrolling column of ten named buttons that can be rebuilt or updated in place.
struct Column {
    std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();
    QScrollArea* area = nullptr;
    QWidget* body = nullptr;

    Column() {
        screen->resize(300, 200);
        auto* layout = new QVBoxLayout(screen.get());
        area = new QScrollArea(screen.get());
        area->setObjectName("page");
        area->setWidgetResizable(true);
        layout->addWidget(area);
        build();
        screen->show();
    }
    void build() {
        body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        for (int i = 0; i < 10; ++i) {
            auto* b = new QPushButton(QStringLiteral("row %1").arg(i), body);
            b->setObjectName(QStringLiteral("row-%1").arg(i));
            b->setMinimumHeight(60);
            rows->addWidget(b);
        }
        area->setWidget(body);  // deletes the body before it
    }
    QPushButton* row(int i) const { return body->findChild<QPushButton*>(QStringLiteral("row-%1").arg(i)); }
};

}  // namespace

class TestKeepCheck : public QObject {
    Q_OBJECT
private slots:
    void catchesARebuild() {
        Column c;
        QVERIFY(QTest::qWaitForWindowExposed(c.screen.get()));
        c.area->ensureWidgetVisible(c.row(6));
        QVERIFY(keepcheck::focus(c.row(6)));
        const keepcheck::Report r = keepcheck::watch(c.screen.get(), [&] { c.build(); });
        QVERIFY(!r.kept());
        QCOMPARE(r.destroyed, 11);  // the body and its ten rows
        QVERIFY2(r.destroyedNames.contains("row-6"), qPrintable(r.describe()));
        QVERIFY(!r.focusKept);
        QCOMPARE(r.scrollMoved.size(), 1);
    }

    void passesAnUpdateInPlace() {
        Column c;
        QVERIFY(QTest::qWaitForWindowExposed(c.screen.get()));
        c.area->ensureWidgetVisible(c.row(6));
        QVERIFY(keepcheck::focus(c.row(6)));
        const keepcheck::Report r = keepcheck::watch(c.screen.get(), [&] {
            for (int i = 0; i < 10; ++i) c.row(i)->setText(QStringLiteral("row %1 again").arg(i));
        });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(r.created, 0);
    }

    void letsNamedRowsGo() {
        Column c;
        QVERIFY(QTest::qWaitForWindowExposed(c.screen.get()));
        const keepcheck::Report r = keepcheck::watch(c.screen.get(), [&] { delete c.row(9); }, {}, {.mayGo = {"row-9"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
    }
};

PM_TEST_MAIN(TestKeepCheck)
#include "tst_keep_check.moc"
