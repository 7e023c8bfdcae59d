/*
 * A pressable rounded box whose vertical layout holds the child inside the padding. It paints a
 * fill of its colour at the option's radius, and a soft ink shadow is attached at that same
 * radius. The focus ring uses the radius too, so the ring, the fill and the shadow all share one
 * shape.
 */
#include "app/ui/kit/card.h"
#include "app/ui/kit/accessible.h"

#include "app/ui/kit/shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace kit;

PmCard::PmCard(QWidget* child, PmCardOptions options, QWidget* parent) : Pressable(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("card"));
    pmSetFocusRadius(this, options_.radius);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(options_.padding);
    column_->setSpacing(0);
    if (child) column_->addWidget(child);
    // Without an onTap the card takes no taps.
    setOnTap(options_.onTap);
    PmShadow::attach(this, {.colour = Pm::alpha(Pm::ink, 0.08), .blur = 22, .spread = -8, .offset = {0, 8}, .radius = options_.radius});
}

void PmCard::setColour(const QColor& c) {
    options_.colour = c;
    update();
}

void PmCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), options_.radius, options_.radius);
    p.fillPath(box, options_.colour);
}
