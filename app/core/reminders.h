#pragma once
// Weekly study reminders shown as local notifications.

#include <QCoroTask>

class Reminders {
public:
    // Prepares the notification service and the local zone, once per run; never throws.
    static QCoro::Task<void> init();
    static bool ready();
    static bool tried();
};
