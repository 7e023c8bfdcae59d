#include "app/ui/kit/effect.h"

#include <QPaintEngine>
#include <QPixmapCache>
#include <QPainter>
#include <QVBoxLayout>
#include <QAbstractScrollArea>
#include <QWidget>

#include <cmath>

PmEffect::PmEffect(QObject* parent) : QGraphicsEffect(parent) { setEnabled(false); }

PmEffect::~PmEffect() { delete layer_.data(); }

// Draws an effect's moving picture over an ancestor of its widget, past the widget's
// parent; taps and focus go through to what lies beneath.
class PmBleedLayer : public QWidget {
public:
    PmBleedLayer(PmEffect* effect, QWidget* host) : QWidget(host), effect_(effect) {
        setObjectName(QStringLiteral("pmBleed"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!effect_) return;
        QPainter p(this);
        effect_->paintBleed(p, this);
    }

private:
    QPointer<PmEffect> effect_;
};

PmEffect* PmEffect::of(QWidget* w) {
    if (auto* e = qobject_cast<PmEffect*>(w->graphicsEffect())) return e;
    auto* e = new PmEffect(w);
    w->setGraphicsEffect(e);  // the widget owns it
    return e;
}

PmEffect* PmEffect::keep(QWidget* w) {
    // Kept layers live in the pixmap cache (see picture()): room for a few screens of them,
    // so that one does not push another out and render it again at every frame.
    constexpr int kLayersKb = 32 * 1024;
    if (QPixmapCache::cacheLimit() < kLayersKb) QPixmapCache::setCacheLimit(kLayersKb);
    PmEffect* e = of(w);
    e->keep_ = true;
    e->setEnabled(true);
    return e;
}

QWidget* PmEffect::keptBody(QWidget* host, const QString& name) {
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(host);
    body->setObjectName(name);
    outer->addWidget(body);
    keep(body);
    return body;
}

bool PmEffect::identity() const { return qFuzzyCompare(scale_, 1.0) && qFuzzyCompare(opacity_, 1.0) && offset_.isNull() && rotation_ == 0; }

void PmEffect::changed() {
    // While it changes nothing the effect stays off, so the widget paints directly.
    const bool was = isEnabled();
    setEnabled(keep_ || !identity());
    if (!isEnabled()) kept_ = QPixmap();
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
    followBleed();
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

const QPixmap& PmEffect::picture(QPainter* painter) {
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    // The framework holds the source's picture in the pixmap cache too, and drops it there at
    // any update inside the widget (or when the cache needs the room): ours is then the only
    // reference left, and the picture is rendered anew. While nothing inside changes, a move,
    // a fade or a repaint of what lies around draws the same picture.
    if (kept_.isNull() || kept_.isDetached() || kept_.devicePixelRatio() != dpr || keptBox_ != box) {
        kept_ = sourcePixmap(Qt::LogicalCoordinates, &keptAt_, QGraphicsEffect::NoPad);
        keptBox_ = box;
        ++renders_;
    }
    return kept_;
}

void PmEffect::draw(QPainter* painter) {
    if ((identity() && !keep_) || forLayer_) {
        drawSource(painter);
        return;
    }
    if (layer_ && layer_->isVisible()) return;  // the layer draws it, past the box
    if (opacity_ <= 0) return;
    auto* w = qobject_cast<QWidget*>(parent());
    const QRectF src = sourceBoundingRect(Qt::LogicalCoordinates);
    const QTransform t = transformFor(src);
    painter->save();
    if (!identity()) painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setTransform(t, true);
    // Only the part that can show is drawn into the picture: a long card entering renders
    // a viewport's worth, not its whole length, at every frame. A layer is kept whole.
    const QRect shown = w && !keep_ ? shownPartOf(w) : QRect();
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
        const QPixmap& pix = picture(painter);
        if (!pix.isNull()) drawKept(painter, pix);
    }
    painter->restore();
}

void PmEffect::drawKept(QPainter* painter, const QPixmap& pix) const {
    const QTransform dt = painter->deviceTransform();
    const QRegion clip = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
    bool invertible = false;
    const QTransform back = dt.inverted(&invertible);
    // A layer repainted in scattered parts (leaves passing over it) is copied part by part:
    // one copy of all of it through a clip of many pieces costs several times as much.
    if (clip.rectCount() <= 1 || dt.type() > QTransform::TxScale || !invertible) {
        painter->drawPixmap(keptAt_, pix);
        return;
    }
    const qreal dpr = pix.devicePixelRatio();
    const QRectF whole(keptAt_, QSizeF(pix.size()) / dpr);
    for (const QRect& r : clip) {
        const QRectF part = back.mapRect(QRectF(r)) & whole;
        if (part.isEmpty()) continue;
        const QRectF from((part.topLeft() - whole.topLeft()) * dpr, part.size() * dpr);
        painter->drawPixmap(part, pix, from);
    }
}

namespace {
// Ancestors that clip what lies inside them by design, or that hold a whole page: the
// picture of an effect goes no further up than they.
bool stopsBleed(const QWidget* w) {
    if (w->isWindow() || w->property("pmPage").toBool()) return true;
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}
}  // namespace

void PmEffect::setBleed(qreal reach) {
    bleed_ = qMax<qreal>(0, reach);
    followBleed();
}

QWidget* PmEffect::bleedHost() const { return layer_ && layer_->isVisible() ? layer_->parentWidget() : nullptr; }

void PmEffect::followBleed() {
    auto* w = qobject_cast<QWidget*>(parent());
    const bool moving = w && bleed_ > 0 && isEnabled() && !identity() && w->isVisible();
    if (!moving) {
        if (layer_ && layer_->isVisible()) {
            layer_->hide();
            // The widget draws itself in place again: all of it, at once.
            if (w) w->update();
        }
        return;
    }
    // The nearest ancestor with room for the picture on every side.
    const QRect room = w->rect().adjusted(-int(std::ceil(bleed_)), -int(std::ceil(bleed_)), int(std::ceil(bleed_)), int(std::ceil(bleed_)));
    QWidget* host = w->parentWidget();
    while (host && !stopsBleed(host) && !host->rect().contains(room.translated(w->mapTo(host, QPoint(0, 0))))) host = host->parentWidget();
    if (!host) return;
    if (!layer_ || layer_->parentWidget() != host) {
        delete layer_.data();
        layer_ = new PmBleedLayer(this, host);
    }
    const QRect box = boundingRectFor(QRectF(w->rect())).toAlignedRect().adjusted(-2, -2, 2, 2);
    const QRect at = box.translated(w->mapTo(host, QPoint(0, 0))) & host->rect();
    if (layer_->geometry() != at) layer_->setGeometry(at);
    if (!layer_->isVisible()) {
        layer_->show();
        w->update();  // what it drew in place goes
    }
    layer_->raise();
    layer_->update();
}

void PmEffect::paintBleed(QPainter& p, QWidget* layer) {
    auto* w = qobject_cast<QWidget*>(parent());
    QWidget* host = layer->parentWidget();
    if (!w || !host || !w->isVisible() || !host->isAncestorOf(w)) {
        // The widget went (hidden, or moved into another parent) while it moved: the layer
        // goes, and the widget draws itself in place when it shows again.
        QMetaObject::invokeMethod(
            layer, [layer] { layer->hide(); }, Qt::QueuedConnection);
        return;
    }
    if (opacity_ <= 0) return;
    const qreal dpr = layer->devicePixelRatioF();
    // The widget's plain picture, children included, drawn under the transform.
    QPixmap pix(w->size() * dpr);
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    forLayer_ = true;
    w->render(&pix, QPoint(), QRegion(w->rect()), QWidget::DrawChildren);
    forLayer_ = false;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(w->mapTo(host, QPoint(0, 0)) - layer->pos());
    p.setTransform(transformFor(QRectF(w->rect())), true);
    p.setOpacity(opacity_);
    p.drawPixmap(0, 0, pix);
}
