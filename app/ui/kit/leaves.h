#pragma once
// Maple leaves drifting down over a page (the welcome page, the Today hero): painted by
// one widget on one clock, never taking the pointer.

#include <QWidget>

class PmClock;

class PmLeaves : public QWidget {
    Q_OBJECT
public:
    PmLeaves(int count, QWidget* parent);
    // Seconds of drift so far.
    qreal seconds() const { return t_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int count_;
    qreal t_ = 0;
    PmClock* clock_;
};
