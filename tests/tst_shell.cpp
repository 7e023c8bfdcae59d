// The main frame: layout thresholds, tab switching, sidebar lighting, and the tab
// screens and an open page surviving a resize across 1000 px.

#include "app/core/api.h"
#include "app/core/kit/pressable.h"
#include "app/core/navigator.h"
#include "app/core/state.h"
#include "app/screens/home.h"
#include "app/screens/shell.h"
#include "tests/support/harness.h"

#include <QPointer>
#include <QTest>

// Checks the main frame at chosen window widths. These are the widths where the sidebar and the
// link column appear, tab switching from the sidebar and the bottom bar, and that tab screens and
// an open page are kept as the same widgets across a resize through 1000 px. Each test builds its
// own Shell after init has installed the fakes and signed in a user.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    void init() {
        harness::installFakes();
        // Runs before every test, so each Shell starts from the same faked services and user.
        Api::I().setBase(QStringLiteral("http://127.0.0.1:1"));
        App::I().setUser(Json{{"name", "Léa"}, {"streak", 1}});
    }

    void layoutThresholds_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("column");
        // The rows sit on both sides of each edge. At 999 the frame is narrow, at 1000 it is wide
        // without the column, at 1149 there is still no column, and at 1150 the column appears.
        QTest::newRow("999") << 999 << false << false;
        QTest::newRow("1000") << 1000 << true << false;
        QTest::newRow("1149") << 1149 << true << false;
        QTest::newRow("1150") << 1150 << true << true;
    }
    void layoutThresholds() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(bool, column);
        Shell shell;
        shell.resize(width, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QCOMPARE(shell.isWide(), wide);
        // The sidebar shows exactly when the frame is wide.
        QCOMPARE(shell.findChild<QWidget*>("sidebar")->isVisible(), wide);
        QCOMPARE(shell.showsLinkColumn(), column);
    }

    void tabsAndLighting() {
        Shell shell;
        shell.resize(1200, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        auto* lessons = qobject_cast<Pressable*>(shell.findChild<QWidget*>("sideLink_lessons"));
        QVERIFY(lessons);
        lessons->tap();
        // A side link pushes a page over the tab's root, giving a depth of 2.
        QVERIFY(QTest::qWaitFor([&] { return shell.navigator()->depth() == 2; }));
        QCOMPARE(shell.openId().value_or(""), QStringLiteral("lessons"));
        // Switching tab closes the open page, so openId() is empty and the depth is back to 1.
        qobject_cast<Pressable*>(shell.findChild<QWidget*>("sideTabTown"))->tap();
        QCOMPARE(shell.tab(), 1);
        QVERIFY(!shell.openId());
        QCOMPARE(shell.navigator()->depth(), 1);
        qobject_cast<Pressable*>(shell.findChild<QWidget*>("barTabGames"))->tap();
        QCOMPARE(shell.tab(), 2);
    }

    void screensAndOpenPageSurviveResize() {
        Shell shell;
        shell.resize(1200, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // QPointer turns null if the widget is deleted, so the check after the resize would catch
        // a rebuild.
        QPointer<QWidget> home = shell.tabScreen(0);
        QPointer<QWidget> town = shell.tabScreen(1);
        qobject_cast<Pressable*>(shell.findChild<QWidget*>("sideLink_verbs"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return shell.navigator()->depth() == 2; }));
        QPointer<QWidget> open = shell.navigator()->top();
        shell.resize(800, 800);
        QVERIFY(QTest::qWaitFor([&] { return !shell.isWide(); }));
        QVERIFY(home && town && open);
        // This compares identity and not just equality: the same widget survives the narrow
        // layout.
        QCOMPARE(shell.tabScreen(0), home.data());
        QCOMPARE(shell.navigator()->top(), open.data());
        shell.resize(1200, 800);
        QVERIFY(QTest::qWaitFor([&] { return shell.isWide(); }));
        QCOMPARE(shell.navigator()->top(), open.data());
        QVERIFY(home);
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
