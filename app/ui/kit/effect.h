#pragma once
// The one transform effect of the kit: scales, moves and fades a widget (children
// included) about its centre, since widgets cannot transform in place. A widget carries
// one effect at a time, so press feedback, entrances and bobbing all share this one. The
// picture of the widget it draws is kept until something inside the widget changes: moving
// it (a floating emoji) renders nothing again.

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QTransform>

class PmEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit PmEffect(QObject* parent = nullptr);
    ~PmEffect() override;

    void setScale(qreal s);
    void setOpacity(qreal o);
    void setOffset(QPointF o);  // translation in pixels
    void setRotation(qreal radians);
    qreal scale() const { return scale_; }
    qreal opacity() const { return opacity_; }
    QPointF offset() const { return offset_; }
    qreal rotation() const { return rotation_; }
    // The transform that draws the widget, in its parent's coordinates.
    QTransform transformFor(const QRectF& widgetBox) const;

    // The effect of a widget, created and installed on first use.
    static PmEffect* of(QWidget* w);
    // Makes w a kept layer: drawn from its kept picture even while the effect changes
    // nothing, for still content over a moving picture (each of the picture's frames then
    // draws one picture, not every widget inside). Content that moves by itself belongs
    // beside such a layer, not in it: any change inside renders all of the layer again.
    static PmEffect* keep(QWidget* w);
    // Gives host one body filling it, margin-free, kept as one layer (keep()), and returns
    // it: the host lays its contents out in the body and paints its own look beneath.
    static QWidget* keptBody(QWidget* host, const QString& name);
    bool keeps() const { return keep_; }
    // Lets the moving picture show up to reach pixels past the widget's box on every side
    // (a shake, a flash), where its parent would cut it: while the effect moves it, the
    // picture is drawn by a layer over the nearest ancestor with that room (at most the
    // page, the window or the view of a scroll area), and nothing is drawn in its place.
    // 0 turns it off.
    void setBleed(qreal reach);
    // The widget the moving picture is drawn over now, or null while it is drawn in place.
    QWidget* bleedHost() const;
    // How often the widget's picture was rendered (tests).
    int renders() const { return renders_; }

    QRectF boundingRectFor(const QRectF& rect) const override;

signals:
    void lookChanged();

protected:
    void draw(QPainter* painter) override;

private:
    bool identity() const;
    void changed();
    // Shows, moves or hides the layer that draws the picture past the box.
    void followBleed();
    friend class PmBleedLayer;
    void paintBleed(QPainter& p, QWidget* layer);
    const QPixmap& picture(QPainter* painter);
    void drawKept(QPainter* painter, const QPixmap& pix) const;
    qreal scale_ = 1;
    qreal opacity_ = 1;
    QPointF offset_;
    qreal rotation_ = 0;
    QRectF shown_;  // the box last drawn, in the widget's coordinates
    bool keep_ = false;
    QPixmap kept_;  // the widget's picture, children included
    QPoint keptAt_;
    QRectF keptBox_;
    int renders_ = 0;
    qreal bleed_ = 0;
    QPointer<QWidget> layer_;
    bool forLayer_ = false;  // drawing the plain picture for the layer
};
