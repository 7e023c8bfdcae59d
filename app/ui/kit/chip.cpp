#include "app/ui/kit/chip.h"

#include "app/ui/kit/glyphs.h"
#include "app/ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
Pm::TextStyle chipStyle() { return Pm::text(11.5, {.weight = 800}); }
constexpr int kPadX = 12, kPadY = 7;
}  // namespace

PmChip::PmChip(const QString& text, PmChipOptions options, QWidget* parent)
    : Pressable(parent), text_(text), options_(std::move(options)) {
    setObjectName(QStringLiteral("chip"));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOnTap(options_.onTap);
}

void PmChip::setText(const QString& text) {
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
    if (options_.colour) return *options_.colour;
    if (options_.onDark) return Pm::alpha(Pm::white, 0.18);
    if (options_.selected) return Pm::purple;
    return Pm::lilac;
}

QColor PmChip::textColour() const {
    return options_.onDark || options_.selected || options_.colour ? Pm::white : Pm::purple;
}

QSize PmChip::sizeHint() const {
    const Pm::TextStyle st = chipStyle();
    const QFontMetricsF fm(st.font());
    return {int(std::ceil(fm.horizontalAdvance(text_))) + 2 * kPadX, int(std::ceil(st.lineHeight())) + 2 * kPadY};
}

QSize PmChip::minimumSizeHint() const { return {2 * kPadX, sizeHint().height()}; }

void PmChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal r = qMin<qreal>(99, box.height() / 2);
    QPainterPath pill;
    pill.addRoundedRect(box, r, r);
    p.fillPath(pill, fill());
    if (options_.onDark) {
        p.setPen(QPen(Pm::alpha(Pm::white, 0.24), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    }
    const Pm::TextStyle st = chipStyle();
    const QFontMetricsF fm(st.font());
    const QRectF inner = box.adjusted(kPadX, 0, -kPadX, 0);
    const QString shown = fm.elidedText(text_, Qt::ElideRight, inner.width() + 1);
    // Through the glyph cache: an emoji in a chip (the streak's flame) is decoded once.
    PmGlyphs::draw(p, inner, shown, st.withColor(textColour()));
}
