// Weekly reminders: what is scheduled for which moment, the flag, and every failure.

#include "app/base/async.h"
#include "app/session/reminders.h"
#include "platform/registry.h"
#include "tests/support/fake_notifications.h"
#include "tests/support/fake_store.h"
#include "tests/support/fake_time_zone.h"
#include "tests/support/harness.h"

#include <QTest>

namespace {

// Every expected moment is written in this zone's offsets, -05:00 in winter and -04:00 under
// daylight saving.
const QTimeZone kToronto("America/Toronto");

// Builds a wall-clock moment in Toronto so rows read as local times.
QDateTime toronto(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), kToronto); }

// "id when" for each scheduled reminder, the moment with its offset.
QStringList described(const QList<platform::WeeklyNotification>& list) {
    QStringList out;
    // The id is 100 plus the weekday, Sunday being 0, and the ISO text carries the offset, so a
    // row also fails when the zone is wrong.
    for (const auto& n : list) out << QStringLiteral("%1 %2").arg(n.id).arg(n.firstFire.toString(Qt::ISODate));
    return out;
}

}  // namespace

class TestReminders : public QObject {
    Q_OBJECT
private:
    // Both fakes are created anew in each init() and handed to the registry; the test keeps these
    // pointers to set faults and read back calls.
    FakeNotifications* notes_ = nullptr;
    FakeTimeZone* zones_ = nullptr;

    // The lambda captures now by value and always returns it, so every "next" moment is computed
    // from one fixed instant.
    void setNow(const QDateTime& now) {
        Reminders::setClock([now] { return now; });
    }

private slots:
    // Qt Test runs init() before every test slot, so each test starts with fresh fakes, a reset
    // Reminders and now fixed at a Wednesday, 07:00 in Toronto.
    void init() {
        platform::Registry* r = harness::installFakes();
        notes_ = new FakeNotifications;
        zones_ = new FakeTimeZone(QStringLiteral("America/Toronto"));
        r->add(QString::fromLatin1(platform::kNotifications), notes_);
        r->add(QString::fromLatin1(platform::kTimeZone), zones_);
        // Clears what an earlier test left in Reminders; isOnReadsTheFlag relies on tried() being
        // false afterwards.
        Reminders::reset();
        setNow(toronto(2026, 12, 16, 7, 0));  // a Wednesday
    }

    void applySchedulesTheNextTimeOfEachDay_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QStringList>("expected");
        const QDateTime wed7 = toronto(2026, 12, 16, 7, 0);
        // From Wednesday 07:00, Monday 07:30 is five days on, Wednesday 07:30 is still ahead today
        // and Friday is two days on; the list follows the order of days, not of time.
        QTest::newRow("later today, this week, next week")
            << wed7 << QList<int>{1, 3, 5} << "07:30" << QStringList{"101 2026-12-21T07:30:00-05:00", "103 2026-12-16T07:30:00-05:00", "105 2026-12-18T07:30:00-05:00"};
        // A time equal to now counts as passed: the first firing must be strictly later, so it
        // moves to the next Wednesday.
        QTest::newRow("exactly now goes a week on") << toronto(2026, 12, 16, 7, 30) << QList<int>{3} << "07:30" << QStringList{"103 2026-12-23T07:30:00-05:00"};
        QTest::newRow("a minute ago goes a week on") << toronto(2026, 12, 16, 7, 31) << QList<int>{3} << "07:30" << QStringList{"103 2026-12-23T07:30:00-05:00"};
        QTest::newRow("every day") << wed7 << QList<int>{0, 1, 2, 3, 4, 5, 6} << "06:00"
                                   << QStringList{"100 2026-12-20T06:00:00-05:00", "101 2026-12-21T06:00:00-05:00", "102 2026-12-22T06:00:00-05:00",
                                                  "103 2026-12-23T06:00:00-05:00", "104 2026-12-17T06:00:00-05:00", "105 2026-12-18T06:00:00-05:00",
                                                  "106 2026-12-19T06:00:00-05:00"};
        // An hour that is not a number reads as 18 and a missing or non-numeric minute as 0, each
        // part judged on its own; blanks around either part are ignored.
        QTest::newRow("no number reads 18:00") << wed7 << QList<int>{0} << "soon" << QStringList{"100 2026-12-20T18:00:00-05:00"};
        QTest::newRow("empty text reads 18:00") << wed7 << QList<int>{0} << "" << QStringList{"100 2026-12-20T18:00:00-05:00"};
        QTest::newRow("hour only") << wed7 << QList<int>{0} << "9" << QStringList{"100 2026-12-20T09:00:00-05:00"};
        QTest::newRow("minute not a number") << wed7 << QList<int>{0} << "9:xx" << QStringList{"100 2026-12-20T09:00:00-05:00"};
        QTest::newRow("hour not a number, minute kept") << wed7 << QList<int>{0} << "x:15" << QStringList{"100 2026-12-20T18:15:00-05:00"};
        QTest::newRow("blanks around numbers") << wed7 << QList<int>{0} << " 8 : 05 " << QStringList{"100 2026-12-20T08:05:00-05:00"};
        // Parts are folded into one day: 25 hours and 90 minutes are 1590 minutes, and 1590 minus
        // 1440 is 150, which is 02:30; -1:00 is minus 60 minutes, which wraps to 23:00.
        QTest::newRow("past the clock face wraps") << wed7 << QList<int>{0} << "25:90" << QStringList{"100 2026-12-20T02:30:00-05:00"};
        QTest::newRow("negative wraps back") << wed7 << QList<int>{0} << "-1:00" << QStringList{"100 2026-12-20T23:00:00-05:00"};
        // A repeated day is scheduled once, at its first position, and days outside 0 to 6 are
        // dropped without error.
        QTest::newRow("repeated day once, in first order")
            << wed7 << QList<int>{4, 1, 4} << "18:00" << QStringList{"104 2026-12-17T18:00:00-05:00", "101 2026-12-21T18:00:00-05:00"};
        QTest::newRow("days outside the week skipped") << wed7 << QList<int>{7, -1, 3, 100} << "18:00" << QStringList{"103 2026-12-16T18:00:00-05:00"};
        // Daylight saving starts on Sunday 8 March 2026 at 02:00 and ends on Sunday 1 November at 02:00.
        QTest::newRow("across the spring change keeps the hour")
            << toronto(2026, 3, 7, 19, 0) << QList<int>{0, 1} << "18:00" << QStringList{"100 2026-03-08T18:00:00-04:00", "101 2026-03-09T18:00:00-04:00"};
        // From Saturday 20:00 at -04:00, Sunday 18:00 falls after the change and takes -05:00
        // while staying 18:00 on the wall clock; the spring row checks the opposite shift.
        QTest::newRow("across the autumn change keeps the hour")
            << toronto(2026, 10, 31, 20, 0) << QList<int>{0} << "18:00" << QStringList{"100 2026-11-01T18:00:00-05:00"};
        // 02:30 does not exist the night the clocks jump, so the first firing is 03:30 at -04:00.
        QTest::newRow("a skipped time falls after the gap") << toronto(2026, 3, 8, 1, 0) << QList<int>{0} << "02:30" << QStringList{"100 2026-03-08T03:30:00-04:00"};
        // now is an instant, not a wall time: 12:00 UTC is 07:00 in Toronto, so Wednesday 07:30 is
        // still today.
        QTest::newRow("now given in another zone") << QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC)  // 07:00 in Toronto
                                                   << QList<int>{3} << "07:30" << QStringList{"103 2026-12-16T07:30:00-05:00"};
    }
    void applySchedulesTheNextTimeOfEachDay() {
        QFETCH(QDateTime, now);
        QFETCH(QList<int>, days);
        QFETCH(QString, time);
        QFETCH(QStringList, expected);
        setNow(now);
        // The third argument is the minute count that appears in the body.
        QVERIFY(harness::run(Reminders::apply(days, time, 20)));
        // apply() cancels once before scheduling, so it replaces what was there rather than adding
        // to it.
        QCOMPARE(notes_->cancelCalls, 1);
        QCOMPARE(described(notes_->scheduled), expected);
        for (const auto& n : notes_->scheduled) {
            QCOMPARE(n.title, QStringLiteral("Parlemontier"));
            QCOMPARE(n.body, QStringLiteral("Bonjour ! Your 20 minutes of French are waiting."));
            QCOMPARE(n.payload, QString());
            QCOMPARE(n.weekday, n.id - 100);
            // The wall-clock time repeats every week, also when this week's falls in a gap.
            if (QByteArray(QTest::currentDataTag()) == "a skipped time falls after the gap") QCOMPARE(QTime(n.hour, n.minute), QTime(2, 30));
            else QCOMPARE(n.firstFire.toTimeZone(kToronto).time(), QTime(n.hour, n.minute));
            // Each first firing lies strictly after the instant the clock returned.
            QVERIFY(n.firstFire > now);
        }
        // A successful apply with at least one valid day writes the stored flag true.
        QCOMPARE(harness::store()->values.value("reminders_on"), QVariant(true));
    }

    void applyDefaultsToFifteenMinutes() {
        // Without a minute count the body says 15.
        QVERIFY(harness::run(Reminders::apply({2}, QStringLiteral("18:00"))));
        QCOMPARE(notes_->scheduled.value(0).body, QStringLiteral("Bonjour ! Your 15 minutes of French are waiting."));
    }

    void applyWithNoDayClears_data() {
        QTest::addColumn<QList<int>>("days");
        QTest::newRow("empty") << QList<int>{};
        QTest::newRow("none valid") << QList<int>{7, -3};
    }
    void applyWithNoDayClears() {
        QFETCH(QList<int>, days);
        // The first apply schedules two reminders, so emptying the list is the second apply's
        // cancel; cancelCalls counts one per apply.
        QVERIFY(harness::run(Reminders::apply({1, 2}, QStringLiteral("18:00"))));
        QVERIFY(harness::run(Reminders::apply(days, QStringLiteral("18:00"))));
        QCOMPARE(notes_->cancelCalls, 2);
        QVERIFY(notes_->scheduled.isEmpty());
        QCOMPARE(harness::store()->values.value("reminders_on"), QVariant(false));
    }

    void offCancelsEverything() {
        QVERIFY(harness::run(Reminders::apply({1, 3}, QStringLiteral("18:00"))));
        // off() cancels and writes the flag false, which isOn() then reads back.
        QVERIFY(harness::run(Reminders::off()));
        QVERIFY(notes_->scheduled.isEmpty());
        // One cancel from apply and one from off.
        QCOMPARE(notes_->cancelCalls, 2);
        QCOMPARE(harness::store()->values.value("reminders_on"), QVariant(false));
        QVERIFY(!harness::run(Reminders::isOn()));
    }

    // Each failure gives false; what was scheduled before it stays and the flag keeps its value.
    void applyFailures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("left");
        // left is how many reminders the fake holds after the failing apply.
        QTest::newRow("cancel refused") << "cancel" << 0;
        QTest::newRow("second schedule refused") << "schedule" << 1;
        QTest::newRow("flag not written") << "store" << 2;
    }
    void applyFailures() {
        QFETCH(QString, fault);
        QFETCH(int, left);
        // The flag starts false so the final check shows the failing apply left it unchanged.
        harness::store()->values.insert("reminders_on", false);
        if (fault == "cancel") notes_->cancelResult = false;
        // The first schedule call goes through and the second is refused, so one reminder remains;
        // with the store failing, both are scheduled but the flag stays false.
        if (fault == "schedule") notes_->failScheduleFrom = 1;
        if (fault == "store") harness::store()->failWrites = true;
        QVERIFY(!harness::run(Reminders::apply({1, 3}, QStringLiteral("18:00"))));
        QCOMPARE(notes_->scheduled.size(), left);
        QCOMPARE(harness::store()->values.value("reminders_on"), QVariant(false));
    }

    void notReadyGivesFalseAndTouchesNothing_data() {
        QTest::addColumn<bool>("noService");
        QTest::newRow("service refuses to start") << false;
        QTest::newRow("no service") << true;
    }
    void notReadyGivesFalseAndTouchesNothing() {
        QFETCH(bool, noService);
        // The current fake refuses to start; in the no-service row the registry is rebuilt with
        // only a zone fake and notes_ is nulled, so the fake's counters are checked only in the
        // other row.
        notes_->initResult = false;
        if (noService) {
            harness::installFakes()->add(QString::fromLatin1(platform::kTimeZone), new FakeTimeZone);
            notes_ = nullptr;
        }
        // A stored true must survive every refused operation, and isOn() still reads it without
        // the service.
        harness::store()->values.insert("reminders_on", true);
        harness::run(Reminders::init());
        // tried() reports that init ran even though it failed.
        QVERIFY(Reminders::tried());
        QVERIFY(!Reminders::ready());
        QVERIFY(!harness::run(Reminders::off()));
        QVERIFY(!harness::run(Reminders::apply({1}, QStringLiteral("18:00"))));
        QVERIFY(!harness::run(Reminders::test()));
        QVERIFY(!harness::run(Reminders::ask()));
        QCOMPARE(harness::store()->values.value("reminders_on"), QVariant(true));
        QVERIFY(harness::run(Reminders::isOn()));
        if (!noService) {
            QCOMPARE(notes_->cancelCalls, 0);
            QVERIFY(notes_->permissionAsks.isEmpty());
            QVERIFY(notes_->shown.isEmpty());
            // Tried once per run: a failed start is not retried.
            notes_->initResult = true;
            harness::run(Reminders::init());
            QCOMPARE(notes_->initCalls, 1);
            QVERIFY(!Reminders::ready());
        }
    }

    void testShowsOneNotification() {
        QVERIFY(harness::run(Reminders::test()));
        QCOMPARE(notes_->shown.size(), 1);
        // The preview uses id 99, outside the 100 to 106 of the weekly reminders, and is shown at
        // once rather than scheduled.
        QCOMPARE(notes_->shown[0].id, 99);
        QCOMPARE(notes_->shown[0].title, QStringLiteral("Parlemontier"));
        QCOMPARE(notes_->shown[0].body, QStringLiteral("Bonjour ! This is how your reminder will look."));
        QCOMPARE(notes_->shown[0].payload, QString());
        QVERIFY(notes_->scheduled.isEmpty());
        // A refused show makes test() return false.
        notes_->showResult = false;
        QVERIFY(!harness::run(Reminders::test()));
    }

    void askGivesThePlatformsAnswer_data() {
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("granted") << std::optional<bool>(true) << true;
        QTest::newRow("refused") << std::optional<bool>(false) << false;
        // No answer from the platform counts as refused.
        QTest::newRow("no answer") << std::optional<bool>() << false;
    }
    void askGivesThePlatformsAnswer() {
        QFETCH(std::optional<bool>, answer);
        QFETCH(bool, expected);
        notes_->permission = answer;
        QCOMPARE(harness::run(Reminders::ask()), expected);
        // Each ask() makes exactly one permission request, with both flags true.
        QCOMPARE(notes_->permissionAsks, (QList<std::pair<bool, bool>>{{true, true}}));
    }

    void isOnReadsTheFlag_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("expected");
        QTest::newRow("fresh machine") << QVariant() << false << false;
        QTest::newRow("on") << QVariant(true) << false << true;
        QTest::newRow("off") << QVariant(false) << false << false;
        // Text "true" in the store also reads as on.
        QTest::newRow("on as settings text") << QVariant(QStringLiteral("true")) << false << true;
        // A failing read gives false even though true is stored.
        QTest::newRow("unreadable") << QVariant(true) << true << false;
    }
    void isOnReadsTheFlag() {
        QFETCH(QVariant, stored);
        QFETCH(bool, unreadable);
        QFETCH(bool, expected);
        if (stored.isValid()) harness::store()->values.insert("reminders_on", stored);
        harness::store()->failReads = unreadable;
        QCOMPARE(harness::run(Reminders::isOn()), expected);
        // isOn() reads only the store: it neither starts init nor marks it tried.
        QVERIFY(!Reminders::tried());
        QCOMPARE(notes_->initCalls, 0);
    }

    void zoneFromThePlatform_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<std::optional<QString>>("zone");
        QTest::addColumn<QString>("firstFire");
        // now is 07:00 in Toronto, 12:00 UTC and 13:00 in Paris, so 18:00 Wednesday is still ahead
        // in every row and only the offset differs.
        QTest::newRow("known") << "America/Toronto" << false << std::optional<QString>("America/Toronto") << "2026-12-16T18:00:00-05:00";
        QTest::newRow("other known") << "Europe/Paris" << false << std::optional<QString>("Europe/Paris") << "2026-12-16T18:00:00+01:00";
        // Otherwise reminders are reckoned in UTC.
        QTest::newRow("unknown to the database: UTC, name kept")
            << "Nowhere/Atlantis" << false << std::optional<QString>("Nowhere/Atlantis") << "2026-12-16T18:00:00+00:00";
        QTest::newRow("no name: UTC") << "" << false << std::optional<QString>() << "2026-12-16T18:00:00+00:00";
        QTest::newRow("call fails: UTC") << "Europe/Paris" << true << std::optional<QString>() << "2026-12-16T18:00:00+00:00";
    }
    void zoneFromThePlatform() {
        QFETCH(QString, name);
        QFETCH(bool, fails);
        QFETCH(std::optional<QString>, zone);
        QFETCH(QString, firstFire);
        zones_->name = name;
        zones_->fail = fails;
        // zone() stays empty until init has read the platform's zone.
        QVERIFY(!Reminders::zone());
        harness::run(Reminders::init());
        QVERIFY(Reminders::ready());
        // A name missing from the zone database is still returned, though times are reckoned in
        // UTC; an empty name or a failed call gives no name.
        QCOMPARE(Reminders::zone(), zone);
        QVERIFY(harness::run(Reminders::apply({3}, QStringLiteral("18:00"))));
        QCOMPARE(notes_->scheduled.value(0).firstFire.toString(Qt::ISODate), firstFire);
    }

    // The learner's time is the one where they are now: under another zone at the next run,
    // or after a move during this one (read again when the schedule opens), 09:28 is 09:28
    // there. A zone that cannot be read again keeps the last one.
    void aMoveToAnotherZoneKeepsTheHour_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("firstFire");
        // 07:00 in Toronto is 04:00 in Vancouver, so 09:28 Wednesday is still ahead there.
        QTest::newRow("next run") << "next run"
                                  << "America/Vancouver"
                                  << "2026-12-16T09:28:00-08:00";
        QTest::newRow("same run") << "same run"
                                  << "America/Vancouver"
                                  << "2026-12-16T09:28:00-08:00";
        QTest::newRow("same run, zone unreadable") << "unreadable"
                                                   << "America/Toronto"
                                                   << "2026-12-16T09:28:00-05:00";
    }
    void aMoveToAnotherZoneKeepsTheHour() {
        QFETCH(QString, when);
        QFETCH(QString, zone);
        QFETCH(QString, firstFire);
        QVERIFY(harness::run(Reminders::apply({3}, QStringLiteral("09:28"))));
        QCOMPARE(described(notes_->scheduled), QStringList{"103 2026-12-16T09:28:00-05:00"});
        // The platform now reports Vancouver; in the unreadable row the next read fails.
        zones_->name = QStringLiteral("America/Vancouver");
        zones_->fail = when == QLatin1String("unreadable");
        if (when == QLatin1String("next run")) {
            // reset() and a fresh init() stand for a new run of the app; refresh() stands for a
            // zone check within the same run.
            Reminders::reset();
            setNow(toronto(2026, 12, 16, 7, 0));
            harness::run(Reminders::init());
        } else {
            harness::run(Reminders::refresh());
        }
        QCOMPARE(Reminders::zone(), std::optional<QString>(zone));
        // localZone() is the zone used for scheduling, so it must follow zone().
        QCOMPARE(Reminders::localZone(), QTimeZone(zone.toUtf8()));
        // The stored flag survives the move, so reminders stay on.
        QVERIFY(harness::run(Reminders::isOn()));
        QVERIFY(harness::run(Reminders::apply({3}, QStringLiteral("09:28"))));
        QCOMPARE(described(notes_->scheduled), QStringList{QStringLiteral("103 ") + firstFire});
        // The stored wall-clock time is 09:28 in every row; only the offset of the first firing
        // changes.
        QCOMPARE(QTime(notes_->scheduled[0].hour, notes_->scheduled[0].minute), QTime(9, 28));
    }

    // No notification service at launch: one that starts later is found when asked again,
    // and once found it is not asked again.
    void aServiceThatStartsLaterIsFoundOnRefresh() {
        notes_->initResult = false;
        // One init call comes from init() and one from each refresh while not ready, three once it
        // succeeds; after that refresh leaves the service alone.
        harness::run(Reminders::init());
        QVERIFY(!Reminders::ready());
        harness::run(Reminders::refresh());
        QVERIFY(!Reminders::ready());
        QCOMPARE(notes_->initCalls, 2);
        notes_->initResult = true;
        harness::run(Reminders::refresh());
        QVERIFY(Reminders::ready());
        QCOMPARE(notes_->initCalls, 3);
        harness::run(Reminders::refresh());
        QCOMPARE(notes_->initCalls, 3);
        QVERIFY(harness::run(Reminders::apply({1}, QStringLiteral("18:00"))));
        QCOMPARE(notes_->scheduled.size(), 1);
    }

    // An account that ends takes its reminders along: the device's are cancelled, also those
    // an earlier run left where the service never got ready, and the flag is cleared.
    void forgettingTheAccountClearsTheDevice_data() {
        QTest::addColumn<bool>("ready");
        QTest::newRow("service ready") << true;
        QTest::newRow("service never ready") << false;
    }
    void forgettingTheAccountClearsTheDevice() {
        QFETCH(bool, ready);
        if (ready) {
            QVERIFY(harness::run(Reminders::apply({1, 3}, QStringLiteral("18:00"))));
        } else {
            notes_->initResult = false;
            // Seeds the fake directly with a Monday 18:00 reminder, since apply() would fail while
            // the service is not ready.
            notes_->scheduled.append({101, QStringLiteral("Parlemontier"), Reminders::weeklyBody(15), {}, 1, 18, 0, toronto(2026, 12, 21, 18, 0)});
            harness::store()->values.insert("reminders_on", true);
        }
        QVERIFY(harness::run(Reminders::isOn()));
        // forgetAccount() cancels even when the service never became ready, and does not make it
        // ready.
        QVERIFY(harness::run(Reminders::forgetAccount()));
        QCOMPARE(Reminders::ready(), ready);
        QVERIFY(notes_->scheduled.isEmpty());
        QCOMPARE(harness::store()->values.value("reminders_on"), QVariant(false));
        QVERIFY(!harness::run(Reminders::isOn()));
        // A service that refuses to cancel is reported; the flag is cleared all the same.
        harness::store()->values.insert("reminders_on", true);
        notes_->cancelResult = false;
        QVERIFY(!harness::run(Reminders::forgetAccount()));
        QCOMPARE(harness::store()->values.value("reminders_on"), QVariant(false));
    }

    void noZoneServiceStillStarts() {
        // This registry has no zone service; only notifications are added.
        auto* r = harness::installFakes();
        notes_ = new FakeNotifications;
        r->add(QString::fromLatin1(platform::kNotifications), notes_);
        harness::run(Reminders::init());
        QVERIFY(Reminders::ready());
        QVERIFY(!Reminders::zone());
        // Without a zone service scheduling falls back to UTC and zone() stays empty.
        QCOMPARE(Reminders::localZone(), QTimeZone::utc());
    }

    // The entry starts init without waiting; an operation arriving meanwhile waits for it
    // rather than finding the service not ready.
    void callersDuringInitWaitForIt_data() {
        QTest::addColumn<bool>("initSucceeds");
        QTest::newRow("starts") << true;
        QTest::newRow("fails") << false;
    }
    void callersDuringInitWaitForIt() {
        QFETCH(bool, initSucceeds);
        // The fake's init waits until releaseInit(), so the three coroutines below start while
        // init is still pending.
        notes_->holdInit = true;
        notes_->initResult = initSucceeds;
        pmDetach(Reminders::init());
        // tried() is already true while the first init is still running.
        QVERIFY(Reminders::tried());
        bool applied = false, tested = false, waited = false;
        int finished = 0;
        const QList<int> monday{1};
        // The coroutines capture locals by reference, so this slot must stay on the stack until
        // all three finish, which qWaitFor below waits for.
        auto applying = [&]() -> QCoro::Task<void> {
            applied = co_await Reminders::apply(monday, QStringLiteral("18:00"));
            ++finished;
        };
        auto testing = [&]() -> QCoro::Task<void> {
            tested = co_await Reminders::test();
            ++finished;
        };
        auto initing = [&]() -> QCoro::Task<void> {
            co_await Reminders::init();
            waited = Reminders::ready();
            ++finished;
        };
        pmDetach(applying());
        pmDetach(testing());
        pmDetach(initing());
        // 20 ms of event loop with init held: none may finish, since each waits on the pending
        // init.
        QTest::qWait(20);
        QCOMPARE(finished, 0);
        notes_->releaseInit();
        QVERIFY(QTest::qWaitFor([&] { return finished == 3; }));
        QCOMPARE(applied, initSucceeds);
        QCOMPARE(tested, initSucceeds);
        QCOMPARE(waited, initSucceeds);
        // The second init() joins the pending one instead of calling the service again.
        QCOMPARE(notes_->initCalls, 1);
        // Only a successful init lets apply schedule its single Monday reminder.
        QCOMPARE(notes_->scheduled.size(), initSucceeds ? 1 : 0);
    }
};

PM_TEST_MAIN(TestReminders)
#include "tst_reminders.moc"
