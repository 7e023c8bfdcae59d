#pragma once
// The pixels a rounded box fills whole, for what must know where it hides what lies beneath
// (a picture's zoom or falling leaves that need not repaint there).

#include <QRect>
#include <QRegion>

// Its corners followed in bands of a few rows: something passing a corner repaints the
// sliver outside the arc, not the texts near it.
QRegion pmOpaqueInside(const QRect& box, qreal radius);
