#pragma once
// Press feedback: the widget (children included) shrinks to 96 % about its centre while
// pressed and springs back, each change over 110 ms; a completed tap runs the action.
// Every tappable component of the kit is a Pressable or wraps its content in one. Tab
// stops only at one that has an action: a pressable without one (an info card, a count
// chip) takes no keyboard focus until it is given one.

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace kit {

class Pressable : public QWidget {
    Q_OBJECT
public:
    explicit Pressable(QWidget* parent = nullptr);
    // Wraps a child: it fills the pressable.
    Pressable(QWidget* child, std::function<void()> onTap, QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    bool hasTap() const { return bool(onTap_); }
    // A policy set here is kept whatever the action (the one Tab stop of a radio group, keys
    // that the keyboard types itself); until then the focus follows the action: Tab
    // focus with one, none without.
    void setFocusPolicy(Qt::FocusPolicy policy);
    bool isPressed() const { return pressed_; }
    // Whether taps are taken at all (a busy button refuses them).
    void setTapEnabled(bool enabled);
    bool tapEnabled() const { return tapEnabled_; }

    // Runs the action as a tap would.
    void tap();

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    virtual void pressedChanged() {}
    // The shrink of the moment (1 at rest), shown by default through the widget's effect. A
    // widget that must stay opaque to the framework (any graphics effect, even one switched
    // off, makes it transparent, so each of its repaints repaints all beneath it) draws the
    // shrink itself instead.
    virtual void setPressScale(qreal s);
    virtual qreal pressScale() const;

private:
    void setPressed(bool pressed);
    bool reacts() const { return tapEnabled_ && onTap_; }

    std::function<void()> onTap_;
    bool pressed_ = false;
    bool tapEnabled_ = true;
    bool ownFocusPolicy_ = false;
    QVariantAnimation* scale_ = nullptr;
};

}  // namespace kit
