// The frame's road by keyboard alone, wide and narrow: a tab chosen from the sidebar or the
// bar, the window crossing 1000 px and back; the focused control is named after each step,
// its ring shown where the keyboard brought it and only there.

#include "app/screens/frame/shell.h"
#include "app/screens/games/games.h"
#include "app/session/state.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/pressable.h"
#include "tests/support/key_walk.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace kit;

namespace {

void key(QWidget* window, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { keywalk::Walk::keyTo(window, k, mods); }
bool tabTo(QWidget* window, const QString& name, int most) { return keywalk::Walk::tabTo(window, name, most); }
using keywalk::rings;
using screentest::focusName;

bool selected(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a && a->state().selected;
}

}  // namespace

class TestFrameKeys : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<Shell> shell_;

    Shell* open(int width) {
        shell_.reset();
        server_.startGuestSession();
        pmInstallAccessibility();
        shell_ = std::make_unique<Shell>();
        shell_->resize(width, 820);
        shell_->show();
        QApplication::setActiveWindow(shell_.get());
        if (!QTest::qWaitForWindowActive(shell_.get())) return nullptr;
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        return shell_.get();
    }
    GamesScreen* games() const { return shell_->findChild<GamesScreen*>(); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void cleanup() { shell_.reset(); }

    // A tab chosen by the keyboard: wide, the sidebar's row hands the keyboard to the tab's
    // first control; narrow, the bar keeps it and Tab goes on into the tab. The focused card
    // keeps the focus and its ring as the window crosses 1000 px and back; after a click it
    // keeps the focus, and no ring comes back with the new layout.
    void aTabByKeyboardAndTheWidthCrossed_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("other");
        QTest::newRow("wide") << 1280 << 800;
        QTest::newRow("narrow") << 420 << 1280;
    }
    void aTabByKeyboardAndTheWidthCrossed() {
        QFETCH(int, width);
        QFETCH(int, other);
        const bool wide = width >= 1000;
        Shell* s = open(width);
        QVERIFY(s);
        const QString tab = wide ? QStringLiteral("sideTabGames") : QStringLiteral("barTabGames");
        QVERIFY2(tabTo(s, tab, 30), qPrintable(focusName()));
        QVERIFY(pmFocusRing(QApplication::focusWidget()));
        key(s, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return games() && games()->isVisible() && games()->games(); }, 5000));
        QApplication::processEvents();
        QVERIFY(selected(s->findChild<QWidget*>(tab)));
        if (wide) {
            QCOMPARE(focusName(), QStringLiteral("gameHero"));
        } else {
            QCOMPARE(focusName(), tab);
            QVERIFY2(tabTo(s, QStringLiteral("gameHero"), 4), qPrintable(focusName()));
        }
        QVERIFY(pmFocusRing(QApplication::focusWidget()));
        key(s, Qt::Key_Tab);
        const QPointer<QWidget> card = QApplication::focusWidget();
        QCOMPARE(focusName(), QStringLiteral("gameCard"));
        for (int w : {other, width}) {
            s->resize(w, 820);
            QApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), card.data());
            QVERIFY(pmFocusRing(card));
            QCOMPARE(rings(s), 1);
            // The picture, asked for, once the entrances have played: the ring on the card.
            if (qEnvironmentVariableIsSet("PM_SHOTS_DIR") && pictures::settle(s, 0))
                pictures::save(s->grab().toImage(), QStringLiteral("frame-keys-%1-at-%2").arg(wide ? "wide" : "narrow").arg(w));
        }
        // A click beside the controls (nothing takes it): the pointer's hand from now on.
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(5, 5));
        for (int w : {other, width}) {
            s->resize(w, 820);
            QApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), card.data());
            QCOMPARE(rings(s), 0);
        }
    }
    // The frame's own control that the new layout hides (a sidebar row, a tab of the bar, a
    // link of the wide column, the tutor's button) hands the focus to the one standing for it
    // there, else to the open tab's: never to a control of the page it did not stand on.
    void aControlOfTheFrameAcrossTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("a sidebar row") << 1280 << "sideTabTown"
                                       << "barTabTown";
        QTest::newRow("a sidebar link") << 1280 << "sideLink_verbs"
                                        << "barTabToday";
        QTest::newRow("the sidebar's tutor") << 1280 << "sidebarTutor"
                                             << "tutorButton";
        QTest::newRow("a link of the column") << 1280 << "link_basics"
                                              << "barTabToday";
        QTest::newRow("a tab of the bar") << 420 << "barTabGames"
                                          << "sideTabGames";
        QTest::newRow("the bar's tutor") << 420 << "tutorButton"
                                         << "sidebarTutor";
    }
    void aControlOfTheFrameAcrossTheWidth() {
        QFETCH(int, width);
        QFETCH(QString, from);
        QFETCH(QString, to);
        Shell* s = open(width);
        QVERIFY(s);
        QVERIFY2(tabTo(s, from, 40), qPrintable(focusName()));
        QWidget* was = QApplication::focusWidget();
        s->resize(width >= 1000 ? 800 : 1280, 820);
        QApplication::processEvents();
        QCOMPARE(focusName(), to);
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now->isVisible());
        QVERIFY(now != was);
        QVERIFY(pmFocusRing(now));
        QCOMPARE(rings(s), 1);
    }
};

PM_TEST_MAIN(TestFrameKeys)
#include "tst_frame_keys.moc"
