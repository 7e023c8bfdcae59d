/*
 * A pill-shaped pressable caption. The text is elided to the current width only when the width or
 * the text changes. The painted result is kept in a shared 2 MB pixmap cache, keyed by size,
 * colours, pixel ratio, onDark and shown text, so chips that look alike share one pixmap.
 */
#include "app/ui/kit/chip.h"
#include "app/ui/kit/accessible.h"

#include "app/ui/kit/glyphs.h"
#include "app/ui/theme.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace kit;

namespace {
Pm::TextStyle chipStyle() { return Pm::text(11.5, {.weight = 800}); }
constexpr int kPadX = 12, kPadY = 7;
}  // namespace

PmChip::PmChip(const QString& text, PmChipOptions options, QWidget* parent) : Pressable(parent), text_(text), options_(std::move(options)) {
    setObjectName(QStringLiteral("chip"));
    // A negative radius gives a focus ring of half the height, matching the pill.
    pmSetFocusRadius(this, -1);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOnTap(options_.onTap);
}

void PmChip::setText(const QString& text) {
    // Forces the next paint to elide again even when the width is unchanged.
    if (text != text_) shownWidth_ = -1;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void PmChip::setSelected(bool selected) {
    options_.selected = selected;
    update();
}

void PmChip::setColour(std::optional<QColor> colour) {
    options_.colour = colour;
    update();
}

void PmChip::setAction(std::function<void()> onTap) {
    options_.onTap = onTap;
    setOnTap(std::move(onTap));
}

QColor PmChip::fill() const {
    // An explicit colour wins, then onDark, then selected, then lilac; textColour gives white for
    // every case except the plain lilac one.
    if (options_.colour) return *options_.colour;
    if (options_.onDark) return Pm::alpha(Pm::white, 0.18);
    if (options_.selected) return Pm::purple;
    return Pm::lilac;
}

QColor PmChip::textColour() const { return options_.onDark || options_.selected || options_.colour ? Pm::white : Pm::purple; }

QSize PmChip::sizeHint() const {
    const Pm::TextStyle st = chipStyle();
    const QFontMetricsF fm(st.font());
    // The text's width plus 12 px per side, and the line height plus 7 px above and below.
    return {int(std::ceil(fm.horizontalAdvance(text_))) + 2 * kPadX, int(std::ceil(st.lineHeight())) + 2 * kPadY};
}

// A layout may squeeze the chip down to its padding alone; the caption is then elided at paint
// time.
QSize PmChip::minimumSizeHint() const { return {2 * kPadX, sizeHint().height()}; }

namespace {
void drawChip(QPainter& p, const QRectF& box, const QColor& fill, bool onDark, const QString& shown, const QColor& ink) {
    p.setRenderHint(QPainter::Antialiasing);
    // Half the height makes the ends round; the radius is capped at 99.
    const qreal r = qMin<qreal>(99, box.height() / 2);
    QPainterPath pill;
    pill.addRoundedRect(box, r, r);
    p.fillPath(pill, fill);
    if (onDark) {
        p.setPen(QPen(Pm::alpha(Pm::white, 0.24), 1));
        // The border is inset by half a pixel so its 1 px line falls wholly inside the pill.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    }
    // Through the glyph cache: an emoji in a chip (the streak's flame) is decoded once.
    PmGlyphs::draw(p, box.adjusted(kPadX, 0, -kPadX, 0), shown, chipStyle().withColor(ink));
}

// Chips as painted, shared by every chip: what moves over one (leaves over the streak)
// repaints it many times a second.
QCache<QString, QPixmap>& paintedChips() {
    static QCache<QString, QPixmap> cache(qsizetype{2} * 1024 * 1024);
    return cache;
}
}  // namespace

void PmChip::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QPainter p(this);
    if (shownWidth_ != width()) {
        const QFontMetricsF fm(chipStyle().font());
        // Fitted to the width minus both paddings, with one extra pixel.
        shown_ = fm.elidedText(text_, Qt::ElideRight, width() - 2 * kPadX + 1);
        shownWidth_ = width();
    }
    const qreal dpr = devicePixelRatioF();
    const QColor fillColour = fill(), ink = textColour();
    // The text comes last, after all the numeric fields, so the fields before it always stay
    // separated. Two chips differing in any drawn property get different keys.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|").arg(width()).arg(height()).arg(fillColour.rgba()).arg(ink.rgba()).arg(dpr).arg(options_.onDark) + shown_;
    if (const QPixmap* hit = paintedChips().object(key)) {
        p.drawPixmap(0, 0, *hit);
        return;
    }
    // Sized in device pixels with the ratio set, so drawing it at 0,0 covers the chip at its
    // logical size.
    QPixmap pix((QSizeF(size()) * dpr).toSize());
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    {
        QPainter q(&pix);
        drawChip(q, QRectF(rect()), fillColour, options_.onDark, shown_, ink);
    }
    p.drawPixmap(0, 0, pix);
    const qint64 cost = qint64(pix.width()) * pix.height() * 4;
    // The cost is in bytes; only a pixmap within the cache's whole budget is offered to it.
    if (cost <= paintedChips().maxCost()) paintedChips().insert(key, new QPixmap(pix), cost);
}
