// The keep check of the screen suites: a change that rebuilds a column is caught (what went,
// the focus and the scroll it took), one that sets texts on the widgets that stay is not.

#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/theme.h"
#include "tests/support/harness.h"
#include "tests/support/screen_keeps.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace kit;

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

class TestScreenKeeps : public QObject {
    Q_OBJECT
private slots:
    void catchesARebuild() {
        Column c;
        QVERIFY(QTest::qWaitForWindowExposed(c.screen.get()));
        c.area->ensureWidgetVisible(c.row(6));
        QVERIFY(keeps::focus(c.row(6)));
        const keeps::Report r = keeps::watch(c.screen.get(), [&] { c.build(); });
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
        QVERIFY(keeps::focus(c.row(6)));
        const keeps::Report r = keeps::watch(c.screen.get(), [&] {
            for (int i = 0; i < 10; ++i) c.row(i)->setText(QStringLiteral("row %1 again").arg(i));
        });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(r.created, 0);
    }

    void letsNamedRowsGo() {
        Column c;
        QVERIFY(QTest::qWaitForWindowExposed(c.screen.get()));
        const keeps::Report r = keeps::watch(c.screen.get(), [&] { delete c.row(9); }, {}, {.mayGo = {"row-9"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
    }

    // A kit shadow lies beside its row (a sibling): it goes with the row as part of it, and
    // counts apart only when it goes while its row stays.
    void aShadowGoesWithItsWidget() {
        Column c;
        QVERIFY(QTest::qWaitForWindowExposed(c.screen.get()));
        auto shade = [&](int i) { return PmShadow::attach(c.row(i), PmShadowSpec{.colour = QColor(0, 0, 0, 60), .blur = 12, .offset = {0, 4}, .radius = 8}); };
        for (int i : {7, 8, 9}) QCOMPARE(shade(i)->parentWidget(), c.body);
        keeps::Report r = keeps::watch(c.screen.get(), [&] { delete c.row(9); }, {}, {.mayGo = {"row-9"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        r = keeps::watch(c.screen.get(), [&] { delete c.row(8); }, {}, {.checkFocus = false});
        QCOMPARE(r.destroyed, 1);
        QCOMPARE(r.destroyedNames, QStringList{"row-8"});
        r = keeps::watch(c.screen.get(), [&] { delete PmShadow::of(c.row(7)); }, {}, {.checkFocus = false});
        QCOMPARE(r.destroyed, 1);
    }

    // The kit's entrances still on their way are told: a Pop, a count-up, a bar and a ring
    // shown for the first time; a count-up going on to a new figure is no entrance.
    void countsTheKitsEntrances() {
        Column c;
        QVERIFY(QTest::qWaitForWindowExposed(c.screen.get()));
        auto* count = new CountUp(40, Pm::text(14));
        auto* rows = static_cast<QVBoxLayout*>(c.body->layout());
        rows->addWidget(count);
        count->show();
        QTRY_VERIFY(!count->entering());
        keeps::Report r = keeps::watch(c.screen.get(), [&] { count->setValue(90); }, {}, {.checkFocus = false, .settleMs = 0});
        QCOMPARE(r.entrances, 0);
        r = keeps::watch(c.screen.get(),
                         [&] {
                             for (QWidget* w : std::initializer_list<QWidget*>{new Pop(new QWidget), new CountUp(12, Pm::text(14)), new PmBar(0.5), new PmRing(0.5)}) {
                                 rows->insertWidget(0, w);
                                 w->show();
                             }
                         },
                         {}, {.checkFocus = false, .checkScroll = false, .settleMs = 0});
        QCOMPARE(r.entrances, 4);
    }
};

PM_TEST_MAIN(TestScreenKeeps)
#include "tst_screen_keeps.moc"
