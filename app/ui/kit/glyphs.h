#pragma once
// Emoji and other fixed glyphs drawn once into a pixmap at the device pixel ratio, then
// drawn as pixmaps: the painter may rotate, scale and fade them without shaping the text
// again or decoding a colour glyph at every new angle. One cache for the kit, bounded.

#include "app/ui/theme.h"

#include <QPixmap>
#include <QString>

class QPainter;

namespace PmGlyphs {

// The text in a style (its colour included) on a transparent pixmap at ratio dpr; its
// logical size is the text's advance by the face's line height, with room for overhang
// all round (margin()).
QPixmap pixmap(const QString& text, const Pm::TextStyle& style, qreal dpr);
// The room left on each side of the text inside pixmap(), in logical pixels.
qreal margin(const Pm::TextStyle& style);
// Draws the text centred in box (as drawText with Qt::AlignCenter would), through the cache.
void draw(QPainter& p, const QRectF& box, const QString& text, const Pm::TextStyle& style);

// Bytes held; the cache never holds more than limit().
qint64 bytes();
qint64 limit();
int count();
void clear();

}  // namespace PmGlyphs
