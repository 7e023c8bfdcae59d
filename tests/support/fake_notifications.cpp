/*
 * Answers each notification call with a future that is already finished, unless told to hold it.
 * initialize and requestPermission can be held on a shared promise; releaseInit or
 * releasePermission later finishes it with the configured answer. Every call is counted or
 * recorded for the test to inspect.
 */
#include "tests/support/fake_notifications.h"

QFuture<bool> FakeNotifications::initialize() {
    ++initCalls;
    if (!holdInit) return QtFuture::makeReadyFuture(initResult);
    // The promise is kept until releaseInit(); a second held call replaces the first.
    heldInit_ = std::make_shared<QPromise<bool>>();
    heldInit_->start();
    return heldInit_->future();
}

void FakeNotifications::releaseInit() {
    if (!heldInit_) return;
    heldInit_->addResult(initResult);
    heldInit_->finish();
    heldInit_.reset();
}

QFuture<bool> FakeNotifications::requestPermission(bool alert, bool sound) {
    permissionAsks.append({alert, sound});
    if (holdPermission) {
        heldPermission_ = std::make_shared<QPromise<bool>>();
        heldPermission_->start();
        return heldPermission_->future();
    }
    if (permission) return QtFuture::makeReadyFuture(*permission);
    QPromise<bool> dropped;  // finished without a result when it goes
    dropped.start();
    return dropped.future();
}

void FakeNotifications::releasePermission() {
    if (!heldPermission_) return;
    // With no permission value set, the held call answers false.
    heldPermission_->addResult(permission.value_or(false));
    heldPermission_->finish();
    heldPermission_.reset();
}

QFuture<bool> FakeNotifications::cancelAll() {
    ++cancelCalls;
    // A failed cancel leaves the scheduled list as it was.
    if (cancelResult) scheduled.clear();
    return QtFuture::makeReadyFuture(cancelResult);
}

QFuture<bool> FakeNotifications::scheduleWeekly(const platform::WeeklyNotification& n) {
    // The index counts every call, failed ones included. With failScheduleFrom = 2, calls 0 and 1
    // are kept, and call 2 and every later call fail.
    const int index = scheduleCalls++;
    if (failScheduleFrom >= 0 && index >= failScheduleFrom) return QtFuture::makeReadyFuture(false);
    scheduled.append(n);
    return QtFuture::makeReadyFuture(true);
}

QFuture<bool> FakeNotifications::showNow(int id, const QString& title, const QString& body, const QString& payload) {
    if (!showResult) return QtFuture::makeReadyFuture(false);
    shown.append({id, title, body, payload});
    return QtFuture::makeReadyFuture(true);
}
