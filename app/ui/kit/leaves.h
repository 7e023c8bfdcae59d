#pragma once
// Maple leaves drifting down over a page (the welcome page, the Today hero): painted by
// one widget on one clock, never taking the pointer. Each leaf is a cached emoji pixmap
// turned and faded by the painter, and a tick repaints only where the leaves were and are.

#include <QPointF>
#include <QRect>
#include <QVector>
#include <QWidget>

#include <functional>

class PmClock;

class PmLeaves : public QWidget {
    Q_OBJECT
public:
    PmLeaves(int count, QWidget* parent);
    // Seconds of drift so far.
    qreal seconds() const { return t_; }
    // Sets the drift by hand (pictures and benchmarks; the clock sets it while shown).
    void setSeconds(qreal t);
    // The part of this widget that opaque widgets above it hide, asked at each tick: a
    // leaf passing there repaints nothing (and none of what lies above).
    void setCovered(std::function<QRegion()> covered);

    struct Leaf {
        QPointF centre;
        qreal size = 0;     // emoji size in pixels
        qreal degrees = 0;  // turn
        qreal opacity = 1;
        bool maple = true;  // 🍁, else 🍂
    };
    // Leaf i of count at time t over a width, falling a window's height.
    static Leaf leafAt(int i, int count, qreal t, qreal width, qreal fallHeight);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QRect boxOf(const Leaf& leaf) const;
    void refresh();
    int count_;
    qreal t_ = 0;
    PmClock* clock_;
    QVector<QRect> shown_;  // where each leaf was last painted
    std::function<QRegion()> covered_;
};
