#include "app/ui/kit/progress.h"

#include "app/ui/motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

#include <cmath>

namespace {
qreal clamp01(qreal v) { return std::isfinite(v) ? qBound(0.0, v, 1.0) : 0.0; }
}  // namespace

// --- PmBar ---

PmBar::PmBar(qreal value, PmBarOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)), target_(clamp01(value)) {
    setObjectName(QStringLiteral("bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(options_.height)));
    clock_ = new PmClock(this, 1200);
    connect(clock_, &PmClock::ticked, this, [this](double v) {
        shown_ = from_ + (target_ - from_) * ease::outCubic(v);
        update();
    });
}

QSize PmBar::sizeHint() const { return {120, int(std::ceil(options_.height))}; }

bool PmBar::entering() const { return entering_ && clock_->isRunning(); }

void PmBar::animateTo(qreal v) {
    from_ = shown_;
    target_ = v;
    clock_->forward(0);
}

void PmBar::setValue(qreal value) {
    value = clamp01(value);
    if (!started_) {
        target_ = value;
        return;
    }
    if (value != target_) {
        entering_ = false;
        animateTo(value);
    }
}

void PmBar::setColour(std::optional<QColor> colour) {
    options_.colour = colour;
    update();
}

void PmBar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (started_) return;
    started_ = true;
    shown_ = 0;
    entering_ = true;
    animateTo(target_);
}

void PmBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF strip = rect();
    const qreal r = qMin<qreal>(99, strip.height() / 2);
    QPainterPath pill;
    pill.addRoundedRect(strip, r, r);
    p.setClipPath(pill);
    p.fillRect(strip, options_.track);
    const qreal w = strip.width() * clamp01(shown_);
    if (w <= 0) return;
    const QRectF fill(strip.left(), strip.top(), w, strip.height());
    QPainterPath fp;
    fp.addRoundedRect(fill, qMin(r, w / 2), r);
    if (options_.colour) p.fillPath(fp, *options_.colour);
    else p.fillPath(fp, Pm::progressGradient(strip));
}

// --- PmRing ---

PmRing::PmRing(qreal value, PmRingOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)), target_(clamp01(value)) {
    setObjectName(QStringLiteral("ring"));
    const int side = int(std::ceil(options_.size));
    setFixedSize(side, side);
    if (options_.child) {
        options_.child->setParent(this);
        options_.child->show();
    }
    clock_ = new PmClock(this, 1400);
    connect(clock_, &PmClock::ticked, this, [this](double v) {
        shown_ = from_ + (target_ - from_) * ease::outCubic(v);
        update();
    });
}

QSize PmRing::sizeHint() const {
    const int side = int(std::ceil(options_.size));
    return {side, side};
}

void PmRing::resizeEvent(QResizeEvent*) {
    if (!options_.child) return;
    // The child keeps its natural size, centred on the ring.
    QSize s = options_.child->sizeHint().boundedTo(size());
    if (options_.child->hasHeightForWidth()) s.setHeight(qMin(height(), options_.child->heightForWidth(s.width())));
    options_.child->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

bool PmRing::entering() const { return entering_ && clock_->isRunning(); }

void PmRing::animateTo(qreal v) {
    from_ = shown_;
    target_ = v;
    clock_->forward(0);
}

void PmRing::setValue(qreal value) {
    value = clamp01(value);
    if (!started_) {
        target_ = value;
        return;
    }
    if (value != target_) {
        entering_ = false;
        animateTo(value);
    }
}

void PmRing::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    resizeEvent(nullptr);
    if (started_) return;
    started_ = true;
    shown_ = 0;
    entering_ = true;
    animateTo(target_);
}

void PmRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal size = qMin(width(), height());
    const qreal stroke = 0.11 * options_.size;
    const QRectF box(stroke / 2, stroke / 2, size - stroke, size - stroke);
    QPen track(options_.track, stroke);
    p.setPen(track);
    p.drawEllipse(box);
    const qreal share = clamp01(shown_);
    if (share <= 0) return;
    QPen arc(options_.colour, stroke);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // From the top, clockwise (Qt counts angles anticlockwise from three o'clock).
    if (share >= 1) p.drawEllipse(box);
    else p.drawArc(box, 90 * 16, -int(std::lround(share * 360 * 16)));
}
