#include "host/services/notifications_linux.h"

// Not available yet: every request answers "no".
QFuture<bool> LinuxNotifications::initialize() { return QtFuture::makeReadyFuture(false); }
QFuture<bool> LinuxNotifications::requestPermission(bool, bool) { return QtFuture::makeReadyFuture(false); }
QFuture<bool> LinuxNotifications::cancelAll() { return QtFuture::makeReadyFuture(false); }
QFuture<bool> LinuxNotifications::scheduleWeekly(const platform::WeeklyNotification&) {
    return QtFuture::makeReadyFuture(false);
}
QFuture<bool> LinuxNotifications::showNow(int, const QString&, const QString&, const QString&) {
    return QtFuture::makeReadyFuture(false);
}
