#pragma once
// Local notifications through the desktop's notification service.

#include "platform/local_notifications.h"

class LinuxNotifications : public platform::LocalNotifications {
    Q_OBJECT
public:
    using LocalNotifications::LocalNotifications;
    QFuture<bool> initialize() override;
    QFuture<bool> requestPermission(bool alert, bool sound) override;
    QFuture<bool> cancelAll() override;
    QFuture<bool> scheduleWeekly(const platform::WeeklyNotification& n) override;
    QFuture<bool> showNow(int id, const QString& title, const QString& body, const QString& payload) override;
};
