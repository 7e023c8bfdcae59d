#include "app/ui/kit/shadow.h"

#include "app/ui/kit/blur.h"
#include "app/ui/kit/effect.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace {
// Room for the transforms of the target and its wrappers (entrance offset, shake, flash).
constexpr qreal kMotionRoom = 20;
const char* const kShadowProperty = "pmShadow";

bool isWrapper(const QWidget* w) { return w && w->property("pmWrapper").toBool(); }
}  // namespace

PmShadow::PmShadow(QWidget* target) : QWidget(target), target_(target) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    target->setProperty(kShadowProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // Once hosted elsewhere the shadow is not the target's child: it goes with it all the same.
    connect(target, &QObject::destroyed, this, [this] { deleteLater(); });
}

PmShadow* PmShadow::of(const QWidget* target) {
    return target ? qobject_cast<PmShadow*>(target->property(kShadowProperty).value<QObject*>()) : nullptr;
}

PmShadow* PmShadow::attach(QWidget* target, const PmShadowSpec& spec) {
    PmShadow* s = of(target);
    if (!s) s = new PmShadow(target);
    s->paint_ = nullptr;
    s->setSpec(spec);
    s->rehost();
    return s;
}

PmShadow* PmShadow::attach(QWidget* target, std::function<void(QPainter&, const QRectF&)> paint, qreal reach) {
    PmShadow* s = of(target);
    if (!s) s = new PmShadow(target);
    s->paint_ = std::move(paint);
    s->reach_ = reach;
    s->rehost();
    return s;
}

void PmShadow::setSpec(const PmShadowSpec& spec) {
    spec_ = spec;
    reach_ = pmShadowReach(spec.blur, spec.spread, spec.offset);
    follow();
    update();
}

void PmShadow::setReach(qreal reach) {
    reach_ = reach;
    follow();
}

void PmShadow::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    follow();
    update();
}

QWidget* PmShadow::host() const {
    QWidget* top = target_;
    while (top && isWrapper(top->parentWidget())) top = top->parentWidget();
    return top ? top->parentWidget() : nullptr;
}

void PmShadow::rehost() {
    if (!target_) return;
    for (const auto& w : chain_) {
        if (!w) continue;
        w->removeEventFilter(this);
        if (auto* e = qobject_cast<PmEffect*>(w->graphicsEffect())) disconnect(e, nullptr, this, nullptr);
    }
    chain_.clear();
    QWidget* w = target_;
    for (;;) {
        chain_ << w;
        w->installEventFilter(this);
        // Transforms of the chain move the shadow with them.
        connect(PmEffect::of(w), &PmEffect::lookChanged, this, [this] { follow(); update(); });
        if (!isWrapper(w->parentWidget())) break;
        w = w->parentWidget();
    }
    QWidget* h = w->parentWidget();
    if (!h) {
        if (parentWidget() != target_) setParent(target_);
        hide();
        return;
    }
    if (parentWidget() != h) setParent(h);
    stackUnder(w);
    follow();
}

QRectF PmShadow::targetBoxInHost() const {
    QWidget* h = parentWidget();
    if (!target_ || !h || h == target_) return {};
    return QRectF(QPointF(target_->mapTo(h, QPoint(0, 0))), QSizeF(target_->size()));
}

void PmShadow::follow() {
    QWidget* h = parentWidget();
    if (!target_ || !h || h == target_ || chain_.isEmpty()) return;
    const bool visible = on_ && target_->isVisibleTo(h);
    if (!visible) {
        hide();
        return;
    }
    const qreal room = std::ceil(reach_ + kMotionRoom);
    const QRect g = targetBoxInHost().adjusted(-room, -room, room, room).toAlignedRect();
    if (geometry() != g) setGeometry(g);
    if (isHidden()) {
        show();
        if (chain_.last()) stackUnder(chain_.last());
    }
}

bool PmShadow::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::ParentChange: rehost(); break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide: follow(); break;
    default: break;
    }
    return QObject::eventFilter(watched, e);
}

void PmShadow::paintEvent(QPaintEvent*) {
    QWidget* h = parentWidget();
    if (!target_ || !h || h == target_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Draw in the host's coordinates, under the transforms of the target and its wrappers
    // (innermost first), so the shadow moves, scales and fades with what casts it.
    p.translate(-pos());
    QTransform t;
    qreal opacity = 1;
    for (const auto& w : chain_) {
        if (!w) continue;
        if (auto* e = qobject_cast<PmEffect*>(w->graphicsEffect()); e && e->isEnabled()) {
            const QRectF box(QPointF(w->mapTo(h, QPoint(0, 0))), QSizeF(w->size()));
            t = t * e->transformFor(box);
            opacity *= e->opacity();
        }
    }
    if (opacity <= 0) return;
    p.setTransform(t, true);
    p.setOpacity(opacity);
    const QRectF box = targetBoxInHost();
    if (paint_) paint_(p, box);
    else pmPaintShadow(p, box, spec_.radius, spec_.colour, spec_.blur, spec_.spread, spec_.offset);
}
