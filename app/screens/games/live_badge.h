#pragma once
// The small "LIVE" badge of a game that opens a live conversation: a coral dot that
// fades to a quarter and back, 700 ms each way, while the badge is shown.

#include <QWidget>

class PmClock;

class LiveBadge : public QWidget {
    Q_OBJECT
public:
    explicit LiveBadge(QWidget* parent = nullptr);
    qreal dotOpacity() const;
    PmClock* clock() const { return clock_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PmClock* clock_;
};
