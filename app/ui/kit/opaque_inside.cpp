#include "app/ui/kit/opaque_inside.h"

#include <QtGlobal>

#include <cmath>

QRegion pmOpaqueInside(const QRect& box, qreal radius) {
    const int r = qMin(int(std::ceil(radius)), qMin(box.width(), box.height()) / 2);
    QRegion region(box.adjusted(0, r, 0, -r));
    constexpr int rows = 3;  // a band
    for (int y = 0; y < r; y += rows) {
        // A row's pixels lie wholly inside the arc from where the arc crosses the row's
        // edge nearer the corner; a pixel more for the edge's anti-aliasing.
        const qreal dy = r - y;
        const int inset = int(std::ceil(r - std::sqrt(qMax(0.0, qreal(r) * r - dy * dy)))) + 1;
        const int h = qMin(rows, r - y);
        if (2 * inset >= box.width()) continue;
        region += QRect(box.left() + inset, box.top() + y, box.width() - 2 * inset, h);
        region += QRect(box.left() + inset, box.bottom() + 1 - y - h, box.width() - 2 * inset, h);
    }
    return region;
}
