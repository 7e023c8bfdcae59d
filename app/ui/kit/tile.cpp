#include "app/ui/kit/tile.h"

#include "app/ui/theme.h"

#include <QPainter>

PmTile::PmTile(const QString& emoji, const QColor& fill, PmTileOptions options, QWidget* parent)
    : QWidget(parent), emoji_(emoji), fill_(fill), options_(options) {
    setFixedSize(options_.side, options_.side);
}

void PmTile::setFill(const QColor& fill) {
    if (fill == fill_) return;
    fill_ = fill;
    update();
}

void PmTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()), options_.radius, options_.radius);
    p.setFont(Pm::text(options_.emojiSize).font());
    p.setPen(Pm::ink);
    p.drawText(rect(), Qt::AlignCenter, emoji_);
}
