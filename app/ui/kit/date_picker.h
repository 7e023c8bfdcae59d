#pragma once
// The exam-date picker: a calendar in a bottom sheet between a first and a last day. It
// closes its sheet with the day as YYYY-MM-DD, or with nothing when cancelled.

#include "app/ui/kit/sheet_panel.h"

#include <QDate>

#include <optional>

class QCalendarWidget;

namespace kit {

struct DateRange {
    QDate first;
    QDate initial;
    QDate last;
};

// From today to 31 December six years on, opening on the chosen day or today; the first
// day moves back to the chosen one when that lies before today.
DateRange examDateRange(const QDate& today, const std::optional<QDate>& chosen);

class DatePicker : public SheetPanel {
    Q_OBJECT
public:
    explicit DatePicker(const DateRange& range, QWidget* parent = nullptr);
    QCalendarWidget* calendar() const { return calendar_; }

private:
    void choose();
    QCalendarWidget* calendar_;
};

}  // namespace kit
