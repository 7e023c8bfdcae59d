/*
 * Implements the kit's motion widgets and the pulsing round button. Pop, Fx and Bob are wrappers
 * around one child, and each drives PmEffect::of(this) from its own PmClock: a tick value in 0..1
 * becomes a scale, offset, rotation or opacity. Confetti paints an overlay whose pieces are pure
 * functions of time, so tests can sample poses without a clock. PulseButton fades only through the
 * effect and draws its halo through a PmShadow painter callback that its clock's ticks repaint.
 * Most of them start from their first show event, guarded by a flag so that showing again does not
 * replay.
 */
#include "app/ui/kit/effects.h"
#include "app/ui/kit/accessible.h"

#include "app/ui/kit/blur.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

// With no parent given, the wrapper takes the child's current parent, so wrapping a widget in
// place keeps it in the same tree; adding it to the layout below then reparents the child into the
// wrapper.
PmWrapper::PmWrapper(QWidget* child, QWidget* parent) : QWidget(parent ? parent : (child ? child->parentWidget() : nullptr)), child_(child) {
    // The shadow of a card inside sits beside the wrapper and follows its transform.
    setProperty("pmWrapper", true);
    // A column with no margins and no spacing makes the one child fill the wrapper exactly, so a
    // transform about the wrapper's centre is also a transform about the child's centre.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child_) layout->addWidget(child_);
}

// --- Pop ---

namespace kit {

Pop::Pop(QWidget* child, int delayMs, QWidget* parent) : PmWrapper(child, parent), delay_(delayMs) {
    clock_ = new PmClock(this, kDurationMs);
    connect(clock_, &PmClock::ticked, this, [this](double v) { apply(v); });
    // The phase is set before apply(1), so value() already reports 1. Removing the effect
    // afterwards (Qt deletes it) leaves the child drawn at its final, untransformed pose.
    connect(clock_, &PmClock::finished, this, [this] {
        phase_ = Phase::done;
        apply(1);
        // At rest nothing goes through an effect.
        setGraphicsEffect(nullptr);
    });
    // apply(0) gives scale 0.95, an offset 14 px down and opacity 0, so the wrapper stays
    // invisible through any delay before start().
    apply(0);  // invisible, low and small until it starts
}

// Once done, the effect is gone and value() reports 1 whatever the clock holds.
qreal Pop::value() const { return phase_ == Phase::done ? 1.0 : clock_->value(); }

// With the eased value c, the scale runs from 0.95 to 1, the downward offset from 14 to 0 and the
// opacity from 0 to 1. For example, c = 0.5 gives scale 0.975, a 7 px offset and opacity 0.5.
void Pop::apply(double v) {
    const double c = ease::outCubic(v);
    auto* e = PmEffect::of(this);
    e->setScale(0.95 + 0.05 * c);
    e->setOffset({0, (1 - c) * 14});
    e->setOpacity(c);
}

void Pop::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // armed_ lets only the first showing begin the entrance, so hiding and showing again neither
    // re-delays nor restarts it.
    if (armed_) return;
    armed_ = true;
    if (delay_ > 0) pmAfter(this, delay_, [this] { start(); });
    else start();
}

void Pop::start() {
    // Only a waiting Pop starts: a second call, or one after the run has finished, is ignored.
    if (phase_ != Phase::waiting) return;
    phase_ = Phase::playing;
    clock_->forward(0);
}

// --- Fx ---

Fx::Fx(FxKind kind, QVariant trigger, QWidget* child, QWidget* parent) : PmWrapper(child, parent), kind_(kind), trigger_(std::move(trigger)) {
    // The clock's length depends on the kind: 400, 500 or 450 ms.
    clock_ = new PmClock(this, durationOf(kind));
    connect(clock_, &PmClock::ticked, this, [this](double v) { apply(v); });
    // Leaves the clock at its end value 1, which is the at-rest pose: the shake's dx and the
    // flash's scale keyframes both end at their rest values.
    clock_->stopAt(1);  // at rest
}

int Fx::durationOf(FxKind kind) {
    switch (kind) {
    case FxKind::shake:
        return 400;
    case FxKind::flash:
        return 500;
    case FxKind::streak:
        return 450;
    }
    // Covers a value outside the three cases, which C++ still allows for an enum.
    return 400;
}

qreal Fx::value() const { return clock_->value(); }

// A pure function of kind and value, so poses can be checked without a widget. keyframes maps v
// onto the listed times and values: the shake passes through 0, -7, 7, -4, 4 and back to 0 px at
// fifths of the run, and the flash peaks at 106 % at 0.4.
Fx::Pose Fx::poseAt(FxKind kind, qreal v) {
    Pose pose;
    switch (kind) {
    case FxKind::shake:
        pose.dx = keyframes({0, 0.2, 0.4, 0.6, 0.8, 1}, {0, -7, 7, -4, 4, 0}, v);
        break;
    case FxKind::flash:
        pose.scale = keyframes({0, 0.4, 1}, {1, 1.06, 1}, v);
        break;
    case FxKind::streak: {
        // At e = 0 the child is at 40 % size and turned -0.21 rad; at e = 1 it is full size and
        // unturned. Opacity follows the raw value, clamped to 0..1.
        const double e = ease::outBack(v);
        pose.scale = 0.4 + 0.6 * e;
        pose.rotation = (1 - e) * -0.21;
        pose.opacity = qBound(0.0, v, 1.0);
        break;
    }
    }
    return pose;
}

void Fx::apply(double v) {
    const Pose pose = poseAt(kind_, v);
    auto* e = PmEffect::of(this);
    // The shake moves it 7 px aside and the flash and the spin-in grow it by 6 % at most:
    // its parent's box must not cut that off.
    e->setBleed(kind_ == FxKind::shake ? 8 : std::ceil(0.04 * std::max(width(), height())) + 2);
    e->setOffset({pose.dx, 0});
    e->setScale(pose.scale);
    e->setRotation(pose.rotation);
    e->setOpacity(pose.opacity);
}

void Fx::play() {
    // plays_ only counts plays; forward(0) runs the clock forward from 0 again.
    ++plays_;
    clock_->forward(0);
}

void Fx::setTrigger(const QVariant& trigger) {
    // The trigger is stored even before the first showing, so showEvent plays on whatever value is
    // current by then. After that, only a valid, non-null value different from the previous one
    // replays, so setting the same value twice plays once.
    const QVariant previous = trigger_;
    trigger_ = trigger;
    if (!shown_) return;  // the first showing decides
    if (trigger.isValid() && !trigger.isNull() && trigger != previous) play();
}

void Fx::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only the first showing can play, and only when the trigger then holds a value.
    if (shown_) return;
    shown_ = true;
    if (trigger_.isValid() && !trigger_.isNull()) play();
}

// --- Bob ---

Bob::Bob(QWidget* child, QWidget* parent) : PmWrapper(child, parent) {
    // One 1700 ms clock covers each way of the float.
    clock_ = new PmClock(this, 1700);
    // A frame once the float has gone a whole pixel, no more than ten a second: it rises
    // 5 px in 1.7 s, so that is a frame at each pixel even at its fastest, and a page at
    // rest that holds one wakes a handful of times a second, not at every display frame
    // (each frame renders the child again and, under X, costs a round trip).
    clock_->setFrameInterval(100);
    // The step is given the same 5 px curve that lift() reports, with a 1.0 threshold, matching
    // the one-pixel rule described above.
    clock_->setStep([](double v) { return 5 * ease::inOut(v); }, 1.0);
    // Moves the child up by lift(); the offset is negative because y grows downward. The tick's
    // own argument is ignored in favour of the clock's value.
    connect(clock_, &PmClock::ticked, this, [this](double) { PmEffect::of(this)->setOffset({0, -lift()}); });
}

qreal Bob::lift() const { return 5 * ease::inOut(clock_->value()); }

void Bob::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A clock that is already running is left alone, so repeated show events do not restart the
    // float.
    if (!clock_->isRunning()) clock_->bounce();
}

// --- Confetti ---

namespace {
// Piece i takes colour i % 5 from this table.
const QColor kConfettiColours[5] = {Pm::amber, Pm::coral, Pm::green, QColor::fromRgba(0xFF9A7BFF), Pm::white};
}

// The count is clamped at 0, so the paint loop never sees a negative count.
Confetti::Confetti(QWidget* parent, int count) : QWidget(parent), count_(qMax(0, count)) {
    setObjectName(QStringLiteral("confetti"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    clock_ = new PmClock(this, int(kSeconds * 1000));
    connect(clock_, &PmClock::ticked, this, [this](double v) { setTime(v * kSeconds); });
    // Without a parent there is nothing to cover, so no filter is installed and no geometry is
    // set.
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        raise();
    }
}

// Delays step by 7 through the residues of 9, giving 0 to 0.8 s; for example, i = 2 gives 14 % 9 =
// 5, so 0.5 s. Fall times are (13i % 24)/10 + 2.2, giving 2.2 to 4.5 s; i = 2 gives 2.4 s. The
// longest delay plus the longest fall, 5.3 s, ends inside kSeconds.
double Confetti::delayOf(int i) { return ((7 * i) % 9) / 10.0; }
double Confetti::fallTimeOf(int i) { return ((13 * i) % 24) / 10.0 + 2.2; }

std::optional<Confetti::Piece> Confetti::pieceAt(int i, double t, QSizeF area) {
    // p is the piece's progress through its own fall. At exactly 0 (not started) or 1 (landed)
    // there is no piece. Example: i = 2 at t = 1.7 s gives (1.7 − 0.5)/2.4 = 0.5; over a 400 px
    // tall area that means x at 74 % of the width, y = 0.5·440 − 12 = 208, alpha 0.925 and angle
    // 2π.
    const double p = qBound(0.0, (t - delayOf(i)) / fallTimeOf(i), 1.0);
    if (!(p > 0 && p < 1)) return std::nullopt;
    QColor c = kConfettiColours[i % 5];
    c.setAlphaF(float(1 - 0.15 * p));
    const double x = area.width() * ((37 * i) % 100) / 100.0;
    // Pieces start 12 px above the top and end at 1.1 times the height minus 12, which is below
    // the bottom edge for any area taller than 120 px.
    const double y = p * area.height() * 1.1 - 12;
    return Piece{QRectF(x, y, 8, 14), p * 4 * M_PI, c};
}

void Confetti::setTime(double seconds) {
    // An unchanged time skips the repaint.
    if (seconds == t_) return;
    t_ = seconds;
    update();
}

void Confetti::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (started_) return;
    started_ = true;
    clock_->forward(0);
}

bool Confetti::eventFilter(QObject* watched, QEvent* e) {
    // Returns false so the parent still receives every event. Raising on ChildAdded keeps a
    // sibling added later from covering the overlay.
    if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (watched == parentWidget() && e->type() == QEvent::ChildAdded) raise();
    return false;
}

void Confetti::paintEvent(QPaintEvent*) {
    // Outside the run nothing is painted, so the overlay is clear before it starts and after 5.6
    // s.
    if (t_ <= 0 || t_ >= kSeconds) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QSizeF area = size();
    for (int i = 0; i < count_; ++i) {
        const auto piece = pieceAt(i, t_, area);
        if (!piece) continue;
        p.save();
        // Each piece is an 8×14 rounded rectangle centred on its rect's centre and rotated by its
        // angle converted to degrees.
        p.translate(piece->rect.center());
        p.rotate(qRadiansToDegrees(piece->angle));
        p.setBrush(piece->colour);
        p.drawRoundedRect(QRectF(-4, -7, 8, 14), 2, 2);
        p.restore();
    }
}

// --- PulseButton ---

PulseButton::PulseButton(QWidget* child, PulseButtonOptions options, QWidget* parent) : Pressable(parent), options_(std::move(options)) {
    setAccessibleName(options_.label);
    setObjectName(QStringLiteral("pulseButton"));
    pmSetRole(this, PmRole::Button);
    pmSetFocusRadius(this, -1);
    // The side is the size option rounded up (64.3 gives 65). The child is centred once, using its
    // own adjusted size.
    const int side = int(std::ceil(options_.size));
    setFixedSize(side, side);
    if (child) {
        child->setParent(this);
        // Presses pass through the child, so the button itself takes them.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->adjustSize();
        child->move((side - child->width()) / 2, (side - child->height()) / 2);
    }
    clock_ = new PmClock(this, 1100);
    // Ticks repaint only the shadow layer, where the halo is drawn; the face itself does not
    // change while pulsing.
    connect(clock_, &PmClock::ticked, this, [this](double) {
        if (shadow_) shadow_->update();
    });
    // Created after the clock, since paintShadow reads it.
    shadow_ = PmShadow::attach(
        this, [this](QPainter& p, const QRectF& box) { paintShadow(p, box); }, 48);
    refresh();
}

// A stopped clock reads as 0 here even if it rests elsewhere.
qreal PulseButton::pulse() const { return clock_->isRunning() ? clock_->value() : 0.0; }
bool PulseButton::clockRunning() const { return clock_->isRunning(); }

QSize PulseButton::sizeHint() const {
    const int side = int(std::ceil(options_.size));
    return {side, side};
}

void PulseButton::setPulsing(bool pulsing) {
    options_.pulsing = pulsing;
    refresh();
}

void PulseButton::setAvailable(bool enabled) {
    options_.enabled = enabled;
    refresh();
}

void PulseButton::setAction(std::function<void()> onTap) {
    options_.onTap = std::move(onTap);
    refresh();
}

void PulseButton::showEvent(QShowEvent* e) {
    Pressable::showEvent(e);
    // Showing runs refresh again, which starts the clock if pulsing is on and it is idle.
    refresh();
}

// The one place that pushes options_ into the tap handling, the clock, the effect and the shadow.
// Every setter changes options_ and then calls it, so these stay in step. Pulsing starts repeat()
// only when the clock is idle, and switching pulsing off parks the clock at 0.
void PulseButton::refresh() {
    setOnTap(options_.onTap);
    setTapEnabled(options_.enabled);
    if (options_.pulsing && !clock_->isRunning()) clock_->repeat();
    else if (!options_.pulsing && clock_->isRunning()) clock_->stopAt(0);
    // A disabled button is faded to 70 % through the shared effect, not painted lighter.
    PmEffect::of(this)->setOpacity(options_.enabled ? 1.0 : 0.7);
    if (shadow_) {
        shadow_->setOn(options_.enabled);
        shadow_->update();
    }
    update();
}

// While pulsing, the ring spreads up to 26 px past the face as its coral alpha falls from 0.70 to
// 0. For example, v = 0.5 draws a ring 13 px wide around the face at alpha 0.35. At v = 0 the
// spread is 0 and nothing is drawn. When not pulsing, a steady coral drop shadow is painted
// instead.
void PulseButton::paintShadow(QPainter& p, const QRectF& box) const {
    if (!options_.enabled) return;
    const qreal r = box.width() / 2;
    if (options_.pulsing) {
        const qreal v = clock_->isRunning() ? clock_->value() : 0.0;
        const qreal spread = v * 26;
        const QColor c = Pm::alpha(Pm::coral, (1 - v) * 0.70);
        if (c.alpha() == 0 || spread <= 0) return;
        QPainterPath ring;
        ring.addEllipse(box.adjusted(-spread, -spread, spread, spread));
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(ring, c);
        return;
    }
    pmPaintShadow(p, box, r, Pm::alpha(Pm::coral, 0.60), 26, -10, {0, 14});
}

void PulseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath face;
    face.addEllipse(box);
    // The enabled face takes the warm gradient; a disabled one is flat slate.
    if (options_.enabled) p.fillPath(face, Pm::warmGradient(box));
    else p.fillPath(face, Pm::slate);
}

}  // namespace kit
