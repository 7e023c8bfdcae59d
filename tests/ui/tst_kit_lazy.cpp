// The lazy list: only rows near the view are widgets, wherever the view is; built rows sit
// where their measured heights put them, at every width; a row that changes size moves
// the ones below; taps reach the row they were made for; Tab goes through rows in order.

#include "app/ui/kit/lazy.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"
#include "tests/support/harness.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace kit;

namespace {

// A scroll area of w × h holding a title and the list, with the list's rows made by make.
struct Stage {
    QScrollArea area;
    PmLazyList* list = nullptr;
    int built = 0;

    Stage(int count, std::function<QWidget*(int)> make, PmLazyListOptions options, int w = 300, int h = 400) {
        area.resize(w, h);
        area.setWidgetResizable(true);
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* title = new QWidget;
        title->setFixedHeight(120);
        col->addWidget(title);
        list = new PmLazyList(
            &area, count,
            [this, make](int i) {
                ++built;
                return make(i);
            },
            options);
        col->addWidget(list);
        col->addStretch(1);
        area.setWidget(content);
    }
    bool show() {
        area.show();
        return QTest::qWaitForWindowExposed(&area);
    }
    QScrollBar* bar() { return area.verticalScrollBar(); }
    // The part of the list that the view shows, in the list's coordinates.
    QRect inView() {
        const QPoint at = list->mapFrom(area.viewport(), QPoint(0, 0));
        return QRect(at, area.viewport()->size()) & list->rect();
    }
};

// The next widget that Tab goes to from w.
QWidget* nextTab(QWidget* w) {
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
        if (n->focusPolicy() & Qt::TabFocus) return n;
    return nullptr;
}

QWidget* fixedRow(int i, int height) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("row%1").arg(i));
    w->setFixedHeight(height);
    return w;
}

}  // namespace

class TestKitLazy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { harness::installFakes(); }

    // Wherever the view is, the rows it shows are built and placed, and rows far from
    // every place the view has been are not widgets at all.
    void onlyRowsNearTheViewAreWidgets_data() {
        QTest::addColumn<double>("at");  // share of the scroll range
        QTest::newRow("top") << 0.0;
        QTest::newRow("a third") << 0.33;
        QTest::newRow("middle") << 0.5;
        QTest::newRow("bottom") << 1.0;
    }
    void onlyRowsNearTheViewAreWidgets() {
        QFETCH(double, at);
        Stage s(2000, [](int i) { return fixedRow(i, 30); }, {.estimate = 30});
        QVERIFY(s.show());
        QTest::qWait(10);
        QCOMPARE(s.built, PmLazyList::kEager);
        QCOMPARE(s.list->builtCount(), PmLazyList::kEager);
        QCOMPARE(int(s.list->children().size()), PmLazyList::kEager);
        QCOMPARE(s.list->height(), 2000 * 30);
        s.bar()->setValue(int(s.bar()->maximum() * at));
        const QRect view = s.inView();
        QVERIFY(!view.isEmpty());
        // Built as the view moved: before it paints.
        for (int i = view.top() / 30; i <= view.bottom() / 30; ++i) {
            QWidget* row = s.list->rowAt(i);
            QVERIFY2(row, qPrintable(QString::number(i)));
            QVERIFY(row->isVisible());
            QCOMPARE(row->geometry(), QRect(0, i * 30, s.list->width(), 30));
        }
        const int screen = s.area.viewport()->height();
        for (int i = PmLazyList::kEager; i < 2000; ++i) {
            if (!s.list->rowAt(i)) continue;
            const QRect r = s.list->rowRect(i);
            QVERIFY2(r.bottom() >= view.top() - screen && r.top() <= view.bottom() + 2 * screen, qPrintable(QString::number(i)));
        }
        QVERIFY(s.built < PmLazyList::kEager + 4 * screen / 30 + 2);
        QCOMPARE(int(s.list->children().size()), s.built);
        // Scrolled back, the rows built before are the same widgets.
        QWidget* first = s.list->rowAt(0);
        s.bar()->setValue(0);
        QCOMPARE(s.list->rowAt(0), first);
    }

    // The same with rows of different heights and a spacing: the rows in view are built
    // however far the true heights are from the estimate, and all sit end to end.
    void rowsOfMixedHeights() {
        const auto height = [](int i) { return 20 + 20 * (i % 3); };  // 20, 40, 60: 40 on average
        Stage s(900, [height](int i) { return fixedRow(i, height(i)); }, {.spacing = 8, .estimate = 300});
        QVERIFY(s.show());
        // Rows not built are as tall as the built ones on average, not as first guessed.
        QCOMPARE(s.list->rowRect(899).height(), 40);
        QTRY_COMPARE(s.list->height(), s.list->rowRect(899).bottom() + 1);
        for (double at : {0.5, 1.0, 0.2}) {
            s.bar()->setValue(int(s.bar()->maximum() * at));
            const QRect view = s.inView();
            QVERIFY(!view.isEmpty());
            int y = 0;
            for (int i = 0; i < s.list->count(); ++i) {
                const int h = s.list->rowAt(i) ? height(i) : s.list->rowRect(i).height();
                QCOMPARE(s.list->rowRect(i), QRect(0, y, s.list->width(), h));
                if (QWidget* w = s.list->rowAt(i)) QCOMPARE(w->geometry(), s.list->rowRect(i));
                else QVERIFY2(!s.list->rowRect(i).intersects(view), qPrintable(QString::number(i)));
                y += h + 8;
            }
        }
    }

    // Wrapped rows: a narrower list has taller rows, and the list grows with them.
    void wrappedRowsFollowTheWidth() {
        const QString words = QStringLiteral("Le boulanger ouvre à sept heures, mais le marché commence plus tôt le samedi.");
        Stage s(
            300,
            [words](int i) {
                auto* t = new PmText(QStringLiteral("%1. ").arg(i) + words, Pm::text(15));
                t->setObjectName(QStringLiteral("row%1").arg(i));
                return t;
            },
            {.estimate = 10}, 600, 400);
        QVERIFY(s.show());
        QTRY_VERIFY(s.list->rowAt(0) && s.list->rowAt(0)->width() == s.list->width());
        const int wide = s.list->rowAt(0)->height();
        QCOMPARE(wide, s.list->rowAt(0)->heightForWidth(s.list->width()));
        const int wideList = s.list->height();
        s.area.resize(220, 400);
        QTRY_VERIFY(s.list->rowAt(0)->height() > wide);
        QTRY_VERIFY(s.list->height() > wideList);
        for (int i = 0; i < PmLazyList::kEager; ++i) {
            QWidget* row = s.list->rowAt(i);
            QCOMPARE(row->width(), s.list->width());
            QCOMPARE(row->height(), row->heightForWidth(s.list->width()));
            if (i > 0) QCOMPARE(row->y(), s.list->rowAt(i - 1)->geometry().bottom() + 1);
        }
        QCOMPARE(s.list->height(), s.list->heightForWidth(s.list->width()));
    }

    // A built row that grows pushes the rows below it down.
    void aRowThatGrowsMovesTheOnesBelow() {
        Stage s(PmLazyList::kEager, [](int i) { return fixedRow(i, 30); }, {.estimate = 30});
        QVERIFY(s.show());
        QTRY_COMPARE(s.list->height(), PmLazyList::kEager * 30);
        s.list->rowAt(2)->setFixedHeight(80);
        QTRY_COMPARE(s.list->rowAt(3)->y(), 30 + 30 + 80);
        QCOMPARE(s.list->rowAt(2)->height(), 80);
        QTRY_COMPARE(s.list->height(), PmLazyList::kEager * 30 + 50);
    }

    // Taps reach the row they were made for, built early or late; Tab follows the rows'
    // order even when they were built out of order.
    void tapsAndTabOrder() {
        auto tapped = std::make_shared<QList<int>>();
        Stage s(2000,
                [tapped](int i) {
                    auto* p = new Pressable;
                    p->setObjectName(QStringLiteral("row%1").arg(i));
                    p->setFixedHeight(30);
                    p->setOnTap([tapped, i] { *tapped << i; });
                    return p;
                },
                {.estimate = 30});
        QVERIFY(s.show());
        QWidget* late = s.list->realize(1500);
        QVERIFY(late);
        QCOMPARE(s.list->realize(1500), late);  // built once
        QWidget* middle = s.list->realize(700);
        QCOMPARE(late->geometry(), QRect(0, 1500 * 30, s.list->width(), 30));
        QWidget* last = s.list->rowAt(PmLazyList::kEager - 1);
        QCOMPARE(nextTab(last), middle);
        QCOMPARE(nextTab(middle), late);
        // A row built before every built one goes before them (the first rows here are empty).
        Stage t(60,
                [](int i) -> QWidget* {
                    if (i < 45) return nullptr;
                    auto* w = fixedRow(i, 30);
                    w->setFocusPolicy(Qt::TabFocus);
                    return w;
                },
                {.estimate = 30});
        QWidget* after = t.list->realize(55);
        QWidget* before = t.list->realize(50);
        QCOMPARE(nextTab(before), after);
        s.bar()->setValue(1100 * 30);
        QWidget* seen = s.list->rowAt(1105);
        QVERIFY(seen);
        QTest::mouseClick(seen, Qt::LeftButton);
        QTest::mouseClick(s.list->rowAt(1500), Qt::LeftButton);
        s.bar()->setValue(0);
        QTest::mouseClick(s.list->rowAt(3), Qt::LeftButton);
        QTRY_COMPARE(*tapped, (QList<int>{1105, 1500, 3}));
    }

    // Rows as screens make them, a frame that takes no focus around a control, are reached
    // by Tab in the list's order however late and in whatever order they were built.
    void framedRowsBuiltLateAreTabbedInOrder() {
        Stage s(200,
                [](int i) {
                    auto* frame = fixedRow(i, 30);
                    auto* stop = new Pressable(frame);
                    stop->setObjectName(QStringLiteral("stop%1").arg(i));
                    stop->setOnTap([] {});
                    stop->setFixedSize(40, 20);
                    return frame;
                },
                {.estimate = 30});
        QVERIFY(s.show());
        const auto stop = [&](int i) { return s.list->rowAt(i)->findChild<QWidget*>(QStringLiteral("stop%1").arg(i)); };
        s.list->realize(150);
        s.list->realize(100);
        QCOMPARE(nextTab(stop(0)), stop(1));
        QCOMPARE(nextTab(stop(PmLazyList::kEager - 1)), stop(100));
        QCOMPARE(nextTab(stop(100)), stop(150));
    }

    // Keys in a new order keep the built rows whose keys stay (updated at their new place,
    // placed and tabbed in the new order), delete the rows whose keys went (the focus of one
    // goes on to the row after it) and build the new keys' rows as they come near.
    void keysKeepTheBuiltRows() {
        auto items = std::make_shared<std::vector<int>>();
        for (int i = 0; i < 200; ++i) items->push_back(i);
        Stage s(200,
                [items](int i) {
                    auto* p = new Pressable;
                    p->setObjectName(QStringLiteral("item%1").arg((*items)[size_t(i)]));
                    p->setFixedHeight(30);
                    p->setOnTap([] {});  // a row that reacts: the keyboard does not pass over it
                    return p;
                },
                {.estimate = 30});
        QVERIFY(s.show());
        auto keysOf = [&] {
            QStringList keys;
            for (int v : *items) keys << QString::number(v);
            return keys;
        };
        QCOMPARE(s.list->keys(), keysOf());  // rows by place until keys are given
        QPointer<QWidget> three = s.list->rowAt(3), five = s.list->rowAt(5), six = s.list->rowAt(6);
        QVERIFY(three && five && six);
        QVERIFY(!s.list->rowAt(150));
        QVERIFY(keeps::focus(five));

        items->erase(items->begin() + 5);
        items->insert(items->begin(), 300);
        items->insert(items->begin() + 100, 400);  // among the rows not built
        QList<QPair<QString, int>> updated;
        s.list->setKeys(keysOf(), [&](QWidget* row, int i) { updated << qMakePair(row->objectName(), i); });
        QCOMPARE(s.list->count(), 201);
        QCOMPARE(s.list->rowAt(4), three.data());
        QVERIFY(updated.contains(qMakePair(QStringLiteral("item3"), 4)));
        QCOMPARE(s.list->rowAt(0)->objectName(), QStringLiteral("item300"));  // the first screens at once
        QTRY_VERIFY(!five);
        QCOMPARE(QApplication::focusWidget(), six.data());
        QTRY_COMPARE(three->geometry(), QRect(0, 4 * 30, s.list->width(), 30));
        QCOMPARE(nextTab(s.list->rowAt(0)), s.list->rowAt(1));
        QCOMPARE(nextTab(s.list->rowAt(5)), six.data());  // item4, then item6
        // A key far down is built when it is wanted, from the item now at its place.
        QVERIFY(!s.list->rowAt(150));
        QCOMPARE(s.list->realize(150)->objectName(), QStringLiteral("item149"));

        // Two rows swapped: the same widgets, in each other's place and Tab order.
        std::swap((*items)[1], (*items)[2]);
        QPointer<QWidget> zero = s.list->rowAt(1), one = s.list->rowAt(2);
        s.list->setKeys(keysOf(), {});
        QCOMPARE(s.list->rowAt(1), one.data());
        QCOMPARE(s.list->rowAt(2), zero.data());
        QTRY_COMPARE(one->y(), 30);
        QCOMPARE(nextTab(one), zero.data());
        QCOMPARE(nextTab(s.list->rowAt(0)), one.data());
    }

    // No rows, or rows that come back empty, take no room and break nothing.
    void emptyRows() {
        Stage none(0, [](int i) { return fixedRow(i, 30); }, {.spacing = 8});
        QVERIFY(none.show());
        QCOMPARE(none.list->height(), 0);
        QVERIFY(!none.list->rowAt(0));
        QVERIFY(!none.list->realize(0));
        Stage some(6, [](int i) { return i % 2 ? fixedRow(i, 30) : nullptr; }, {});
        QVERIFY(some.show());
        QTRY_COMPARE(some.list->height(), 90);
        QCOMPARE(some.list->rowAt(3)->y(), 30);
    }
};

PM_TEST_MAIN(TestKitLazy)
#include "tst_kit_lazy.moc"
