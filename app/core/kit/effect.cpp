/*
 * A graphics effect that scales a widget about its centre, shifts it and fades it; of() finds or
 * makes the one instance per widget, and each setter ends in changed(). While nothing is altered
 * the effect is disabled and draw passes the source straight through; otherwise draw paints a
 * pixmap of the widget through a transformed painter, and boundingRectFor widens the repaint area
 * to cover the grown, shifted picture.
 */
#include "app/core/kit/effect.h"

#include <QPainter>
#include <QWidget>

// Starts disabled, as changed() leaves an effect that alters nothing.
PmEffect::PmEffect(QObject* parent) : QGraphicsEffect(parent) { setEnabled(false); }

// A widget already holding a PmEffect gets it back; any other effect it holds is replaced by the
// new one.
PmEffect* PmEffect::of(QWidget* w) {
    if (auto* e = qobject_cast<PmEffect*>(w->graphicsEffect())) return e;
    auto* e = new PmEffect(w);
    w->setGraphicsEffect(e);  // the widget owns it
    return e;
}

bool PmEffect::identity() const { return qFuzzyCompare(scale_, 1.0) && qFuzzyCompare(opacity_, 1.0) && offset_.isNull(); }

void PmEffect::changed() {
    // While it changes nothing the effect stays off, so the widget paints directly.
    setEnabled(!identity());
    // The bounding rect depends on scale and offset, so it is refreshed before the repaint.
    updateBoundingRect();
    update();
}

void PmEffect::setScale(qreal s) {
    // An unchanged value returns early, so no repaint is asked for.
    if (qFuzzyCompare(s, scale_)) return;
    scale_ = s;
    changed();
}

void PmEffect::setOpacity(qreal o) {
    // Clamped first, so 1.4 is stored as 1 and matches an opacity already at 1.
    o = qBound(0.0, o, 1.0);
    if (qFuzzyCompare(o, opacity_)) return;
    opacity_ = o;
    changed();
}

void PmEffect::setOffset(QPointF o) {
    if (o == offset_) return;
    offset_ = o;
    changed();
}

QRectF PmEffect::boundingRectFor(const QRectF& rect) const {
    const QPointF c = rect.center();
    // A scale below 1 still reserves the widget's own rect: a 100x40 rect at scale 1.2 grows to
    // 120x48 about its centre, then moves by the offset, and the union keeps the original rect
    // covered.
    const qreal s = qMax<qreal>(scale_, 1.0);
    QRectF scaled(c.x() - rect.width() * s / 2, c.y() - rect.height() * s / 2, rect.width() * s, rect.height() * s);
    return scaled.translated(offset_).united(rect);
}

void PmEffect::draw(QPainter* painter) {
    if (identity()) {
        drawSource(painter);
        return;
    }
    // Fully transparent: nothing is painted.
    if (opacity_ <= 0) return;
    QPoint origin;
    const QPixmap pix = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (pix.isNull()) return;
    const QRectF src = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF c = src.center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * opacity_);
    // Scale about the source's centre, then shift: a point p lands at c + offset + (p - c) *
    // scale.
    painter->translate(c + offset_);
    painter->scale(scale_, scale_);
    painter->translate(-c);
    painter->drawPixmap(origin, pix);
    painter->restore();
}
