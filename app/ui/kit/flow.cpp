/*
 * Places items in wrapping lines through a single routine, place(). It serves both measuring
 * (heightForWidth) and moving children (resizeEvent), so the reported height always matches the
 * layout that results.
 */
#include "app/ui/kit/flow.h"

#include <algorithm>

PmFlow::PmFlow(QList<QWidget*> items, PmFlowOptions options, QWidget* parent) : QWidget(parent), items_(std::move(items)), options_(options) {
    for (QWidget* w : items_) w->setParent(this);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

QSize PmFlow::sizeHint() const {
    int w = 0;
    // Every item adds a gap, the last one included. The sum is capped at 360 px, and the hint's
    // height is whatever place() needs at that width.
    for (QWidget* i : items_) w += i->sizeHint().width() + options_.gap;
    w = std::min(w, 360);
    return {w, heightForWidth(w)};
}

// A child wider than the line is narrowed to it; one that wraps its text grows taller instead.
static QSize sizeIn(const QWidget* w, int width) {
    const QSize s = w->sizeHint();
    if (s.width() <= width) return s;
    // With no height-for-width, a narrowed child keeps its natural height.
    return {width, w->hasHeightForWidth() ? w->heightForWidth(width) : s.height()};
}

// Greedy fill: an item opens a new line when adding it, with a gap, would pass the width, but the
// first item of a line always goes in. Each line is as tall as its tallest item, and shorter items
// are centred in it. With apply false nothing moves and only the height is returned. For example,
// width 100, gap 8 and items 40, 40 and 30 wide: 40 + 8 + 40 = 88 fits, 96 + 30 does not, so the
// result is two lines.
int PmFlow::place(int width, bool apply) const {
    int y = 0, lineH = 0, lineW = 0;
    QList<QWidget*> line;
    auto flush = [&](bool last) {
        // lineW leaves out a trailing gap, so centring is exact; a line wider than the width
        // starts at 0.
        int x = options_.centred ? std::max(0, (width - lineW) / 2) : 0;
        for (QWidget* w : line) {
            const QSize s = sizeIn(w, width);
            if (apply) w->setGeometry(x, y + (lineH - s.height()) / 2, s.width(), s.height());
            x += s.width() + options_.gap;
        }
        // No line gap is added after the last line.
        y += lineH + (last ? 0 : options_.lineGap);
        line.clear();
        lineW = lineH = 0;
    };
    for (QWidget* w : items_) {
        const QSize s = sizeIn(w, width);
        if (!line.isEmpty() && lineW + options_.gap + s.width() > width) flush(false);
        lineW = line.isEmpty() ? s.width() : lineW + options_.gap + s.width();
        lineH = std::max(lineH, s.height());
        line << w;
    }
    if (!line.isEmpty()) flush(true);
    return y;
}
