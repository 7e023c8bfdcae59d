/*
 * Shows a calendar sheet for picking the exam date and returns the pick as an ISO date string.
 * examDateRange sets the sheet's limits from today and any earlier choice. Cancel closes the sheet
 * with no value. Choose and an activated day (double-click or Enter) both close it with the
 * selected date, through the navigator that holds the sheet.
 */
#include "app/screens/first_run/date_picker.h"

#include "app/ui/kit/button.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"
#include "app/ui/navigator.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QTextCharFormat>
#include <QVBoxLayout>

DateRange examDateRange(const QDate& today, const std::optional<QDate>& chosen) {
    // A missing or invalid earlier choice starts the calendar on today.
    const QDate initial = chosen && chosen->isValid() ? *chosen : today;
    // A flow left open past midnight may hold yesterday's date: the range must still contain it.
    const QDate first = std::min(today, initial);
    // The range always ends on 31 December, six years after today's year.
    const QDate last(today.year() + 6, 12, 31);
    // The start moves back to an earlier chosen date so it stays selectable, and a chosen date
    // past the end is pulled back to the last day.
    return {first, std::min(initial, last), last};
}

DatePicker::DatePicker(const DateRange& range, QWidget* parent) : onb::SheetPanel(false, parent) {
    setObjectName(QStringLiteral("datePicker"));
    QVBoxLayout* layout = column();
    layout->addWidget(new PmText(QStringLiteral("Exam date"), Pm::display(22), this));
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("calendar"));
    calendar_->setMinimumDate(range.first);
    calendar_->setMaximumDate(range.last);
    calendar_->setSelectedDate(range.initial);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(false);
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setFont(Pm::text(13).font());
    calendar_->setMinimumHeight(260);
    QTextCharFormat weekend;
    // Weekends get the same ink as weekdays instead of the calendar's own weekend colour.
    weekend.setForeground(Pm::ink);
    calendar_->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar_->setWeekdayTextFormat(Qt::Sunday, weekend);
    layout->addWidget(calendar_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* cancel = new PmButton(
        QStringLiteral("Cancel"),
        [this] {
            if (auto* nav = Navigator::of(this)) nav->close(this);
        },
        {.ghost = true}, this);
    cancel->setObjectName(QStringLiteral("dateCancel"));
    auto* ok = new PmButton(QStringLiteral("Choose"), [this] { choose(); }, {}, this);
    ok->setObjectName(QStringLiteral("dateChoose"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(calendar_, &QCalendarWidget::activated, this, [this] { choose(); });
}

void DatePicker::choose() {
    // Without an enclosing navigator the pick goes nowhere and the sheet stays open.
    if (auto* nav = Navigator::of(this)) nav->close(this, Json(ss(calendar_->selectedDate().toString(Qt::ISODate))));
}
