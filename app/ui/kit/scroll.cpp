#include "app/ui/kit/scroll.h"

#include "app/ui/kit/kept.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr int kWidth = 6;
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

    QRectF thumbRect() const {
        const int range = maximum() - minimum();
        if (range <= 0) return {};
        const qreal h = height() - 4;
        // The followed bar's page step is read at paint time: it changes without a signal.
        const int page = follow_ ? follow_->pageStep() : pageStep();
        const qreal len = qBound(qreal(kMinThumb), h * page / qreal(range + page), h);
        const qreal top = 2 + (h - len) * (value() - minimum()) / qreal(range);
        return QRectF(1, top, kWidth - 2, len);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        const QRectF t = thumbRect();
        if (t.isEmpty() || !e->region().intersects(t.toAlignedRect())) return;
        QColor c = thumb_;
        if (dragging_) c.setAlphaF(qMin(1.0, c.alphaF() * 1.6));
        // The page's animations repaint the bar many times a second: the thumb is drawn once
        // for where it stands, to the fraction of a pixel, and copied (a translucent fill of
        // its height would be handed to the painter's threads at every frame).
        const QPoint at(int(std::floor(t.left())), int(std::floor(t.top())));
        const QRectF local = t.translated(-at);
        const qreal dpr = devicePixelRatioF();
        if (local != keptRect_ || c != keptColour_ || kept_.devicePixelRatio() != dpr) {
            keptRect_ = local;
            keptColour_ = c;
            kept_ = QImage();
            pmKept(kept_, local.size().toSize() + QSize(1, 1), dpr, [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing);
                const qreal r = local.width() / 2;
                p.fillRect(local.adjusted(0, r, 0, -r), c);
                const QRectF top(local.left(), local.top(), local.width(), r), bottom(local.left(), local.bottom() - r, local.width(), r);
                for (const QRectF& half : {top, bottom}) {
                    QPainterPath end;
                    end.addEllipse(QRectF(local.left(), half == top ? local.top() : local.bottom() - 2 * r, local.width(), 2 * r));
                    QPainterPath within;
                    within.addRect(half);
                    p.fillPath(end.intersected(within), c);
                }
            });
        }
        QPainter p(this);
        p.drawImage(at, kept_);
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
    void setFromThumbTop(qreal top) {
        const QRectF t = thumbRect();
        const qreal travel = height() - 4 - t.height();
        if (travel <= 0) return;
        const qreal share = qBound(0.0, (top - 2) / travel, 1.0);
        setValue(minimum() + int(std::lround(share * (maximum() - minimum()))));
    }

public:
    QPointer<QScrollBar> follow_;

private:
    QColor thumb_;
    QImage kept_;  // the thumb as last drawn
    QRectF keptRect_;
    QColor keptColour_;
    qreal grab_ = 0;
    bool dragging_ = false;
};

// Keeps the overlay at the right edge of the area, over the content.
class EdgeKeeper : public QObject {
public:
    EdgeKeeper(QAbstractScrollArea* area, QScrollBar* bar) : QObject(bar), area_(area), bar_(bar) {
        area->installEventFilter(this);
        place();
    }
    void place() {
        bar_->setGeometry(area_->width() - kWidth - 2, 0, kWidth, area_->height());
        bar_->raise();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) place();
        return false;
    }

private:
    QAbstractScrollArea* area_;
    QScrollBar* bar_;
};

}  // namespace

void pmThinScrollBars(QAbstractScrollArea* area, QColor thumb) {
    if (!area) return;
    // The area's own bars take no room; a thin bar lies over the content's right edge and
    // follows the hidden vertical one.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* real = area->verticalScrollBar();
    auto* overlay = new ThinScrollBar(thumb, area);
    overlay->follow_ = real;
    auto sync = [real, overlay] {
        overlay->setRange(real->minimum(), real->maximum());
        overlay->setValue(real->value());
        overlay->setVisible(real->maximum() > real->minimum());
    };
    QObject::connect(real, &QScrollBar::rangeChanged, overlay, sync);
    QObject::connect(real, &QScrollBar::valueChanged, overlay, &QScrollBar::setValue);
    QObject::connect(overlay, &QScrollBar::valueChanged, real, &QScrollBar::setValue);
    new EdgeKeeper(area, overlay);
    sync();
}
