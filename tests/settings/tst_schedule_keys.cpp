// The schedule's road by keyboard alone, narrow (a page that opens it) and wide (the
// sidebar's row): the focus goes into the plan and back to what opened it, named after each
// step, with the ring; opened by a click, it lands on no ring at all and not on the back arrow.

#include "app/screens/frame/shell.h"
#include "app/screens/settings/schedule.h"
#include "app/session/reminders.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "app/base/services.h"
#include "tests/support/key_walk.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_notifications.h"
#include "tests/support/fake_time_zone.h"
#include "tests/support/harness.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/screen_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace kit;

using onbtest::shown;
using screentest::pushOn;

namespace {

void key(QWidget* window, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { keywalk::Walk::keyTo(window, k, mods); }
bool tabTo(QWidget* window, const QString& name, int most) { return keywalk::Walk::tabTo(window, name, most); }
using keywalk::rings;
using screentest::focusName;

}  // namespace

class TestScheduleKeys : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<QWidget> window_;

    void start() {
        window_.reset();
        server_.startGuestSession();
        Reminders::reset();
        platform::Registry* r = services::registry();
        r->add(QString::fromLatin1(platform::kNotifications), new FakeNotifications(r));
        r->add(QString::fromLatin1(platform::kTimeZone), new FakeTimeZone(QStringLiteral("America/Toronto"), r));
    }

    // The window, active, with nothing focused: narrow, a page whose button opens the
    // schedule; wide, the frame with its sidebar. Gives the control that opens it.
    QWidget* show(bool wide) {
        QWidget* opener = nullptr;
        if (wide) {
            auto shell = std::make_unique<Shell>();
            shell->resize(1280, 820);
            opener = shell->findChild<QWidget*>(QStringLiteral("sideLink_schedule"));
            window_ = std::move(shell);
        } else {
            auto* first = new QWidget;
            auto nav = std::make_unique<Navigator>(first);
            Navigator* n = nav.get();
            auto* button = new PmButton(
                QStringLiteral("Schedule"), [n] { pmDetach(pushOn(n, new ScheduleScreen)); }, {}, first);
            button->setObjectName(QStringLiteral("openSchedule"));
            button->move(20, 20);
            nav->resize(440, 860);
            opener = button;
            window_ = std::move(nav);
        }
        window_->show();
        QApplication::setActiveWindow(window_.get());
        if (!QTest::qWaitForWindowActive(window_.get())) return nullptr;
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        return opener;
    }

    ScheduleBody* body() const { return shown<ScheduleBody>(window_.get()); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void cleanup() { window_.reset(); }

    void byKeyboardAndByClick_data() {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("byKey");
        for (bool wide : {false, true})
            for (bool byKey : {true, false}) QTest::addRow("%s, %s", wide ? "wide" : "narrow", byKey ? "keyboard" : "click") << wide << byKey;
    }
    void byKeyboardAndByClick() {
        QFETCH(bool, wide);
        QFETCH(bool, byKey);
        start();
        QWidget* opener = show(wide);
        QVERIFY(opener);
        QWidget* w = window_.get();
        if (byKey) {
            QVERIFY2(tabTo(w, opener->objectName(), 30), qPrintable(focusName()));
            QVERIFY(pmFocusRing(opener));
            key(w, Qt::Key_Return);
        } else {
            // The keyboard was used before: a ring stands on another control.
            QVERIFY2(tabTo(w, wide ? QStringLiteral("sideTabTown") : opener->objectName(), 30), qPrintable(focusName()));
            QTest::mouseClick(opener, Qt::LeftButton);
        }
        QVERIFY(QTest::qWaitFor([&] { return body() && body()->prepared() && !Navigator::of(body())->isAnimating(); }, 5000));
        QApplication::processEvents();
        auto* screen = shown<ScheduleScreen>(w);
        QVERIFY(screen);
        if (!byKey) {
            // Nothing of the page took the focus, and no ring shows, the back arrow's least.
            QWidget* f = QApplication::focusWidget();
            QVERIFY2(!f || !screen->isAncestorOf(f), qPrintable(focusName()));
            QCOMPARE(rings(w), 0);
            return;
        }
        // The plan's first day, its ring on it alone.
        QCOMPARE(focusName(), QStringLiteral("day:1"));
        QVERIFY(pmFocusRing(QApplication::focusWidget()));
        QCOMPARE(rings(w), 1);
        // Space toggles the day where the keyboard is.
        key(w, Qt::Key_Space);
        QCOMPARE(focusName(), QStringLiteral("day:1"));
        QVERIFY(!body()->days().contains(1));
        // The back key: to the control that opened the page, its ring shown.
        key(w, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !shown<ScheduleScreen>(w); }, 3000));
        QTRY_COMPARE(focusName(), opener->objectName());
        QVERIFY(pmFocusRing(opener));
        QCOMPARE(rings(w), 1);
    }
};

PM_TEST_MAIN(TestScheduleKeys)
#include "tst_schedule_keys.moc"
