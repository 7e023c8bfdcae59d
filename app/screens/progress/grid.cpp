/*
 * Paints the practice grid: each colour in cells_ becomes a rounded square in a 14-column layout,
 * filled row by row, and the last cell gets a coral outline. Cell size follows the widget width,
 * and heightForWidth reserves room for two rows.
 */
#include "app/screens/progress/grid.h"

#include "app/ui/theme.h"

#include <QPainter>

namespace {
constexpr int kColumns = 14;
constexpr qreal kGap = 4;
// Removes 13 gaps of 4 px and splits the rest by 14. For example, width 320 gives (320 − 52) / 14
// ≈ 19.14.
qreal sideFor(int w) { return (w - kGap * (kColumns - 1)) / kColumns; }
}  // namespace

ActivityGrid::ActivityGrid(QVector<QColor> cells, QWidget* parent) : QWidget(parent), cells_(std::move(cells)) { setObjectName(QStringLiteral("activityGrid")); }

void ActivityGrid::setCells(QVector<QColor> cells) {
    // An identical list skips the repaint.
    if (cells == cells_) return;
    cells_ = std::move(cells);
    update();
}

// Two cells plus one gap, plus 2 px for the 1 px margin on each side. For example, width 320 gives
// ceil(42.29) + 2 = 45.
int ActivityGrid::heightForWidth(int w) const { return int(std::ceil(sideFor(w) * 2 + kGap)) + 2; }

void ActivityGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Sized on the width minus 2 px, so the 1 px inset on each side is kept.
    const qreal side = sideFor(width() - 2);
    for (int i = 0; i < cells_.size(); ++i) {
        const int row = i / kColumns, column = i % kColumns;
        const QRectF box(1 + column * (side + kGap), 1 + row * (side + kGap), side, side);
        p.setPen(Qt::NoPen);
        p.setBrush(cells_[i]);
        p.drawRoundedRect(box, 4, 4);
        // The last cell gets a coral outline drawn over its fill.
        if (i == cells_.size() - 1) {
            p.setPen(QPen(Pm::coral, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(0, 0, 0, 0), 4, 4);
        }
    }
}
