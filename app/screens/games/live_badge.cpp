#include "app/screens/games/live_badge.h"

#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QPainter>

namespace {
const QString kLive = QStringLiteral("LIVE");
QFont badgeFont() { return Pm::text(10, {.weight = 800}).font(); }
}  // namespace

LiveBadge::LiveBadge(QWidget* parent) : QWidget(parent), clock_(new PmClock(this, 700)) {
    setObjectName(QStringLiteral("liveBadge"));
    setAccessibleName(kLive);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only the dot changes: its box is painted again, 10 times a second (its opacity moves
    // by about a tenth between two frames, on a dot of six pixels; a faster pace only woke
    // the hub more often at rest).
    connect(clock_, &PmClock::ticked, this, [this] { update(QRect(0, height() / 2 - 4, 8, 8)); });
    // Pauses while hidden and stops with the badge: the clock is its child.
    clock_->setFrameInterval(100);
    clock_->bounce();
}

qreal LiveBadge::dotOpacity() const { return 1.0 - 0.75 * clock_->value(); }

QSize LiveBadge::sizeHint() const {
    const QFontMetricsF fm(badgeFont());
    return {int(std::ceil(6 + 4 + fm.horizontalAdvance(kLive))) + 1, int(std::ceil(fm.height()))};
}

void LiveBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cy = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(Pm::alpha(Pm::coral, dotOpacity()));
    p.drawEllipse(QPointF(3, cy), 3, 3);
    p.setFont(badgeFont());
    p.setPen(Pm::coral);
    p.drawText(QRectF(10, 0, width() - 10, height()), Qt::AlignLeft | Qt::AlignVCenter, kLive);
}
