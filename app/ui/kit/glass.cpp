#include "app/ui/kit/kept.h"
#include "app/ui/kit/glass.h"

#include "app/ui/kit/blur.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/opaque_inside.h"
#include "app/ui/theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kSigma = 14;
// The backdrop is blurred at half resolution: at this sigma nothing finer survives anyway.
constexpr qreal kScale = 0.5;

QPainterPath roundedPath(const QRectF& r, const PmCorners& c) {
    const qreal lim = qMin(r.width(), r.height()) / 2;
    const qreal tl = qMin(c.topLeft, lim), tr = qMin(c.topRight, lim), br = qMin(c.bottomRight, lim), bl = qMin(c.bottomLeft, lim);
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}

}  // namespace

namespace kit {

Glass::Glass(QWidget* child, GlassOptions options, QWidget* parent) : QWidget(parent), options_(options) {
    setObjectName(QStringLiteral("glass"));
    setAttribute(Qt::WA_TranslucentBackground);
    if (options_.kept) {
        // Over a moving picture the panel repaints at each of its frames: what it holds is
        // drawn from one kept picture, not widget by widget.
        column_ = new QVBoxLayout(PmEffect::keptBody(this, QStringLiteral("glassBody")));
    } else {
        column_ = new QVBoxLayout(this);
    }
    column_->setContentsMargins(options_.padding);
    column_->setSpacing(0);
    if (child) column_->addWidget(child);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, textColour());
    pal.setColor(QPalette::Text, textColour());
    setPalette(pal);
}

QColor Glass::textColour() const { return options_.light ? Pm::ink : Pm::white; }

void Glass::refreshBackdrop() { update(); }
void Glass::resizeEvent(QResizeEvent*) { update(); }
void Glass::moveEvent(QMoveEvent*) { update(); }

QImage Glass::backdrop() {
    // What lies behind the panel: each ancestor's own painting and, above it, the siblings
    // stacked under the branch that leads to the panel, from the window down.
    const int margin = int(std::ceil(3 * kSigma));
    const QRect area = rect().adjusted(-margin, -margin, margin, margin);
    QImage img((QSizeF(area.size()) * kScale).toSize().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QList<QWidget*> branch;
    for (QWidget* w = this; w; w = w->parentWidget()) {
        branch.prepend(w);
        if (w->isWindow()) break;
    }
    QPainter p(&img);
    p.scale(kScale, kScale);
    p.translate(-area.topLeft());
    for (int level = 0; level + 1 < branch.size(); ++level) {
        QWidget* ancestor = branch[level];
        QWidget* next = branch[level + 1];
        const QPoint at = -mapTo(ancestor, QPoint(0, 0));
        const QRect region = QRect(area.topLeft() - at, area.size()).intersected(ancestor->rect());
        if (region.isEmpty()) continue;
        // Only the window's background is laid under everything: a widget that does not
        // fill its own background is see-through on screen, and must be here too, or the
        // panel frosts the page's colour instead of the picture behind it.
        ancestor->render(&p, at + region.topLeft(), QRegion(region), ancestor->isWindow() ? QWidget::RenderFlags(QWidget::DrawWindowBackground) : QWidget::RenderFlags());
        for (QObject* o : ancestor->children()) {
            auto* sibling = qobject_cast<QWidget*>(o);
            if (!sibling) continue;
            if (sibling == next) break;  // the rest lies above the panel's branch
            if (sibling->isHidden() || sibling->isWindow()) continue;
            const QRect sr = sibling->geometry().intersected(region);
            if (sr.isEmpty()) continue;
            const QPoint sat = at + sibling->pos();
            sibling->render(&p, sat + (sr.topLeft() - sibling->pos()), QRegion(sr.translated(-sibling->pos())), QWidget::DrawChildren);
        }
    }
    p.end();
    pmBlur(img, kSigma * kScale);
    return img;
}

QRegion Glass::solidArea() const {
    const PmCorners& c = options_.radius;
    return pmOpaqueInside(rect(), std::max({c.topLeft, c.topRight, c.bottomRight, c.bottomLeft, 0.0}));
}

void Glass::paintEvent(QPaintEvent* e) {
    if (grabbing_) return;
    QImage behind;
    if (!options_.backdrop) {
        // A change beneath the panel, a move or a resize repaints all of it. A part alone is
        // a change inside (a floating emoji, a pressed tile, a spinner): the backdrop frosted
        // at the last whole paint still lies behind it, and rendering and blurring it again
        // at every frame of such a child cost most of a core.
        const int margin = int(std::ceil(3 * kSigma));
        const QSize frosted = (QSizeF(rect().adjusted(-margin, -margin, margin, margin).size()) * kScale).toSize().expandedTo({1, 1});
        const bool whole = (QRegion(rect()) - e->region()).isEmpty();
        if (whole || blurred_.size() != frosted) {
            grabbing_ = true;
            blurred_ = backdrop();
            grabbing_ = false;
        }
        behind = blurred_;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    const QPainterPath shape = roundedPath(box, options_.radius);
    p.setClipPath(shape);
    bool given = false;
    if (options_.backdrop) {
        p.save();
        given = options_.backdrop(p, *this);
        p.restore();
    }
    if (!given) {
        if (behind.isNull()) {
            grabbing_ = true;
            behind = backdrop();
            grabbing_ = false;
        }
        const int margin = int(std::ceil(3 * kSigma));
        p.drawImage(QRectF(-margin, -margin, width() + 2 * margin, height() + 2 * margin), behind);
    }
    p.setClipping(false);
    p.drawImage(0, 0, pmKept(chrome_, size(), devicePixelRatioF(), [&](QPainter& cp) {
                    cp.setRenderHint(QPainter::Antialiasing);
                    cp.fillPath(shape, options_.light ? Pm::alpha(Pm::white, 0.93) : Pm::alpha(Pm::night, 0.55));
                    cp.setPen(QPen(options_.light ? Pm::alpha(Pm::white, 0.60) : Pm::alpha(Pm::white, 0.18), 1));
                    cp.setBrush(Qt::NoBrush);
                    cp.drawPath(roundedPath(box.adjusted(0.5, 0.5, -0.5, -0.5), options_.radius));
                }));
}

}  // namespace kit
