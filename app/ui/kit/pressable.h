#pragma once
// Press feedback: the widget (children included) shrinks to 96 % about its centre while
// pressed and springs back, each change over 110 ms; a completed tap runs the action.
// Every tappable component of the kit is a Pressable or wraps its content in one.
// Keyboard: Tab reaches it and Space or Return presses it; a ring shows while the
// keyboard focus is on it. Assistive technology sees it as the role below.

#include <QWidget>

#include <functional>

class QVariantAnimation;

// Whether a press from the keyboard or an assistive technology on w may run now: the
// navigation installs it (w not under a sheet, its page not still coming in).
void pmSetPressGate(std::function<bool(const QWidget* w)> gate);

class Pressable : public QWidget {
    Q_OBJECT
public:
    explicit Pressable(QWidget* parent = nullptr);
    // Wraps a child: it fills the pressable.
    Pressable(QWidget* child, std::function<void()> onTap, QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    bool hasTap() const { return bool(onTap_); }
    bool isPressed() const { return pressed_; }
    // Whether taps are taken at all (a busy button refuses them).
    void setTapEnabled(bool enabled);
    bool tapEnabled() const { return tapEnabled_; }

    // Runs the action as a tap would.
    void tap();
    // A press from the keyboard or an assistive technology: the tap, when the control is
    // enabled, shown and the press gate lets it through. False when refused.
    bool press();
    // Whether a tap would run the action now.
    bool reacts() const { return tapEnabled_ && onTap_; }

    // What assistive technology presents it as. Auto: a button while it has an action,
    // else a plain text or group; Button: a button even without one (then disabled).
    enum class Role { Auto, Button, Choice, Toggle, Tab };
    void setRole(Role role) { role_ = role; }
    Role role() const { return role_; }
    // The state of a choice, toggle or tab.
    void setChecked(bool checked);
    bool isChecked() const { return checked_; }
    // The corner radius of the focus ring; negative: half the height (a pill or a circle).
    void setFocusRadius(qreal radius) { focusRadius_ = radius; }
    qreal focusRadius() const;
    // The ring drawn now (only while the keyboard focus is on it), or null.
    QWidget* focusRing() const { return ring_; }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    virtual void pressedChanged() {}

private:
    void setPressed(bool pressed);
    void followTap();

    std::function<void()> onTap_;
    bool pressed_ = false;
    bool tapEnabled_ = true;
    bool checked_ = false;
    Role role_ = Role::Auto;
    qreal focusRadius_ = 16;
    QVariantAnimation* scale_ = nullptr;
    QWidget* ring_ = nullptr;
    // The focus policy this class last set: one set from outside is left alone.
    Qt::FocusPolicy ownPolicy_ = Qt::NoFocus;
};
