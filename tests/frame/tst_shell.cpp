// The main frame: layout thresholds, tab switching, sidebar lighting, the tutor in both
// layouts, and the tab screens and an open page surviving a resize across 1000 px.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/screens/frame/nav.h"
#include "app/ui/navigator.h"
#include "app/session/state.h"
#include "app/screens/today/home.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/frame/placeholders.h"
#include "app/screens/frame/shell.h"
#include "tests/support/harness.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

Pressable* pressable(QWidget* root, const char* name) { return qobject_cast<Pressable*>(root->findChild<QWidget*>(name)); }

// The names of the lit sidebar rows.
QStringList litRows(Shell& shell) {
    QStringList lit;
    for (auto* w : shell.findChild<QWidget*>("sidebar")->findChildren<QWidget*>())
        if (w->property("lit").toBool()) lit << w->objectName();
    return lit;
}

}  // namespace

class TestShell : public QObject {
    Q_OBJECT

    std::unique_ptr<Shell> shown(int width) {
        auto shell = std::make_unique<Shell>();
        shell->resize(width, 800);
        shell->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(shell.get());
        return shell;
    }

private slots:
    void init() {
        harness::installFakes();
        Api::I().setBase(QStringLiteral("http://127.0.0.1:1"));
        App::I().setUser(Json{{"name", "Léa"}, {"streak", 1}});
    }

    void layoutThresholds_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("column");
        QTest::newRow("999") << 999 << false << false;
        QTest::newRow("1000") << 1000 << true << false;
        QTest::newRow("1149") << 1149 << true << false;
        QTest::newRow("1150") << 1150 << true << true;
    }
    void layoutThresholds() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(bool, column);
        auto shell = shown(width);
        QCOMPARE(shell->isWide(), wide);
        QCOMPARE(shell->findChild<QWidget*>("sidebar")->isVisible(), wide);
        QCOMPARE(shell->findChild<QWidget*>("phoneFrame")->isVisible(), !wide);
        QCOMPARE(shell->findChild<QWidget*>("tutorButton")->isVisible(), !wide);
        QCOMPARE(shell->showsLinkColumn(), column);
        // The tab screens sit in the panel beside the sidebar, or on the phone page.
        QWidget* home = shell->tabScreen(0);
        QVERIFY(home->isVisible());
        QCOMPARE(shell->findChild<QWidget*>("tabPanel")->isAncestorOf(home), wide);
        QCOMPARE(shell->findChild<QWidget*>("phonePage")->isAncestorOf(home), !wide);
    }

    void tabSwitchingKeepsScreens_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 800;
        QTest::newRow("wide") << 1200;
    }
    void tabSwitchingKeepsScreens() {
        QFETCH(int, width);
        auto shell = shown(width);
        const std::array<QPointer<QWidget>, 4> screens{shell->tabScreen(0), shell->tabScreen(1), shell->tabScreen(2),
                                                       shell->tabScreen(3)};
        const char* names[] = {"Today", "Town", "Games", "Progress"};
        const QString prefix = width < 1000 ? QStringLiteral("barTab") : QStringLiteral("sideTab");
        for (int i : {2, 1, 3, 0}) {
            pressable(shell.get(), qPrintable(prefix + names[i]))->tap();
            QCOMPARE(shell->tab(), i);
            for (int k = 0; k < 4; ++k) {
                QVERIFY(screens[size_t(k)]);
                QCOMPARE(shell->tabScreen(k), screens[size_t(k)].data());
                QCOMPARE(screens[size_t(k)]->isVisible(), k == i);
                QCOMPARE(pressable(shell.get(), qPrintable(QStringLiteral("barTab") + names[k]))->property("selected").toBool(),
                         k == i);
            }
        }
    }

    void sidebarLighting() {
        auto shell = shown(1200);
        QCOMPARE(litRows(*shell), QStringList{"sideTabToday"});
        pressable(shell.get(), "sideLink_lessons")->tap();
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->depth() == 2; }));
        QCOMPARE(shell->openId().value_or(""), QStringLiteral("lessons"));
        QCOMPARE(litRows(*shell), QStringList{"sideLink_lessons"});
        // The lesson list opens beside the sidebar, not over it.
        QPointer<QWidget> page = shell->navigator()->top();
        QVERIFY(page->inherits("LessonsScreen"));
        QVERIFY(page->mapTo(shell.get(), QPoint(0, 0)).x() >= 250);
        // Another link closes the open one first.
        pressable(shell.get(), "sideLink_verbs")->tap();
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->top() != page.data() && shell->navigator()->depth() == 2; }));
        QVERIFY(QTest::qWaitFor([&] { return page.isNull() || !shell->navigator()->contains(page); }));
        QCOMPARE(shell->navigator()->depth(), 2);
        QCOMPARE(litRows(*shell), QStringList{"sideLink_verbs"});
        // A tab closes it and lights the tab.
        pressable(shell.get(), "sideTabTown")->tap();
        QCOMPARE(shell->tab(), 1);
        QVERIFY(!shell->openId());
        QCOMPARE(shell->navigator()->depth(), 1);
        QCOMPARE(litRows(*shell), QStringList{"sideTabTown"});
        // Closing a page by its own back lights the current tab again.
        pressable(shell.get(), "sideLink_schedule")->tap();
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->depth() == 2; }));
        QCOMPARE(litRows(*shell), QStringList{"sideLink_schedule"});
        shell->navigator()->pop();
        QVERIFY(QTest::qWaitFor([&] { return litRows(*shell) == QStringList{"sideTabTown"}; }));
    }

    void linkColumnOpensBesideTheSidebar() {
        auto shell = shown(1300);
        QVERIFY(shell->showsLinkColumn());
        auto* column = shell->findChild<QWidget*>("linkColumn");
        Pressable* card = nullptr;
        for (auto* p : column->findChildren<Pressable*>())
            if (p->accessibleName() == QLatin1String("Town stories")) card = p;
        QVERIFY(card);
        card->tap();
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->depth() == 2; }));
        QCOMPARE(litRows(*shell), QStringList{"sideLink_stories"});
    }

    void tutorInTheWideLayout() {
        auto shell = shown(1200);
        pressable(shell.get(), "sideTabGames")->tap();
        pressable(shell.get(), "sidebarTutor")->tap();
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->depth() == 2; }));
        auto* talk = dynamic_cast<ConversationScreen*>(shell->navigator()->top());
        QVERIFY(talk);
        QCOMPARE(talk->kind, QStringLiteral("tutor"));
        QCOMPARE(shell->openId().value_or(""), QStringLiteral("tutor"));
        QVERIFY(litRows(*shell).isEmpty());
        shell->navigator()->pop();
        QVERIFY(QTest::qWaitFor([&] { return litRows(*shell) == QStringList{"sideTabGames"}; }));
    }

    // The phone layout's tutor button opens the conversation in the frame's own stack.
    void tutorButtonInThePhoneLayout() {
        auto shell = shown(800);
        pressable(shell.get(), "tutorButton")->tap();
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->depth() == 2; }));
        auto* talk = dynamic_cast<ConversationScreen*>(shell->navigator()->top());
        QVERIFY(talk);
        QCOMPARE(talk->kind, QStringLiteral("tutor"));
        QCOMPARE(talk->level, 1);
        // It covers the whole frame, bar included.
        QVERIFY(QTest::qWaitFor([&] { return !shell->navigator()->isAnimating(); }));
        QCOMPARE(talk->mapTo(shell.get(), QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(talk->size(), shell->size());
        QVERIFY(!shell->openId());
        shell->navigator()->pop();
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->depth() == 1; }));
    }

    void streakLine_data() {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("line");
        QTest::newRow("1") << QByteArray(R"({"streak": 1})") << "🔥 1 day in a row";
        QTest::newRow("2") << QByteArray(R"({"streak": 2})") << "🔥 2 days in a row";
        QTest::newRow("absent") << QByteArray("{}") << "🔥 0 days in a row";
        QTest::newRow("fraction") << QByteArray(R"({"streak": 1.9})") << "🔥 1 day in a row";
    }
    void streakLine() {
        QFETCH(QByteArray, user);
        QFETCH(QString, line);
        auto shell = shown(1200);
        App::I().setUser(Json::parse(user.toStdString()));
        QCOMPARE(shell->findChild<PmText*>("sidebarStreak")->text(), line);
    }

    void navTabShowsProgress_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 800;
        QTest::newRow("wide") << 1200;
    }
    void navTabShowsProgress() {
        QFETCH(int, width);
        auto shell = shown(width);
        Nav::tab(shell->tabScreen(0));
        QCOMPARE(shell->tab(), 3);
        QVERIFY(shell->tabScreen(3)->isVisible());
        if (width >= 1000) QCOMPARE(litRows(*shell), QStringList{"sideTabProgress"});
        // Outside the frame it does nothing.
        QWidget alone;
        Nav::tab(&alone);
        QCOMPARE(shell->tab(), 3);
    }

    // Crossing 1000 px either way keeps the four tab screens, the tab and an open page.
    void screensAndOpenPageSurviveResize_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("wide to phone and back") << 1200 << 999;
        QTest::newRow("phone to wide and back") << 999 << 1000;
    }
    void screensAndOpenPageSurviveResize() {
        QFETCH(int, from);
        QFETCH(int, to);
        auto shell = shown(from);
        const std::array<QPointer<QWidget>, 4> screens{shell->tabScreen(0), shell->tabScreen(1), shell->tabScreen(2),
                                                       shell->tabScreen(3)};
        shell->goTo(2);
        if (shell->isWide()) pressable(shell.get(), "sideLink_verbs")->tap();
        else pmDetachOpen(screens[0]);
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->depth() == 2; }));
        QPointer<QWidget> open = shell->navigator()->top();
        for (int width : {to, from}) {
            shell->resize(width, 800);
            QVERIFY(QTest::qWaitFor([&] { return shell->isWide() == (width >= 1000); }));
            QVERIFY(open);
            QCOMPARE(shell->navigator()->top(), open.data());
            QCOMPARE(shell->navigator()->depth(), 2);
            QCOMPARE(shell->tab(), 2);
            for (int k = 0; k < 4; ++k) {
                QVERIFY(screens[size_t(k)]);
                QCOMPARE(shell->tabScreen(k), screens[size_t(k)].data());
            }
            // The open page fills the place beside the sidebar, or the whole frame.
            const int left = width >= 1000 ? 250 : 0;
            QCOMPARE(open->mapTo(shell.get(), QPoint(0, 0)).x(), left);
            QCOMPARE(open->width(), width - left);
        }
        shell->navigator()->pop();
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->depth() == 1; }));
        QVERIFY(screens[2]->isVisible());
    }

    // The platform's scroll bars would look foreign beside the sidebar and on the page.
    void scrollBarsAreThin_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 800;
        QTest::newRow("wide") << 1300;
    }
    void scrollBarsAreThin() {
        QFETCH(int, width);
        App::I().setUser(Json{{"name", "Léa"}});
        auto shell = shown(width);
        shell->resize(width, 420);  // shorter than the Today page, even before its data comes
        auto* page = shell->findChild<QScrollArea*>("homeScroll");
        QVERIFY(QTest::qWaitFor([&] { return page->verticalScrollBar()->maximum() > 0; }));
        QVERIFY(page->findChild<QScrollBar*>("thinScrollBar")->isVisibleTo(page));
        for (auto* area : shell->findChildren<QScrollArea*>()) {
            QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            auto* thin = area->findChild<QScrollBar*>("thinScrollBar", Qt::FindDirectChildrenOnly);
            QVERIFY(thin);
            QVERIFY(thin->width() <= 6);
            // It follows the content: shown only when there is more than fits.
            QCOMPARE(thin->isVisibleTo(area), area->verticalScrollBar()->maximum() > 0);
            if (thin->isVisibleTo(area)) {
                thin->setValue(thin->maximum());
                QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
            }
        }
    }

private:
    static void pmDetachOpen(QWidget* context) {
        pmDetach([](QPointer<QWidget> c) -> QCoro::Task<void> {
            if (c) co_await Nav::verbs(c);
        }(context));
    }
};

PM_TEST_MAIN(TestShell)
#include "tst_shell.moc"
