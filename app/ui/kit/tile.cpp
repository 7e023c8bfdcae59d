/*
 * Paints a rounded square in the fill colour with the emoji centred, renders it once into a pixmap
 * sized for the widget and its device pixel ratio, and then only copies that pixmap. setFill drops
 * the pixmap so the next paint rebuilds it, while setOpacity only repaints because opacity is
 * applied when the pixmap is copied.
 */
#include "app/ui/kit/tile.h"

#include "app/ui/kit/glyphs.h"
#include "app/ui/theme.h"

#include <QPainter>

#include <cmath>

PmTile::PmTile(const QString& emoji, const QColor& fill, PmTileOptions options, QWidget* parent) : QWidget(parent), emoji_(emoji), fill_(fill), options_(options) {
    setFixedSize(options_.side, options_.side);
}

void PmTile::setFill(const QColor& fill) {
    if (fill == fill_) return;
    fill_ = fill;
    picture_ = {};
    update();
}

void PmTile::setOpacity(qreal opacity) {
    opacity = qBound(0.0, opacity, 1.0);
    if (qFuzzyCompare(opacity, opacity_)) return;
    opacity_ = opacity;
    update();
}

void PmTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    // The pixmap is rebuilt on first paint, after a fill change, on resize, or when the window
    // reaches a screen with another pixel ratio.
    if (picture_.isNull() || pictureDpr_ != dpr || pictureSize_ != size()) {
        QPixmap pix(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))));
        pix.setDevicePixelRatio(dpr);
        pix.fill(Qt::transparent);
        QPainter t(&pix);
        t.setRenderHint(QPainter::Antialiasing);
        t.setPen(Qt::NoPen);
        t.setBrush(fill_);
        t.drawRoundedRect(QRectF(rect()), options_.radius, options_.radius);
        // Through the glyph cache: a colour emoji is decoded once, not at every paint.
        PmGlyphs::draw(t, QRectF(rect()), emoji_, Pm::text(options_.emojiSize).withColor(Pm::ink));
        t.end();
        picture_ = pix;
        pictureSize_ = size();
        pictureDpr_ = dpr;
    }
    p.setOpacity(opacity_);
    p.drawPixmap(QPointF(0, 0), picture_);
}
