/*
 * Draws a text in a given style once into a transparent pixmap at the painter's device pixel
 * ratio, then serves later requests for the same text, font fields, ratio and colour from one
 * shared QCache. The cache is bounded at 8 MiB, counted as 4 bytes per device pixel, and evicts
 * the least recently used pixmaps first. draw() goes through pixmap() and centres the result in a
 * box, and the last four functions report on or empty the same cache.
 */
#include "app/ui/kit/glyphs.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

constexpr qint64 kLimit = qint64{8} * 1024 * 1024;  // bytes of pixmaps

// Looked up at every paint of every leaf, tile and chip: compared field by field, not
// through a text made of them.
struct GlyphKey {
    QString text, family;
    qreal size, letterSpacing, dpr;
    int weight;
    QRgb colour;
    bool operator==(const GlyphKey&) const = default;
};

size_t qHash(const GlyphKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.family, k.size, k.letterSpacing, k.dpr, k.weight, k.colour); }

QCache<GlyphKey, QPixmap>& glyphCache() {
    static QCache<GlyphKey, QPixmap> c(kLimit);
    return c;
}

// An unset colour is keyed as 0, while pixmap() draws it in Pm::ink.
GlyphKey keyOf(const QString& text, const Pm::TextStyle& s, qreal dpr) {
    return {text, s.family, s.size, s.letterSpacing, dpr, s.weight, s.color.isValid() ? s.color.rgba() : 0u};
}

}  // namespace

namespace PmGlyphs {

// The room grows with the font size: size 14 gives ceil(3.5) + 1 = 5 logical pixels on each side.
qreal margin(const Pm::TextStyle& style) { return std::ceil(style.size * 0.25) + 1; }

QPixmap pixmap(const QString& text, const Pm::TextStyle& style, qreal dpr) {
    // A zero or negative ratio is drawn and keyed as 1.
    dpr = dpr > 0 ? dpr : 1;
    const GlyphKey key = keyOf(text, style, dpr);
    if (const QPixmap* hit = glyphCache().object(key)) return *hit;
    const QFont font = style.font();
    const QFontMetricsF fm(font);
    const qreal m = margin(style);
    // With an advance of 30, a line height of 17 and a margin of 5, the logical size is 40 by 27,
    // which becomes 80 by 54 device pixels at ratio 2.
    const QSizeF logical(fm.horizontalAdvance(text) + 2 * m, fm.height() + 2 * m);
    QPixmap pix(QSize(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr))));
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    {
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(style.color.isValid() ? style.color : Pm::ink);
        p.drawText(QPointF(m, m + fm.ascent()), text);
    }
    // For that 80 by 54 pixmap, the cost is 17280 bytes.
    const qint64 cost = qint64(pix.width()) * pix.height() * 4;
    // Larger than the whole cache: drawn, not kept.
    if (cost <= kLimit) glyphCache().insert(key, new QPixmap(pix), cost);
    return pix;
}

void draw(QPainter& p, const QRectF& box, const QString& text, const Pm::TextStyle& style) {
    if (text.isEmpty()) return;
    // A painter with no device is treated as ratio 1.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPixmap pix = pixmap(text, style, dpr);
    const QSizeF size = QSizeF(pix.size()) / pix.devicePixelRatio();
    // The pixmap's logical size is its device size divided by its ratio, so its margins spread
    // evenly around the centre of the box.
    p.drawPixmap(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), pix, QRectF(pix.rect()));
}

qint64 bytes() { return glyphCache().totalCost(); }
qint64 limit() { return glyphCache().maxCost(); }
int count() { return glyphCache().count(); }
void clear() { glyphCache().clear(); }

}  // namespace PmGlyphs
