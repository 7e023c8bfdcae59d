#include "host/services/notifications_linux.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPromise>
#include <QSettings>

#include <algorithm>
#include <memory>

using platform::WeeklyNotification;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kGroup = QStringLiteral("scheduled_notifications");
// The program's desktop entry and the icon installed under the same name: the desktop
// shows the notification as this program's, with its icon.
const QString kAppId = QStringLiteral(PM_APP_ID);
constexpr int kCallTimeoutMs = 10000;
// The timer's clock stands still while the machine sleeps, and the wall clock may be
// changed: waking at least this often keeps a reminder close to its time.
constexpr qint64 kLongestWaitMs = qint64{60} * 1000;

QSettings settings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Parlemontier"), QStringLiteral("Parlemontier")); }

QFuture<bool> answer(bool value) { return QtFuture::makeReadyFuture(value); }

// Sends a call without waiting; the future tells whether the desktop answered without an error.
template <class OnReply>
QFuture<bool> callAsync(QDBusConnection& bus, const QDBusMessage& call, QObject* context, OnReply onReply) {
    if (!bus.isConnected()) return answer(false);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [promise, watcher, onReply] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        const bool ok = reply.type() == QDBusMessage::ReplyMessage;
        if (ok) onReply(reply);
        promise->addResult(ok);
        promise->finish();
    });
    return promise->future();
}

bool validTime(int weekday, int hour, int minute) { return weekday >= 0 && weekday <= 6 && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59; }

}  // namespace

LinuxNotifications::LinuxNotifications(QObject* parent) : LinuxNotifications(QDBusConnection::sessionBus(), {}, parent) {}

LinuxNotifications::LinuxNotifications(const QDBusConnection& bus, ZoneSource zone, QObject* parent) : LocalNotifications(parent), bus_(bus), zone_(std::move(zone)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LinuxNotifications::fireDue);
    load();
    arm();
}

QTimeZone LinuxNotifications::localZone() const {
    const QTimeZone zone = zone_ ? zone_() : QTimeZone::systemTimeZone();
    return zone.isValid() ? zone : QTimeZone::utc();
}

bool LinuxNotifications::onItsTime(const WeeklyNotification& n, const QTimeZone& zone) {
    if (!n.firstFire.isValid()) return false;
    const QDateTime local = n.firstFire.toTimeZone(zone);
    return local.date().dayOfWeek() % 7 == n.weekday && local.time().hour() == n.hour && local.time().minute() == n.minute;
}

bool LinuxNotifications::reckon(const QTimeZone& zone, const QDateTime& now) {
    bool changed = false;
    for (WeeklyNotification& n : weekly_) {
        if (onItsTime(n, zone)) continue;
        // Reckoned in another zone (or a time a daylight-saving change skips, which comes out the same).
        const QDateTime next = nextFire(n.weekday, n.hour, n.minute, zone, now);
        if (next == n.firstFire) continue;
        n.firstFire = next;
        changed = true;
    }
    weekly_.removeIf([](const WeeklyNotification& n) { return !n.firstFire.isValid(); });
    return changed;
}

void LinuxNotifications::recheck() {
    if (reckon(localZone(), QDateTime::currentDateTime())) save();
    arm();
}

QDateTime LinuxNotifications::nextFire(int weekday, int hour, int minute, const QTimeZone& zone, const QDateTime& after) {
    if (!validTime(weekday, hour, minute) || !zone.isValid() || !after.isValid()) return {};
    const QTime time(hour, minute);
    QDate day = after.toTimeZone(zone).date();
    for (int i = 0; i < 15; ++i, day = day.addDays(1)) {
        if (day.dayOfWeek() % 7 != weekday) continue;
        QDateTime at(day, time, zone);
        if (!at.isValid()) {
            // Skipped by the change: read with the offset in force before it.
            const QDateTime naive(day, time, Qt::UTC);
            at = naive.addSecs(-zone.offsetFromUtc(naive.addDays(-1))).toTimeZone(zone);
        }
        if (at > after) return at;
    }
    return {};
}

void LinuxNotifications::load() {
    QSettings s = settings();
    const QDateTime now = QDateTime::currentDateTime();
    const int count = s.beginReadArray(kGroup);
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        WeeklyNotification n;
        n.id = s.value(QStringLiteral("id")).toInt();
        n.title = s.value(QStringLiteral("title")).toString();
        n.body = s.value(QStringLiteral("body")).toString();
        n.payload = s.value(QStringLiteral("payload")).toString();
        n.weekday = s.value(QStringLiteral("weekday"), -1).toInt();
        n.hour = s.value(QStringLiteral("hour"), -1).toInt();
        n.minute = s.value(QStringLiteral("minute"), -1).toInt();
        if (!validTime(n.weekday, n.hour, n.minute)) continue;
        n.firstFire = QDateTime::fromString(s.value(QStringLiteral("next")).toString(), Qt::ISODateWithMs);
        // A time that passed while the program was closed is not shown late; one reckoned
        // in the zone of an earlier run is reckoned again below.
        if (!n.firstFire.isValid() || n.firstFire <= now) n.firstFire = nextFire(n.weekday, n.hour, n.minute, localZone(), now);
        if (n.firstFire.isValid()) weekly_.append(n);
    }
    s.endArray();
    // Earlier versions kept a zone with each reminder; the time is the learner's local one.
    const bool hadZones = s.contains(kGroup + QStringLiteral("/1/zone"));
    if (reckon(localZone(), now) || hadZones) save();
}

bool LinuxNotifications::save() const {
    QSettings s = settings();
    s.remove(kGroup);
    s.beginWriteArray(kGroup, int(weekly_.size()));
    for (int i = 0; i < weekly_.size(); ++i) {
        const WeeklyNotification& n = weekly_[i];
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("id"), n.id);
        s.setValue(QStringLiteral("title"), n.title);
        s.setValue(QStringLiteral("body"), n.body);
        s.setValue(QStringLiteral("payload"), n.payload);
        s.setValue(QStringLiteral("weekday"), n.weekday);
        s.setValue(QStringLiteral("hour"), n.hour);
        s.setValue(QStringLiteral("minute"), n.minute);
        s.setValue(QStringLiteral("next"), n.firstFire.toString(Qt::ISODateWithMs));
    }
    s.endArray();
    s.sync();
    return s.status() == QSettings::NoError;
}

void LinuxNotifications::arm() {
    timer_.stop();
    if (weekly_.isEmpty()) return;
    const QDateTime now = QDateTime::currentDateTime();
    qint64 wait = kLongestWaitMs;
    for (const WeeklyNotification& n : weekly_) wait = std::min(wait, now.msecsTo(n.firstFire));
    timer_.start(int(std::max<qint64>(wait, 0)));
}

void LinuxNotifications::fireDue() {
    const QDateTime now = QDateTime::currentDateTime();
    const QTimeZone zone = localZone();
    // The machine may have moved to another zone since the last wake.
    if (reckon(zone, now)) save();
    // After a sleep several reminders may be due at once: only the latest is shown, and
    // each of them waits for its time next week.
    const WeeklyNotification* latest = nullptr;
    for (const WeeklyNotification& n : weekly_)
        if (n.firstFire <= now && (!latest || n.firstFire >= latest->firstFire)) latest = &n;
    if (!latest) return arm();
    const WeeklyNotification shown = *latest;
    for (WeeklyNotification& n : weekly_)
        if (n.firstFire <= now) n.firstFire = nextFire(n.weekday, n.hour, n.minute, zone, now);
    showNow(shown.id, shown.title, shown.body, shown.payload);
    emit fired(shown.id);
    weekly_.removeIf([](const WeeklyNotification& n) { return !n.firstFire.isValid(); });
    save();
    arm();
}

QList<WeeklyNotification> LinuxNotifications::pending() const {
    QList<WeeklyNotification> list = weekly_;
    std::stable_sort(list.begin(), list.end(), [](const WeeklyNotification& a, const WeeklyNotification& b) { return a.firstFire < b.firstFire; });
    return list;
}

// Ready when the session has a notification service running, or one it starts on demand:
// a connected bus alone shows nothing.
QFuture<bool> LinuxNotifications::initialize() {
    if (!bus_.isConnected()) return answer(false);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto done = [promise](bool ok) {
        promise->addResult(ok);
        promise->finish();
    };
    auto busCall = [](const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                                              method);
    };
    QDBusMessage hasOwner = busCall(QStringLiteral("NameHasOwner"));
    hasOwner << kService;
    auto* owner = new QDBusPendingCallWatcher(bus_.asyncCall(hasOwner, kCallTimeoutMs), this);
    connect(owner, &QDBusPendingCallWatcher::finished, this, [this, owner, done, busCall] {
        owner->deleteLater();
        const QDBusPendingReply<bool> reply = *owner;
        if (reply.isValid() && reply.value()) return done(true);
        auto* activatable = new QDBusPendingCallWatcher(bus_.asyncCall(busCall(QStringLiteral("ListActivatableNames")), kCallTimeoutMs), this);
        connect(activatable, &QDBusPendingCallWatcher::finished, this, [activatable, done] {
            activatable->deleteLater();
            const QDBusPendingReply<QStringList> names = *activatable;
            done(names.isValid() && names.value().contains(kService));
        });
    });
    return promise->future();
}

// There is no permission to ask for: the learner can notify when the desktop's service answers.
QFuture<bool> LinuxNotifications::requestPermission(bool, bool) {
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetServerInformation"));
    return callAsync(bus_, call, this, [](const QDBusMessage&) {});
}

QFuture<bool> LinuxNotifications::cancelAll() {
    weekly_.clear();
    arm();
    return answer(save());
}

QFuture<bool> LinuxNotifications::scheduleWeekly(const WeeklyNotification& n) {
    if (!validTime(n.weekday, n.hour, n.minute)) return answer(false);
    WeeklyNotification entry = n;
    const QDateTime now = QDateTime::currentDateTime();
    const QTimeZone zone = localZone();
    if (!entry.firstFire.isValid() || entry.firstFire <= now || !onItsTime(entry, zone)) entry.firstFire = nextFire(n.weekday, n.hour, n.minute, zone, now);
    if (!entry.firstFire.isValid()) return answer(false);
    weekly_.removeIf([&](const WeeklyNotification& other) { return other.id == n.id; });
    weekly_.append(entry);
    arm();
    return answer(save());
}

QFuture<bool> LinuxNotifications::showNow(int id, const QString& title, const QString& body, const QString&) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kAppId);
    call << QStringLiteral("Parlemontier") << shownIds_.value(id, 0u) << kAppId << title << body << QStringList() << hints << qint32(-1);
    return callAsync(bus_, call, this, [this, id](const QDBusMessage& reply) {
        const QList<QVariant> args = reply.arguments();
        if (!args.isEmpty()) shownIds_.insert(id, args.first().toUInt());
    });
}
