#pragma once
// Weekly study reminders shown as local notifications of this machine, and the
// machine's time-zone name that the study schedule sends to the server.
// Every operation completes on the UI event loop and never throws: failures give false.

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

class Reminders {
public:
    Reminders() = delete;

    // Prepares the local zone and the notification service, once per run. Every caller
    // waits for that one attempt, also one that arrives while it is still running.
    static QCoro::Task<void> init();
    // True when the platform lets the app notify with alerts and sounds.
    static QCoro::Task<bool> ask();
    // Replaces the weekly reminders with one per weekday in days (0 Sunday … 6 Saturday)
    // at time ("HH:MM", local); an empty list clears them.
    static QCoro::Task<bool> apply(QList<int> days, QString time, int minutes = 15);
    static QCoro::Task<bool> off();
    // Shows the test reminder at once.
    static QCoro::Task<bool> test();
    // Whether weekly reminders are set on this machine; does not wait for init.
    static QCoro::Task<bool> isOn();
    // Asks the platform again for the local zone (the machine may have moved) and, when the
    // notification service was not ready, whether one answers now. The schedule calls it as
    // it opens; an answer that does not come keeps what was known.
    static QCoro::Task<void> refresh();
    // The reminders end with the account (sign-out, deletion): the device's are cancelled,
    // whether or not the service got ready, and "reminders_on" is cleared. True when both held.
    static QCoro::Task<bool> forgetAccount();

    static bool ready();
    static bool tried();
    // The platform's name of the local zone; absent until init obtains it.
    static std::optional<QString> zone();
    // The zone reminders are computed in: the named zone, or UTC when it is unknown.
    static QTimeZone localZone();

    // The body of the weekly reminder.
    static QString weeklyBody(int minutes);

    // Tests: the clock apply reads (null restores the machine's), and a fresh run.
    static void setClock(std::function<QDateTime()> now);
    static void reset();
};
