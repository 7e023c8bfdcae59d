#include "app/ui/kit/effect.h"

#include <QPainter>
#include <QWidget>

PmEffect::PmEffect(QObject* parent) : QGraphicsEffect(parent) { setEnabled(false); }

PmEffect* PmEffect::of(QWidget* w) {
    if (auto* e = qobject_cast<PmEffect*>(w->graphicsEffect())) return e;
    auto* e = new PmEffect(w);
    w->setGraphicsEffect(e);  // the widget owns it
    return e;
}

bool PmEffect::identity() const {
    return qFuzzyCompare(scale_, 1.0) && qFuzzyCompare(opacity_, 1.0) && offset_.isNull() && rotation_ == 0;
}

void PmEffect::changed() {
    // While it changes nothing the effect stays off, so the widget paints directly.
    const bool was = isEnabled();
    setEnabled(!identity());
    auto* w = qobject_cast<QWidget*>(parent());
    if (w && was && !isEnabled()) {
        // Qt repaints the area around an effect turned off, but not the opaque widgets inside
        // it (a filled panel, a picture): they would show what lay under them, or black, until
        // they change. Once, at the end of an entrance or a press.
        const auto opaque = [](const QWidget* x) { return x->autoFillBackground() || x->testAttribute(Qt::WA_OpaquePaintEvent); };
        if (opaque(w)) w->update();
        for (QWidget* c : w->findChildren<QWidget*>())
            if (opaque(c)) c->update();
    }
    QWidget* host = w ? w->parentWidget() : nullptr;
    if (!host) {
        updateBoundingRect();
        update();
    } else {
        // Where the widget was drawn and where it is drawn now, and no more: telling the
        // framework that the bounding box moved repaints all of the parent, so a small
        // bobbing emoji repainted its whole card at every frame.
        const QRectF now = isEnabled() ? boundingRectFor(QRectF(w->rect())) : QRectF(w->rect());
        const QRectF dirty = shown_.isNull() ? now : now.united(shown_);
        shown_ = now;
        host->update(dirty.translated(w->pos()).toAlignedRect().adjusted(-2, -2, 2, 2));
    }
    emit lookChanged();
}

void PmEffect::setScale(qreal s) {
    if (qFuzzyCompare(s, scale_)) return;
    scale_ = s;
    changed();
}

void PmEffect::setOpacity(qreal o) {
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

void PmEffect::setRotation(qreal radians) {
    if (radians == rotation_) return;
    rotation_ = radians;
    changed();
}

QTransform PmEffect::transformFor(const QRectF& box) const {
    const QPointF c = box.center();
    QTransform t;
    t.translate(c.x() + offset_.x(), c.y() + offset_.y());
    if (rotation_ != 0) t.rotateRadians(rotation_);
    t.scale(scale_, scale_);
    t.translate(-c.x(), -c.y());
    return t;
}

QRectF PmEffect::boundingRectFor(const QRectF& rect) const { return transformFor(rect).mapRect(rect).united(rect); }

namespace {
// The part of w inside all its ancestors up to the window, in w's coordinates: what can
// show on screen, whatever the length of the content (a long list in a scroll area).
QRect shownPartOf(const QWidget* w) {
    QRect r = w->rect();
    QPoint at(0, 0);  // w's origin in the coordinates of the ancestor reached
    for (const QWidget* p = w; p && !p->isWindow() && p->parentWidget(); p = p->parentWidget()) {
        at += p->pos();
        r &= p->parentWidget()->rect().translated(-at);
        if (r.isEmpty()) break;
    }
    return r;
}
}  // namespace

void PmEffect::draw(QPainter* painter) {
    if (identity()) {
        drawSource(painter);
        return;
    }
    if (opacity_ <= 0) return;
    auto* w = qobject_cast<QWidget*>(parent());
    const QRectF src = sourceBoundingRect(Qt::LogicalCoordinates);
    const QTransform t = transformFor(src);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setTransform(t, true);
    // Only the part that can show is drawn into the picture: a long card entering renders
    // a viewport's worth, not its whole length, at every frame.
    const QRect shown = w ? shownPartOf(w) : QRect();
    if (w && !shown.isEmpty() && shown != w->rect()) {
        bool invertible = false;
        const QTransform back = t.inverted(&invertible);
        const QRect part = invertible ? back.mapRect(QRectF(shown)).toAlignedRect().adjusted(-2, -2, 2, 2) & w->rect() : QRect();
        // Nothing of it can show (scaled to nothing, or its shown part maps outside it): a
        // picture of no size cannot be painted on.
        if (part.isEmpty()) {
            painter->restore();
            return;
        }
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pix(part.size() * dpr);
        pix.setDevicePixelRatio(dpr);
        pix.fill(Qt::transparent);
        w->render(&pix, QPoint(), QRegion(part), QWidget::DrawChildren);
        painter->drawPixmap(part.topLeft(), pix);
    } else {
        QPoint origin;
        const QPixmap pix = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
        if (!pix.isNull()) painter->drawPixmap(origin, pix);
    }
    painter->restore();
}
