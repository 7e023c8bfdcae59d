#include "app/ui/kit/date_picker.h"

#include "app/ui/kit/sheet_choice.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"
#include "app/ui/navigator.h"

#include "app/ui/kit/icon.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QToolButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace kit {

DateRange examDateRange(const QDate& today, const std::optional<QDate>& chosen) {
    const QDate initial = chosen && chosen->isValid() ? *chosen : today;
    // A flow left open past midnight may hold yesterday's date: the range must still contain it.
    const QDate first = std::min(today, initial);
    const QDate last(today.year() + 6, 12, 31);
    return {first, std::min(initial, last), last};
}

namespace {

// The month arrows, painted with the kit's back icon (mirrored for the next month).
QIcon arrow(bool next) {
    const qreal dpr = 2;
    QPixmap pm(QSize(20, 20) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (next) p.setTransform(QTransform(-1, 0, 0, 1, 20, 0));
    PmIcon::paint(p, PmIcon::Kind::back, QRectF(0, 0, 20, 20), Pm::ink);
    return QIcon(pm);
}

// The stock calendar in the kit's palette and type: ink on white, purple for the chosen
// day, and the days that cannot be picked greyed.
void styleCalendar(QCalendarWidget* c, const DateRange& range) {
    const QString ink = Pm::ink.name(), muted = Pm::muted.name(), purple = Pm::purple.name(), lilac = Pm::lilac.name();
    c->setStyleSheet(QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: white; }"
                                    "QCalendarWidget QToolButton { color: %1; background: transparent; border: none; border-radius: 10px;"
                                    " padding: 4px 8px; font-weight: 800; }"
                                    "QCalendarWidget QToolButton:hover { background: %4; }"
                                    "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }"
                                    "QCalendarWidget QMenu { background: white; color: %1; }"
                                    "QCalendarWidget QSpinBox { color: %1; background: white; border: 1px solid %4; border-radius: 8px; }"
                                    "QCalendarWidget QAbstractItemView { background: white; color: %1; outline: 0;"
                                    " selection-background-color: %3; selection-color: white; }"
                                    "QCalendarWidget QAbstractItemView:disabled { color: %2; }")
                         .arg(ink, muted, purple, lilac));
    // Drawn arrows say nothing to a reader: each is named for where it goes.
    if (auto* prev = c->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        prev->setIcon(arrow(false));
        prev->setAccessibleName(QStringLiteral("Previous month"));
    }
    if (auto* next = c->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(arrow(true));
        next->setAccessibleName(QStringLiteral("Next month"));
    }
    QTextCharFormat header;
    header.setForeground(Pm::muted);
    header.setFontWeight(QFont::Bold);
    header.setBackground(Pm::white);
    c->setHeaderTextFormat(header);
    QTextCharFormat day;
    day.setForeground(Pm::ink);
    for (Qt::DayOfWeek d : {Qt::Saturday, Qt::Sunday}) c->setWeekdayTextFormat(d, day);
    // The grid shows up to six weeks around a month: grey every day it may show beyond the range.
    QTextCharFormat out;
    out.setForeground(Pm::alpha(Pm::muted, 0.4));
    for (int i = 1; i <= 42; ++i) {
        c->setDateTextFormat(range.first.addDays(-i), out);
        c->setDateTextFormat(range.last.addDays(i), out);
    }
}

}  // namespace

DatePicker::DatePicker(const DateRange& range, QWidget* parent) : SheetPanel(false, parent) {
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
    styleCalendar(calendar_, range);
    layout->addWidget(calendar_);
    layout->addLayout(pmSheetChoice(this, QStringLiteral("date"), [this] { choose(); }));
    connect(calendar_, &QCalendarWidget::activated, this, [this] { choose(); });
}

void DatePicker::choose() {
    if (auto* nav = Navigator::of(this)) nav->close(this, Json(ss(calendar_->selectedDate().toString(Qt::ISODate))));
}

}  // namespace kit
