#pragma once
// The frosted panel laid over pictures and dark scenes: what lies behind it is blurred
// (sigma 14), under a translucent fill and a thin border. Texts inside whose style leaves
// the colour unset (PmText with an invalid colour) take ink (light) or white (dark).

#include <QImage>
#include <QMargins>
#include <QWidget>

#include <functional>

namespace kit {
class Glass;
}  // namespace kit

class QPainter;
class QVBoxLayout;

struct PmCorners {
    qreal topLeft = 20, topRight = 20, bottomRight = 20, bottomLeft = 20;
    PmCorners() = default;
    PmCorners(qreal all) : topLeft(all), topRight(all), bottomRight(all), bottomLeft(all) {}  // NOLINT: implicit on purpose
    PmCorners(qreal tl, qreal tr, qreal br, qreal bl) : topLeft(tl), topRight(tr), bottomRight(br), bottomLeft(bl) {}
};

namespace kit {

struct GlassOptions {
    QMargins padding{14, 14, 14, 14};
    bool light = false;
    PmCorners radius{20};
    // Paints what lies behind the panel, already frosted, in the panel's coordinates, and
    // answers true; for an owner that can frost its backdrop once (a picture under a moving
    // camera) instead of the panel rendering and blurring it at every paint. False, or
    // none: the panel does it itself.
    std::function<bool(QPainter&, const Glass& panel)> backdrop;
    // What the panel holds is drawn as one kept layer (PmEffect::keep): for a panel over a
    // moving picture, which repaints it at each of the picture's frames, holding nothing
    // that moves by itself (that would render all of the layer again at its every frame).
    bool kept = false;
};

class Glass : public QWidget {
    Q_OBJECT
public:
    explicit Glass(QWidget* child = nullptr, GlassOptions options = {}, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }
    bool isLight() const { return options_.light; }
    // The colour texts inside take by default.
    QColor textColour() const;
    // Drops the blurred backdrop so that it is made again at the next paint (the
    // backdrop changed under a still panel).
    void refreshBackdrop();
    // All of it but its rounded corners: where a given backdrop and the fill paint it wholly.
    QRegion solidArea() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;

private:
    QImage backdrop();
    GlassOptions options_;
    QVBoxLayout* column_;
    QImage blurred_;
    QImage chrome_;  // the translucent fill and the border, drawn once per size
    bool grabbing_ = false;
};

}  // namespace kit
