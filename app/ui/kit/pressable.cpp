#include "app/ui/kit/pressable.h"

#include "app/ui/kit/effect.h"
#include "app/ui/theme.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

std::function<bool(const QWidget*)>& pressGate() {
    static std::function<bool(const QWidget*)> gate;
    return gate;
}

// The keyboard focus ring: a purple outline with a white inner edge, so it shows on
// light and on purple controls alike. It exists only while the control has the keyboard
// focus, and follows the control's size.
class FocusRing : public QWidget {
public:
    explicit FocusRing(Pressable* owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("pmFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(owner->rect());
        owner->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == owner_ && e->type() == QEvent::Resize) setGeometry(owner_->rect());
        else if (watched == owner_ && e->type() == QEvent::ChildAdded) raise();
        return QWidget::eventFilter(watched, e);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = owner_->focusRadius();
        const QRectF outer = QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Pm::purple, 2.5));
        p.drawRoundedRect(outer, qMax<qreal>(0, r - 1.25), qMax<qreal>(0, r - 1.25));
        p.setPen(QPen(Pm::white, 1.5));
        const QRectF inner = outer.adjusted(2, 2, -2, -2);
        p.drawRoundedRect(inner, qMax<qreal>(0, r - 3.25), qMax<qreal>(0, r - 3.25));
    }

private:
    Pressable* owner_;
};

bool byKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

}  // namespace

void pmSetPressGate(std::function<bool(const QWidget*)> gate) { pressGate() = std::move(gate); }

Pressable::Pressable(QWidget* parent) : QWidget(parent) { setFocusPolicy(ownPolicy_); }

Pressable::Pressable(QWidget* child, std::function<void()> onTap, QWidget* parent) : Pressable(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    setOnTap(std::move(onTap));
}

void Pressable::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    followTap();
}

void Pressable::setTapEnabled(bool enabled) {
    tapEnabled_ = enabled;
    followTap();
}

void Pressable::followTap() {
    setCursor(reacts() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!reacts()) setPressed(false);
    // Tab stops only where a press does something; a busy button keeps a focus it has.
    const Qt::FocusPolicy want = reacts() || hasFocus() ? Qt::TabFocus : Qt::NoFocus;
    if (focusPolicy() == ownPolicy_ && want != ownPolicy_) {
        ownPolicy_ = want;
        setFocusPolicy(want);
    }
}

void Pressable::setPressed(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    if (!scale_) {
        scale_ = new QVariantAnimation(this);
        scale_->setDuration(110);
        scale_->setEasingCurve(QEasingCurve::Linear);
        connect(scale_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { PmEffect::of(this)->setScale(v.toReal()); });
    }
    const qreal from = graphicsEffect() ? PmEffect::of(this)->scale() : 1.0;
    scale_->stop();
    scale_->setStartValue(from);
    scale_->setEndValue(pressed ? 0.96 : 1.0);
    scale_->start();
    pressedChanged();
}

void Pressable::tap() {
    if (!reacts()) return;
    // The action may delete this widget: copy it first and emit only while alive.
    QPointer<Pressable> self(this);
    auto action = onTap_;
    emit tapped();
    if (self && action) action();
}

bool Pressable::press() {
    if (!reacts() || !isEnabled() || !isVisible()) return false;
    if (const auto& gate = pressGate(); gate && !gate(this)) return false;
    tap();
    return true;
}

void Pressable::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        changed.selected = role_ == Role::Tab;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

qreal Pressable::focusRadius() const {
    const qreal half = height() / 2.0;
    return focusRadius_ < 0 ? half : qMin(focusRadius_, half);
}

void Pressable::focusInEvent(QFocusEvent* e) {
    if (byKeyboard(e->reason()) && !ring_) ring_ = new FocusRing(this);
    QWidget::focusInEvent(e);
}

void Pressable::focusOutEvent(QFocusEvent* e) {
    // The window going to the background keeps the ring for when it comes back.
    if (e->reason() != Qt::ActiveWindowFocusReason && ring_) {
        delete ring_;
        ring_ = nullptr;
    }
    QWidget::focusOutEvent(e);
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
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    const bool wasPressed = pressed_;
    setPressed(false);
    if (wasPressed && rect().contains(e->position().toPoint())) tap();
    e->accept();
}

void Pressable::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key repeats: one press is one tap, as a held finger is.
        if (!e->isAutoRepeat()) press();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Pressable::hideEvent(QHideEvent* e) {
    if (pressed_) setPressed(false);
    QWidget::hideEvent(e);
}
