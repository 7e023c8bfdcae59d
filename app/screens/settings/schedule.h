#pragma once
// The study plan: which weekdays, at what time and for how long, what that adds up to
// over a year, saved on the server; and weekly reminders on this device, switched on
// and off here. Each action reads the days, time and minutes once, when it starts, so
// that what the server stores and what the device schedules always agree.

#include "app/base/json.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class GameFrame;
namespace kit {
class GmChip;
}  // namespace kit
class PmBusyKey;
class PmButton;
class PmText;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

// The page: the loader on "/api/schedule" with the body below.
class ScheduleScreen : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleScreen(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

private:
    GameFrame* frame_;
};

class ScheduleBody : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleBody(const Json& schedule, QWidget* parent = nullptr);

    const QList<int>& days() const { return days_; }
    QString time() const { return time_; }
    int minutes() const { return minutes_; }
    QString busy() const;
    bool remindersOn() const { return remindersOn_; }
    bool canNotify() const { return canNotify_; }
    bool prepared() const { return prepared_; }

    void toggleDay(int day);
    void setTime(const QString& time);
    void setMinutes(int minutes);

    QCoro::Task<void> save();
    // Asks, sets the device's reminders, then stores the plan: each step only while the page lives.
    QCoro::Task<void> turnOn();
    void turnOff();
    void test();
    void pickTime();

    // "5 days a week, 15 minutes: about 65 hours of French a year. Time zone: UTC."
    static QString summary(const QList<int>& days, int minutes, const QString& zone);
    // The zone reminders are computed in and the plan is sent with.
    static QString zoneName();

private:
    class DayToggle;
    class TimeBox;
    struct Plan {
        QList<int> days;
        QString time;
        int minutes;
    };
    Plan plan() const { return {days_, time_, minutes_}; }
    void prepare();
    // Stores the plan on the server; throws as the server client does.
    static QCoro::Task<void> put(Plan p);
    void build();
    void render();

    QList<int> days_{1, 2, 3, 4, 5};
    QString time_ = QStringLiteral("18:00");
    int minutes_ = 15;
    PmBusyKey* busy_;
    bool remindersOn_ = false;
    bool canNotify_ = false;
    bool prepared_ = false;
    QScrollArea* scroll_;
    // The widgets that stay; render() sets the plan, the busy action and the reminders on them.
    struct View {
        QList<QPair<int, DayToggle*>> days;
        TimeBox* time = nullptr;
        QList<QPair<int, kit::GmChip*>> chips;
        PmText* summary = nullptr;
        PmButton* save = nullptr;
        PmText* line = nullptr;
        QVBoxLayout* remind = nullptr;
        QSpacerItem* gapAbove = nullptr;
        PmButton* on = nullptr;
        PmButton* test = nullptr;
        QSpacerItem* gapBetween = nullptr;
        PmButton* off = nullptr;
    } view_;
};
