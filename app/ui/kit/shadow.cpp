#include "app/ui/kit/shadow.h"

#include "app/ui/kit/blur.h"
#include "app/ui/kit/effect.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace {
// Room for the transforms of the target and its wrappers (entrance offset, shake, flash).
constexpr qreal kMotionRoom = 20;
const char* const kShadowProperty = "pmShadow";

bool isWrapper(const QWidget* w) { return w && w->property("pmWrapper").toBool(); }

// A plain row that paints nothing of its own (a row of buttons): a shadow it cannot hold
// may lie beneath it, in its parent, and show through it.
bool isBareHolder(const QWidget* w) {
    if (!w || w->metaObject() != &QWidget::staticMetaObject || w->isWindow()) return false;
    if (w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent) || w->property("pmPage").toBool()) return false;
    // Only a single row: in a grid or a column the shadow would reach over the holder's
    // neighbours (a title above a grid of cards) and cut them.
    const auto* row = qobject_cast<const QBoxLayout*>(w->layout());
    if (!row || (row->direction() != QBoxLayout::LeftToRight && row->direction() != QBoxLayout::RightToLeft)) return false;
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return !(area && area->viewport() == w);
}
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

PmShadow* PmShadow::of(const QWidget* target) { return target ? qobject_cast<PmShadow*>(target->property(kShadowProperty).value<QObject*>()) : nullptr; }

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
    if (!target_) return nullptr;
    // Above the target's wrappers, and above bare holders that have no room for the shadow
    // (a row as tall as its buttons would cut their glow at its foot).
    QWidget* top = target_;
    for (;;) {
        QWidget* up = top->parentWidget();
        if (!up) return nullptr;
        if (isWrapper(up)) {
            top = up;
            continue;
        }
        const qreal r = std::ceil(reach_);
        const QRect need = QRectF(QPointF(target_->mapTo(up, QPoint(0, 0))), QSizeF(target_->size())).adjusted(-r, -r, r, r).toAlignedRect();
        if (!isBareHolder(up) || !up->parentWidget() || up->rect().contains(need)) return up;
        top = up;
    }
}

void PmShadow::rehost() {
    if (!target_) return;
    for (const auto& w : chain_) {
        if (!w) continue;
        w->removeEventFilter(this);
        if (auto* e = qobject_cast<PmEffect*>(w->graphicsEffect())) disconnect(e, nullptr, this, nullptr);
    }
    chain_.clear();
    QWidget* h = host();
    QWidget* w = target_;
    for (;;) {
        chain_ << w;
        w->installEventFilter(this);
        // Transforms of the chain move the shadow with them (a bare holder gets no effect
        // of its own for it).
        auto* effect = w == target_ || isWrapper(w) ? PmEffect::of(w) : qobject_cast<PmEffect*>(w->graphicsEffect());
        if (effect)
            connect(effect, &PmEffect::lookChanged, this, [this] {
                follow();
                update();
            });
        if (!w->parentWidget() || w->parentWidget() == h) break;
        w = w->parentWidget();
    }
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
    // Laid out anew (or first laid out): the holder with room may be another one.
    if (host() != h) {
        rehost();
        return;
    }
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
    case QEvent::ParentChange:
        rehost();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        follow();
        break;
    default:
        break;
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
