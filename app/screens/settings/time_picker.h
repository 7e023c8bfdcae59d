#pragma once
// A 24-hour clock-time picker in a bottom sheet; it closes with "HH:MM", or nothing when cancelled.

#include <QWidget>

class QTimeEdit;

class TimePicker : public QWidget {
    Q_OBJECT
public:
    TimePicker(int hour, int minute, QWidget* parent = nullptr);
    QTimeEdit* editor() const { return edit_; }
    void choose();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimeEdit* edit_;
};
