/*
 * Fills the widget with a night gradient, then paints dots_ filled circles in five cycling
 * colours, then word_ centred in a large display font.
 */
#include "tests/support/busy_backdrop.h"

#include "app/ui/theme.h"

#include <QPainter>

BusyBackdrop::BusyBackdrop(int dots, QString word, QWidget* parent) : QWidget(parent), dots_(dots), word_(std::move(word)) {}

void BusyBackdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Pm::nightGradient(rect()));
    const QColor colours[] = {Pm::coral, Pm::amber, Pm::green, Pm::violet, Pm::white};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < dots_; ++i) {
        p.setBrush(colours[i % 5]);
        const qreal r = 8 + i % 5 * 5;
        // qMax(1, …) keeps the modulo defined on a zero-size widget; dot 3, for example, sits at
        // (159 % width, 111 % height) with radius 8 + 3*5 = 23.
        p.drawEllipse(QPointF((i * 53) % qMax(1, width()), (i * 37) % qMax(1, height())), r, r);
    }
    if (word_.isEmpty()) return;
    p.setPen(QPen(Pm::white, 3));
    p.setFont(Pm::display(40).font());
    p.drawText(rect(), Qt::AlignCenter, word_);
}
