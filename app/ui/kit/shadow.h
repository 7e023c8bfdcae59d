#pragma once
// A soft shadow painted outside a widget's own box. Widgets cannot paint beyond their
// rectangle, so the shadow is a sibling placed under the target (or under the outermost
// Pop/Fx/Bob wrapper around it) that follows its geometry, visibility and transform.

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

struct PmShadowSpec {
    QColor colour;
    qreal blur = 0;    // blur radius
    qreal spread = 0;  // negative shrinks the shape
    QPointF offset;
    qreal radius = 0;  // corner radius of the shape (half the side for a circle)
};

class PmShadow : public QWidget {
    Q_OBJECT
public:
    // The shadow of target's box; replaces one already attached.
    static PmShadow* attach(QWidget* target, const PmShadowSpec& spec);
    // A shadow drawn by the caller: paint gets the target's box in shadow coordinates;
    // reach is how far it may draw beyond the box.
    static PmShadow* attach(QWidget* target, std::function<void(QPainter&, const QRectF&)> paint, qreal reach);
    static PmShadow* of(const QWidget* target);

    void setSpec(const PmShadowSpec& spec);
    const PmShadowSpec& spec() const { return spec_; }
    void setReach(qreal reach);
    // Hidden shadows paint nothing (a dimmed button has no glow).
    void setOn(bool on);
    bool isOn() const { return on_; }
    QWidget* target() const { return target_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit PmShadow(QWidget* target);
    void follow();
    void rehost();
    QWidget* host() const;
    QRectF targetBoxInHost() const;

    QPointer<QWidget> target_;
    QList<QPointer<QWidget>> chain_;  // target and its wrappers, watched for moves
    PmShadowSpec spec_;
    std::function<void(QPainter&, const QRectF&)> paint_;
    qreal reach_ = 0;
    bool on_ = true;
};
