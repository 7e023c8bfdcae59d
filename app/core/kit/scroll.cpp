/*
 * Swaps a scroll area's vertical bar for a narrow painted one and turns the horizontal bar off.
 * The thin bar paints only a rounded thumb, whose size and place thumbRect derives from range,
 * page step and value. Press, move and release follow that painted thumb rather than the style's
 * hit areas, with grab_ and dragging_ carrying the state from press to release.
 */
#include "app/core/kit/scroll.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr int kWidth = 6;
// The thumb is never shorter than this, so long content keeps a thumb that can be grabbed.
constexpr int kMinThumb = 28;

class ThinScrollBar : public QScrollBar {
public:
    ThinScrollBar(QColor thumb, QWidget* parent) : QScrollBar(Qt::Vertical, parent), thumb_(thumb) {
        setObjectName(QStringLiteral("thinScrollBar"));
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        setAutoFillBackground(false);
        setFixedWidth(kWidth);
        setCursor(Qt::ArrowCursor);
    }

    QSize sizeHint() const override { return {kWidth, 40}; }

    // With height 204 the track h is 200. A range of 900 and a page step of 100 give 200*100/1000
    // = 20, which is raised to 28. A value at mid-range gives a top of 2 + 172*0.5 = 88.
    QRectF thumbRect() const {
        const int range = maximum() - minimum();
        // With no range there is no thumb; the empty rect makes painting and pressing do nothing.
        if (range <= 0) return {};
        const qreal h = height() - 4;
        const qreal len = qBound(qreal(kMinThumb), h * pageStep() / qreal(range + pageStep()), h);
        const qreal top = 2 + (h - len) * (value() - minimum()) / qreal(range);
        return QRectF(1, top, kWidth - 2, len);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QRectF t = thumbRect();
        if (t.isEmpty()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(t, t.width() / 2, t.width() / 2);
        QColor c = thumb_;
        // Brighter while dragged: the alpha is multiplied by 1.6, capped at 1.
        if (dragging_) c.setAlphaF(qMin(1.0, c.alphaF() * 1.6));
        p.fillPath(path, c);
    }

    // The style's hit areas belong to the platform's bar: pressing and dragging follow the painted thumb.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QRectF t = thumbRect();
        if (t.isEmpty()) return;
        const qreal y = e->position().y();
        if (y < t.top() || y > t.bottom()) {
            // A press beside the thumb brings it there, centred on the pointer.
            setFromThumbTop(y - t.height() / 2);
        }
        // Taken after any jump, so the pointer keeps the same offset into the thumb through the
        // moves that follow.
        grab_ = e->position().y() - thumbRect().top();
        dragging_ = true;
        update();
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging_) return;
        setFromThumbTop(e->position().y() - grab_);
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        dragging_ = false;
        update();
        e->accept();
    }

private:
    // The inverse of thumbRect: a top of 2 maps to minimum and 2 + travel to maximum. With a
    // travel of 172, a top of 88 gives a share of 0.5 and a value of minimum + 450 for a range of
    // 900.
    void setFromThumbTop(qreal top) {
        const QRectF t = thumbRect();
        const qreal travel = height() - 4 - t.height();
        // A thumb that fills the track has no travel, and the value is left alone.
        if (travel <= 0) return;
        const qreal share = qBound(0.0, (top - 2) / travel, 1.0);
        setValue(minimum() + int(std::lround(share * (maximum() - minimum()))));
    }

    QColor thumb_;
    qreal grab_ = 0;
    bool dragging_ = false;
};

}  // namespace

void pmThinScrollBars(QAbstractScrollArea* area, QColor thumb) {
    if (!area) return;
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Parented to the area; it takes the place of the area's current vertical bar.
    area->setVerticalScrollBar(new ThinScrollBar(thumb, area));
}
