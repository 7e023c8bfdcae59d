#pragma once
// The exam-date picker: a calendar in a bottom sheet between a first and a last day.

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;

struct DateRange {
    QDate first;
    QDate initial;
    QDate last;
};

// From today to 31 December six years on, opening on the chosen day or today; the first
// day moves back to the chosen one when that lies before today.
DateRange examDateRange(const QDate& today, const std::optional<QDate>& chosen);

class DatePicker : public QWidget {
    Q_OBJECT
public:
    DatePicker(const DateRange& range, QWidget* parent = nullptr);
    QCalendarWidget* calendar() const { return calendar_; }
    QSize sizeHint() const override;

    // Opens the picker over context's window; picked runs with the day, or none when cancelled.
    static DatePicker* open(QWidget* context, const DateRange& range, std::function<void(std::optional<QDate>)> picked);

private:
    void choose();
    QCalendarWidget* calendar_;
};
