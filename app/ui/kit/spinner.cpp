/*
 * Draws an indeterminate circular spinner: a fixed square of the given diameter whose looping 1.4
 * second animation drives a phase from 0 to 1, and each paint derives the arc's start and length
 * from that phase.
 */
#include "app/ui/kit/spinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

PmSpinner::PmSpinner(const QColor& color, qreal diameter, qreal stroke, QWidget* parent) : QWidget(parent), color_(color), diameter_(diameter), stroke_(stroke) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(int(std::ceil(diameter)), int(std::ceil(diameter)));
    setAccessibleName(QStringLiteral("Loading"));
}

void PmSpinner::setColor(const QColor& c) {
    color_ = c;
    update();
}

QSize PmSpinner::sizeHint() const { return {int(std::ceil(diameter_)), int(std::ceil(diameter_))}; }

void PmSpinner::showEvent(QShowEvent*) {
    // The clock runs only while the spinner is on screen.
    if (!clock_) {
        // Made on the first show and kept; each later show restarts it from phase 0.
        clock_ = new QVariantAnimation(this);
        clock_->setStartValue(0.0);
        clock_->setEndValue(1.0);
        clock_->setDuration(1400);
        clock_->setLoopCount(-1);
        connect(clock_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            phase_ = v.toReal();
            update();
        });
    }
    clock_->start();
}

void PmSpinner::hideEvent(QHideEvent*) {
    if (clock_) clock_->stop();
}

void PmSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, stroke_);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    const qreal inset = stroke_ / 2;
    // Inset by half the stroke so the pen's outer edge stays inside the widget.
    const QRectF box(inset, inset, width() - stroke_, height() - stroke_);
    // The arc grows and shrinks while the whole turns, like the platform's indeterminate ring.
    const qreal grow = 0.5 - 0.5 * std::cos(phase_ * 2 * M_PI);
    // At phase 0 grow is 0 and the arc spans 20 degrees; at phase 0.5 grow is 1 and it spans 270.
    const qreal span = 20 + 250 * grow;
    const qreal start = 90 - phase_ * 360 * 2 - grow * 120;
    // Qt angles are sixteenths of a degree; the negative span draws clockwise from start.
    p.drawArc(box, int(start * 16), int(-span * 16));
}
