// The desktop notification service: its weekly arithmetic, and what reaches a
// notification server on a private session bus.

#include "app/session/reminders.h"
#include "host/services/notifications_linux.h"
#include "platform/registry.h"
#include "tests/support/fake_time_zone.h"
#include "tests/support/harness.h"
#include "tests/support/private_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <initializer_list>
#include <memory>
#include <optional>

namespace {

// Every nextFire row is measured in this zone. The expected strings show its offset as -05:00 in
// winter and -04:00 in summer.
const QTimeZone kToronto("America/Toronto");

// Opens the user-scope INI store that a newly built service reads its kept schedule from. init
// removes the "scheduled_notifications" group so each test starts with nothing kept, and
// remindersFollowTheLocalZone writes and inspects that array directly.
QSettings appSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Parlemontier"), QStringLiteral("Parlemontier")); }

// A notification server standing in for the desktop's.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One record per Notify call, holding the arguments as they arrived over the bus, so tests can
    // check what the service actually sent.
    struct Call {
        QString app;
        uint replaces;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout;
    };
    // Grows in arrival order and is cleared in init. Its size also decides the id that Notify
    // returns.
    QList<Call> calls;

public slots:
    // The unnamed list is the actions argument, which is ignored. A nonzero replaces is returned
    // unchanged. Otherwise the id is the count after appending plus 40, so the first new
    // notification gets 1 + 40 = 41, the id that a second test reminder is expected to replace.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body, const QStringList&, const QVariantMap& hints,
                int timeout) {
        calls.append({app, replaces, icon, summary, body, hints, timeout});
        return replaces ? replaces : uint(calls.size() + 40);
    }
    // The reference parameters become extra D-Bus out arguments after the returned name; all
    // values are fixed.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }
    // Only "body" is advertised, so nothing here relies on other capabilities.
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

}  // namespace

class TestNotificationsLinux : public QObject {
    Q_OBJECT
private:
    // Started once for the whole case. If it cannot start, haveBus_ stays false and the bus tests
    // skip; nextFire, noBusIsNotReady, remindersFollowTheLocalZone and invalidScheduleRefused do
    // not check it.
    PrivateBus bus_;
    bool haveBus_ = false;
    // Owned by the test case and deleted in cleanupTestCase. It stays null without a bus, which
    // init checks before touching it.
    NotificationServer* server_ = nullptr;

    // Looks up the already-open connection by its name instead of opening a new one, so every call
    // refers to the same client connection.
    QDBusConnection client() { return QDBusConnection(QStringLiteral("client")); }

private slots:
    void initTestCase() {
        haveBus_ = bus_.start();
        if (!haveBus_) return;
        // Two separate connections give the server its own bus name, distinct from the client's.
        QDBusConnection serverBus = bus_.connect(QStringLiteral("server"));
        bus_.connect(QStringLiteral("client"));
        server_ = new NotificationServer;
        // ExportAllSlots makes Notify, GetServerInformation and GetCapabilities callable at the
        // standard path. The interface name comes from the Q_CLASSINFO above.
        QVERIFY(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server_, QDBusConnection::ExportAllSlots));
    }
    void cleanupTestCase() {
        // Both named connections are dropped before the exported object is deleted.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        delete server_;
    }
    void init() {
        // Runs before every test, even without a bus, so the zone and refusal tests also start
        // with an empty store.
        appSettings().remove(QStringLiteral("scheduled_notifications"));
        if (!server_) return;
        server_->calls.clear();
        // Some tests unregister the well-known name to simulate no service, so it is claimed again
        // before each test.
        QVERIFY(QDBusConnection(QStringLiteral("server")).registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    // Weekday counts from Sunday as 0 to Saturday as 6: on Wednesday 16 December, 0 gives the 20th
    // and 6 gives the 19th. An empty expected string is what an invalid QDateTime prints, meaning
    // no fire time.
    void nextFire_data() {
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expected");
        // Builds a wall-clock time in Toronto, so the rows read as local times.
        auto at = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), kToronto); };
        // 16 December 2026 is a Wednesday.
        QTest::newRow("later today") << at(2026, 12, 16, 7, 0) << 3 << 7 << 30 << "2026-12-16T07:30:00-05:00";
        // A fire time equal to "after" does not count as still ahead: 07:30 on the 16th moves on
        // to the 23rd.
        QTest::newRow("exactly now: next week") << at(2026, 12, 16, 7, 30) << 3 << 7 << 30 << "2026-12-23T07:30:00-05:00";
        QTest::newRow("a second after: next week") << at(2026, 12, 16, 7, 30).addSecs(1) << 3 << 7 << 30 << "2026-12-23T07:30:00-05:00";
        QTest::newRow("sunday") << at(2026, 12, 16, 7, 0) << 0 << 18 << 0 << "2026-12-20T18:00:00-05:00";
        QTest::newRow("saturday") << at(2026, 12, 16, 7, 0) << 6 << 23 << 59 << "2026-12-19T23:59:00-05:00";
        // A week on from the Sunday before each change is not seven times 24 hours.
        QTest::newRow("spring change") << at(2026, 3, 1, 18, 0) << 0 << 18 << 0 << "2026-03-08T18:00:00-04:00";
        // Clocks fall back on 1 November. Adding 7×24 hours to Sunday 25 October 18:00 -04:00
        // would land on 17:00 -05:00, but the expected result keeps the wall time at 18:00. The
        // spring row above is the mirror case.
        QTest::newRow("autumn change") << at(2026, 10, 25, 18, 0) << 0 << 18 << 0 << "2026-11-01T18:00:00-05:00";
        // 02:30 on 8 March does not exist in Toronto, because clocks jump from 02:00 to 03:00. The
        // expected answer is 03:30 -04:00, later on that same Sunday.
        QTest::newRow("time skipped by the change") << at(2026, 3, 8, 1, 0) << 0 << 2 << 30 << "2026-03-08T03:30:00-04:00";
        // 01:30 on 1 November happens twice. The expected answer is the standard-time one, -05:00.
        QTest::newRow("repeated hour of the change") << at(2026, 10, 31, 12, 0) << 0 << 1 << 30 << "2026-11-01T01:30:00-05:00";
        // 04:00 UTC on the 17th is 23:00 on Wednesday the 16th in Toronto, so 23:30 is still ahead
        // that same local day rather than on the UTC date.
        QTest::newRow("after given in UTC") << QDateTime(QDate(2026, 12, 17), QTime(4, 0), Qt::UTC)  // 23:00 Wednesday in Toronto
                                            << 3 << 23 << 30 << "2026-12-16T23:30:00-05:00";
        // Weekday 7 is outside 0..6; like hour 24 below, it must give no time at all.
        QTest::newRow("weekday out of range") << at(2026, 12, 16, 7, 0) << 7 << 7 << 30 << "";
        QTest::newRow("hour out of range") << at(2026, 12, 16, 7, 0) << 3 << 24 << 0 << "";
    }
    void nextFire() {
        QFETCH(QDateTime, after);
        QFETCH(int, weekday);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expected);
        // Comparing the ISO text makes both the instant and the offset count.
        QCOMPARE(LinuxNotifications::nextFire(weekday, hour, minute, kToronto, after).toString(Qt::ISODate), expected);
    }

    void noBusIsNotReady() {
        // The address points at no socket, so the named connection "none" is not connected.
        LinuxNotifications service(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
        QVERIFY(!service.initialize().result());
        QVERIFY(!service.requestPermission(true, true).result());
        QVERIFY(!service.showNow(99, QStringLiteral("t"), QStringLiteral("b"), {}).result());
        // Frees the connection name registered by connectToBus above.
        QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    }

    // Ready only when the session has a notification service, running or started on
    // demand; without one nothing can be shown and nothing claims it was.
    void readyOnlyWithANotificationService_data() {
        // "running" uses the server registered in init, "on demand" uses a second private bus
        // started with the notification name, and "none" drops the name from the shared bus.
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("ready");
        QTest::newRow("running") << "running" << true;
        QTest::newRow("started on demand") << "on demand" << true;
        QTest::newRow("none") << "none" << false;
    }
    void readyOnlyWithANotificationService() {
        if (!haveBus_) QSKIP("dbus-daemon is not installed");
        QFETCH(QString, service);
        QFETCH(bool, ready);
        PrivateBus onDemand;
        // QDBusConnection has no default constructor, so optional lets each branch pick the
        // connection.
        std::optional<QDBusConnection> bus;
        if (service == QLatin1String("on demand")) {
            QVERIFY(onDemand.start(QStringLiteral("org.freedesktop.Notifications")));
            bus = onDemand.connect(QStringLiteral("onDemand"));
        } else {
            if (service == QLatin1String("none")) QVERIFY(QDBusConnection(QStringLiteral("server")).unregisterService(QStringLiteral("org.freedesktop.Notifications")));
            bus = client();
        }
        {
            // Scoped so the service is destroyed before the "onDemand" connection is dropped
            // below.
            LinuxNotifications notifications(*bus);
            auto initialized = notifications.initialize();
            // The generous wait leaves time for a service to be started on demand.
            QVERIFY(QTest::qWaitFor([&] { return initialized.isFinished(); }, 12000));
            QCOMPARE(initialized.result(), ready);
            if (service == QLatin1String("none")) {
                auto asked = notifications.requestPermission(true, true);
                QVERIFY(QTest::qWaitFor([&] { return asked.isFinished(); }, 12000));
                QVERIFY(!asked.result());
                auto shown = notifications.showNow(99, QStringLiteral("t"), QStringLiteral("b"), {});
                QVERIFY(QTest::qWaitFor([&] { return shown.isFinished(); }, 12000));
                QVERIFY(!shown.result());
            }
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("onDemand"));
    }

    // What the schedule reads: without a notification service reminders are not ready,
    // so it says this computer cannot show them instead of asking for a permission.
    void noNotificationServiceLeavesRemindersUnavailable() {
        if (!haveBus_) QSKIP("dbus-daemon is not installed");
        // With the name gone, the client finds no notification service on the bus.
        QVERIFY(QDBusConnection(QStringLiteral("server")).unregisterService(QStringLiteral("org.freedesktop.Notifications")));
        // The real service on the private client connection sits in the registry slot for
        // notifications, beside a time-zone fake fixed at Toronto.
        platform::Registry* r = harness::installFakes();
        r->add(QString::fromLatin1(platform::kNotifications), new LinuxNotifications(client()));
        r->add(QString::fromLatin1(platform::kTimeZone), new FakeTimeZone(QStringLiteral("America/Toronto")));
        // Clears reminder state left by earlier tests before init reads readiness.
        Reminders::reset();
        harness::run(Reminders::init());
        QVERIFY(!Reminders::ready());
        QVERIFY(!harness::run(Reminders::ask()));
        QVERIFY(!harness::run(Reminders::test()));
        // Neither ask nor test may reach the server when readiness is false.
        QVERIFY(server_->calls.isEmpty());
    }

    void testReminderReachesTheDesktop() {
        if (!haveBus_) QSKIP("dbus-daemon is not installed");
        platform::Registry* r = harness::installFakes();
        r->add(QString::fromLatin1(platform::kNotifications), new LinuxNotifications(client()));
        r->add(QString::fromLatin1(platform::kTimeZone), new FakeTimeZone(QStringLiteral("America/Toronto")));
        Reminders::reset();
        // With the server present, asking must succeed before the test reminder is sent.
        QVERIFY(harness::run(Reminders::ask()));
        QVERIFY(harness::run(Reminders::test()));
        QCOMPARE(server_->calls.size(), 1);
        const NotificationServer::Call& c = server_->calls[0];
        QCOMPARE(c.app, QStringLiteral("Parlemontier"));
        QCOMPARE(c.summary, QStringLiteral("Parlemontier"));
        QCOMPARE(c.body, QStringLiteral("Bonjour ! This is how your reminder will look."));
        // Zero asks for a new notification, and -1 leaves the timeout to the server.
        QCOMPARE(c.replaces, 0u);
        QCOMPARE(c.timeout, -1);
        // The desktop files it under the program's own entry, with its icon.
        QCOMPARE(c.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.parlemontier.Parlemontier"));
        QCOMPARE(c.icon, QStringLiteral("org.parlemontier.Parlemontier"));
        // A second test replaces the first on the desktop.
        QVERIFY(harness::run(Reminders::test()));
        QCOMPARE(server_->calls.size(), 2);
        QCOMPARE(server_->calls[1].replaces, 41u);
    }

    void weeklyReminderFiresOnceThenNextWeek() {
        if (!haveBus_) QSKIP("dbus-daemon is not installed");
        // The second argument supplies the local zone; here it is fixed to Toronto.
        LinuxNotifications service(client(), [] { return kToronto; });
        QSignalSpy fired(&service, &LinuxNotifications::fired);
        // Converted to Toronto so the weekday, hour and minute below match the zone the service is
        // given.
        const QDateTime due = QDateTime::currentDateTime().addMSecs(800).toTimeZone(kToronto);
        // Fields in order: id, title, body, an empty fourth string, weekday, hour, minute and
        // first fire time. dayOfWeek runs 1..7 from Monday, so % 7 turns Sunday's 7 into 0.
        platform::WeeklyNotification n{
            101, QStringLiteral("Parlemontier"), Reminders::weeklyBody(20), QString(), due.date().dayOfWeek() % 7, due.time().hour(), due.time().minute(), due};
        QVERIFY(service.scheduleWeekly(n).result());
        QVERIFY(QTest::qWaitFor([&] { return server_->calls.size() == 1; }, 5000));
        // weeklyBody(20) is the text the server must receive for a 20-minute goal.
        QCOMPARE(server_->calls[0].body, QStringLiteral("Bonjour ! Your 20 minutes of French are waiting."));
        QCOMPARE(server_->calls[0].summary, QStringLiteral("Parlemontier"));
        // The clock is still inside the scheduled minute, yet no second showing may come.
        QTest::qWait(1200);
        QCOMPARE(server_->calls.size(), 1);
        QCOMPARE(fired.count(), 1);
        const auto pending = service.pending();
        QCOMPARE(pending.size(), 1);
        // The one entry has moved a week on.
        const QDateTime next = pending[0].firstFire.toTimeZone(kToronto);
        QCOMPARE(next.date(), due.date().addDays(7));
        // Only hour and minute are compared, so the rescheduled time is at that whole minute.
        QCOMPARE(next.time(), QTime(due.time().hour(), due.time().minute()));
    }

    // The timer's clock stands still while the machine sleeps: on waking, the reminders
    // that came due meanwhile arrive as one, the latest, and each comes back next week.
    void remindersMissedAsleepArriveAsOne() {
        if (!haveBus_) QSKIP("dbus-daemon is not installed");
        LinuxNotifications service(client());
        QSignalSpy fired(&service, &LinuxNotifications::fired);
        const QDateTime now = QDateTime::currentDateTime();
        // Scheduled out of id order: the one shown must be the latest due (103, at 500 ms), not
        // the last one scheduled.
        const QList<std::pair<int, int>> due{{101, 300}, {103, 500}, {102, 400}};  // id, ms from now
        for (const auto& [id, ms] : due) {
            const QDateTime at = now.addMSecs(ms);
            QVERIFY(service
                        .scheduleWeekly(
                            {id, QStringLiteral("Parlemontier"), QString::number(id), QString(), at.date().dayOfWeek() % 7, at.time().hour(), at.time().minute(), at})
                        .result());
        }
        // Blocks the event loop past all three times (300, 400 and 500 ms), so no timer can run
        // meanwhile.
        QThread::msleep(900);  // asleep: no timer runs
        QVERIFY(QTest::qWaitFor([&] { return !server_->calls.isEmpty(); }, 5000));
        // Leaves time for any further showing to arrive before the count is checked.
        QTest::qWait(300);
        QCOMPARE(server_->calls.size(), 1);
        QCOMPARE(server_->calls[0].body, QStringLiteral("103"));
        QCOMPARE(fired.count(), 1);
        // The signal's first argument is the id.
        QCOMPARE(fired[0][0].toInt(), 103);
        const auto pending = service.pending();
        QCOMPARE(pending.size(), 3);
        // All three, including the two never shown, move to next week.
        for (const auto& n : pending) QVERIFY2(n.firstFire > now.addDays(6), qPrintable(QString::number(n.id)));
    }

    // The schedule outlives the program: a new service picks it up and fires it; what
    // came due while no service ran is not shown late; cancelling clears it for good.
    void scheduleIsKeptAcrossRuns() {
        if (!haveBus_) QSKIP("dbus-daemon is not installed");
        // Far enough ahead that the second service starts before it, even on a busy machine.
        const QDateTime soon = QDateTime::currentDateTime().addMSecs(6000);
        // Comes due during the 400 ms gap, when no service exists.
        const QDateTime missed = QDateTime::currentDateTime().addMSecs(200);
        {
            // Destroyed at the end of the block, so no service runs during the wait below.
            LinuxNotifications first(client());
            QVERIFY(first
                        .scheduleWeekly({103, QStringLiteral("Parlemontier"), QStringLiteral("soon"), QString(), soon.date().dayOfWeek() % 7, soon.time().hour(),
                                         soon.time().minute(), soon})
                        .result());
            QVERIFY(first
                        .scheduleWeekly({105, QStringLiteral("Parlemontier"), QStringLiteral("missed"), QString(), missed.date().dayOfWeek() % 7, missed.time().hour(),
                                         missed.time().minute(), missed})
                        .result());
        }
        QTest::qWait(400);
        LinuxNotifications second(client());
        auto pending = second.pending();
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending[0].id, 103);
        // The kept first fire time comes back exactly, milliseconds included.
        QCOMPARE(pending[0].firstFire, soon);
        QCOMPARE(pending[1].id, 105);
        // The overdue entry is not shown late but moved a week on.
        QVERIFY(pending[1].firstFire > QDateTime::currentDateTime().addDays(6));
        QVERIFY(QTest::qWaitFor([&] { return !server_->calls.isEmpty(); }, 12000));
        QTest::qWait(300);
        QCOMPARE(server_->calls.size(), 1);
        QCOMPARE(server_->calls[0].body, QStringLiteral("soon"));

        // third reads the store afresh, so an empty list there means cancelAll cleared what was
        // kept, not only memory.
        QVERIFY(second.cancelAll().result());
        QVERIFY(second.pending().isEmpty());
        LinuxNotifications third(client());
        QVERIFY(third.pending().isEmpty());
    }

    // A reminder rings at the learner's local time: after a run under another zone, a move
    // during this one (seen at the timer's next wake), or a schedule an earlier version kept
    // with its zone, 09:28 is 09:28 where the machine is now.
    void remindersFollowTheLocalZone_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("next run") << "next run";
        QTest::newRow("same run") << "same run";
        QTest::newRow("kept with a zone by an earlier version") << "earlier version";
    }
    void remindersFollowTheLocalZone() {
        QFETCH(QString, when);
        const QTimeZone vancouver("America/Vancouver");
        // local captures zone by reference, so the assignment below changes what the service sees
        // on its next query.
        QTimeZone zone = kToronto;
        auto local = [&zone] { return zone; };
        // Two days on: ahead in either zone, and the first time of its weekday from now.
        const QDate day = QDateTime::currentDateTime().toTimeZone(kToronto).date().addDays(2);
        // Same wall time, different instants: inVancouver is three hours later than inToronto.
        const QDateTime inToronto(day, QTime(9, 28), kToronto), inVancouver(day, QTime(9, 28), vancouver);
        auto service = std::make_unique<LinuxNotifications>(client(), local);
        // Writes one entry by hand in the older layout, with "zone" and "next" keys, before any
        // service has read the store.
        if (when == QLatin1String("earlier version")) {
            QSettings s = appSettings();
            // QSettings numbers array entries from 1, which is why the check at the end reads
            // "scheduled_notifications/1/zone".
            s.beginWriteArray(QStringLiteral("scheduled_notifications"), 1);
            s.setArrayIndex(0);
            for (const auto& [key, value] : std::initializer_list<std::pair<const char*, QVariant>>{{"id", 103},
                                                                                                    {"title", "Parlemontier"},
                                                                                                    {"body", "b"},
                                                                                                    {"weekday", day.dayOfWeek() % 7},
                                                                                                    {"hour", 9},
                                                                                                    {"minute", 28},
                                                                                                    {"zone", "America/Toronto"},
                                                                                                    {"next", inToronto.toString(Qt::ISODateWithMs)}})
                s.setValue(QString::fromLatin1(key), value);
            // endArray records the array size.
            s.endArray();
        } else {
            QVERIFY(service->scheduleWeekly({103, QStringLiteral("Parlemontier"), QStringLiteral("b"), {}, day.dayOfWeek() % 7, 9, 28, inToronto}).result());
            // value(0) yields a default entry when nothing is pending, so the comparison fails
            // instead of indexing out of range.
            QCOMPARE(service->pending().value(0).firstFire, inToronto);
        }
        zone = vancouver;
        // "same run" asks the running service to look again; the other rows build a new service
        // that reads the store under the new zone.
        if (when == QLatin1String("same run")) service->recheck();
        else service = std::make_unique<LinuxNotifications>(client(), local);
        QCOMPARE(service->pending().size(), 1);
        // The same 09:28, now meant in Vancouver.
        QCOMPARE(service->pending()[0].firstFire, inVancouver);
        // What is kept is the new time, and no zone.
        LinuxNotifications again(client(), local);
        QCOMPARE(again.pending().value(0).firstFire, inVancouver);
        // The rewritten entry keeps no zone key.
        QVERIFY(!appSettings().contains(QStringLiteral("scheduled_notifications/1/zone")));
    }

    void invalidScheduleRefused() {
        LinuxNotifications service(client());
        // Weekday 7, and minute 60 below, are refused; no other field needs a value for that.
        QVERIFY(!service.scheduleWeekly({100, {}, {}, {}, 7, 18, 0, {}}).result());
        QVERIFY(!service.scheduleWeekly({100, {}, {}, {}, 0, 18, 60, {}}).result());
        // Refused schedules leave nothing kept.
        QVERIFY(service.pending().isEmpty());
    }
};

PM_TEST_MAIN(TestNotificationsLinux)
#include "tst_notifications_linux.moc"
