/*
 * Draws three speech widgets. Karaoke colours each space-separated piece of a sentence by
 * progress, and one layout routine serves both measuring and painting, so the drawn lines match
 * the measured height. WaveBars derives bar heights from a generator seeded by the level and
 * glides from the heights shown to the new ones on a 90 ms clock. MicButton blends its face
 * between states on a 220 ms clock and pulses a halo on a repeating 1300 ms clock. It caches the
 * halo frames and the resting face as images, and handles presses on inactive states itself with a
 * shrink that runs no action.
 */
#include "app/ui/kit/voice_display.h"
#include "app/ui/kit/accessible.h"

#include "app/ui/kit/blur.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/kept.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/motion.h"

#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>
#include <random>

// --- Karaoke ---

namespace kit {

Karaoke::Karaoke(const QString& text, qreal progress, KaraokeOptions options, QWidget* parent)
    : QWidget(parent), text_(text), progress_(progress), options_(std::move(options)) {
    setObjectName(QStringLiteral("karaoke"));
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets a layout give the wrapped sentence as many lines as its width needs.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(text);
}

void Karaoke::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Karaoke::setProgress(qreal progress) {
    if (progress == progress_) return;
    progress_ = progress;
    update();
}

void Karaoke::setAlignment(Qt::Alignment a) {
    alignment_ = a;
    update();
}

QStringList Karaoke::pieces(const QString& text) { return text.split(QLatin1Char(' ')); }

// The 1.06 runs ahead of the audio so the last piece lights before progress reaches 1. With 10
// pieces, progress 0.5 gives floor(5.3) = 5 and 0.95 gives floor(10.07) = 10. NaN or infinite
// progress lights nothing.
int Karaoke::litCount(int pieces, qreal progress) {
    if (!std::isfinite(progress)) return 0;
    return int(std::floor(pieces * progress * 1.06));
}

QVector<QColor> Karaoke::colours() const {
    const QStringList ps = pieces(text_);
    const int lit = litCount(int(ps.size()), progress_);
    QVector<QColor> out;
    out.reserve(ps.size());
    for (int i = 0; i < ps.size(); ++i) {
        // Pieces below lit take the style colour and the piece at index lit is the current one.
        // When lit is negative or at least the piece count, no piece is current. Progress of 1 or
        // more lights every piece whatever the count.
        if (progress_ >= 1 || i < lit) out << options_.style.color;
        else if (i == lit) out << options_.current;
        else out << options_.dim;
    }
    return out;
}

namespace {
// Lays the sentence out in a width; returns the number of lines.
int layOut(QTextLayout& layout, qreal width, qreal lineHeight, Qt::Alignment align) {
    QTextOption opt;
    // A word wider than the whole width breaks mid-word rather than running past the edge.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setAlignment(align);
    layout.setTextOption(opt);
    layout.beginLayout();
    int n = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // A width of at least 1 keeps a widget that is still zero wide producing lines.
        line.setLineWidth(qMax<qreal>(1, width));
        // Lines are stacked at the style's fixed pitch, each centred in its slot. A 30 px pitch
        // with a 26 px font line puts line n at 30n + 2.
        line.setPosition(QPointF(0, n * lineHeight + (lineHeight - line.height()) / 2));
        ++n;
    }
    layout.endLayout();
    return n;
}
}  // namespace

int Karaoke::heightForWidth(int w) const {
    if (text_.isEmpty()) return 0;
    QTextLayout layout(text_, options_.style.font());
    // The height is lines × line height, rounded up: 3 lines at 28.6 give ceil(85.8) = 86.
    return int(std::ceil(layOut(layout, w, options_.style.lineHeight(), alignment_) * options_.style.lineHeight()));
}

QSize Karaoke::sizeHint() const {
    const QFontMetricsF fm(options_.style.font());
    // The extra pixel absorbs the fractional advance, so the text fits on one line at its hinted
    // width.
    const int w = int(std::ceil(fm.horizontalAdvance(text_))) + 1;
    return {w, text_.isEmpty() ? 0 : int(std::ceil(options_.style.lineHeight()))};
}

// A zero minimum width lets the sentence wrap into any width.
QSize Karaoke::minimumSizeHint() const { return {0, text_.isEmpty() ? 0 : int(std::ceil(options_.style.lineHeight()))}; }

void Karaoke::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QTextLayout layout(text_, options_.style.font());
    // One run per piece, its trailing space included, each in its own colour.
    const QVector<QColor> cs = colours();
    QList<QTextLayout::FormatRange> ranges;
    int start = 0;
    const QStringList ps = pieces(text_);
    for (int i = 0; i < ps.size(); ++i) {
        // Each piece's length plus the space after it, except for the last piece, so the ranges
        // cover the text exactly. colours() walks the same pieces, so cs[i] belongs to range i.
        const int len = int(ps[i].size()) + (i + 1 < ps.size() ? 1 : 0);
        QTextLayout::FormatRange r;
        r.start = start;
        r.length = len;
        r.format.setForeground(cs[i]);
        ranges << r;
        start += len;
    }
    layout.setFormats(ranges);
    // This is the same routine heightForWidth uses, at the real width, so the painted lines are
    // the measured ones.
    layOut(layout, width(), options_.style.lineHeight(), alignment_);
    layout.draw(&p, QPointF(0, 0));
}

// --- WaveBars ---

namespace {
// Bar width, the margin on each side of a bar, and the fixed widget height.
constexpr qreal kBarWidth = 4, kBarMargin = 1.5, kBoxHeight = 34;
// NaN and infinite levels count as silence.
qreal clampLevel(qreal l) { return std::isfinite(l) ? qBound(0.0, l, 1.0) : 0.0; }
}  // namespace

WaveBars::WaveBars(qreal level, WaveBarsOptions options, QWidget* parent) : QWidget(parent), level_(clampLevel(level)), options_(options) {
    setObjectName(QStringLiteral("waveBars"));
    setAttribute(Qt::WA_TranslucentBackground);
    options_.count = qMax(0, options_.count);
    // All three vectors start equal, so nothing glides until the level changes.
    shown_ = to_ = from_ = heights(level_, options_.count);
    setFixedHeight(int(kBoxHeight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    clock_ = new PmClock(this, 90);
    connect(clock_, &PmClock::ticked, this, [this](double v) {
        // Each shown height is blended from from_ toward to_ by the clock's value.
        for (int i = 0; i < shown_.size(); ++i) shown_[i] = from_[i] + (to_[i] - from_[i]) * v;
        update();
    });
}

QVector<qreal> WaveBars::heights(qreal level, int count) {
    level = clampLevel(level);
    // The seed is the level in thousandths, so 0.42 seeds 420 and always yields the same bars.
    // Levels that round to the same thousandth share bars.
    std::mt19937 gen(static_cast<std::uint32_t>(std::lround(1000 * level)));
    QVector<qreal> out;
    out.reserve(qMax(0, count));
    for (int i = 0; i < count; ++i) {
        // 24 random bits give a share in [0, 1) that is the same on every machine.
        const double r = double(gen() >> 8) / double(1u << 24);
        // A bar spans from level × 10.5 + 4 up to just under level × 30 + 4. Level 0 gives flat 4
        // px bars, and level 1 gives bars from 14.5 px to nearly the 34 px box.
        out << level * 30 * (0.35 + 0.65 * r) + 4;
    }
    return out;
}

void WaveBars::setLevel(qreal level) {
    level = clampLevel(level);
    if (level == level_) return;
    level_ = level;
    // The glide starts from what is on screen, so a level change mid-glide continues without a
    // jump.
    from_ = shown_;
    to_ = heights(level_, options_.count);
    clock_->forward(0);
}

// Seven pixels per bar: 22 bars give 154.
QSize WaveBars::sizeHint() const { return {int(std::ceil(options_.count * (kBarWidth + 2 * kBarMargin))), int(kBoxHeight)}; }

void WaveBars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(options_.colour);
    const qreal total = shown_.size() * (kBarWidth + 2 * kBarMargin);
    // The row is centred horizontally, and each bar is centred vertically in the box.
    qreal x = (width() - total) / 2 + kBarMargin;
    for (qreal h : shown_) {
        p.drawRoundedRect(QRectF(x, (height() - h) / 2, kBarWidth, h), 3, 3);
        x += kBarWidth + 2 * kBarMargin;
    }
}

// --- MicButton ---

namespace {
constexpr qreal kRecordingGrowth = 1.08;
constexpr int kChangeMs = 220;
constexpr int kPulseFrameMs = 100;
// 0 and 1 are the two active looks, with glow and gradient; 2 covers every other state and paints
// slate.
qreal lookOf(MicState s) {
    switch (s) {
    case MicState::ready:
        return 0;
    case MicState::recording:
        return 1;
    default:
        return 2;  // inactive
    }
}
}  // namespace

MicButton::MicButton(MicState state, std::function<void()> onTap, MicButtonOptions options, QWidget* parent)
    : Pressable(parent), state_(state), action_(std::move(onTap)), options_(options) {
    setObjectName(QStringLiteral("micButton"));
    pmSetRole(this, PmRole::Button);
    pmSetFocusRadius(this, -1);
    setAccessibleName(QStringLiteral("Microphone"));
    // The widget side is 116/72 of the face, so at 72 the side is 116. This is exactly the halo's
    // largest disc, size + 44 × size/72.
    const int side = int(std::ceil(options_.size * 116.0 / 72.0));
    setFixedSize(side, side);
    // A button created while recording starts at the grown face, without animating.
    face_ = faceTo_ = state_ == MicState::recording ? options_.size * kRecordingGrowth : options_.size;
    look_ = lookFrom_ = lookTo_ = lookOf(state_);
    // Only an active button runs the action; an inactive one is announced as disabled (it
    // takes no taps) but still shows the press shrink.
    setOnTap([this] {
        if (isActive() && action_) action_();
    });
    setTapEnabled(isActive());
    pulseClock_ = new PmClock(this, 1300);
    connect(pulseClock_, &PmClock::ticked, this, [this](double v) {
        pulse_ = v;
        // The pulse always advances, but it is only repainted while active, since only an active
        // button draws a halo.
        if (isActive()) update();
    });
    // The halo's edge moves 22 pixels (at 72) in a pulse, softly, as it fades: at 10 frames
    // a second it moves under two pixels a frame and fades a fortieth, which the eye takes
    // for a glide. Every frame is a repaint and, under X, a round trip, and on a page at
    // rest these frames are all the program does.
    pulseClock_->setFrameInterval(kPulseFrameMs);
    pulseClock_->repeat();
    faceClock_ = new PmClock(this, kChangeMs);
    connect(faceClock_, &PmClock::ticked, this, [this](double v) {
        // look_ becomes the opacity of the new look painted over the old one.
        face_ = faceFrom_ + (faceTo_ - faceFrom_) * v;
        look_ = v;
        update();
    });
    // The spinner is 48 px narrower than the face: 24 px at 72.
    spinner_ = new PmSpinner(Pm::white, options_.size - 48, 3, this);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->setVisible(state_ == MicState::thinking);
    placeSpinner();
}

void MicButton::setAction(std::function<void()> onTap) { action_ = std::move(onTap); }

void MicButton::setState(MicState state) {
    if (state == state_) return;
    state_ = state;
    faceFrom_ = face_;
    faceTo_ = state_ == MicState::recording ? options_.size * kRecordingGrowth : options_.size;
    // The blend starts from the previous target, even when that change was cut short.
    lookFrom_ = lookTo_;
    lookTo_ = lookOf(state_);
    look_ = 0;
    // Any inert shrink is cancelled, so a button that turns active is not left shrunk.
    setInertPress(false);
    setTapEnabled(isActive());
    spinner_->setVisible(state_ == MicState::thinking);
    faceClock_->forward(0);
    update();
}

void MicButton::setInertPress(bool pressed) {
    if (pressed == inertPressed_) return;
    inertPressed_ = pressed;
    if (!inertPress_) {
        inertPress_ = new QVariantAnimation(this);
        inertPress_->setDuration(110);
        connect(inertPress_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPressScale(v.toReal()); });
    }
    inertPress_->stop();
    inertPress_->setStartValue(pressScale_);
    // The animation runs from the current scale, so reversing mid-press has no jump.
    inertPress_->setEndValue(pressed ? 0.96 : 1.0);
    inertPress_->start();
}

void MicButton::mousePressEvent(QMouseEvent* e) {
    // Active buttons and non-left buttons go to Pressable; only a left press on an inactive button
    // shrinks inertly.
    if (tapEnabled() || e->button() != Qt::LeftButton) return Pressable::mousePressEvent(e);
    setInertPress(true);
    e->accept();
}

void MicButton::mouseReleaseEvent(QMouseEvent* e) {
    // Only the release that ends an inert left press is handled here.
    if (!inertPressed_ || e->button() != Qt::LeftButton) return Pressable::mouseReleaseEvent(e);
    setInertPress(false);
    e->accept();
}

void MicButton::mouseMoveEvent(QMouseEvent* e) {
    // Dragging out of the button lets the inert shrink go.
    if (inertPressed_ && !rect().contains(e->position().toPoint())) setInertPress(false);
    Pressable::mouseMoveEvent(e);
}

void MicButton::hideEvent(QHideEvent* e) {
    // A button hidden while pressed gets no release, so the shrink is reset here.
    setInertPress(false);
    Pressable::hideEvent(e);
}

void MicButton::setPressScale(qreal s) {
    if (qFuzzyCompare(s, pressScale_)) return;
    pressScale_ = s;
    update();
}

QSize MicButton::sizeHint() const {
    const int side = int(std::ceil(options_.size * 116.0 / 72.0));
    return {side, side};
}

void MicButton::placeSpinner() { spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2); }

void MicButton::resizeEvent(QResizeEvent*) { placeSpinner(); }

namespace {
void paintFace(QPainter& p, const QRectF& face, qreal look, qreal opacity) {
    if (opacity <= 0) return;
    p.save();
    p.setOpacity(p.opacity() * opacity);
    QPainterPath circle;
    circle.addEllipse(face);
    if (look < 2) {
        // The glow of an active face.
        pmPaintShadow(p, face, face.width() / 2, Pm::alpha(Pm::coral, 0.55), 22, -6, {0, 10});
        if (look == 1) p.fillPath(circle, Pm::recordingGradient(face));
        else p.fillPath(circle, Pm::warmGradient(face));
    } else {
        p.fillPath(circle, Pm::slate);
    }
    p.restore();
}
}  // namespace

bool MicButton::paintBackdrop(QPainter& p) {
    if (!options_.backdrop) return true;
    // Inside an effect at work (the page's entrance), the framework would draw an opaque
    // widget straight to the window, past the effect: transparent until it ends.
    bool opaque = true;
    // Any ancestor with an enabled graphics effect makes the button non-opaque.
    for (const QWidget* w = parentWidget(); w && opaque; w = w->parentWidget()) opaque = !(w->graphicsEffect() && w->graphicsEffect()->isEnabled());
    opaque = opaque && options_.backdrop(p, *this);
    // The attribute is touched only when opacity changes. The repaint below is then needed only
    // when the button turns transparent.
    if (opaque == testAttribute(Qt::WA_OpaquePaintEvent)) return true;
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    if (opaque) return true;
    // Opaque until now, so nothing beneath was painted in this pass: once more, over it.
    update();
    return false;
}

void MicButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!paintBackdrop(p)) return;
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    // k scales measurements designed for a 72 px face.
    const qreal k = options_.size / 72.0;
    // The painter is scaled about the centre, so the button shrinks in place.
    if (pressScale_ != 1) {
        // The press shrink, drawn here: an effect would make the button transparent.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(c);
        p.scale(pressScale_, pressScale_);
        p.translate(-c);
    }
    if (isActive()) {
        // The halo of each of its frames is drawn once and copied after: a soft disc filled at
        // every frame is handed to the painter's threads, which costs more than the fill.
        constexpr int kSteps = 40;
        const qreal dpr = devicePixelRatioF();
        // A change of state, size or pixel ratio empties all 41 halo frames, since their colour
        // and geometry depend on those three.
        if (halosState_ != state_ || halosSize_ != size() || halosDpr_ != dpr) {
            halos_ = QVector<QImage>(kSteps + 1);
            halosState_ = state_;
            halosSize_ = size();
            halosDpr_ = dpr;
        }
        // The pulse is rounded to one of 40 steps. A pulse of 0.51 gives step 20 and v 0.5: a 94
        // px disc at 72, at alpha 0.175.
        const int step = qBound(0, int(std::lround(pulse_ * kSteps)), kSteps);
        const qreal v = qreal(step) / kSteps;
        p.drawImage(0, 0, pmKept(halos_[step], size(), dpr, [&](QPainter& hp) {
                        hp.setRenderHint(QPainter::Antialiasing);
                        const qreal d = options_.size + 44 * k * v;
                        hp.setPen(Qt::NoPen);
                        hp.setBrush(Pm::alpha(state_ == MicState::recording ? Pm::red : Pm::coral, 0.35 * (1 - v)));
                        hp.drawEllipse(c, d / 2, d / 2);
                    }));
    }
    const QRectF face(c.x() - face_ / 2, c.y() - face_ / 2, face_, face_);
    auto paintAll = [&](QPainter& fp) {
        // During a change between different looks, the old look is painted fully and the new one
        // fades in over it. Otherwise one face is painted fully.
        const bool changing = faceClock_->isRunning();
        if (changing && lookFrom_ != lookTo_) paintFace(fp, face, lookFrom_, 1);
        paintFace(fp, face, lookTo_, changing && lookFrom_ != lookTo_ ? look_ : 1);
        if (state_ != MicState::thinking) {
            // At 72 the icon is 31.68 px, 44% of the face.
            const qreal icon = 31.68 * k;
            PmIcon::paint(fp, state_ == MicState::recording ? PmIcon::Kind::stop : PmIcon::Kind::mic, QRectF(c.x() - icon / 2, c.y() - icon / 2, icon, icon), Pm::white);
        }
    };
    // While the face changes, every frame differs, so caching would gain nothing.
    if (faceClock_->isRunning()) {
        paintAll(p);
        return;
    }
    // At rest only the halo changes, at every frame of its pulse: the face, its glow and
    // its icon are drawn once per state and size.
    const qreal dpr = devicePixelRatioF();
    // The cached face is dropped when the state or the face diameter differs from the one it was
    // drawn for.
    if (keptState_ != state_ || keptFace_ != face_) kept_ = QImage();
    keptState_ = state_;
    keptFace_ = face_;
    p.drawImage(0, 0, pmKept(kept_, size(), dpr, [&](QPainter& fp) {
                    fp.setRenderHint(QPainter::Antialiasing);
                    paintAll(fp);
                }));
}

}  // namespace kit
