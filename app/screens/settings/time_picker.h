#pragma once
// A 24-hour clock-time picker in a bottom sheet; it closes with "HH:MM", or nothing when cancelled.

#include "app/ui/kit/sheet_panel.h"

class QTimeEdit;

class TimePicker : public kit::SheetPanel {
    Q_OBJECT
public:
    TimePicker(int hour, int minute, QWidget* parent = nullptr);
    QTimeEdit* editor() const { return edit_; }
    void choose();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimeEdit* edit_;
};
