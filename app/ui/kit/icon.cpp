/*
 * Paints eight line icons as QPainter paths on a 24-unit grid that is scaled into the target box.
 * The widget is a fixed square that lets clicks through and repaints its current kind and colour
 * through the static paint(), which other components call directly. Strokes are 2.4 units wide
 * with round caps and joins, and filled shapes switch the pen off so they keep their exact size.
 */
#include "app/ui/kit/icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

// The side is rounded up, so a size of 18.5 gives a 19-pixel square. paintEvent still draws at the
// unrounded 18.5, which leaves the icon inside the widget.
PmIcon::PmIcon(Kind kind, const QColor& colour, qreal size, QWidget* parent) : QWidget(parent), kind_(kind), colour_(colour), size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks and hovers reach the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

void PmIcon::setColour(const QColor& c) {
    colour_ = c;
    update();
}

void PmIcon::setKind(Kind k) {
    kind_ = k;
    update();
}

QSize PmIcon::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void PmIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, kind_, QRectF(0, 0, size_, size_), colour_);
}

void PmIcon::paint(QPainter& p, Kind kind, const QRectF& box, const QColor& colour) {
    // Saving and restoring the state leaves the caller's transform, pen and brush as they were.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Only the width sets the scale, so a non-square box gets a square icon. A box 18 pixels wide
    // gives s = 0.75 and a stroke of 1.8 pixels.
    const qreal s = box.width() / 24.0;  // drawn on a 24-unit grid
    p.scale(s, s);
    QPen pen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::back: {
        QPainterPath a;
        a.moveTo(19, 12);
        // The shaft stops half a unit short of the tip, so its round cap does not show past the
        // point.
        a.lineTo(5.5, 12);
        a.moveTo(11.5, 5.5);
        a.lineTo(5, 12);
        a.lineTo(11.5, 18.5);
        p.drawPath(a);
        break;
    }
    case Kind::mic: {
        // The capsule is filled without an outline, then the pen comes back for the cup and the
        // stem.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(8.5, 2.5, 7, 12.5), 3.5, 3.5);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath cup;
        cup.moveTo(5.5, 11);
        cup.cubicTo(5.5, 19.5, 18.5, 19.5, 18.5, 11);
        p.drawPath(cup);
        p.drawLine(QPointF(12, 17.6), QPointF(12, 21));
        break;
    }
    case Kind::stop:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 2.5, 2.5);
        break;
    case Kind::speaker: {
        QPainterPath body;
        body.moveTo(3.5, 9);
        body.lineTo(7.5, 9);
        body.lineTo(12.5, 4.5);
        body.lineTo(12.5, 19.5);
        body.lineTo(7.5, 15);
        body.lineTo(3.5, 15);
        body.closeSubpath();
        p.setBrush(colour);
        p.drawPath(body);
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, so each arc spans -60° to +60° and opens to the
        // right. The second, larger rectangle draws the outer wave.
        p.drawArc(QRectF(11, 8, 6, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(11, 4.5, 10, 15), -60 * 16, 120 * 16);
        break;
    }
    case Kind::play: {
        QPainterPath tri;
        tri.moveTo(8, 5);
        tri.lineTo(19, 12);
        tri.lineTo(8, 19);
        tri.closeSubpath();
        p.setBrush(colour);
        p.drawPath(tri);
        break;
    }
    case Kind::close:
        // The cross is two stroked diagonals with no fill.
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Kind::check: {
        QPainterPath c;
        c.moveTo(5, 12.5);
        c.lineTo(10, 17.5);
        c.lineTo(19, 7);
        p.drawPath(c);
        break;
    }
    case Kind::chevron: {
        // A row's "go on" mark, on the box's middle line (a "›" glyph sits below it).
        QPainterPath c;
        c.moveTo(9, 5.5);
        c.lineTo(15.5, 12);
        c.lineTo(9, 18.5);
        p.drawPath(c);
        break;
    }
    }
    p.restore();
}
