// Keeping the learner's place across a rebuilt tree (scroll offsets anchored on content,
// the focused field and its cursor, entrances and count-ups that already ran), and the
// chip row that is wider than its column (wheel, keys, fades).

#include "app/ui/kit/chip_row.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/place.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

// A screen whose scroll area is filled anew at each build, as the screens do.
class Rebuilt : public QWidget {
public:
    // Names the screen and its scroll area, attaches a PmPlace to the screen, and builds once. The
    // screen therefore starts with content, and the tests can rebuild it through the place.
    explicit Rebuilt(int rows) : rows_(rows) {
        setObjectName(QStringLiteral("screen"));
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        scroll_ = new QScrollArea;
        scroll_->setObjectName(QStringLiteral("page"));
        scroll_->setWidgetResizable(true);
        l->addWidget(scroll_);
        // The place is a child of the screen. The entrance test below shows that a key is
        // remembered only for widgets under such a screen.
        place_ = new PmPlace(this);
        build();
    }
    // Each call swaps in a fresh content tree, so no widget survives a rebuild. With rows_ = 60
    // and above = 3, three 57 px rows push row0 down by 171 px. Keeping row25 where it stood
    // therefore needs the scroll value to grow by the same amount.
    void build(int above = 0, bool withField = true) {
        // takeWidget returns the old tree to the caller. It is hidden and deleted later rather
        // than at once, so it is gone only after control returns to the event loop.
        if (QWidget* old = scroll_->takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setSpacing(0);
        for (int i = 0; i < above; ++i) col->addWidget(row(QStringLiteral("new%1").arg(i), 57));
        for (int i = 0; i < rows_; ++i) {
            col->addWidget(row(QStringLiteral("row%1").arg(i), 40));
            // The field follows row rows_/2, so 20 rows put it after row10. With withField false,
            // or zero rows, no field is built.
            if (i == rows_ / 2 && withField) {
                auto* f = new QLineEdit;
                f->setObjectName(QStringLiteral("field"));
                f->setText(QStringLiteral("bonjour tout le monde"));
                col->addWidget(f);
            }
        }
        scroll_->setWidget(content);
    }
    static QWidget* row(const QString& name, int h) {
        auto* w = new QWidget;
        w->setObjectName(name);
        w->setFixedHeight(h);
        return w;
    }
    QScrollArea* scroll_;
    PmPlace* place_;
    int rows_;
};

// Gives the named row's top in viewport coordinates, so a value of 0 means the row sits flush with
// the top of the view. A row that is not found gives -9999, which fails every comparison instead
// of crashing.
int topOf(Rebuilt& s, const QString& name) {
    QWidget* w = s.scroll_->widget()->findChild<QWidget*>(name);
    return w ? w->mapTo(s.scroll_->viewport(), QPoint(0, 0)).y() : -9999;
}

// Sends one synthetic wheel event, at once, to the middle of the target. It carries only an angle
// delta: no pixel delta, no buttons, no modifiers, not inverted.
void wheel(QWidget* target, QPoint angle) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

}  // namespace

class TestKitPlace : public QObject {
    Q_OBJECT

private slots:
    // The content that was at the top of the view stays there, whatever came above it.
    void scrollFollowsTheContent_data() {
        QTest::addColumn<int>("above");
        QTest::newRow("same tree") << 0;
        QTest::newRow("three rows came above") << 3;
    }
    void scrollFollowsTheContent() {
        QFETCH(int, above);
        Rebuilt s(60);
        s.resize(300, 400);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        // Each row is 40 px, so a value of 1000 leaves row25 (content y ≈ 25 × 40) near the top of
        // the 400 px view.
        s.scroll_->verticalScrollBar()->setValue(1000);
        QTest::qWait(20);
        const int before = topOf(s, QStringLiteral("row25"));
        // The anchor check only means something if row25 is actually in sight, up to one row above
        // the top.
        QVERIFY(before > -40 && before < 400);
        s.place_->keep([&] { s.build(above); });
        // This is checked as soon as keep returns, before any event is processed.
        QCOMPARE(topOf(s, QStringLiteral("row25")), before);
        QTest::qWait(30);  // and after the second pass
        QCOMPARE(topOf(s, QStringLiteral("row25")), before);
    }

    // Nothing named in view: the offset itself is kept.
    void anUnnamedPageKeepsItsOffset() {
        // Zero rows means neither named rows nor a field exist, so nothing named is ever in view.
        Rebuilt s(0);
        s.resize(300, 200);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        // The replacement content is one unnamed widget, 2000 px tall, so a 700 px offset fits in
        // the 200 px view's range.
        auto build = [&] {
            if (QWidget* old = s.scroll_->takeWidget()) old->deleteLater();
            auto* tall = new QWidget;
            tall->setMinimumHeight(2000);
            s.scroll_->setWidget(tall);
        };
        build();
        QTest::qWait(20);
        s.scroll_->verticalScrollBar()->setValue(700);
        s.place_->keep(build);
        QCOMPARE(s.scroll_->verticalScrollBar()->value(), 700);
    }

    // The field that had the focus has it again in the new tree, with its cursor and selection.
    void focusAndCursorComeBack() {
        Rebuilt s(20);
        s.resize(300, 400);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        // Without an active window, setFocus would not make hasFocus true.
        QApplication::setActiveWindow(&s);
        auto* field = s.findChild<QLineEdit*>(QStringLiteral("field"));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->setCursorPosition(7);
        s.place_->keep([&] { s.build(); });
        QTest::qWait(20);
        auto* again = s.scroll_->widget()->findChild<QLineEdit*>(QStringLiteral("field"));
        // The rebuild creates a new field object, so the focus must be carried over to it, not
        // merely kept.
        QVERIFY(again && again != field);
        QVERIFY(again->hasFocus());
        QCOMPARE(again->cursorPosition(), 7);
        // In "bonjour tout le monde", a selection of 4 characters from index 3 covers "jour".
        again->setSelection(3, 4);
        s.place_->keep([&] { s.build(); });
        QTest::qWait(20);
        again = s.scroll_->widget()->findChild<QLineEdit*>(QStringLiteral("field"));
        QVERIFY(again->hasFocus());
        QCOMPARE(again->selectedText(), QStringLiteral("jour"));
        // A field that is no more takes nothing with it.
        s.place_->keep([&] { s.build(0, false); });
        QTest::qWait(20);
        QVERIFY(!s.scroll_->widget()->findChild<QLineEdit*>(QStringLiteral("field")));
    }

    // Keys tell same-named widgets apart by their rank, and leave out what was put away.
    void keysOfSameNamedWidgets() {
        // The asserts show the key pattern. A key is the name plus a rank among same-named
        // siblings that are not hidden. A child's key is prefixed with its parent's name and a
        // slash.
        QWidget root;
        auto* a = new QWidget(&root);
        a->setObjectName(QStringLiteral("card"));
        auto* gone = new QWidget(&root);
        gone->setObjectName(QStringLiteral("card"));
        // Because this sibling is hidden, b gets rank 1 rather than 2.
        gone->hide();
        auto* b = new QWidget(&root);
        b->setObjectName(QStringLiteral("card"));
        auto* inner = new QWidget(b);
        inner->setObjectName(QStringLiteral("title"));
        QCOMPARE(PmPlace::keyOf(a, &root), QStringLiteral("card#0"));
        QCOMPARE(PmPlace::keyOf(b, &root), QStringLiteral("card#1"));
        QCOMPARE(PmPlace::keyOf(inner, &root), QStringLiteral("card/title#0"));
        QCOMPARE(PmPlace::find(QStringLiteral("card/title#0"), &root), inner);
        QCOMPARE(PmPlace::keyOf(gone, &root), QString());
        // An unnamed widget gets no key.
        QCOMPARE(PmPlace::keyOf(new QWidget(&root), &root), QString());
    }

    // An entrance plays once per key under a screen; without a key or a place, every time.
    void entrancesPlayOncePerContent() {
        QWidget screen;
        screen.resize(200, 200);
        new PmPlace(&screen);
        auto* l = new QVBoxLayout(&screen);
        // Each call wraps a fresh widget in a Pop and sets the key only when one is given. It then
        // adds the Pop to the screen and shows it, so the phase read right after showing tells
        // whether the entrance ran.
        auto pop = [&](const QString& key) {
            auto* p = new Pop(new QWidget);
            if (!key.isEmpty()) pmSetEntranceKey(p, key);
            l->addWidget(p);
            p->show();
            return p;
        };
        screen.show();
        QCOMPARE(pop(QStringLiteral("q1"))->phase(), Pop::Phase::playing);
        // A second Pop with key q1 under the same place starts already done.
        QCOMPARE(pop(QStringLiteral("q1"))->phase(), Pop::Phase::done);
        QCOMPARE(pop(QStringLiteral("q2"))->phase(), Pop::Phase::playing);
        // Keyless Pops play every time, even twice in a row.
        QCOMPARE(pop(QString())->phase(), Pop::Phase::playing);
        QCOMPARE(pop(QString())->phase(), Pop::Phase::playing);
        // This widget has no PmPlace, so a key already seen on the other screen still plays.
        QWidget alone;
        auto* free = new Pop(new QWidget, 0, &alone);
        pmSetEntranceKey(free, QStringLiteral("q1"));
        alone.show();
        QCOMPARE(free->phase(), Pop::Phase::playing);
    }

    // A count-up shown again counts on from the figure it reached, not from 0.
    void countUpsCountOn() {
        QWidget screen;
        new PmPlace(&screen);
        auto* l = new QVBoxLayout(&screen);
        screen.show();
        // Every counter shares the key "xp", so each one after the first meets the figure its
        // predecessor reached.
        auto counter = [&](qint64 v) {
            auto* c = new CountUp(v, Pm::text(14));
            pmSetEntranceKey(c, QStringLiteral("xp"));
            l->addWidget(c);
            c->show();
            return c;
        };
        auto* first = counter(120);
        QCOMPARE(first->shownNumber(), 0.0);
        // The QTRY macro waits until the count has run from 0 up to 120.
        QTRY_COMPARE(first->text(), QStringLiteral("120"));
        auto* same = counter(120);
        // The same figure again is shown whole, with no count.
        QCOMPARE(same->text(), QStringLiteral("120"));  // at once
        auto* more = counter(150);
        // Going from 120 to 150, the count starts at 120 or above, not at 0.
        QVERIFY(more->shownNumber() >= 120);
        QTRY_COMPARE(more->text(), QStringLiteral("150"));
    }

    // Wheel, sideways or plain, moves the row; at its end the page gets the wheel.
    void chipRowWheel_data() {
        // A negative y angle is a wheel turned down, and a negative x angle is sideways. Both
        // should move the row forward. A wheel up while the row is already at 0 leaves it there.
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
        // Twelve labelled chips are more than 320 px can hold, so the row gets a horizontal scroll
        // range.
        for (int i = 0; i < 12; ++i) {
            auto* chip = new GmChip(QStringLiteral("Theme number %1").arg(i));
            chip->setObjectName(QStringLiteral("chip%1").arg(i));
            row->addChip(chip);
        }
        l->addWidget(row);
        page.resize(320, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The scroll range appears only after layout, hence the QTRY.
        QTRY_VERIFY(row->horizontalScrollBar()->maximum() > 0);
        QVERIFY(!row->moreBefore());
        QVERIFY(row->moreAfter());
        wheel(row->viewport(), angle);
        // A forward move shows up as a value above 0, which in turn reveals content before the
        // view.
        QCOMPARE(row->horizontalScrollBar()->value() > 0, forward);
        QCOMPARE(row->moreBefore(), forward);
    }

    void chipRowKeys() {
        QWidget page;
        auto* l = new QVBoxLayout(&page);
        auto* row = new PmChipRow({.page = Qt::white});
        QList<GmChip*> chips;
        for (int i = 0; i < 10; ++i) {
            auto* chip = new GmChip(QStringLiteral("Theme number %1").arg(i));
            chip->setObjectName(QStringLiteral("chip%1").arg(i));
            row->addChip(chip);
            chips << chip;
        }
        l->addWidget(row);
        page.resize(320, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::setActiveWindow(&page);
        // The row does not take focus itself; only its chips do.
        QCOMPARE(row->focusPolicy(), Qt::NoFocus);
        chips[0]->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chips[0]->hasFocus());
        // Each click goes to whichever chip holds focus now, so nine Right presses walk from chip0
        // to chip9.
        for (int i = 1; i < 10; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QVERIFY(chips[9]->hasFocus());
        // Reaching the last chip scrolls the row to its maximum, so nothing is left after it.
        QCOMPARE(row->horizontalScrollBar()->value(), row->horizontalScrollBar()->maximum());
        QVERIFY(!row->moreAfter());
        QTest::keyClick(chips[9], Qt::Key_Right);  // the last stays
        QVERIFY(chips[9]->hasFocus());
        QTest::keyClick(chips[9], Qt::Key_Left);
        QVERIFY(chips[8]->hasFocus());
        // Tab backwards through the row brings each chip into view, clear of the fade.
        for (int i = 0; i < 8; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(chips[0]->hasFocus());
        QCOMPARE(row->horizontalScrollBar()->value(), 0);
    }
};

PM_TEST_MAIN(TestKitPlace)
#include "tst_kit_place.moc"
