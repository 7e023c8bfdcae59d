// The page stack: awaited results, replacement, refusals of the back request, sheets,
// and the back keys handed to the innermost stack.

#include "app/base/async.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/navigator.h"
#include "tests/support/harness.h"

#include <QApplication>
#include <QCoroTask>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

namespace {

// Records how and when a route's wait ended.
struct Waiter {
    // Counts how often the wait finished; each test expects exactly one end per route.
    int ends = 0;
    // The Json the route ended with; null when it ended without a value (replaced, dismissed, or
    // its stack deleted).
    Json result;
};

// The coroutine writes into w after it resumes, so w must outlive the wait. Each test keeps the
// returned task in a local.
QCoro::Task<void> await(Navigator* nav, QWidget* page, Waiter* w, RouteOptions o = {}) {
    Json r = co_await nav->push(page, o);
    ++w->ends;
    w->result = std::move(r);
}

QCoro::Task<void> awaitSheet(Navigator* nav, QWidget* content, Waiter* w) {
    Json r = co_await nav->sheet(content);
    ++w->ends;
    w->result = std::move(r);
}

// Awaits the replacement route, not the replaced one; the replaced page's own opener is ended by
// replace.
QCoro::Task<void> awaitReplace(Navigator* nav, QWidget* old, QWidget* replacement, Waiter* w) {
    Json r = co_await nav->replace(old, replacement);
    ++w->ends;
    w->result = std::move(r);
}

// Counts the presses and double clicks that reach it.
class Presses : public QWidget {
public:
    // Counts the events that get through the navigator's input filtering to this page.
    int presses = 0;
    int doubles = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubles; }
};

// A parentless page named so the tests can tell which page is on top.
QWidget* namedPage(const QString& name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    return w;
}

}  // namespace

// Each test builds its own Navigator; awaited results are checked only after the event loop has
// run.
class TestNavigator : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test function, so each test starts on freshly installed fakes.
    void init() { harness::installFakes(); }

    void popGivesResultToOpener() {
        Navigator nav(namedPage("first"));
        Waiter w;
        auto t = await(&nav, namedPage("second"), &w);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top()->objectName(), QStringLiteral("second"));
        // pop returns true only when it removed a page; the given value becomes the opener's
        // result.
        QVERIFY(nav.pop(Json{{"score", 3}}));
        // The opener resumes from the event loop, not inside pop.
        QCOMPARE(w.ends, 0);
        QVERIFY(QTest::qWaitFor([&] { return w.ends == 1; }));
        QCOMPARE(w.result.value("score", 0), 3);
        // A stack never pops its first page, so pop reports false and depth stays 1.
        QVERIFY(!nav.pop());  // the first page stays
        QCOMPARE(nav.depth(), 1);
    }

    // Replacing the awaited lesson ends the opener's wait once, with null. The replacement's own
    // wait stays open until it is popped.
    void replaceEndsReplacedWaitOnce() {
        Navigator nav(namedPage("first"));
        Waiter opener;
        QWidget* lesson = namedPage("lesson");
        auto t = await(&nav, lesson, &opener);
        Waiter next;
        auto rt = awaitReplace(&nav, lesson, namedPage("next"), &next);
        QVERIFY(QTest::qWaitFor([&] { return opener.ends == 1; }));
        QVERIFY(opener.result.is_null());
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top()->objectName(), QStringLiteral("next"));
        QCOMPARE(next.ends, 0);
        nav.pop();
        QVERIFY(QTest::qWaitFor([&] { return next.ends == 1; }));
        // Leaves time for any second, wrong resumption of the opener to show before ends is
        // checked again.
        QTest::qWait(20);
        QCOMPARE(opener.ends, 1);
    }

    // Popping from depth 3 to the first page must end both pending waits, not only the top one.
    void popToFirstEndsEveryWait() {
        Navigator nav(namedPage("first"));
        Waiter a, b;
        auto ta = await(&nav, namedPage("a"), &a);
        auto tb = await(&nav, namedPage("b"), &b);
        nav.popToFirst();
        QCOMPARE(nav.depth(), 1);
        QVERIFY(QTest::qWaitFor([&] { return a.ends == 1 && b.ends == 1; }));
    }

    // Deleting the stack resumes the pending opener with a null result. The waiter lives on the
    // test's stack, which outlives nav.
    void destroyedStackReleasesOpeners() {
        auto* nav = new Navigator(namedPage("first"));
        Waiter w;
        auto t = await(nav, namedPage("second"), &w);
        delete nav;
        QVERIFY(QTest::qWaitFor([&] { return w.ends == 1; }));
        QVERIFY(w.result.is_null());
    }

    // A page that refuses back takes the request: maybePop and handleBack both return true, run
    // the refusal callback instead of popping, and leave depth at 2 (innerBack ends at 2). After
    // allowBack, the same request pops.
    void refusingPageTakesBackRequest() {
        Navigator nav(namedPage("first"));
        Waiter w;
        QWidget* verb = namedPage("verb");
        int innerBack = 0;
        Navigator::refuseBack(verb, [&] { ++innerBack; });
        auto t = await(&nav, verb, &w);
        QVERIFY(nav.maybePop());
        QVERIFY(nav.handleBack());
        QCOMPARE(innerBack, 2);
        QCOMPARE(nav.depth(), 2);
        Navigator::allowBack(verb);
        QVERIFY(nav.maybePop());
        QCOMPARE(nav.depth(), 1);
        // The opener is released (and must be before its waiter goes out of scope).
        QVERIFY(QTest::qWaitFor([&] { return w.ends == 1; }));
        // A forced pop ignores refusals.
        QWidget* again = namedPage("again");
        Navigator::refuseBack(again);
        // Kept in t2 like the other tasks, though the test never waits on its result.
        auto t2 = nav.push(again);
        QVERIFY(nav.pop());
        QCOMPARE(nav.depth(), 1);
    }

    void backKeysReachInnermostStack_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    // Two nested stacks: the key goes to the window, and the innermost stack with more than one
    // page handles it. Transition::None makes each push take effect at once, so depths can be
    // checked straight after.
    void backKeysReachInnermostStack() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QWidget window;
        window.resize(600, 400);
        auto* holder = new QWidget;
        auto* inner = new Navigator(namedPage("body"), holder);
        inner->setGeometry(0, 0, 300, 300);
        auto* root = new Navigator(holder, &window);
        root->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto t = inner->push(namedPage("beside"), {.transition = Transition::None});
        QCOMPARE(inner->depth(), 2);
        // The data columns hold ints, so they are cast back to a key and modifiers here.
        auto press = [&] { QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers)); };
        press();
        QCOMPARE(inner->depth(), 1);
        // With nothing left inside, the request goes to the outer stack.
        auto t2 = root->push(namedPage("over"), {.transition = Transition::None});
        press();
        QCOMPARE(root->depth(), 1);
        // Nothing to pop anywhere: nothing happens.
        press();
        // With one page in each stack, a back key changes neither depth.
        QCOMPARE(root->depth(), 1);
        QCOMPARE(inner->depth(), 1);
    }

    // close delivers a value to the awaited sheet. A click at (20, 20) on the sheet route lands on
    // the backdrop above the 200-pixel content in an 800-pixel window, and that dismisses the
    // sheet with null.
    void sheetReturnsValueAndBackdropDismisses() {
        QWidget window;
        window.resize(480, 800);
        auto* nav = new Navigator(namedPage("first"), &window);
        nav->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        Waiter picked;
        auto* content = namedPage("picker");
        content->setFixedHeight(200);
        auto t = awaitSheet(nav, content, &picked);
        // Geometry and visibility are checked only after the opening animation ends.
        QVERIFY(QTest::qWaitFor([&] { return !nav->isAnimating(); }));
        // The page under a sheet stays in sight.
        QVERIFY(nav->pageAt(0)->isVisible());
        // The sheet sits on the bottom edge, allowing one pixel for QRect's inclusive bottom.
        QVERIFY(content->geometry().bottom() >= nav->height() - 1);
        QVERIFY(nav->close(content, Json("B2")));
        QVERIFY(QTest::qWaitFor([&] { return picked.ends == 1; }));
        QCOMPARE(picked.result, Json("B2"));

        Waiter dismissed;
        auto* other = namedPage("other");
        other->setFixedHeight(200);
        auto t2 = awaitSheet(nav, other, &dismissed);
        QVERIFY(QTest::qWaitFor([&] { return !nav->isAnimating(); }));
        QTest::mouseClick(nav->findChild<QWidget*>(QStringLiteral("pmSheetRoute")), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(QTest::qWaitFor([&] { return dismissed.ends == 1; }));
        QVERIFY(dismissed.result.is_null());
    }

    // The shortest time each transition must take.
    void transitionsSettleAndHideCoveredPages_data() {
        QTest::addColumn<int>("transition");
        QTest::addColumn<int>("atLeastMs");
        QTest::newRow("page") << int(Transition::Page) << 200;
        QTest::newRow("conversation") << int(Transition::Conversation) << 450;
    }
    // While a page comes in, the covered page stays visible; once settled it is hidden. Popping
    // shows it again at once, and the popped page is destroyed later, which the QPointer reports
    // by turning null.
    void transitionsSettleAndHideCoveredPages() {
        QFETCH(int, transition);
        QFETCH(int, atLeastMs);
        QWidget window;
        window.resize(480, 800);
        auto* nav = new Navigator(namedPage("first"), &window);
        nav->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QWidget> second = namedPage("second");
        QElapsedTimer clock;
        clock.start();
        auto t = nav->push(second, {.transition = Transition(transition)});
        QVERIFY(nav->isAnimating());
        QVERIFY(nav->pageAt(0)->isVisible());  // seen under the page coming in
        QVERIFY(QTest::qWaitFor([&] { return !nav->isAnimating(); }));
        // Allows 20 ms of timer slack: at least 180 ms for the page row and 430 ms for the
        // conversation row.
        QVERIFY(clock.elapsed() >= atLeastMs - 20);
        QVERIFY(!nav->pageAt(0)->isVisible());
        QVERIFY(second->isVisible());
        nav->pop();
        QVERIFY(nav->pageAt(0)->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return second.isNull(); }));
    }

    // Input that began before a page appeared does nothing on it: presses while it comes
    // in, and the second half of a double click whose first click hit the page before.
    void pressesBeforeAPageAppearedDoNothing() {
        QWidget window;
        window.resize(480, 800);
        auto* nav = new Navigator(namedPage("first"), &window);
        nav->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* incoming = new Presses;
        auto t = nav->push(incoming);
        QVERIFY(nav->isAnimating());
        // Clicks during the push animation must not reach the incoming page.
        QTest::mouseClick(incoming, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(incoming->presses, 0);
        QVERIFY(QTest::qWaitFor([&] { return !nav->isAnimating(); }));
        QTest::mouseClick(incoming, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(incoming->presses, 1);
        // A real double click on the same widget still arrives whole.
        QTest::mouseDClick(incoming, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(incoming->doubles, 1);

        // The first click lands on one view; another takes its place (as the start gate
        // swaps its views); the double click that follows must not reach the new one.
        auto* before = new Presses;
        auto* after = new Presses;
        before->setParent(incoming);
        after->setParent(incoming);
        before->setGeometry(0, 0, 200, 200);
        after->setGeometry(0, 0, 200, 200);
        after->hide();
        before->show();
        QTest::mousePress(before, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(before, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(before->presses, 1);
        before->hide();
        after->show();
        // A double-click event sent straight to the new view with no press on it first, as when
        // the first click of the pair hit the view it replaced.
        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(20, 20), after->mapToGlobal(QPointF(20, 20)), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(after, &second);
        QCOMPARE(after->doubles, 0);
        QCOMPARE(after->presses, 0);
    }

    // The keyboard comes back to the control it opened a page from; a page opened with the
    // mouse hands nothing back, even while the ring still shows on a control the keyboard
    // reached earlier (the page under would scroll to it and light it).
    void keyboardComesBackOnlyToWhatItOpened_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("opened from the keyboard") << true;
        QTest::newRow("opened with the mouse") << false;
    }
    // Tab first puts focus and ring on reached. Then the opener is activated by Space or by mouse,
    // and the test checks whether focus enters the opened page and returns to the opener on pop.
    void keyboardComesBackOnlyToWhatItOpened() {
        QFETCH(bool, byKey);
        pmInstallAccessibility();
        auto* first = new QWidget;
        auto* col = new QVBoxLayout(first);
        Navigator nav(first);
        QPointer<QWidget> opened;
        auto* reached = new PmButton(QStringLiteral("Review your cards"), [] {});
        auto* opener = new PmButton(QStringLiteral("Lessons"), [&] {
            auto* pageWithControl = new QWidget;
            (new QVBoxLayout(pageWithControl))->addWidget(new PmButton(QStringLiteral("Start"), [] {}));
            opened = pageWithControl;
            // The coroutine gets nav and the page as parameters, which are copied into its frame.
            // Lambda captures would live in the temporary closure, which dies at the end of this
            // statement while the push is still suspended. pmDetach runs the task with no awaiter.
            pmDetach([](Navigator* n, QWidget* p) -> QCoro::Task<void> { co_await n->push(p); }(&nav, pageWithControl));
        });
        col->addWidget(reached);
        col->addWidget(opener);
        col->addStretch(1);
        nav.resize(360, 640);
        nav.show();
        QApplication::setActiveWindow(&nav);
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        // An activated window focuses its first control itself; the keyboard reaches it here.
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        // From cleared focus, Tab lands on the first control, reached.
        QTest::keyClick(&nav, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), reached);
        QVERIFY(pmFocusRing(reached));
        if (byKey) {
            QTest::keyClick(reached, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), opener);
            QTest::keyClick(opener, Qt::Key_Space);
        } else {
            QTest::mouseClick(opener, Qt::LeftButton);
        }
        QTRY_VERIFY(opened && !nav.isAnimating());
        // Focus enters the opened page only when it was opened from the keyboard.
        QCOMPARE(opened->isAncestorOf(QApplication::focusWidget()), byKey);
        nav.pop();
        QTRY_VERIFY(nav.depth() == 1 && !nav.isAnimating());
        if (byKey) {
            QTRY_COMPARE(QApplication::focusWidget(), opener);
            QVERIFY(pmFocusRing(opener));
        } else {
            // Gives any deferred focus hand-back time to happen before asserting that no ring
            // appeared.
            QTest::qWait(50);
            QVERIFY(!pmFocusRing(reached));
            QVERIFY(!pmFocusRing(opener));
        }
    }

    // A sheet keeps Tab among its own controls however it was opened, and when it closes
    // (by its own button, the back key or a tap beside it) the keyboard is back on what
    // opened it, its ring shown unless a tap closed it; one opened with the mouse leaves no
    // ring and no focus under a hidden route.
    void sheetsKeepTabAndGiveTheFocusBack_data() {
        // Six rows: each opening way combined with each of the three ways to close.
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("closeBy");
        for (bool byKey : {true, false})
            for (const char* closeBy : {"button", "escape", "beside"})
                QTest::addRow("%s, closed by %s", byKey ? "keyboard" : "mouse", closeBy) << byKey << QString::fromLatin1(closeBy);
    }
    void sheetsKeepTabAndGiveTheFocusBack() {
        QFETCH(bool, byKey);
        QFETCH(QString, closeBy);
        pmInstallAccessibility();
        auto* first = new QWidget;
        auto* col = new QVBoxLayout(first);
        Navigator nav(first);
        QPointer<QWidget> sheet;
        auto* before = new PmButton(QStringLiteral("Before"), [] {});
        auto* opener = new PmButton(QStringLiteral("Accuse"), [&] {
            auto* content = new QWidget;
            content->setFixedHeight(220);
            auto* l = new QVBoxLayout(content);
            l->addWidget(new PmButton(QStringLiteral("Nina"), [] {}));
            auto* field = new QLineEdit;
            field->setObjectName(QStringLiteral("note"));
            l->addWidget(field);
            // The close button holds nav by reference, which is valid because nav outlives the
            // sheet within this test.
            l->addWidget(new PmButton(QStringLiteral("Close"), [&nav, content] { nav.close(content); }));
            sheet = content;
            pmDetach([](Navigator* n, QWidget* c) -> QCoro::Task<void> { co_await n->sheet(c); }(&nav, content));
        });
        auto* after = new PmButton(QStringLiteral("After"), [] {});
        col->addWidget(before);
        col->addWidget(opener);
        col->addWidget(after);
        col->addStretch(1);
        nav.resize(360, 640);
        nav.show();
        QApplication::setActiveWindow(&nav);
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        // The opener has focus in both rows, so the mouse row checks that a click opening gives no
        // focus to the sheet, despite the earlier focus.
        opener->setFocus(Qt::TabFocusReason);
        if (byKey) QTest::keyClick(opener, Qt::Key_Return);
        else QTest::mouseClick(opener, Qt::LeftButton);
        QTRY_VERIFY(sheet && !nav.isAnimating());
        // The QPointer guard makes the check false rather than invalid once the sheet is gone.
        auto inSheet = [&] { return sheet && sheet->isAncestorOf(QApplication::focusWidget()); };
        QCOMPARE(inSheet(), byKey);
        // Round the sheet's three controls twice, both ways: never out of it.
        for (int i = 0; i < 6; ++i) {
            QWidget* at = QApplication::focusWidget();
            // Even steps send Shift+Backtab and odd steps send Tab. With nothing focused, as in
            // the mouse rows, the keys go to nav.
            QTest::keyClick(at ? at : static_cast<QWidget*>(&nav), i % 2 ? Qt::Key_Tab : Qt::Key_Backtab, i % 2 ? Qt::NoModifier : Qt::ShiftModifier);
            QApplication::processEvents();
            QVERIFY2(inSheet(), qPrintable(QStringLiteral("Tab %1 left the sheet for %2")
                                               .arg(i)
                                               .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"))));
        }
        if (closeBy == QLatin1String("button")) {
            // Close is the last button added to the sheet, after Nina.
            auto* close = sheet->findChildren<PmButton*>().last();
            close->setFocus(Qt::TabFocusReason);
            QTest::keyClick(close, Qt::Key_Space);
        } else if (closeBy == QLatin1String("escape")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(nav.findChild<QWidget*>(QStringLiteral("pmSheetRoute")), Qt::LeftButton, {}, QPoint(20, 20));
        }
        QTRY_VERIFY(nav.depth() == 1 && !nav.isAnimating());
        QApplication::processEvents();
        if (byKey) {
            QCOMPARE(QApplication::focusWidget(), opener);
            // Focus returns to the opener whichever way the sheet closed; the ring shows unless it
            // was closed by the tap beside it.
            QCOMPARE(bool(pmFocusRing(opener)), closeBy != QLatin1String("beside"));
        } else {
            for (auto* control : {before, opener, after}) QVERIFY2(!pmFocusRing(control), qPrintable(control->label()));
        }
    }

    // of finds the nearest enclosing stack and rootOf the outermost. The holder page belongs to
    // root, and a widget in no stack gives nullptr.
    void ofFindsNearestAndRoot() {
        Navigator root(namedPage("first"));
        auto* holder = namedPage("holder");
        auto t = root.push(holder, {.transition = Transition::None});
        auto* inner = new Navigator(namedPage("body"), holder);
        // first returns the inner stack's first page, which is named body.
        QWidget* body = inner->first();
        QCOMPARE(Navigator::of(body), inner);
        QCOMPARE(Navigator::rootOf(body), &root);
        QCOMPARE(Navigator::of(holder), &root);
        QWidget loose;
        QCOMPARE(Navigator::of(&loose), nullptr);
    }
};

PM_TEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
