/*
 * Wraps its items into lines by their size hints. place() first breaks the list into lines
 * wherever the next item would pass the inner width, then, when applying, gives each item its
 * rectangle. setGeometry places the items for real, while heightForWidth runs the same pass
 * without moving anything, only to measure. The layout owns its items.
 */
#include "app/screens/games/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing, bool centred) : QLayout(parent), gap_(spacing), centred_(centred) { setContentsMargins(0, 0, 0, 0); }

// takeAt hands back each item, and it is deleted here, since the layout owns them.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
    QSize s;
    for (QLayoutItem* item : items_) s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    int w = 0, h = 0;
    for (QLayoutItem* item : items_) {
        const QSize s = item->sizeHint();
        // One unwrapped line with no margins, e.g. widths 40 and 60 with gap 8 give 108.
        w += s.width() + (w ? gap_ : 0);
        h = qMax(h, s.height());
    }
    return {w, h};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    // Lines first, then each line's items placed from its start (or centred).
    struct Line {
        QList<QLayoutItem*> items;
        int width = 0, height = 0;
    };
    QList<Line> lines;
    Line line;
    for (QLayoutItem* item : items_) {
        const QSize s = item->sizeHint();
        const int add = s.width() + (line.items.isEmpty() ? 0 : gap_);
        // The first item of a line never breaks, so an item wider than the area still gets a line.
        // E.g. area 100, gap 8: 40 then 60 needs 108, so 60 starts line two.
        if (!line.items.isEmpty() && line.width + add > area.width()) {
            lines << line;
            line = Line();
        }
        line.width += s.width() + (line.items.isEmpty() ? 0 : gap_);
        line.height = qMax(line.height, s.height());
        line.items << item;
    }
    if (!line.items.isEmpty()) lines << line;
    int y = area.top();
    for (int l = 0; l < lines.size(); ++l) {
        const Line& ln = lines[l];
        if (l > 0) y += gap_;
        // Clamped at 0, so an overlong line starts at the left.
        int x = area.left() + (centred_ ? qMax(0, (area.width() - ln.width) / 2) : 0);
        for (QLayoutItem* item : ln.items) {
            const QSize s = item->sizeHint();
            if (apply) item->setGeometry(QRect(QPoint(x, y + (ln.height - s.height()) / 2), s));
            x += s.width() + gap_;
        }
        y += ln.height;
    }
    // Total height with margins, which heightForWidth relies on.
    return y - area.top() + m.top() + m.bottom();
}
