#include "app/session/reminders.h"

#include "app/base/async.h"
#include "app/base/services.h"
#include "platform/key_value_store.h"
#include "platform/local_notifications.h"
#include "platform/time_zone.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>

#include <memory>

namespace {

const QString kTitle = QStringLiteral("Parlemontier");
const QString kTestBody = QStringLiteral("Bonjour ! This is how your reminder will look.");
const QString kOnKey = QStringLiteral("reminders_on");
constexpr int kTestId = 99;
constexpr int kWeeklyBaseId = 100;

struct State {
    bool ready = false;
    bool tried = false;
    std::optional<QString> zone;
    QTimeZone local = QTimeZone::utc();
    QFuture<void> initDone;
    std::function<QDateTime()> now;
    int run = 0;  // a reset starts a new run; answers for an earlier one are dropped
};

State& state() {
    static State s;
    return s;
}

// A platform answer, or nothing when the call failed, was dropped or threw.
template <class T>
QCoro::Task<std::optional<T>> outcome(QFuture<T> future) {
    try {
        co_await QFuture<void>(future);
        if (future.isCanceled() || future.resultCount() == 0) co_return std::nullopt;
        co_return future.result();
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> succeeded(QFuture<bool> future) {
    const std::optional<bool> answer = co_await outcome(std::move(future));
    co_return answer.value_or(false);
}

QCoro::Task<bool> storeFlag(bool on) {
    QPointer<platform::KeyValueStore> store = services::store();
    if (!store) co_return false;
    const std::optional<platform::StoreResult> r = co_await outcome(store->write(kOnKey, on));
    co_return r && r->ok;
}

// Takes the platform's zone name: the zone reminders are reckoned in is that zone, or UTC
// when the database lacks it.
void takeZone(const QString& name) {
    state().zone = name;
    const QTimeZone named(name.toUtf8());
    state().local = named.isValid() ? named : QTimeZone::utc();
}

QCoro::Task<std::optional<QString>> askZone() {
    QPointer<platform::TimeZoneService> zones = services::timeZone();
    std::optional<QString> name;
    if (zones) name = co_await outcome(zones->localZoneName());
    if (name && name->isEmpty()) name.reset();
    co_return name;
}

QCoro::Task<void> prepare(std::shared_ptr<QPromise<void>> done, int run) {
    const std::optional<QString> name = co_await askZone();
    if (state().run != run) co_return;
    if (name) takeZone(*name);
    QPointer<platform::LocalNotifications> service = services::notifications();
    bool ready = false;
    if (service) ready = co_await succeeded(service->initialize());
    if (state().run != run) co_return;
    state().ready = ready;
    done->finish();
}

// A wall-clock time in zone; one that a daylight-saving change skips is read with the
// offset before the change, so it falls just after the gap.
QDateTime wallClock(const QDate& date, const QTime& time, const QTimeZone& zone) {
    QDateTime at(date, time, zone);
    if (at.isValid()) return at;
    const QDateTime naive(date, time, Qt::UTC);
    const int before = zone.offsetFromUtc(naive.addDays(-1));
    return naive.addSecs(-before).toTimeZone(zone);
}

// The hour of "HH:MM" (18 when not a number) and the minute (0 when missing or not a number),
// brought onto the clock face so that "25:00" or "9:75" cannot make an impossible time.
QTime readTime(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(':'));
    bool ok = false;
    qint64 hour = pieces.value(0).trimmed().toLongLong(&ok);
    if (!ok) hour = 18;
    qint64 minute = pieces.size() > 1 ? pieces.at(1).trimmed().toLongLong(&ok) : 0;
    if (!ok) minute = 0;
    constexpr qint64 kDay = qint64{24} * 60;
    const qint64 total = (((hour % kDay) * 60 + minute % kDay) % kDay + kDay) % kDay;
    return QTime(int(total / 60), int(total % 60));
}

}  // namespace

QCoro::Task<void> Reminders::init() {
    State& s = state();
    if (!s.tried) {
        s.tried = true;
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        s.initDone = done->future();
        pmDetach(prepare(done, s.run));
    }
    const QFuture<void> pending = s.initDone;
    try {
        co_await pending;
    } catch (...) {}
}

QCoro::Task<bool> Reminders::ask() {
    co_await init();
    QPointer<platform::LocalNotifications> service = services::notifications();
    if (!ready() || !service) co_return false;
    co_return co_await succeeded(service->requestPermission(true, true));
}

QCoro::Task<bool> Reminders::apply(QList<int> days, QString time, int minutes) {
    co_await init();
    QPointer<platform::LocalNotifications> service = services::notifications();
    if (!ready() || !service) co_return false;
    if (!co_await succeeded(service->cancelAll())) co_return false;

    const QTime at = readTime(time);
    QList<int> wanted;
    for (int d : days)
        if (d >= 0 && d <= 6 && !wanted.contains(d)) wanted.append(d);
    // Nothing valid to set is the same as clearing: the flag must not claim reminders that are not there.
    if (wanted.isEmpty()) co_return co_await storeFlag(false);

    const State& s = state();
    const QTimeZone zone = s.local;
    const QDateTime now = (s.now ? s.now() : QDateTime::currentDateTime()).toTimeZone(zone);
    for (int d : wanted) {
        QDate day = now.date();
        QDateTime candidate = wallClock(day, at, zone);
        while (day.dayOfWeek() % 7 != d || candidate <= now) {
            day = day.addDays(1);
            candidate = wallClock(day, at, zone);
        }
        platform::WeeklyNotification n;
        n.id = kWeeklyBaseId + d;
        n.title = kTitle;
        n.body = weeklyBody(minutes);
        n.weekday = d;
        n.hour = at.hour();
        n.minute = at.minute();
        n.firstFire = candidate;
        if (!service || !co_await succeeded(service->scheduleWeekly(n))) co_return false;
    }
    co_return co_await storeFlag(true);
}

QCoro::Task<bool> Reminders::off() { co_return co_await apply({}, QStringLiteral("18:00")); }

QCoro::Task<bool> Reminders::test() {
    co_await init();
    QPointer<platform::LocalNotifications> service = services::notifications();
    if (!ready() || !service) co_return false;
    co_return co_await succeeded(service->showNow(kTestId, kTitle, kTestBody, QString()));
}

QCoro::Task<bool> Reminders::isOn() {
    QPointer<platform::KeyValueStore> store = services::store();
    if (!store) co_return false;
    const std::optional<platform::StoreResult> r = co_await outcome(store->read(kOnKey));
    co_return r && r->ok && r->value && r->value->toBool();
}

QCoro::Task<void> Reminders::refresh() {
    co_await init();
    const int run = state().run;
    const std::optional<QString> name = co_await askZone();
    if (state().run != run) co_return;
    if (name) takeZone(*name);
    if (state().ready) co_return;
    // No service at launch: one may have started since.
    QPointer<platform::LocalNotifications> service = services::notifications();
    if (!service) co_return;
    const bool ready = co_await succeeded(service->initialize());
    if (state().run != run) co_return;
    if (ready) state().ready = true;
}

QCoro::Task<bool> Reminders::forgetAccount() {
    co_await init();
    // The service keeps the schedule of earlier runs even where it could not get ready.
    QPointer<platform::LocalNotifications> service = services::notifications();
    bool cancelled = true;
    if (service) cancelled = co_await succeeded(service->cancelAll());
    const bool cleared = co_await storeFlag(false);
    co_return cancelled&& cleared;
}

bool Reminders::ready() { return state().ready; }
bool Reminders::tried() { return state().tried; }
std::optional<QString> Reminders::zone() { return state().zone; }
QTimeZone Reminders::localZone() { return state().local; }

QString Reminders::weeklyBody(int minutes) { return QStringLiteral("Bonjour ! Your %1 minutes of French are waiting.").arg(minutes); }

void Reminders::setClock(std::function<QDateTime()> now) { state().now = std::move(now); }

void Reminders::reset() {
    State& s = state();
    const int run = s.run + 1;
    s = State{};
    s.run = run;
}
