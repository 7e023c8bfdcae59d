// The keyed list: rows whose key stays are the same widgets after any change of keys, in
// the new order in the layout, with the caller's items before and after them untouched;
// new keys get new rows, gone keys' rows leave, and the focus of a row that leaves goes on.

#include "app/ui/kit/keyed_rows.h"
#include "app/ui/kit/pressable.h"
#include "tests/support/harness.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace kit;

namespace {

// A focusable row named after its key, counting its updates.
class KeyRow : public Pressable {
public:
    explicit KeyRow(const QString& key) {
        setObjectName(QStringLiteral("row.") + key);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(20);
    }
    int updates = 0;
};

// A page holding a head, the rows and a foot, so the rows' place in the layout shows.
struct Page {
    QWidget page;
    QVBoxLayout* col = new QVBoxLayout(&page);
    QWidget* head = new QWidget;
    QWidget* foot = new QWidget;
    PmKeyedRows<KeyRow> rows{col, head};
    int made = 0;

    Page() {
        col->addWidget(new QWidget);  // before the head: rows stand after the head, wherever it is
        col->addWidget(head);
        col->addWidget(foot);
        page.resize(200, 400);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
    }

    void sync(const QStringList& keys, QWidget* focusTo = nullptr) {
        rows.sync(
            keys,
            [&](qsizetype i) {
                ++made;
                return new KeyRow(keys[i]);
            },
            [&](KeyRow* row, qsizetype i) {
                QCOMPARE(row->objectName(), QStringLiteral("row.") + keys[i]);
                ++row->updates;
            },
            focusTo);
    }

    // The names of the widgets in the layout from the head to the foot.
    QStringList laidOut() const {
        QStringList out;
        for (int i = col->indexOf(head) + 1; i < col->indexOf(foot); ++i) out << col->itemAt(i)->widget()->objectName().mid(4);
        return out;
    }
};

// A stop that Tab reaches.
Pressable* stop(const QString& name, QWidget* parent = nullptr) {
    auto* p = new Pressable(parent);
    p->setObjectName(name);
    p->setOnTap([] {});
    p->setFixedHeight(16);
    return p;
}

// A row as screens make them: a frame that takes no focus around two stops, its own order
// (the order it made them in) the second first: the list keeps it.
QWidget* stopRow(const QString& key) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("row.") + key);
    auto* l = new QHBoxLayout(row);
    QWidget* two = stop(key + QStringLiteral(".2"), row);
    QWidget* one = stop(key + QStringLiteral(".1"), row);
    l->addWidget(one);
    l->addWidget(two);
    return row;
}

// The stops Tab reaches from `from` up to `to`, both left out.
QStringList tabWalk(QWidget* from, QWidget* to) {
    QStringList out;
    from->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        if (!at || at == to || at == from) break;
        out << at->objectName();
    }
    return out;
}

// Each row's stops in the order shown: its second, then its first; a row that grew a
// third stop after it was placed has it last.
QStringList tabsOf(const QStringList& keys, const QString& grown = {}) {
    QStringList out;
    for (const QString& k : keys) {
        out << k + QStringLiteral(".2") << k + QStringLiteral(".1");
        if (k == grown) out << k + QStringLiteral(".3");
    }
    return out;
}

}  // namespace

class TestKitKeyedRows : public QObject {
    Q_OBJECT

private slots:
    void init() { harness::installFakes(); }

    // Every change of keys from a first list: the rows that stay are the same widgets,
    // updated; only new keys are made; the layout holds the new order between head and foot.
    void changes_data() {
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<int>("made");
        const QStringList abc{"a", "b", "c"};
        QTest::newRow("same") << abc << abc << 0;
        QTest::newRow("added at the end") << abc << QStringList{"a", "b", "c", "d"} << 1;
        QTest::newRow("added first") << abc << QStringList{"z", "a", "b", "c"} << 1;
        QTest::newRow("added between") << abc << QStringList{"a", "x", "b", "c"} << 1;
        QTest::newRow("removed") << abc << QStringList{"a", "c"} << 0;
        QTest::newRow("reversed") << abc << QStringList{"c", "b", "a"} << 0;
        QTest::newRow("moved and added") << abc << QStringList{"b", "n", "a"} << 1;
        QTest::newRow("all gone") << abc << QStringList{} << 0;
        QTest::newRow("all new") << abc << QStringList{"p", "q"} << 2;
        QTest::newRow("from none") << QStringList{} << abc << 3;
        QTest::newRow("a key twice") << abc << QStringList{"a", "b", "b", "c"} << 1;
    }
    void changes() {
        QFETCH(QStringList, from);
        QFETCH(QStringList, to);
        QFETCH(int, made);
        Page p;
        p.sync(from);
        QCOMPARE(p.laidOut(), from);
        std::map<QString, QPointer<KeyRow>> before;
        for (KeyRow* row : p.rows.rows()) before.emplace(row->objectName(), row);
        p.made = 0;

        p.sync(to);
        QCOMPARE(p.made, made);
        QCOMPARE(p.laidOut(), to);
        QCOMPARE(p.rows.size(), to.size());
        // Rows whose key went are out of the layout and hidden at once, and deleted later.
        for (const auto& [name, row] : before)
            if (!to.contains(name.mid(4))) {
                QVERIFY(row);
                QVERIFY(!row->isVisible());
                QCOMPARE(p.col->indexOf(row), -1);
            }
        for (qsizetype i = 0; i < to.size(); ++i) {
            KeyRow* row = p.rows.at(i);
            QCOMPARE(row->parentWidget(), &p.page);
            const auto was = before.find(row->objectName());
            const bool stayed = was != before.end() && was->second == row;
            QCOMPARE(row->updates, stayed ? 1 : 0);
        }
        for (qsizetype i = 0; i < to.size(); ++i) QTRY_VERIFY(p.rows.at(i)->isVisible());
        QTRY_VERIFY(std::all_of(before.begin(), before.end(), [&](const auto& r) { return to.contains(r.first.mid(4)) == !r.second.isNull(); }));
    }

    // The same keys again destroy nothing and keep the focus where it was.
    void sameKeysKeepEverything() {
        Page p;
        p.sync({"a", "b", "c"});
        QVERIFY(keeps::focus(p.rows.at(1)));
        const keeps::Report r = keeps::watch(&p.page, [&] { p.sync({"a", "b", "c"}); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(r.created, 0);
    }

    // A focused row that moves keeps the focus; one that leaves hands it to the next row
    // that stays, else the one before, else a new row, else the caller's control.
    void focusGoesOn_data() {
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QString>("after");
        QTest::newRow("moved") << QStringList{"a", "b", "c"} << "b" << QStringList{"c", "a", "b"} << "row.b";
        QTest::newRow("next takes it") << QStringList{"a", "b", "c"} << "b" << QStringList{"a", "c"} << "row.c";
        QTest::newRow("moved next takes it") << QStringList{"a", "b", "c"} << "b" << QStringList{"c", "a"} << "row.c";
        QTest::newRow("the one before") << QStringList{"a", "b", "c"} << "c" << QStringList{"a", "b"} << "row.b";
        QTest::newRow("a new row") << QStringList{"a"} << "a" << QStringList{"n"} << "row.n";
        QTest::newRow("the caller's control") << QStringList{"a", "b"} << "a" << QStringList{} << "fallback";
    }
    void focusGoesOn() {
        QFETCH(QStringList, from);
        QFETCH(QString, focused);
        QFETCH(QStringList, to);
        QFETCH(QString, after);
        Page p;
        auto* fallback = new Pressable;
        fallback->setObjectName(QStringLiteral("fallback"));
        fallback->setFocusPolicy(Qt::StrongFocus);
        p.col->addWidget(fallback);
        p.sync(from);
        QVERIFY(keeps::focus(p.rows.find(focused)));
        p.sync(to, fallback);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), after);
    }

    // Tab follows the rows as shown after any change, from the stop before the list to the
    // one after it, each row's own stops in its own order (one it grew after it came too).
    void tabFollowsTheRows_data() {
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QString>("grows");  // a row that stays and gains a stop in its update
        const QStringList abc{"a", "b", "c"};
        QTest::newRow("from none") << QStringList{} << abc << "";
        QTest::newRow("added between") << abc << QStringList{"a", "x", "b", "c"} << "";
        QTest::newRow("added first") << abc << QStringList{"z", "a", "b", "c"} << "";
        QTest::newRow("moved first") << abc << QStringList{"c", "a", "b"} << "";
        QTest::newRow("moved between") << abc << QStringList{"a", "c", "b"} << "";
        QTest::newRow("reversed") << abc << QStringList{"c", "b", "a"} << "";
        QTest::newRow("moved, added, removed") << abc << QStringList{"b", "n", "a"} << "";
        QTest::newRow("added, and a row grows") << abc << QStringList{"a", "x", "b", "c"} << "b";
    }
    void tabFollowsTheRows() {
        QFETCH(QStringList, from);
        QFETCH(QStringList, to);
        QFETCH(QString, grows);
        QWidget page;
        auto* col = new QVBoxLayout(&page);
        QWidget* head = stop(QStringLiteral("head"));
        QWidget* foot = stop(QStringLiteral("foot"));
        col->addWidget(stop(QStringLiteral("top")));
        col->addWidget(head);
        col->addWidget(foot);
        PmKeyedRows<QWidget> rows(col, head);
        page.resize(300, 600);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        const auto sync = [&](const QStringList& keys, const QString& grow) {
            rows.sync(
                keys, [&](qsizetype i) { return stopRow(keys[i]); },
                [&](QWidget* row, qsizetype i) {
                    if (keys[i] != grow) return;
                    QWidget* third = stop(grow + QStringLiteral(".3"), row);
                    row->layout()->addWidget(third);
                    third->show();
                });
        };
        sync(from, {});
        QApplication::processEvents();  // the layout shows its new rows
        QCOMPARE(tabWalk(head, foot), tabsOf(from));
        sync(to, grows);
        QApplication::processEvents();
        QCOMPARE(tabWalk(head, foot), tabsOf(to, grows));
        // The stops around the list keep theirs: the one before the head still leads to it.
        QWidget* top = page.findChild<QWidget*>(QStringLiteral("top"));
        QCOMPARE(tabWalk(top, foot).value(0), QStringLiteral("head"));
    }

    // Rows the caller places itself (a grid) are reached in the list's order, from where
    // the first row that stays stood.
    void tabFollowsRowsPlacedByTheCaller() {
        QWidget page;
        auto* col = new QVBoxLayout(&page);
        auto* grid = new QGridLayout;
        QWidget* head = stop(QStringLiteral("head"), &page);
        col->addWidget(head);
        col->addLayout(grid);
        PmKeyedRows<QWidget> rows;
        const auto sync = [&](const QStringList& keys) {
            rows.sync(
                keys,
                [&](qsizetype i) {
                    QWidget* row = stopRow(keys[i]);
                    row->setParent(&page);
                    return row;
                },
                [](QWidget*, qsizetype) {});
            for (qsizetype i = 0; i < rows.size(); ++i) grid->addWidget(rows.at(i), int(i / 2), int(i % 2));
        };
        sync({"a", "b"});
        QWidget* foot = stop(QStringLiteral("foot"), &page);  // made after the first rows: after them
        col->addWidget(foot);
        page.resize(300, 600);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QCOMPARE(tabWalk(head, foot), tabsOf({"a", "b"}));
        for (const QStringList& keys : {QStringList{"a", "x", "b"}, QStringList{"b", "a", "x", "y"}, QStringList{"z", "a", "x", "y"}}) {
            sync(keys);
            QApplication::processEvents();
            QCOMPARE(tabWalk(head, foot), tabsOf(keys));
        }
    }

    // Without a layout the caller places the rows; the list only keeps them by key.
    void withoutLayout() {
        QWidget host;
        PmKeyedRows<KeyRow> rows;
        auto make = [&](const QStringList& keys) { return [keys](qsizetype i) { return new KeyRow(keys[i]); }; };
        const QStringList first{"a", "b"}, second{"b", "c"};
        rows.sync(first, make(first), [](KeyRow*, qsizetype) {});
        for (KeyRow* row : rows.rows()) row->setParent(&host);
        QPointer<KeyRow> b = rows.find("b"), a = rows.find("a");
        rows.sync(second, make(second), [](KeyRow* row, qsizetype) { ++row->updates; });
        QCOMPARE(rows.at(0), b.data());
        QCOMPARE(b->updates, 1);
        QCOMPARE(rows.keys(), second);
        QTRY_VERIFY(a.isNull());
        delete rows.at(1);
    }
};

PM_TEST_MAIN(TestKitKeyedRows)
#include "tst_kit_keyed_rows.moc"
