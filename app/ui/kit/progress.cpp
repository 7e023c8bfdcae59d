/*
 * Draws the pill bar and the round ring and animates the share each one fills. Each widget owns a
 * PmProgressFill, which keeps the target share and the share drawn now, and a clock on the widget
 * moves the drawn share toward the target along an ease-out curve, repainting the widget at each
 * tick. Before the widget is first shown, setValue only records the target. showEvent then calls
 * start, which resets the drawn share to zero and glides it up. Later value changes glide from
 * wherever the drawn share stands at that moment.
 */
#include "app/ui/kit/progress.h"

#include "app/ui/motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

#include <cmath>

namespace {
// NaN or an infinite value becomes 0 instead of going through qBound; 1.3 gives 1 and -0.2 gives
// 0.
qreal clamp01(qreal v) { return std::isfinite(v) ? qBound(0.0, v, 1.0) : 0.0; }
}  // namespace

// --- PmProgressFill ---

PmProgressFill::PmProgressFill(QWidget* owner, qreal value, int ms) : target_(clamp01(value)), clock_(new PmClock(owner, ms)) {
    QObject::connect(clock_, &PmClock::ticked, owner, [this, owner](double v) {
        // v runs over the clock's duration; the drawn share moves from from_ toward target_ by the
        // eased fraction, so a glide that is cut short stays somewhere between the two.
        shown_ = from_ + (target_ - from_) * ease::outCubic(v);
        owner->update();
    });
}

// True only during the first fill. A later setValue clears entering_, and once the clock has
// stopped this reads false even though entering_ is still set.
bool PmProgressFill::entering() const { return entering_ && clock_->isRunning(); }

void PmProgressFill::glideTo(qreal v) {
    // A new glide starts from the share drawn now, not from the old target, so a value that
    // changes mid-glide carries on without a jump.
    from_ = shown_;
    target_ = v;
    clock_->forward(0);
}

void PmProgressFill::setValue(qreal value) {
    value = clamp01(value);
    // Nothing animates before the first show: the value only becomes the target that start will
    // glide to.
    if (!started_) {
        target_ = value;
        return;
    }
    // An unchanged value leaves a running glide alone instead of restarting it.
    if (value != target_) {
        entering_ = false;
        glideTo(value);
    }
}

void PmProgressFill::start() {
    // Later shows, after a hide, keep the current fill and do not refill from nothing.
    if (started_) return;
    started_ = true;
    shown_ = 0;
    entering_ = true;
    glideTo(target_);
}

// --- PmBar ---

PmBar::PmBar(qreal value, PmBarOptions options, QWidget* parent) : QWidget(parent), options_(options), fill_(this, value, 1200) {
    setObjectName(QStringLiteral("bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rounded up, so a fractional height such as 8.5 gives a 9 px widget.
    setFixedHeight(int(std::ceil(options_.height)));
}

QSize PmBar::sizeHint() const { return {120, int(std::ceil(options_.height))}; }

void PmBar::setValue(qreal value) { fill_.setValue(value); }

void PmBar::setColour(std::optional<QColor> colour) {
    options_.colour = colour;
    update();
}

void PmBar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    fill_.start();
}

void PmBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF strip = rect();
    // The ends are half the height round, capped at 99: an 8 px bar gets radius 4, which gives
    // pill ends.
    const qreal r = qMin<qreal>(99, strip.height() / 2);
    QPainterPath pill;
    pill.addRoundedRect(strip, r, r);
    // Clipping to the track's pill keeps the fill's square left corners inside the rounded end.
    p.setClipPath(pill);
    p.fillRect(strip, options_.track);
    const qreal w = strip.width() * clamp01(fill_.shown());
    if (w <= 0) return;
    const QRectF fill(strip.left(), strip.top(), w, strip.height());
    QPainterPath fp;
    // A fill narrower than the height gets a horizontal radius of half its width so the rounded
    // rect stays well formed: w 3 on an 8 px bar gives 1.5.
    fp.addRoundedRect(fill, qMin(r, w / 2), r);
    // Without a colour the gradient spans the whole strip, so the fill's colour at a point depends
    // on its position along the track, not on how far the fill reaches.
    if (options_.colour) p.fillPath(fp, *options_.colour);
    else p.fillPath(fp, Pm::progressGradient(strip));
}

// --- PmRing ---

PmRing::PmRing(qreal value, PmRingOptions options, QWidget* parent) : QWidget(parent), options_(options), fill_(this, value, 1400) {
    setObjectName(QStringLiteral("ring"));
    const int side = int(std::ceil(options_.size));
    setFixedSize(side, side);
    if (options_.child) {
        options_.child->setParent(this);
        options_.child->show();
    }
}

QSize PmRing::sizeHint() const {
    const int side = int(std::ceil(options_.size));
    return {side, side};
}

void PmRing::resizeEvent(QResizeEvent*) {
    if (!options_.child) return;
    // The child keeps its natural size, centred on the ring.
    QSize s = options_.child->sizeHint().boundedTo(size());
    // A child whose height follows its width gets that height, capped at the ring's height.
    if (options_.child->hasHeightForWidth()) s.setHeight(qMin(height(), options_.child->heightForWidth(s.width())));
    options_.child->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void PmRing::setValue(qreal value) { fill_.setValue(value); }

void PmRing::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The child is placed again on each show from its size hint as it stands then, since no resize
    // event may arrive first.
    resizeEvent(nullptr);
    fill_.start();
}

void PmRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal size = qMin(width(), height());
    // The stroke is 11 % of the configured size, about 9.24 px for 84; the box is inset by half a
    // stroke so the pen stays inside the widget.
    const qreal stroke = 0.11 * options_.size;
    const QRectF box(stroke / 2, stroke / 2, size - stroke, size - stroke);
    QPen track(options_.track, stroke);
    p.setPen(track);
    p.drawEllipse(box);
    const qreal share = clamp01(fill_.shown());
    if (share <= 0) return;
    QPen arc(options_.colour, stroke);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // From the top, clockwise (Qt counts angles anticlockwise from three o'clock).
    if (share >= 1) p.drawEllipse(box);
    else p.drawArc(box, 90 * 16, -int(std::lround(share * 360 * 16)));
}
