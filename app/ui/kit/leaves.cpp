#include "app/ui/kit/leaves.h"

#include "app/ui/kit/glyphs.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kFrameMs = 100;
const QString kMaple = QStringLiteral("🍁");
const QString kFallen = QStringLiteral("🍂");
}  // namespace

PmLeaves::PmLeaves(int count, QWidget* parent) : QWidget(parent), count_(qMax(1, count)), clock_(new PmClock(this, 3600 * 1000)), shown_(count_) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("leaves"));
    connect(clock_, &PmClock::ticked, this, [this](double v) { setSeconds(v * 3600); });
    // At the pace the fall needs, not the display's: every frame wakes the program and
    // repaints what lies under each leaf, and at rest those frames are all it does. The
    // fastest leaf falls a tall window's height in 8 s, some 110 px a second: at 10 frames a
    // second it moves about its own size from one frame to the next, the slowest half that.
    clock_->setFrameInterval(kFrameMs);
    clock_->repeat();
}

PmLeaves::Leaf PmLeaves::leafAt(int i, int count, qreal t, qreal W, qreal H) {
    const qreal period = 8 + 2.4 * (i % 4);
    const qreal p01 = std::fmod((t + 1.4 * i) / period, 1.0);
    const qreal opacity = p01 < 0.1 ? 10 * p01 : 1 - (p01 - 0.1) * 0.11;
    const qreal size = 11 + 4 * (i % 3);
    const QPointF at(W * (qreal(i) / qMax(1, count) - 0.04) + 70 * p01, 1.05 * H * p01 - 30);
    return {at + QPointF(size / 2, size / 2), size, p01 * 3 * 180, std::clamp(opacity, 0.0, 1.0), i % 2 == 0};
}

QRect PmLeaves::boxOf(const Leaf& leaf) const {
    // The turned pixmap stays inside the circle through its corners.
    const qreal half = (leaf.size * 0.75 + PmGlyphs::margin(Pm::text(leaf.size))) * 1.42 + 2;
    return QRectF(leaf.centre - QPointF(half, half), QSizeF(2 * half, 2 * half)).toAlignedRect();
}

void PmLeaves::setSeconds(qreal t) {
    if (t == t_) return;
    t_ = t;
    refresh();
}

void PmLeaves::setCovered(std::function<QRegion()> covered) { covered_ = std::move(covered); }

void PmLeaves::refresh() {
    // They fall the window's height, whatever part of it this widget covers.
    const qreal W = width(), H = window()->height();
    QRegion dirty;
    for (int i = 0; i < count_; ++i) {
        const QRect box = boxOf(leafAt(i, count_, t_, W, H)) & rect();
        // A leaf moves a few pixels a frame: one box round where it was and is, not the
        // three bands a region makes of two overlapping squares (each band is painted
        // through every widget under it).
        const QRect span = shown_[i].isEmpty() ? box : box.isEmpty() ? shown_[i] : shown_[i] | box;
        if (!span.isEmpty()) dirty += span;
        shown_[i] = box;
    }
    if (covered_ && !dirty.isEmpty()) dirty -= covered_();
    // Painted in the clock's own wake-up, in one pass with whatever the other paced clocks
    // changed in the same tick (the zoom's frame): the clocks' pacer paints at once what
    // its ticks asked for.
    if (!dirty.isEmpty()) update(dirty);
}

void PmLeaves::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    update();
}

void PmLeaves::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal W = width(), H = window()->height();
    const qreal dpr = devicePixelRatioF();
    for (int i = 0; i < count_; ++i) {
        const Leaf leaf = leafAt(i, count_, t_, W, H);
        if (leaf.opacity <= 0 || !e->region().intersects(boxOf(leaf))) continue;
        const QPixmap pix = PmGlyphs::pixmap(leaf.maple ? kMaple : kFallen, Pm::text(leaf.size), dpr);
        const QSizeF size = QSizeF(pix.size()) / pix.devicePixelRatio();
        p.save();
        p.setOpacity(leaf.opacity);
        p.translate(leaf.centre);
        p.rotate(leaf.degrees);
        p.drawPixmap(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), pix, QRectF(pix.rect()));
        p.restore();
    }
}
