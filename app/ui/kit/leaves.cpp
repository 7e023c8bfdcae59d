#include "app/ui/kit/leaves.h"

#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PmLeaves::PmLeaves(int count, QWidget* parent) : QWidget(parent), count_(qMax(1, count)), clock_(new PmClock(this, 3600 * 1000)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("leaves"));
    connect(clock_, &PmClock::ticked, this, [this](double v) {
        t_ = v * 3600;
        update();
    });
    clock_->repeat();
}

void PmLeaves::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal W = width();
    // They fall the window's height, whatever part of it this widget covers.
    const qreal H = window()->height();
    for (int i = 0; i < count_; ++i) {
        const qreal period = 8 + 2.4 * (i % 4);
        const qreal p01 = std::fmod((t_ + 1.4 * i) / period, 1.0);
        const qreal opacity = p01 < 0.1 ? 10 * p01 : 1 - (p01 - 0.1) * 0.11;
        const qreal size = 11 + 4 * (i % 3);
        const QPointF at(W * (qreal(i) / count_ - 0.04) + 70 * p01, 1.05 * H * p01 - 30);
        p.setFont(Pm::text(size).font());
        p.setOpacity(std::clamp(opacity, 0.0, 1.0));
        p.save();
        p.translate(at + QPointF(size / 2, size / 2));
        p.rotate(p01 * 3 * 180);
        p.drawText(QRectF(-size, -size, 2 * size, 2 * size), Qt::AlignCenter,
                   i % 2 ? QStringLiteral("🍂") : QStringLiteral("🍁"));
        p.restore();
    }
}
