#pragma once
// A notification service that records what it was asked and answers as told.

#include "platform/local_notifications.h"

#include <QList>
#include <QPromise>

#include <memory>
#include <optional>

class FakeNotifications : public platform::LocalNotifications {
    Q_OBJECT
public:
    using LocalNotifications::LocalNotifications;
    QFuture<bool> initialize() override;
    QFuture<bool> requestPermission(bool alert, bool sound) override;
    QFuture<bool> cancelAll() override;
    QFuture<bool> scheduleWeekly(const platform::WeeklyNotification& n) override;
    QFuture<bool> showNow(int id, const QString& title, const QString& body, const QString& payload) override;

    struct Shown {
        int id;
        QString title, body, payload;
    };

    // Answers.
    bool initResult = true;
    bool holdInit = false;                  // initialize waits until releaseInit()
    std::optional<bool> permission = true;  // absent: the call is dropped without an answer
    bool cancelResult = true;
    int failScheduleFrom = -1;  // the n-th (0-based) schedule and later ones fail
    bool showResult = true;
    void releaseInit();
    bool holdPermission = false;  // requestPermission waits until releasePermission()
    void releasePermission();

    // What was asked.
    int initCalls = 0;
    QList<std::pair<bool, bool>> permissionAsks;
    int cancelCalls = 0;
    QList<platform::WeeklyNotification> scheduled;  // since the last cancelAll
    int scheduleCalls = 0;
    QList<Shown> shown;

private:
    std::shared_ptr<QPromise<bool>> heldInit_;
    std::shared_ptr<QPromise<bool>> heldPermission_;
};
