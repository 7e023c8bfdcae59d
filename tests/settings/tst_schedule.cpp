// The study schedule against the stand-in server with fake notifications, time zone and
// store: reading the plan, the summary, the upload, the three states of the reminders
// card, each failure and the mended ones, and choices changed while an action waits.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/settings/delete_sheet.h"
#include "app/screens/settings/schedule.h"
#include "app/screens/settings/time_picker.h"
#include "app/session/reminders.h"
#include "app/session/state.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_notifications.h"
#include "tests/support/fake_store.h"
#include "tests/support/fake_time_zone.h"
#include "tests/support/harness.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

#include <memory>

using namespace kit;

using onbtest::shown;
using onbtest::tap;
using onbtest::tapWhenReady;
using screentest::pushOn;
using screentest::shownText;

namespace {

// A button that is not shown counts as disabled.
bool enabled(QWidget* root, const QString& name) {
    auto* b = shown<PmButton>(root, name);
    return b && b->enabledLook();
}

}  // namespace

// Each test calls start() for a new guest and fresh fakes, then open() for a page; cleanup()
// closes the page after every test.
class TestSchedule : public QObject {
    Q_OBJECT
    TestServer server_;
    // Owns the page stack; resetting it destroys the open page and any widget on it.
    std::unique_ptr<Navigator> nav_;
    // Made with the registry as parent and replaced on each start(); the test sets the fake's
    // switches through these pointers.
    FakeNotifications* notes_ = nullptr;
    FakeTimeZone* zone_ = nullptr;

    // A guest session with fresh fakes; the zone's name, or none when the platform gives none.
    void start(const QString& zone = QStringLiteral("America/Toronto")) {
        // The old page goes first, so nothing on it reacts while the session and the fakes are
        // replaced.
        nav_.reset();
        server_.startGuestSession();
        // Clears the Reminders state kept from the last test, so the service is looked up again.
        Reminders::reset();
        platform::Registry* r = services::registry();
        notes_ = new FakeNotifications(r);
        r->add(QString::fromLatin1(platform::kNotifications), notes_);
        zone_ = new FakeTimeZone(zone, r);
        // An empty name makes the fake zone fail, and the page falls back to UTC, as
        // withoutAZoneTheSaveSaysUtc checks.
        zone_->fail = zone.isEmpty();
        r->add(QString::fromLatin1(platform::kTimeZone), zone_);
    }

    // The page with the plan the server answers with (none: the stored one).
    ScheduleBody* open(std::optional<Json> reply = std::nullopt) {
        // The fault answers only the first GET, so later saves and reads reach the stored plan.
        if (reply) server_.fault("/api/schedule", Json{{"method", "GET"}, {"status", 200}, {"times", 1}, {"body", reply->dump()}});
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->resize(440, 1200);
        nav_->show();
        // Each call builds a new stack, so an earlier page from open() is closed here.
        pmDetach(pushOn(nav_.get(), new ScheduleScreen));
        ScheduleBody* body = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                body = shown<ScheduleBody>(nav_.get());
                return body && body->prepared();
            },
            5000);
        // Cleared after loading, so puts() and the request counts see only what the test itself
        // does.
        server_.clearLog();
        // Returns null if the page did not finish preparing within 5 s; callers check it.
        return body && body->prepared() ? body : nullptr;
    }

    std::vector<Json> puts() {
        std::vector<Json> out;
        for (const Json& r : server_.requests("/api/schedule", "PUT")) out.push_back(r["body"]);
        return out;
    }
    QString toast() { return onbtest::toastText(nav_.get()); }
    bool toastIsError() { return onbtest::toastIsError(nav_.get()); }
    // Reads the stored "reminders_on" flag; an absent flag counts as off.
    bool storedOn() { return harness::store()->values.value("reminders_on").toBool(); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void cleanup() { nav_.reset(); }

    // Each member falls back on its own to weekdays 1–5, 18:00 or 15 minutes when missing or
    // invalid. A one-digit hour and 0 minutes are refused. Real days are cut to whole numbers (2.9
    // becomes 2), text days are dropped, a list of only texts falls back, and [1,1,9] is kept as
    // given.
    void readingThePlan_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("minutes");
        const QList<int> weekdays{1, 2, 3, 4, 5};
        QTest::newRow("no schedule") << "{}" << weekdays << "18:00" << 15;
        QTest::newRow("empty") << R"({"schedule":{}})" << weekdays << "18:00" << 15;
        QTest::newRow("not a map") << R"({"schedule":[1,2]})" << weekdays << "18:00" << 15;
        QTest::newRow("one-digit hour") << R"({"schedule":{"time":"7:30"}})" << weekdays << "18:00" << 15;
        QTest::newRow("minutes 25") << R"({"schedule":{"minutes":25}})" << weekdays << "18:00" << 25;
        QTest::newRow("minutes 0") << R"({"schedule":{"minutes":0}})" << weekdays << "18:00" << 15;
        QTest::newRow("weekend") << R"({"schedule":{"days":[0,6],"time":"07:45"}})" << QList<int>{0, 6} << "07:45" << 15;
        QTest::newRow("reals and texts") << R"({"schedule":{"days":[2.9,"mon",4]}})" << QList<int>{2, 4} << "18:00" << 15;
        QTest::newRow("only texts") << R"({"schedule":{"days":["lun","mar"]}})" << weekdays << "18:00" << 15;
        QTest::newRow("stated vector") << R"({"schedule":{"days":[1,1,9]}})" << QList<int>{1, 1, 9} << "18:00" << 15;
    }
    void readingThePlan() {
        QFETCH(QString, reply);
        QFETCH(QList<int>, days);
        QFETCH(QString, time);
        QFETCH(int, minutes);
        start();
        ScheduleBody* b = open(Json::parse(reply.toStdString()));
        QVERIFY(b);
        QCOMPARE(b->days(), days);
        QCOMPARE(b->time(), time);
        QCOMPARE(b->minutes(), minutes);
        // A chip is marked only for a listed value; the others can be tapped.
        for (int m : {5, 10, 15, 20, 30, 45}) QCOMPARE(shown<GmChip>(b, QStringLiteral("minutes:%1").arg(m))->hasTap(), m != minutes);
    }

    // Hours a year are days × minutes × 52 ÷ 60, rounded: 5 × 15 × 52 = 3900 minutes, or 65 hours,
    // and 1 × 10 × 52 = 520 minutes, 8.67 hours, shown as 9. Days are counted as listed, so
    // [1,1,9] counts 3. An empty list asks for a day instead.
    void summary_data() {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("defaults") << QList<int>{1, 2, 3, 4, 5} << 15 << "5 days a week, 15 minutes: about 65 hours of French a year. Time zone: UTC.";
        QTest::newRow("one day") << QList<int>{3} << 10 << "1 day a week, 10 minutes: about 9 hours of French a year. Time zone: UTC.";
        QTest::newRow("weekend") << QList<int>{0, 6} << 15 << "2 days a week, 15 minutes: about 26 hours of French a year. Time zone: UTC.";
        QTest::newRow("stated vector") << QList<int>{1, 1, 9} << 15 << "3 days a week, 15 minutes: about 39 hours of French a year. Time zone: UTC.";
        QTest::newRow("none") << QList<int>{} << 15 << "Choose at least one day. Time zone: UTC.";
    }
    void summary() {
        QFETCH(QList<int>, days);
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(ScheduleBody::summary(days, minutes, QStringLiteral("UTC")), text);
    }

    // A new guest's page shows the default plan in the fake zone, while the seeded demo account
    // has its own stored plan.
    void theDemoPlanAndTheZoneOnScreen() {
        start();
        ScheduleBody* b = open();
        QVERIFY(b);
        QCOMPARE(shownText(b, "summary"), QStringLiteral("5 days a week, 15 minutes: about 65 hours of French a year. Time zone: America/Toronto."));
        const QString demo = server_.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo"));
        const auto plan = server_.call("GET", "/api/schedule", nullptr, demo);
        QCOMPARE(qs(plan.json["schedule"].dump()), QStringLiteral(R"({"days":[1,3,5],"time":"19:30","minutes":20,"tz":"America/Toronto"})"));
    }

    // A tap on a day or a minutes chip shows the new plan where the learner was on the page.
    void tapsKeepThePlace_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("a day") << "day:0";
        QTest::newRow("a minutes chip") << "minutes:30";
    }
    // The small height makes the page scroll; place() returns an empty string when the view kept
    // its position across the tap.
    void tapsKeepThePlace() {
        QFETCH(QString, control);
        start();
        ScheduleBody* b = open();
        QVERIFY(b);
        nav_->resize(440, 420);
        QCOMPARE(keeps::place(b, [&] { QVERIFY(tap(b, control)); }), QString());
    }

    // A day, a minutes chip, the time and the save (busy, then idle) are shown on the
    // widgets that were there: none is thrown away, the focused control keeps the focus.
    void aChangeKeepsEveryWidget_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("a day") << "day:0";
        QTest::newRow("a minutes chip") << "minutes:30";
        QTest::newRow("the save") << "saveSchedule";
    }
    void aChangeKeepsEveryWidget() {
        QFETCH(QString, control);
        start();
        ScheduleBody* b = open();
        QVERIFY(b);
        nav_->resize(440, 420);
        // The window is made active so the target can hold the focus during the watch.
        QApplication::setActiveWindow(nav_.get());
        auto* target = shown<QWidget>(b, control);
        QVERIFY(keeps::focus(target));
        const bool saving = control == QLatin1String("saveSchedule");
        const QString summary = shownText(b, "summary");
        keeps::Report r = keeps::watch(
            b, [&] { QVERIFY(tap(b, control)); }, [&] { return saving ? !puts().empty() && b->busy().isEmpty() : shownText(b, "summary") != summary; });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        r = keeps::watch(b, [&] { b->setTime(QStringLiteral("07:45")); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(shownText(b, "timeText"), QStringLiteral("07:45"));
    }

    // Days keep the order of the taps rather than being sorted. Removing Monday and then adding
    // Sunday and Monday gives [2,3,4,5,0,1], and tz comes from the fake zone.
    void saveSendsThePlanInOrder() {
        start();
        ScheduleBody* b = open();
        QVERIFY(tap(b, "day:1"));  // removes Monday
        QVERIFY(tap(b, "day:0"));
        QVERIFY(tap(b, "day:1"));  // back, at the end
        QVERIFY(tap(b, "minutes:30"));
        b->setTime(QStringLiteral("07:05"));
        QVERIFY(tap(b, "saveSchedule"));
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(puts().size(), size_t(1));
        QCOMPARE(qs(puts()[0].dump()), QStringLiteral(R"({"days":[2,3,4,5,0,1],"time":"07:05","minutes":30,"tz":"America/Toronto"})"));
        QCOMPARE(toast(), QStringLiteral("Schedule saved ✓"));
        QVERIFY(notes_->scheduled.isEmpty());  // reminders were off: the device is left alone
    }

    // With no zone from the platform, both the summary and the uploaded plan use "UTC".
    void withoutAZoneTheSaveSaysUtc() {
        start(QString());
        ScheduleBody* b = open();
        QVERIFY(shownText(b, "summary").endsWith(QStringLiteral(" Time zone: UTC.")));
        QVERIFY(tap(b, "saveSchedule"));
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(puts().at(0)["tz"], Json("UTC"));
        QCOMPARE(toast(), QStringLiteral("Schedule saved ✓"));
    }

    // All five default days removed: both the save and the turn-on are disabled.
    void noDaysDisablesBoth() {
        start();
        ScheduleBody* b = open();
        for (int d : {1, 2, 3, 4, 5}) QVERIFY(tap(b, QStringLiteral("day:%1").arg(d)));
        QCOMPARE(shownText(b, "summary"), QStringLiteral("Choose at least one day. Time zone: America/Toronto."));
        QVERIFY(!enabled(b, "saveSchedule"));
        QVERIFY(!enabled(b, "turnOn"));
    }

    // The plan [1,1,9] is uploaded unchanged but schedules one notification, for weekday 1. A tap
    // on day 1 removes both of its entries and leaves [9].
    void theStatedVectorIsSentAsItIs() {
        start();
        ScheduleBody* b = open(Json::parse(R"({"schedule":{"days":[1,1,9]}})"));
        QVERIFY(shown<QWidget>(b, "day:1"));
        QVERIFY(tap(b, "turnOn"));
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(puts().at(0)["days"], Json::parse("[1,1,9]"));
        QCOMPARE(notes_->scheduled.size(), 1);
        QCOMPARE(notes_->scheduled[0].weekday, 1);
        QVERIFY(tap(b, "day:1"));
        QCOMPARE(b->days(), QList<int>{9});
    }

    // Turning on schedules one notification per chosen day (5 for the defaults), stores the flag
    // and uploads the plan once.
    void turnOnThenTestThenOff() {
        start();
        ScheduleBody* b = open();
        QVERIFY(b->canNotify());
        QCOMPARE(shownText(b, "remindLine"), QStringLiteral("A notification on this device at your time, on each day you chose."));
        QVERIFY(tap(b, "turnOn"));
        QTRY_VERIFY(b->busy().isEmpty());
        QVERIFY(b->remindersOn());
        QCOMPARE(toast(), QStringLiteral("Reminders are on for this device ✓"));
        QCOMPARE(notes_->scheduled.size(), 5);
        QCOMPARE(notes_->scheduled[0].body, QStringLiteral("Bonjour ! Your 15 minutes of French are waiting."));
        QVERIFY(storedOn());
        QCOMPARE(puts().size(), size_t(1));
        QCOMPARE(shownText(b, "remindLine"), QStringLiteral("Reminders are on for this device: a notification at your time on each day you chose."));
        // Saving while on replaces the device's reminders with the new plan.
        QVERIFY(tap(b, "day:5"));
        QVERIFY(tap(b, "minutes:45"));
        QVERIFY(tap(b, "saveSchedule"));
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(notes_->scheduled.size(), 4);
        QCOMPARE(notes_->scheduled[0].body, QStringLiteral("Bonjour ! Your 45 minutes of French are waiting."));
        QVERIFY(tap(b, "testReminder"));
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(toast(), QStringLiteral("Sent. Look for the notification."));
        QCOMPARE(notes_->shown.size(), 1);
        // Cleared so the check below sees that turning off sends no PUT.
        server_.clearLog();
        QVERIFY(tap(b, "turnOff"));
        QTRY_VERIFY(b->busy().isEmpty());
        QVERIFY(!b->remindersOn());
        QCOMPARE(toast(), QStringLiteral("Reminders are off on this device"));
        QVERIFY(notes_->scheduled.isEmpty());
        QVERIFY(!storedOn());
        QVERIFY(puts().empty());  // the plan on the server stays
    }

    // A notification service that does not start, or none at all (a desktop without one):
    // the card says this computer cannot show reminders, never that they are blocked, and
    // offers no way on.
    void aDeviceThatCannotNotify_data() {
        QTest::addColumn<bool>("service");
        QTest::newRow("the service does not start") << true;
        QTest::newRow("no notification service") << false;
    }
    // initResult false makes the fake fail to start. For the other row a plain QObject is
    // registered under the notifications key, which is not a notification service.
    void aDeviceThatCannotNotify() {
        QFETCH(bool, service);
        start();
        notes_->initResult = false;
        if (!service) services::registry()->add(QString::fromLatin1(platform::kNotifications), new QObject);
        ScheduleBody* b = open();
        QVERIFY(b);
        QVERIFY(!Reminders::ready());
        QVERIFY(!b->canNotify());
        // What is true here: no page elsewhere sends reminders in their place.
        QVERIFY(shownText(b, "remindLine").startsWith(QStringLiteral("This computer cannot show reminders")));
        QVERIFY(shownText(b, "remindLine").contains(QStringLiteral("set an alarm")));
        QVERIFY(!shownText(b, "remindLine").contains(Api::I().base()));
        QVERIFY(!shownText(b, "remindLine").contains(QStringLiteral("browser")));
        QVERIFY(!shownText(b, "remindLine").contains(QStringLiteral("blocked")));
        QVERIFY(!shown<QWidget>(b, "turnOn"));
        QVERIFY(!shown<QWidget>(b, "testReminder"));
        QVERIFY(!shown<QWidget>(b, "turnOff"));
        QVERIFY(this->toast().isEmpty());
    }

    // Columns: the failure to cause, the error toast, whether the card ends up on, and the PUTs
    // logged. A refused or unanswered permission gives the same message. An upload refused with
    // 500 is still logged once, while an unreachable server logs none.
    void turnOnFailures_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("uploads");
        QTest::newRow("permission refused") << "permission"
                                            << "Notifications are blocked for Parlemontier. Allow them in your device settings and try again." << false << 0;
        QTest::newRow("no answer") << "silence"
                                   << "Notifications are blocked for Parlemontier. Allow them in your device settings and try again." << false << 0;
        QTest::newRow("scheduling failed") << "schedule"
                                           << "We could not set the reminders on this device." << false << 0;
        // Mended: the device holds the reminders, so the card shows them (and the way off).
        QTest::newRow("upload refused") << "upload"
                                        << "The plan could not be stored." << true << 1;
        QTest::newRow("server out of reach") << "unreachable" << kUnreachableText << true << 0;
    }
    void turnOnFailures() {
        QFETCH(QString, failure);
        QFETCH(QString, toast);
        QFETCH(bool, on);
        QFETCH(int, uploads);
        start();
        ScheduleBody* b = open();
        if (failure == QLatin1String("permission")) notes_->permission = false;
        if (failure == QLatin1String("silence")) notes_->permission = std::nullopt;
        // Schedule calls from this count on fail, so turning on stops partway and the card stays
        // off.
        if (failure == QLatin1String("schedule")) notes_->failScheduleFrom = 2;
        if (failure == QLatin1String("upload"))
            server_.fault("/api/schedule", Json{{"method", "PUT"}, {"status", 500}, {"body", R"({"message":"The plan could not be stored."})"}});
        if (failure == QLatin1String("unreachable")) Api::I().setBase(QStringLiteral("http://127.0.0.1:9"));
        QVERIFY(tap(b, "turnOn"));
        QTRY_VERIFY(b->busy().isEmpty());
        // The base and faults are restored before the checks, so later requests in this test reach
        // the server normally.
        Api::I().setBase(server_.origin());
        server_.clearFaults();
        QCOMPARE(this->toast(), toast);
        QVERIFY(toastIsError());
        QCOMPARE(b->remindersOn(), on);
        QCOMPARE(int(puts().size()), uploads);
        QCOMPARE(bool(shown<QWidget>(b, "turnOff")), on);
    }

    // The server's refusal message is shown as the toast, the chosen 5 minutes stay on the page,
    // and no cancel reaches the device, since reminders were off.
    void aRefusedSaveKeepsTheChoices() {
        start();
        ScheduleBody* b = open();
        QVERIFY(tap(b, "minutes:5"));
        server_.fault("/api/schedule", Json{{"method", "PUT"}, {"status", 422}, {"times", 1}, {"body", R"({"message":"minutes must be a whole number above 0."})"}});
        QVERIFY(tap(b, "saveSchedule"));
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(toast(), QStringLiteral("minutes must be a whole number above 0."));
        QVERIFY(toastIsError());
        QCOMPARE(b->minutes(), 5);
        QCOMPARE(notes_->cancelCalls, 0);
    }

    void aSaveWhoseRemindersFailSaysSo() {
        start();
        ScheduleBody* b = open();
        QVERIFY(tap(b, "turnOn"));
        QTRY_VERIFY(b->busy().isEmpty());
        // Every schedule call after those made by turning on fails, while the plan upload still
        // succeeds: 2 PUTs, turn-on and save.
        notes_->failScheduleFrom = notes_->scheduleCalls;  // every later schedule fails
        QVERIFY(tap(b, "saveSchedule"));
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(toast(), QStringLiteral("We could not set the reminders on this device."));
        QVERIFY(toastIsError());
        QCOMPARE(puts().size(), size_t(2));  // the plan itself was saved
    }

    // When cancelling fails, the stored flag stays on and the way off is still offered, with a
    // generic toast.
    void aFailedTurnOffShowsWhatTheDeviceHolds() {
        start();
        ScheduleBody* b = open();
        QVERIFY(tap(b, "turnOn"));
        QTRY_VERIFY(b->busy().isEmpty());
        notes_->cancelResult = false;
        QVERIFY(tap(b, "turnOff"));
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(toast(), QStringLiteral("Something went wrong. Please try again."));
        QVERIFY(toastIsError());
        QVERIFY(b->remindersOn());  // the stored flag still says on
        QVERIFY(shown<QWidget>(b, "turnOff"));
    }

    // A failed test notification shows an error but leaves the reminders on.
    void aFailedTestSaysSo() {
        start();
        ScheduleBody* b = open();
        QVERIFY(tap(b, "turnOn"));
        QTRY_VERIFY(b->busy().isEmpty());
        notes_->showResult = false;
        QVERIFY(tap(b, "testReminder"));
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(toast(), QStringLiteral("We could not show a notification on this device."));
        QVERIFY(b->remindersOn());
    }

    // The prompt is held open, so the action waits with busy set to "push" and the save disabled.
    void choicesChangedDuringThePromptDoNotReachThisAction() {
        start();
        ScheduleBody* b = open();
        notes_->holdPermission = true;
        QVERIFY(tap(b, "turnOn"));
        QCOMPARE(b->busy(), QStringLiteral("push"));
        QVERIFY(!enabled(b, "saveSchedule"));
        // Every day removed while the prompt is open: the action goes on with what it took.
        for (int d : {1, 2, 3, 4, 5}) QVERIFY(tap(b, QStringLiteral("day:%1").arg(d)));
        QVERIFY(tap(b, "minutes:45"));
        // On release, the action schedules and uploads the plan it took at the tap (five weekdays,
        // 15 minutes), while the page keeps the later edits: no days.
        notes_->releasePermission();
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(toast(), QStringLiteral("Reminders are on for this device ✓"));
        QCOMPARE(notes_->scheduled.size(), 5);
        QCOMPARE(notes_->scheduled[0].body, QStringLiteral("Bonjour ! Your 15 minutes of French are waiting."));
        QCOMPARE(puts().at(0)["days"], Json::parse("[1,2,3,4,5]"));
        QCOMPARE(puts().at(0)["minutes"], Json(15));
        QVERIFY(b->days().isEmpty());
    }

    // A page closed while its action waits on the device leaves the rest of that action
    // undone: nothing is set on the device or sent, and nothing touches the page that went.
    void aPageThatGoesMidwayStopsThere_data() {
        QTest::addColumn<QString>("wait");
        QTest::newRow("reading the reminders") << "init";
        QTest::newRow("the permission prompt") << "permission";
    }
    // Either the page waits on the service's start or on the permission prompt; then the stack is
    // destroyed before the wait is released.
    void aPageThatGoesMidwayStopsThere() {
        QFETCH(QString, wait);
        start();
        QPointer<ScheduleBody> b;
        if (wait == QLatin1String("init")) {
            notes_->holdInit = true;
            nav_ = std::make_unique<Navigator>(new QWidget);
            nav_->resize(440, 1200);
            nav_->show();
            pmDetach(pushOn(nav_.get(), new ScheduleScreen));
            QTRY_VERIFY((b = shown<ScheduleBody>(nav_.get())));
            QTRY_COMPARE(notes_->initCalls, 1);
            QVERIFY(!b->prepared());
        } else {
            b = open();
            QVERIFY(b);
            notes_->holdPermission = true;
            QVERIFY(tap(b, "turnOn"));
            QTRY_COMPARE(notes_->permissionAsks.size(), 1);
        }
        server_.clearLog();
        nav_.reset();
        // The QPointer being null shows the page was destroyed before the device answered.
        QVERIFY(!b);
        if (wait == QLatin1String("init")) notes_->releaseInit();
        else notes_->releasePermission();
        // Time for any remaining part of the action to run; none must schedule, upload or store
        // the flag.
        QTest::qWait(200);
        QVERIFY(notes_->scheduled.isEmpty());
        QCOMPARE(notes_->scheduleCalls, 0);
        QVERIFY(puts().empty());
        QVERIFY(!storedOn());
    }

    // The picker opens on the page's time, 18:00, and a choice of 6:05 comes back zero-padded as
    // "06:05".
    void theTimePickerSetsTheTime() {
        start();
        ScheduleBody* b = open();
        QVERIFY(tap(b, "timeBox"));
        QTRY_VERIFY(shown<TimePicker>(nav_.get()));
        auto* picker = shown<TimePicker>(nav_.get());
        QCOMPARE(picker->editor()->time(), QTime(18, 0));
        picker->editor()->setTime(QTime(6, 5));
        QVERIFY(tapWhenReady(picker, "timeChoose"));
        QTRY_COMPARE(b->time(), QStringLiteral("06:05"));
        QCOMPARE(shownText(b, "timeText"), QStringLiteral("06:05"));
        // The time stands in the middle of its box's height.
        QApplication::processEvents();
        auto* box = shown<QWidget>(b, "timeBox");
        auto* time = shown<PmText>(box, "timeText");
        // The text's vertical centre must lie within 1 px of the box's centre.
        const qreal middle = time->mapTo(box, QPoint(0, 0)).y() + time->height() / 2.0;
        QVERIFY2(std::abs(middle - box->height() / 2.0) <= 1, qPrintable(QString::number(middle)));
    }

    // The study time takes typing at once: after a click into the field, or the keyboard's
    // arrival, the digits typed replace the hours and run on into the minutes.
    void theTimeSheetTakesTyping_data() {
        QTest::addColumn<QString>("arrival");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("click on the hours, hour only") << "hours"
                                                       << "19"
                                                       << "19:00";
        QTest::newRow("click on the hours, hour and minutes") << "hours"
                                                              << "1930"
                                                              << "19:30";
        QTest::newRow("tab into the field") << "tab"
                                            << "0715"
                                            << "07:15";
    }
    void theTimeSheetTakesTyping() {
        QFETCH(QString, arrival);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        start();
        ScheduleBody* b = open();
        QVERIFY(tap(b, "timeBox"));
        QTRY_VERIFY(shown<TimePicker>(nav_.get()));
        auto* picker = shown<TimePicker>(nav_.get());
        QTimeEdit* edit = picker->editor();
        // The QTimeEdit's inner line edit is where clicks and the text selection land.
        QLineEdit* field = edit->findChild<QLineEdit*>();
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible() && field->width() > 0);
        if (arrival == QLatin1String("tab")) {
            edit->clearFocus();
            picker->activateWindow();
            edit->setFocus(Qt::TabFocusReason);
        } else {
            // On the hours, the text's first two characters.
            const QFontMetrics fm(field->font());
            // The text is taken as centred, so this is its left edge; adding the width of one
            // digit puts the click inside the hour section.
            const int left = (field->width() - fm.horizontalAdvance(field->text())) / 2;
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(left + fm.horizontalAdvance(QStringLiteral("1")), field->height() / 2));
        }
        // Typing starts only once the field has focus and a selection, so the digits replace the
        // selected hours: "19" gives 19:00 and "1930" gives 19:30.
        QTRY_VERIFY(edit->hasFocus() && !field->selectedText().isEmpty());
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->time().toString(QStringLiteral("HH:mm")), expected);
        QVERIFY(tapWhenReady(picker, "timeChoose"));
        QTRY_COMPARE(b->time(), expected);
    }

    // The toggles of the days change state at once (what a screen reader and a tap read),
    // and their colours blend into the new ones within 180 ms, never jumping there at once.
    void aDayToggleBlendsIntoItsNewColours() {
        start();
        ScheduleBody* b = open();
        auto* saturday = shown<QWidget>(b, "day:6");
        QVERIFY(saturday);
        QTRY_VERIFY(saturday->isVisible());
        // Samples the centre column, 4 px from the top of the toggle.
        const QPoint middle(saturday->width() / 2, 4);
        const QColor before = saturday->grab().toImage().pixelColor(middle);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(tap(b, "day:6"));
        QVERIFY(b->days().contains(6));
        QCOMPARE(saturday->accessibleName(), QStringLiteral("sam"));
        const QColor early = saturday->grab().toImage().pixelColor(middle);
        // Checked only when the tap took under 120 ms, so a slow run where the blend had already
        // ended does not fail; early on, the colour must not be the final one yet.
        if (clock.elapsed() < 120) QVERIFY2(early != QColor(Pm::purple), qPrintable(early.name()));
        QCOMPARE(before, QColor(Pm::lilac));
        QTRY_COMPARE_WITH_TIMEOUT(saturday->grab().toImage().pixelColor(middle), QColor(Pm::purple), 1000);
    }

    // The zone is read again as the page opens: after a move during the run, the page, the
    // plan it saves and the reminders it sets are in the new zone.
    void aMoveDuringTheRunShowsOnTheNextOpening() {
        start();
        ScheduleBody* b = open();
        QVERIFY(shownText(b, "summary").endsWith(QStringLiteral("Time zone: America/Toronto.")));
        // Only the fake's name changes; the next open() closes the old page and reads the zone
        // again.
        zone_->name = QStringLiteral("America/Vancouver");
        b = open();
        QVERIFY(b);
        QVERIFY(shownText(b, "summary").endsWith(QStringLiteral("Time zone: America/Vancouver.")));
        QVERIFY(tap(b, "saveSchedule"));
        QTRY_COMPARE(puts().size(), size_t(1));
        QCOMPARE(puts()[0]["tz"], "America/Vancouver");
    }

    // No notification service when the program started: one that runs by the time the page
    // opens is found, and the reminders are offered.
    void aServiceThatStartsLaterIsOfferedWhenThePageOpens() {
        start();
        notes_->initResult = false;
        // Reminders start while the service fails, so the first page offers nothing; the second
        // open() tries the service again and finds it running.
        harness::run(Reminders::init());
        ScheduleBody* b = open();
        QVERIFY(!b->canNotify());
        QVERIFY(!shown<PmButton>(b, "turnOn"));
        notes_->initResult = true;
        b = open();
        QVERIFY(b->canNotify());
        QVERIFY(shown<PmButton>(b, "turnOn"));
        QVERIFY(tap(b, "turnOn"));
        QTRY_VERIFY(storedOn());
        QCOMPARE(notes_->scheduled.size(), 5);
    }

    // Reminders belong to the account: signing out or deleting it turns the device's off,
    // so the next learner's page starts with none, and so does the same account signed in again.
    void anAccountThatEndsTakesItsRemindersAlong_data() {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("sign out") << false;
        QTest::newRow("delete the account") << true;
    }
    // After turning on, the page is closed and the old token kept, then the account is ended by
    // deleting it through the sheet or by signing out.
    void anAccountThatEndsTakesItsRemindersAlong() {
        QFETCH(bool, deleting);
        start();
        ScheduleBody* b = open();
        QVERIFY(tap(b, "turnOn"));
        QTRY_VERIFY(storedOn());
        QVERIFY(!notes_->scheduled.isEmpty());
        nav_.reset();
        const QString token = harness::store()->values.value("token").toString();
        if (deleting) {
            DeleteSheet sheet;
            harness::run(sheet.remove());
            QVERIFY(!sheet.error());
            QCOMPARE(server_.requests("/api/me", "DELETE").size(), size_t(1));
        } else {
            harness::run(App::I().signOut());
        }
        // A new token shows a new guest; the device's notifications and the stored flag are
        // cleared.
        QVERIFY(harness::store()->values.value("token").toString() != token);
        QVERIFY(notes_->scheduled.isEmpty());
        QVERIFY(!storedOn());
        b = open();
        QVERIFY(b->canNotify());
        QVERIFY(!b->remindersOn());
        QVERIFY(shown<PmButton>(b, "turnOn"));
        QCOMPARE(shownText(b, "remindLine"), QStringLiteral("A notification on this device at your time, on each day you chose."));
        // A deleted account cannot be signed into again, so only the sign-out row checks the
        // return.
        if (deleting) return;
        // The old token is put back and the session restarted, yet the reminders stay off.
        harness::store()->values.insert("token", token);
        harness::run(App::I().start());
        b = open();
        QVERIFY(!b->remindersOn());
        QVERIFY(shown<PmButton>(b, "turnOn"));
    }
};

PM_TEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
