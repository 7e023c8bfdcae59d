#pragma once
// Local notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus).
//
// Linux has no scheduled notifications, so this service keeps the weekly schedule
// itself: it is saved in the app's settings file, armed again when the program starts,
// and shown while the program runs. Each next time is worked out from the wall clock
// of the machine's local zone, so a daylight-saving change keeps the hour, and so does a
// move to another zone: the zone is read again at start and at each wake of the timer
// (at least once a minute), and the times that no longer read right are worked out again.

#include "platform/local_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QTimeZone>
#include <QTimer>

#include <functional>

class LinuxNotifications : public platform::LocalNotifications {
    Q_OBJECT
public:
    // The machine's local zone of the moment.
    using ZoneSource = std::function<QTimeZone()>;

    explicit LinuxNotifications(QObject* parent = nullptr);
    // Tests hand in a bus of their own, and a zone in place of the machine's.
    explicit LinuxNotifications(const QDBusConnection& bus, ZoneSource zone = {}, QObject* parent = nullptr);

    QFuture<bool> initialize() override;
    QFuture<bool> requestPermission(bool alert, bool sound) override;
    QFuture<bool> cancelAll() override;
    QFuture<bool> scheduleWeekly(const platform::WeeklyNotification& n) override;
    QFuture<bool> showNow(int id, const QString& title, const QString& body, const QString& payload) override;

    // The weekly reminders still to come, each with its next time in firstFire, soonest first.
    QList<platform::WeeklyNotification> pending() const;
    // Reads the local zone again and works out anew each next time that no longer falls on
    // its weekday, hour and minute there; then arms the timer. Each wake of the timer does this.
    void recheck();

    // The first moment strictly after `after` on weekday (0 Sunday … 6 Saturday) at
    // hour:minute on the wall clock of zone. A wall-clock time that a daylight-saving
    // change skips falls just after the gap.
    static QDateTime nextFire(int weekday, int hour, int minute, const QTimeZone& zone, const QDateTime& after);

signals:
    // A weekly reminder's time came and it was handed to the desktop.
    void fired(int id);

private:
    void load();
    bool save() const;
    void arm();
    void fireDue();
    QTimeZone localZone() const;
    // Whether n's next time reads its weekday, hour and minute in zone.
    static bool onItsTime(const platform::WeeklyNotification& n, const QTimeZone& zone);
    // Works out each next time anew that is stale in zone; true when any changed.
    bool reckon(const QTimeZone& zone, const QDateTime& now);

    QDBusConnection bus_;
    ZoneSource zone_;
    QList<platform::WeeklyNotification> weekly_;  // firstFire holds the next time
    QHash<int, uint> shownIds_;                   // our id → the desktop's, so a repeat replaces
    QTimer timer_;
};
