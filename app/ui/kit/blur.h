#pragma once
// Gaussian-like blur of an image (three box passes), used by soft shadows and the frosted panel.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

// Blurs in place; the image is converted to premultiplied ARGB32 first.
void pmBlur(QImage& image, qreal sigma);

// The blur radius of a soft shadow as sigma (the usual 0.57735 · r + 0.5).
inline qreal pmSigmaOf(qreal blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

// Paints the soft shadow of a rounded box: the box grown by spread (negative shrinks it),
// moved by offset and blurred by blurRadius. Blurred masks are cached by shape and colour.
void pmPaintShadow(QPainter& p, const QRectF& box, qreal radius, const QColor& color, qreal blurRadius, qreal spread, QPointF offset);

// How far a shadow reaches beyond its box on each side.
qreal pmShadowReach(qreal blurRadius, qreal spread, QPointF offset);
