#include "app/ui/kit/phone_frame.h"

#include "app/ui/kit/blur.h"
#include "app/ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

namespace {

constexpr qreal kRadius = 28;
constexpr int kMargin = 18;

void paintCardShadow(QPainter& p, const QRectF& card) { pmPaintShadow(p, card, kRadius, Pm::alpha(Pm::ink, 0.16), 40, -18, {0, 18}); }

// Child widgets cannot be clipped to a rounded shape, so the card's corners are covered
// by this overlay: the backdrop (sand and shadow) with the rounded card cut out, anti-aliased.
class CardCorners : public QWidget {
public:
    explicit CardCorners(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        cache_ = {};
        // Only the corner squares are its own: laid over the whole card, it would stand above
        // every widget of the page, and the framework would repaint all beneath that widget
        // (and the corners) at each of its frames.
        const int r = int(kRadius) + 1, w = width(), h = height();
        QRegion corners;
        for (const QRect& c : {QRect(0, 0, r, r), QRect(w - r, 0, r, r), QRect(0, h - r, r, r), QRect(w - r, h - r, r, r)}) corners += c;
        setMask(corners);
    }
    void paintEvent(QPaintEvent*) override {
        const qreal dpr = devicePixelRatioF();
        if (cache_.isNull() || cache_.size() != size() * dpr) {
            cache_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
            cache_.setDevicePixelRatio(dpr);
            cache_.fill(Qt::transparent);
            QPainter p(&cache_);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF card(rect());
            // Only the corner squares matter; paint the backdrop there, then cut the card out.
            QPainterPath cornersArea;
            const qreal r = kRadius + 1;
            cornersArea.addRect(0, 0, r, r);
            cornersArea.addRect(card.width() - r, 0, r, r);
            cornersArea.addRect(0, card.height() - r, r, r);
            cornersArea.addRect(card.width() - r, card.height() - r, r, r);
            p.setClipPath(cornersArea);
            p.fillRect(card, Pm::sand);
            paintCardShadow(p, card);
            p.setClipping(false);
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            QPainterPath rounded;
            rounded.addRoundedRect(card, kRadius, kRadius);
            p.fillPath(rounded, Qt::black);
        }
        QPainter p(this);
        p.drawImage(0, 0, cache_);
    }

private:
    QImage cache_;
};

}  // namespace

namespace kit {

PhoneFrame::PhoneFrame(QWidget* page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("phoneFrame"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (page_) {
        page_->setParent(this);
        page_->setProperty("pmPage", true);
        page_->setAutoFillBackground(true);
        QPalette pal = page_->palette();
        pal.setColor(QPalette::Window, Pm::cream);
        page_->setPalette(pal);
    }
    corners_ = new CardCorners(this);
    relayout();
}

QRect PhoneFrame::pageRect() const { return page_ ? page_->geometry() : QRect(); }

void PhoneFrame::relayout() {
    wide_ = pmWide(qreal(window()->width()));
    QRect box;
    if (wide_) {
        const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
        const int w = qMin(560, inner.width());
        box = QRect(inner.left() + (inner.width() - w) / 2, inner.top(), w, inner.height());
    } else {
        const int w = qMin(480, width());
        box = QRect((width() - w) / 2, 0, w, height());
    }
    if (page_) {
        page_->setGeometry(box);
        page_->show();
    }
    corners_->setGeometry(box);
    corners_->setVisible(wide_);
    corners_->raise();
    update();
}

void PhoneFrame::resizeEvent(QResizeEvent*) { relayout(); }

bool PhoneFrame::event(QEvent* e) {
    // The page chosen for wide windows depends on the window, which may differ from this widget.
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) relayout();
    return QWidget::event(e);
}

void PhoneFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!wide_) {
        p.fillRect(rect(), Pm::night);
        return;
    }
    p.fillRect(rect(), Pm::sand);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = corners_->geometry();
    paintCardShadow(p, card);
    QPainterPath rounded;
    rounded.addRoundedRect(card, kRadius, kRadius);
    p.fillPath(rounded, Pm::cream);
}

}  // namespace kit

bool pmWide(qreal width) { return std::isfinite(width) && width >= 1000.0; }

bool pmWide(const QWidget* context) {
    if (!context) return false;
    const QWidget* w = context->window();
    return pmWide(qreal(w->width()));
}
