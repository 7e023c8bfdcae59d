// The main frame: layout thresholds, tab switching, sidebar lighting, the tutor in both
// layouts, and the tab screens and an open page surviving a resize across 1000 px.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/settle.h"
#include "app/ui/kit/text.h"
#include "app/screens/frame/nav.h"
#include "app/ui/navigator.h"
#include "app/session/state.h"
#include "app/screens/today/home.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/frame/placeholders.h"
#include "app/screens/frame/shell.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include <stdexcept>

using namespace kit;

namespace {

Pressable* pressable(QWidget* root, const char* name) { return qobject_cast<Pressable*>(root->findChild<QWidget*>(name)); }

// The names of the lit sidebar rows.
QStringList litRows(Shell& shell) {
    QStringList lit;
    for (auto* w : shell.findChild<QWidget*>("sidebar")->findChildren<QWidget*>())
        if (w->property("lit").toBool()) lit << w->objectName();
    return lit;
}

// A page that asks before it lets the learner leave, and leaves when told to.
class AskingPage : public QWidget {
public:
    AskingPage() {
        setObjectName(QStringLiteral("askingPage"));
        Navigator::refuseBack(this, [this] { pmDetach(ask()); });
    }
    QPointer<QWidget> question;

private:
    QCoro::Task<void> ask() {
        QPointer<AskingPage> self(this);
        QPointer<Navigator> nav(Navigator::of(this));
        if (!nav || question) co_return;
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("leaveQuestion"));
        question = sheet;
        const Json answer = co_await nav->sheet(sheet);
        if (!self || !nav) co_return;
        if (answer == Json("leave")) nav->close(this);
    }
};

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
        const std::array<QPointer<QWidget>, 4> screens{shell->tabScreen(0), shell->tabScreen(1), shell->tabScreen(2), shell->tabScreen(3)};
        const char* names[] = {"Today", "Town", "Games", "Progress"};
        const QString prefix = width < 1000 ? QStringLiteral("barTab") : QStringLiteral("sideTab");
        for (int i : {2, 1, 3, 0}) {
            pressable(shell.get(), qPrintable(prefix + names[i]))->tap();
            QCOMPARE(shell->tab(), i);
            for (int k = 0; k < 4; ++k) {
                QVERIFY(screens[size_t(k)]);
                QCOMPARE(shell->tabScreen(k), screens[size_t(k)].data());
                QCOMPARE(screens[size_t(k)]->isVisible(), k == i);
                QCOMPARE(pressable(shell.get(), qPrintable(QStringLiteral("barTab") + names[k]))->property("selected").toBool(), k == i);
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

    // The lit row is the open page's, also when the same row is chosen again while its page
    // is open, and the reader is told which row that is.
    void theLitRowIsTheOpenPages() {
        auto shell = shown(1200);
        auto selectedRows = [&] {
            QStringList selected;
            for (auto* p : shell->findChild<QWidget*>("sidebar")->findChildren<Pressable*>()) {
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(p);
                if (a && a->role() == QAccessible::PageTab && a->state().selected) selected << p->objectName();
            }
            return selected;
        };
        QCOMPARE(selectedRows(), QStringList{"sideTabToday"});
        pressable(shell.get(), "sideLink_lessons")->tap();
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->depth() == 2; }));
        QPointer<QWidget> first = shell->navigator()->top();
        pressable(shell.get(), "sideLink_lessons")->tap();
        // The first page is deleted once its exit has played, after its open has ended.
        QVERIFY(QTest::qWaitFor([&] { return first.isNull(); }));
        QVERIFY(QTest::qWaitFor([&] { return shell->navigator()->depth() == 2; }));
        QCOMPARE(shell->openId().value_or(""), QStringLiteral("lessons"));
        QCOMPARE(litRows(*shell), QStringList{"sideLink_lessons"});
        QCOMPARE(selectedRows(), QStringList{"sideLink_lessons"});
        shell->navigator()->pop();
        QVERIFY(QTest::qWaitFor([&] { return litRows(*shell) == QStringList{"sideTabToday"}; }));
        QCOMPARE(selectedRows(), QStringList{"sideTabToday"});
    }

    // A reader hears the open page change: the row or tab newly lit is told selected, the
    // one it replaces told no longer so, each by the selected state (a tab has no checked
    // one), as the kit hands it to the accessibility bridge.
    void theReaderHearsTheOpenPageChange_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("wide, a tab") << 1200 << "sideTabToday"
                                     << "sideTabTown";
        QTest::newRow("wide, a link") << 1200 << "sideTabToday"
                                      << "sideLink_verbs";
        QTest::newRow("narrow") << 800 << "barTabToday"
                                << "barTabGames";
    }
    void theReaderHearsTheOpenPageChange() {
        QFETCH(int, width);
        QFETCH(QString, from);
        QFETCH(QString, to);
        auto shell = shown(width);
        // name: "+selected" / "-selected" (the state the reader reads with the change), or the
        // other states the change named.
        QStringList heard;
        pmWatchAccessibility([&](QAccessibleEvent* e) {
            // The layout not shown keeps its rows lit alike; the reader hears the one shown.
            auto* w = qobject_cast<QWidget*>(e->object());
            if (e->type() != QAccessible::StateChanged || !w || !w->isVisible()) return;
            const auto changed = static_cast<QAccessibleStateChangeEvent*>(e)->changedStates();
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e->object());
            const QString name = e->object()->objectName();
            if (changed.selected) heard << (a && a->state().selected ? QStringLiteral("+") : QStringLiteral("-")) + name;
            if (changed.checked) heard << QStringLiteral("checked ") + name;
        });
        const auto restore = qScopeGuard([] { pmWatchAccessibility({}); });
        pressable(shell.get(), qPrintable(to))->tap();
        QVERIFY(QTest::qWaitFor([&] { return heard.size() >= 2; }));
        QApplication::processEvents();
        heard.sort();
        QCOMPARE(heard, (QStringList{QStringLiteral("+") + to, QStringLiteral("-") + from}));
    }

    // In the phone layout the keyboard's ring never stays on a tab that is not the chosen one.
    void theBarsRingFollowsTheChosenTab() {
        auto shell = shown(800);
        QApplication::setActiveWindow(shell.get());
        QVERIFY(QTest::qWaitForWindowActive(shell.get()));
        auto* today = pressable(shell.get(), "barTabToday");
        // An activated window focuses its first control itself; the keyboard reaches it here.
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        for (int i = 0; i < 40 && QApplication::focusWidget() != today; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(shell.get()), Qt::Key_Tab);
            QApplication::processEvents();
        }
        QVERIFY2(pmFocusRing(today), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing")));
        for (const char* name : {"barTabGames", "barTabProgress"}) {
            auto* chosen = pressable(shell.get(), name);
            QTest::mouseClick(chosen, Qt::LeftButton);
            QVERIFY(chosen->property("selected").toBool());
            for (auto* tab : shell->findChildren<Pressable*>())
                if (tab->objectName().startsWith(QLatin1String("barTab")) && tab != chosen) QVERIFY2(!pmFocusRing(tab), qPrintable(tab->objectName()));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(chosen);
            QVERIFY(a->state().selected);
            QVERIFY(!QAccessible::queryAccessibleInterface(today)->state().selected);
        }
    }

    // A page that fails to open puts the light back on the tab and its failure reaches the
    // escape handler with the frame as its owner (the program shows it there).
    void aPageThatFailsToOpenIsReported() {
        auto shell = shown(1200);
        harness::CaughtEscapes caught;
        pmSpawn(shell.get(), shell->go(QStringLiteral("lessons"), [](QWidget*) -> QCoro::Task<void> {
            throw std::runtime_error("the page broke");
            co_return;
        }));
        QTRY_COMPARE(caught.count, 1);
        QCOMPARE(caught.last->owner, shell.get());
        QVERIFY(!shell->openId());
        QCOMPARE(litRows(*shell), QStringList{"sideTabToday"});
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
        const std::array<QPointer<QWidget>, 4> screens{shell->tabScreen(0), shell->tabScreen(1), shell->tabScreen(2), shell->tabScreen(3)};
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

    // A tab tapped while the open page asks first: the learner's "leave" takes the tap on
    // to its tab; "stay" keeps the page, and the tap is forgotten for good.
    void tabTapGoesOnAfterLeaving_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("answer");
        QTest::newRow("phone, leave") << 800 << "leave";
        QTest::newRow("phone, stay") << 800 << "stay";
        QTest::newRow("wide, leave") << 1200 << "leave";
        QTest::newRow("wide, stay") << 1200 << "stay";
    }
    void tabTapGoesOnAfterLeaving() {
        QFETCH(int, width);
        QFETCH(QString, answer);
        auto shell = shown(width);
        Navigator* nav = shell->navigator();
        pmDetachOpen(shell->tabScreen(0));
        QVERIFY(QTest::qWaitFor([&] { return nav->depth() == 2; }));
        QPointer<AskingPage> page = new AskingPage;
        pmDetach([](Navigator* n, QWidget* p) -> QCoro::Task<void> { co_await n->push(p); }(nav, page));
        QTRY_VERIFY(nav->depth() == 3 && !nav->isAnimating());
        const QString prefix = width < 1000 ? QStringLiteral("barTab") : QStringLiteral("sideTab");
        pressable(shell.get(), qPrintable(prefix + QStringLiteral("Games")))->tap();
        QTRY_VERIFY(page->question);
        QCOMPARE(shell->tab(), 0);
        QVERIFY(nav->contains(page));
        nav->close(page->question, Json(answer.toStdString()));
        if (answer == QLatin1String("leave")) {
            // The page goes, then the list under it, and the tab shows.
            QTRY_COMPARE(shell->tab(), 2);
            QTRY_COMPARE(nav->depth(), 1);
            QVERIFY(shell->tabScreen(2)->isVisible());
        } else {
            QTest::qWait(100);
            QCOMPARE(shell->tab(), 0);
            QVERIFY(nav->contains(page));
            // Leaving later by the page's own road does not bring back the old tap.
            Navigator::allowBack(page);
            nav->close(page);
            QTRY_COMPARE(nav->depth(), 2);
            QTest::qWait(100);
            QCOMPARE(shell->tab(), 0);
        }
    }

    // In the phone layout the end of Today clears the floating bar and its tutor button.
    void todayEndsAboveTheBar_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("420 × 820") << QSize(420, 820);
        QTest::newRow("360 × 640") << QSize(360, 640);
        QTest::newRow("800 × 600") << QSize(800, 600);
        QTest::newRow("999 × 820") << QSize(999, 820);
        QTest::newRow("600 × 1200") << QSize(600, 1200);
    }
    void todayEndsAboveTheBar() {
        QFETCH(QSize, window);
        TestServer server;
        QVERIFY(server.start());
        server.startGuestSession();
        harness::run(App::I().refresh());
        auto shell = shown(window.width());
        shell->resize(window);
        QVERIFY(QTest::qWaitFor(
            [&] {
                auto* g = shell->findChild<QWidget*>("linkGrid");
                return g && g->isVisible();
            },
            10000));
        QVERIFY(pictures::settle(shell.get(), 300));
        QWidget* grid = shell->findChild<QWidget*>("linkGrid");
        QVERIFY(grid);
        auto* scroll = shell->findChild<QScrollArea*>("homeScroll");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        pmSettle(shell.get());
        QWidget* page = shell->findChild<QWidget*>("phonePage");
        QWidget* tutor = shell->findChild<QWidget*>("tutorButton");
        const int end = grid->mapTo(page, QPoint(0, grid->height())).y();
        QVERIFY2(end <= tutor->mapTo(page, QPoint(0, 0)).y(),
                 qPrintable(QStringLiteral("the grid ends at %1, the bar's area starts at %2").arg(end).arg(tutor->mapTo(page, QPoint(0, 0)).y())));
        pictures::save(shell->grab().toImage(), QStringLiteral("shell_today_end_%1x%2").arg(window.width()).arg(window.height()));
    }

    // A window 820 px high shows every sidebar row above the footer, without a scroll.
    void sidebarFitsAbove820() {
        auto shell = shown(1000);
        shell->resize(1000, 820);
        QTRY_COMPARE(shell->size(), QSize(1000, 820));
        pmSettle(shell.get());
        QWidget* sidebar = shell->findChild<QWidget*>("sidebar");
        QWidget* footer = shell->findChild<QWidget*>("sidebarTutor");
        QWidget* last = shell->findChild<QWidget*>("sideLink_settings");
        auto* list = qobject_cast<QScrollArea*>(last->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(list);
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        const QRect row(last->mapTo(sidebar, QPoint(0, 0)), last->size());
        const QRect shownList(list->mapTo(sidebar, QPoint(0, 0)), list->viewport()->size());
        QVERIFY2(shownList.contains(row),
                 qPrintable(QStringLiteral("row %1..%2, list %3..%4").arg(row.top()).arg(row.bottom()).arg(shownList.top()).arg(shownList.bottom())));
        QVERIFY2(row.bottom() < footer->geometry().top(),
                 qPrintable(QStringLiteral("row ends at %1, footer starts at %2").arg(row.bottom()).arg(footer->geometry().top())));
        pictures::save(shell->grab().toImage(), QStringLiteral("shell_sidebar_820"));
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
