/*
 * Repaints the kept image only when its pixel size or ratio changed.
 */
#include "app/ui/kit/kept.h"

const QImage& pmKept(QImage& kept, const QSize& size, qreal dpr, const std::function<void(QPainter&)>& draw) {
    // Pixel size: 10x5 at ratio 1.5 gives 15x8, never below 1x1.
    const QSize want = (QSizeF(size) * dpr).toSize().expandedTo({1, 1});
    if (kept.size() != want || kept.devicePixelRatio() != dpr) {
        kept = QImage(want, QImage::Format_ARGB32_Premultiplied);
        kept.setDevicePixelRatio(dpr);
        kept.fill(Qt::transparent);
        QPainter p(&kept);
        draw(p);
    }
    return kept;
}
