// Renders the settings page (guest and e-mail account), the deletion sheet, the panel
// shown without a session, and the schedule with its three reminder cards and its time sheet, phone and wide. With
// PM_SHOTS_DIR set, the pictures are written there as PNG files:
//     PM_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen build/tests/tst_settings_pictures

#include "tests/settings/settings_fixture.h"

#include "app/screens/settings/delete_sheet.h"
#include "app/screens/settings/schedule.h"
#include "app/screens/settings/time_picker.h"
#include "app/session/reminders.h"
#include "tests/support/fake_notifications.h"
#include "tests/support/fake_time_zone.h"
#include "tests/support/pictures.h"

using namespace settingstest;

// Each slot renders pages at the widths given by settingsPages_data, and both pages and sheets are
// shot through pictures::shoot.
class TestSettingsPictures : public QObject {
    Q_OBJECT
    TestServer server_;

    void shoot(QWidget* w, const QString& name) { pictures::shoot(w, name, 900); }

    // Resets Reminders, then registers a fake notification service whose initResult is canNotify
    // and a fake time zone set to America/Toronto. It stores reminders_on before pushing a
    // ScheduleScreen, then waits up to five seconds for a prepared ScheduleBody. qWaitFor's result
    // is discarded, so on timeout the last lookup is returned, which may be null or unprepared;
    // callers check it.
    ScheduleBody* schedule(Navigator* nav, bool canNotify, bool on) {
        Reminders::reset();
        auto* notes = new FakeNotifications(services::registry());
        notes->initResult = canNotify;
        services::registry()->add(QString::fromLatin1(platform::kNotifications), notes);
        services::registry()->add(QString::fromLatin1(platform::kTimeZone), new FakeTimeZone(QStringLiteral("America/Toronto"), services::registry()));
        harness::store()->values.insert(QStringLiteral("reminders_on"), on);
        pmDetach(pushOn(nav, new ScheduleScreen));
        ScheduleBody* b = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                b = shown<ScheduleBody>(nav);
                return b && b->prepared();
            },
            5000);
        return b;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void settingsPages_data() {
        QTest::addColumn<int>("width");
        // Two widths, 430 and 1100, give the phone and wide pictures; the tag is appended to each
        // file name.
        QTest::newRow("phone") << 430;
        QTest::newRow("wide") << 1100;
    }
    void settingsPages() {
        QFETCH(int, width);
        const QString tag = QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag());
        const Json user{{"name", "Priya"}, {"job", "Nurse"},   {"tutor", "amina"}, {"lang", "en"}, {"exam", "tcf"}, {"target_nclc", 8}, {"target_date", "2027-05-20"},
                        {"speed", 0.9},    {"onboarded", true}};
        // The same user is first shown as a guest and then as an e-mail account. Both are rendered
        // 2300 tall so the whole page fits in one picture.
        signIn(server_, user);
        Page p = openSettings();
        p.nav->resize(width, 2300);
        QTRY_VERIFY(p.screen->tutorList());
        shoot(p.nav.get(), "settings-guest" + tag);
        signIn(server_, user, false, QStringLiteral("priya@example.test"));
        Page q = openSettings();
        q.nav->resize(width, 2300);
        QTRY_VERIFY(q.screen->tutorList());
        shoot(q.nav.get(), "settings-email" + tag);
        // The window is cut to 900 tall for the deletion sheet.
        q.nav->resize(width, 900);
        QVERIFY(tap(q.screen, "deleteAccount"));
        QTRY_VERIFY(shown<DeleteSheet>(q.nav.get()));
        shoot(q.nav.get(), "settings-delete-sheet" + tag);
        q.nav->handleBack();
        // Signing out against an address with no server leaves the page without a session, which
        // brings up the problem panel. The real origin is restored before the shot so later
        // requests reach the server again.
        Api::I().setBase(QStringLiteral("http://127.0.0.1:9"));
        QTest::qWait(600);  // the sheet has gone
        QVERIFY(tapWhenReady(q.screen, "signOut"));
        QTRY_VERIFY(shown<QWidget>(q.screen, "settingsProblem"));
        Api::I().setBase(server_.origin());
        shoot(q.nav.get(), "settings-no-user" + tag);
    }

    void schedulePages_data() { settingsPages_data(); }
    // The same schedule is shown in three states: notifications unavailable, reminders off, and
    // reminders on with day:6 and minutes:30 chosen. A 700 ms wait after each pop lets the
    // previous page leave before the next push. The time sheet is shot last, at 700 tall.
    void schedulePages() {
        QFETCH(int, width);
        const QString tag = QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag());
        server_.startGuestSession();
        auto nav = std::make_unique<Navigator>(new QWidget);
        nav->resize(width, 1000);
        nav->show();
        QVERIFY(schedule(nav.get(), false, false));
        shoot(nav.get(), "schedule-cannot-notify" + tag);
        nav->pop();
        QTest::qWait(700);  // the page has left
        QVERIFY(schedule(nav.get(), true, false));
        shoot(nav.get(), "schedule-off" + tag);
        nav->pop();
        QTest::qWait(700);  // the page has left
        ScheduleBody* b = schedule(nav.get(), true, true);
        QVERIFY(b && b->remindersOn());
        QVERIFY(tap(b, "day:6"));
        QVERIFY(tap(b, "minutes:30"));
        shoot(nav.get(), "schedule-on" + tag);
        // The time sheet, on a window of a laptop's height.
        nav->resize(width, 700);
        QVERIFY(tap(b, "timeBox"));
        QTRY_VERIFY(shown<TimePicker>(nav.get()));
        shoot(nav.get(), "schedule-time-sheet" + tag);
    }
};

PM_TEST_MAIN(TestSettingsPictures)
#include "tst_settings_pictures.moc"
