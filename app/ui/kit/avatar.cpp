/*
 * A round portrait widget sized to the portrait's diameter plus kRoom on every side, built from
 * three stacked layers. A masked picture child sits in the middle. A mouse-transparent Ring child
 * covering the whole widget paints the outline over it. The widget itself paints the coral glow
 * beneath both. setSelected recolours the ring and repaints the glow, and when grow differs from 1
 * it starts a clock whose ticks move the scale from where it stood toward grow, or back to 1.
 */
#include "app/ui/kit/avatar.h"

#include "app/ui/kit/blur.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/image.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QPainter>

namespace {
// Room on every side of the portrait for the glow.
constexpr int kRoom = 6;
}  // namespace

// The ring, drawn over the picture by a see-through child.
class PmAvatar::Ring : public QWidget {
public:
    Ring(PmAvatar* parent, bool on) : QWidget(parent), avatar_(parent), on_(on) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setOn(bool on) {
        on_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const int size = avatar_->options_.size;
        const qreal inset = avatar_->options_.ringInset;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(on_ ? Pm::coral : Pm::white, 2.5));
        p.setBrush(Qt::NoBrush);
        // The portrait's square, shifted by kRoom and shrunk by ringInset: for size 58 and inset
        // 0.75 it spans 6.75 to 63.25, so the 2.5 px line reaches 0.5 px past the mask's edge and
        // 2 px inside it.
        p.drawEllipse(QRectF(kRoom, kRoom, size, size).adjusted(inset, inset, -inset, -inset));
    }

private:
    PmAvatar* avatar_;
    bool on_;
};

PmAvatar::PmAvatar(const QString& path, bool selected, PmAvatarOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)), selected_(selected) {
    const int size = options_.size;
    // For the default size of 58 the widget is 70 by 70, leaving 6 px of glow room on each side.
    setFixedSize(size + 2 * kRoom, size + 2 * kRoom);
    picture_ = new PmImage(path, {.emoji = options_.emoji, .fit = PmFit::cover}, this);
    picture_->setGeometry(kRoom, kRoom, size, size);
    // The mask is in the picture's own coordinates, so it starts at 0,0 even though the picture
    // sits at kRoom.
    picture_->setMask(QRegion(0, 0, size, size, QRegion::Ellipse));
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Created after the picture, so the ring is stacked above it.
    ring_ = new Ring(this, selected);
    ring_->setGeometry(rect());
    if (options_.grow != 1) {
        grow_ = new PmClock(this, 200);
        // Each tick blends from_ toward the target chosen by selected_ at that moment: with grow
        // 1.1, from_ 1 and v 0.5 the scale is 1.05. A reversal mid-way therefore starts from the
        // current scale.
        connect(grow_, &PmClock::ticked, this, [this](double v) { setScale(from_ + ((selected_ ? options_.grow : 1.0) - from_) * v); });
        // Starting selected jumps straight to the grown scale, with no animation.
        if (selected) setScale(options_.grow);
    }
}

void PmAvatar::setScale(qreal scale) {
    scale_ = scale;
    PmEffect::of(this)->setScale(scale);
}

void PmAvatar::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    ring_->setOn(selected);
    if (grow_) {
        // from_ is taken from the current scale before the clock restarts, so an interrupted grow
        // continues smoothly from where it stopped.
        from_ = scale_;
        grow_->forward();
    }
    // Repaints this widget so the glow appears or vanishes.
    update();
}

void PmAvatar::paintEvent(QPaintEvent*) {
    // The glow under the portrait.
    if (!selected_) return;
    const int size = options_.size;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A radius of half the size turns the rounded box into a circle under the portrait.
    pmPaintShadow(p, QRectF(kRoom, kRoom, size, size), size / 2.0, Pm::alpha(Pm::coral, 0.45), 6, 0, {0, 0});
}
