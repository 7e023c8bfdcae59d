/*
 * Paints only a white rounded box with a 1.2 px beige outline, inset 0.6 px so the stroke stays
 * inside; tapping comes from Pressable.
 */
#include "app/ui/kit/field_box.h"

#include "app/ui/theme.h"

#include <QPainter>

void PmFieldBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Pm::line, 1.2));
    p.setBrush(Pm::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 15, 15);
}
