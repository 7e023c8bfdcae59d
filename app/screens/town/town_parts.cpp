/*
 * Provides the town's small widgets: a near-white rounded panel, a pill label sized to its text,
 * and Rise, which fades and lifts its child in when first shown. LightPanel lays its children on a
 * kept body drawn as one picture, paints its own fill from the cached image look_, and reports the
 * area inside its corners as solid. Pill re-lays itself out and repaints only when its look really
 * changes. Rise drives its child's effect from a clock that it starts once and that it holds still
 * for a delay set by its index.
 */
#include "app/screens/town/town_parts.h"

#include "app/ui/kit/kept.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/opaque_inside.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/motion.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace town {

namespace {
constexpr int kCorner = 20;  // the light panel's
}  // namespace

LightPanel::LightPanel(QWidget* parent) : QWidget(parent) {
    // The map's zoom repaints the panel at each of its frames: what it holds is drawn from
    // one kept picture, not widget by widget.
    column_ = new QVBoxLayout(PmEffect::keptBody(this, QStringLiteral("town.panelBody")));
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(10);
    PmShadow::attach(this, {.colour = Pm::alpha(Pm::night, 0.35), .blur = 22, .spread = -4, .offset = {0, 8}, .radius = kCorner});
}

// Uses the same kCorner radius as the painted outline, so the reported solid area follows the
// drawn corners.
QRegion LightPanel::solidArea() const { return pmOpaqueInside(rect(), kCorner); }

void LightPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The lambda draws the panel into look_. The half-pixel inset puts the 1 px border on pixel
    // centres so it stays sharp.
    p.drawImage(0, 0, pmKept(look_, size(), devicePixelRatioF(), [this](QPainter& lp) {
                    lp.setRenderHint(QPainter::Antialiasing);
                    lp.setPen(QPen(Pm::alpha(Pm::white, 0.9), 1));
                    lp.setBrush(Pm::alpha(Pm::white, 0.95));
                    lp.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCorner, kCorner);
                }));
}

Pill::Pill(const QString& text, QColor background, QColor ink, std::optional<QColor> border, QWidget* parent)
    : QWidget(parent), text_(text), background_(background), ink_(ink), border_(border) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Pill::setLook(const QString& text, QColor background, QColor ink) {
    // Skipping an unchanged look avoids a needless relayout and repaint. The border is not part of
    // the look and keeps its value from the constructor.
    if (text == text_ && background == background_ && ink == ink_) return;
    text_ = text;
    background_ = background;
    ink_ = ink;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const {
    // This must be the same font as in paintEvent, or the measured width would not fit the drawn
    // text.
    const QFontMetricsF fm(Pm::text(11.5, {.weight = 800}).font());
    // Text advance rounded up plus 10 px on each side, by a fixed 24 px: text 37.2 px wide gives
    // 58 × 24.
    return {int(std::ceil(fm.horizontalAdvance(text_))) + 20, 24};
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border_ ? QPen(*border_, 1) : Qt::NoPen);
    p.setBrush(background_);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes both ends fully round.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(ink_);
    p.setFont(Pm::text(11.5, {.weight = 800}).font());
    p.drawText(rect(), Qt::AlignCenter, text_);
}

Rise::Rise(QWidget* child, int index, QWidget* parent) : QWidget(parent), child_(child), index_(index) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
    auto* effect = PmEffect::of(child);
    effect->setOpacity(0);
    effect->setOffset({0, 14});
    // For index 3: still for 180 ms, total 680 ms.
    const int still = index * 60, total = still + 500;
    clock_ = new PmClock(this, total);
    connect(clock_, &PmClock::ticked, this, [effect, still, total](double v) {
        // v is the clock's progress, turned into milliseconds. At v = 0.5 of 680, ms is 340, and
        // (340 − 180) / 500 = 0.32 goes into the ease.
        const double ms = v * total;
        const double u = ms <= still ? 0.0 : ease::outCubic((ms - still) / 500.0);
        effect->setOpacity(u);
        effect->setOffset({0, 14 * (1 - u)});
    });
}

void Rise::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The entrance plays only on the first show. Later shows leave the child as it ended.
    if (started_) return;
    started_ = true;
    clock_->forward();
}

}  // namespace town
