#include "app/ui/kit/pressable.h"

#include "app/ui/kit/accessible.h"
#include "app/ui/kit/effect.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kit {

Pressable::Pressable(QWidget* parent) : QWidget(parent) { QWidget::setFocusPolicy(Qt::NoFocus); }

Pressable::Pressable(QWidget* child, std::function<void()> onTap, QWidget* parent) : Pressable(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    setOnTap(std::move(onTap));
}

void Pressable::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    // Tab focus only, as a phone's controls: a click or a tap leaves the focus where it was.
    // A busy control (taps refused for now) stays a stop, so that the keyboard keeps it.
    if (!ownFocusPolicy_) QWidget::setFocusPolicy(onTap_ ? Qt::TabFocus : Qt::NoFocus);
    setCursor(reacts() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!reacts()) setPressed(false);
}

void Pressable::setFocusPolicy(Qt::FocusPolicy policy) {
    ownFocusPolicy_ = true;
    QWidget::setFocusPolicy(policy);
}

void Pressable::setTapEnabled(bool enabled) {
    tapEnabled_ = enabled;
    setCursor(reacts() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!reacts()) setPressed(false);
}

void Pressable::setPressed(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    if (!scale_) {
        scale_ = new QVariantAnimation(this);
        scale_->setDuration(110);
        scale_->setEasingCurve(QEasingCurve::Linear);
        connect(scale_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPressScale(v.toReal()); });
    }
    const qreal from = pressScale();
    scale_->stop();
    scale_->setStartValue(from);
    scale_->setEndValue(pressed ? 0.96 : 1.0);
    scale_->start();
    pressedChanged();
}

void Pressable::setPressScale(qreal s) { PmEffect::of(this)->setScale(s); }

qreal Pressable::pressScale() const {
    auto* e = qobject_cast<PmEffect*>(graphicsEffect());
    return e ? e->scale() : 1.0;
}

void Pressable::tap() {
    if (!reacts()) return;
    // The action may delete this widget: copy it first and emit only while alive.
    QPointer<Pressable> self(this);
    auto action = onTap_;
    emit tapped();
    if (self && action) action();
}

void Pressable::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !reacts()) return QWidget::mousePressEvent(e);
    setPressed(true);
    e->accept();
}

void Pressable::mouseMoveEvent(QMouseEvent* e) {
    // Leaving the box while held cancels the tap, as on a touch screen.
    if (pressed_ && !rect().contains(e->position().toPoint())) setPressed(false);
    QWidget::mouseMoveEvent(e);
}

void Pressable::mouseReleaseEvent(QMouseEvent* e) {
    // A release whose press this did not take (it has no action) belongs to the parent that
    // took it, as a card holding a label chip: kept here, it would leave that card pressed.
    if (e->button() != Qt::LeftButton || (!pressed_ && !reacts())) return QWidget::mouseReleaseEvent(e);
    const bool wasPressed = pressed_;
    setPressed(false);
    if (wasPressed && rect().contains(e->position().toPoint())) tap();
    e->accept();
}

void Pressable::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && reacts()) {
        // A held key repeats: one press is one tap, as a held finger is.
        if (!e->isAutoRepeat()) pmPress(this);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Pressable::hideEvent(QHideEvent* e) {
    if (pressed_) setPressed(false);
    QWidget::hideEvent(e);
}

}  // namespace kit
