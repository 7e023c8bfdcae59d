#pragma once
// Local notifications: weekly reminders and one-off notifications of this device.

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

namespace platform {

struct WeeklyNotification {
    int id = 0;
    QString title;
    QString body;
    QString payload;
    // On the wall clock of the machine's local zone wherever it is when the reminder
    // rings: a move to another zone, between runs or during one, keeps the hour.
    int weekday = 0;  // 0 = Sunday … 6 = Saturday
    int hour = 0;
    int minute = 0;
    QDateTime firstFire;  // the first time it fires, reckoned in the zone of the moment
};

class LocalNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Prepares the service without asking the learner anything.
    virtual QFuture<bool> initialize() = 0;
    // Asks for permission to notify; false when refused or unanswered.
    virtual QFuture<bool> requestPermission(bool alert, bool sound) = 0;
    virtual QFuture<bool> cancelAll() = 0;
    virtual QFuture<bool> scheduleWeekly(const WeeklyNotification& n) = 0;
    virtual QFuture<bool> showNow(int id, const QString& title, const QString& body, const QString& payload) = 0;
};

}  // namespace platform
