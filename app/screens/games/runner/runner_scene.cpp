/*
 * Paints the runner scene from a few numbers that the game pushes in through setFrame and setWord,
 * and keeps three cached pictures so that most of a frame is copying. makeShapes draws the
 * backdrop, the hill strip and the ground dashes for the current size and pixel ratio; resizeEvent
 * calls it, and so does paintEvent when the cached size no longer matches. makeGroup draws the
 * word card and the obstacle emoji into one image. setWord and resizeEvent throw that image away,
 * and the next paint that needs it draws it again. The static runnerPose and obstacleX turn a
 * phase and the seconds spent in it into offsets through Bezier easings and keyframes, so the same
 * inputs always give the same picture.
 */
#include "app/screens/games/runner/runner_scene.h"

#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// NaN and infinities become 0 and the rest is clamped into [0, 1], so an easing never gets
// progress outside its range; for example 1.3 gives 1 and -0.2 gives 0.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// A single Bezier segment from (0,0) to (1,1) with control points (a,b) and (c,d), the same form
// as a CSS cubic-bezier timing function.
QEasingCurve cubic(qreal a, qreal b, qreal c, qreal d) {
    QEasingCurve e(QEasingCurve::BezierSpline);
    e.addCubicBezierSegment(QPointF(a, b), QPointF(c, d), QPointF(1, 1));
    return e;
}

// Each curve is built once, on first use, as a function-local static and then shared. cssEase uses
// the control points of the CSS "ease" keyword.
double cssEase(double v) {
    static const QEasingCurve curve = cubic(0.25, 0.1, 0.25, 1.0);
    return curve.valueForProgress(clamp01(v));
}
double jumpCurve(double v) {
    static const QEasingCurve curve = cubic(0.3, 0.7, 0.4, 1.0);
    return curve.valueForProgress(clamp01(v));
}
double passCurve(double v) {
    static const QEasingCurve curve = cubic(0.5, 0.0, 0.8, 0.6);
    return curve.valueForProgress(clamp01(v));
}

// Vertical bands are measured up from the scene's bottom edge. The hill strip covers the band from
// kBandTop down to kGround, the hills' base sits kBandBottom up, and the ground is the bottom
// kGround.
constexpr qreal kBandTop = 114, kBandBottom = 44, kGround = 46;
// The obstacle's box under its word card: at least this wide, the emoji this tall.
constexpr qreal kObstacleW = 56, kEmojiH = 50;
// Both ellipse rows repeat within this period (160 × 3 and 240 × 2), so shifting the strip by any
// multiple of 480 looks the same.
constexpr qreal kHillPeriod = 480;

}  // namespace

RunnerScene::RunnerScene(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("runner.scene"));
    setFixedHeight(kHeight);
    // Not opaque: the page's own gradient shows in the corners outside the rounded box.
}

// The double modulo keeps negative indices in range. In C++, -3 % 8 is -3; adding 8 gives 5, so
// index -3 gets the sixth entry.
QString RunnerScene::obstacleFor(int index) {
    static const QStringList all = {QStringLiteral("🪨"),    QStringLiteral("🧱"), QStringLiteral("🪵"), QStringLiteral("📦"),
                                    QStringLiteral("🛢️"), QStringLiteral("🌵"),    QStringLiteral("🚧"),    QStringLiteral("🧺")};
    return all[((index % 8) + 8) % 8];
}

RunnerScene::Pose RunnerScene::runnerPose(RunnerPhase phase, double t, double clock) {
    Pose pose;
    switch (phase) {
    case RunnerPhase::rollIn: {
        // The bob is a triangle wave with one rise and fall every 0.64 s. For example, clock 0.48
        // gives m = 1.5, which folds to 0.5, halfway up; at the top of the bob the runner is 5 px
        // higher and tilted -5°.
        double m = std::fmod(clock / 0.32, 2.0);
        if (m > 1) m = 2 - m;
        const double e = ease::inOut(clamp01(m));
        pose.dy = -5 * e;
        pose.degrees = -5 * e;
        break;
    }
    case RunnerPhase::wait:
        break;
    case RunnerPhase::jump: {
        // The jump takes 0.95 s of phase time and peaks 112 px up at 40 % of the eased progress.
        // Once t passes 0.95, clamp01 holds the landing pose at zero.
        const double c = jumpCurve(t / 0.95);
        pose.dy = keyframes({0, 0.4, 0.62, 1}, {0, -112, -104, 0}, c);
        pose.degrees = keyframes({0, 0.4, 0.62, 1}, {0, 14, 20, 0}, c);
        break;
    }
    case RunnerPhase::stumble: {
        // A 0.7 s wobble to the side and back that ends at the rest pose.
        const double c = cssEase(t / 0.7);
        pose.dx = keyframes({0, 0.25, 0.5, 0.75, 1}, {0, 10, -6, 4, 0}, c);
        pose.degrees = keyframes({0, 0.25, 0.5, 0.75, 1}, {0, 24, -10, 8, 0}, c);
        break;
    }
    case RunnerPhase::skip: {
        // A 1.4 s fall: the runner leans up to 86°, dims to 0.7 and comes back upright.
        const double c = cssEase(t / 1.4);
        pose.dx = keyframes({0, 0.18, 0.55, 1}, {0, 14, 14, 0}, c);
        pose.degrees = keyframes({0, 0.18, 0.55, 1}, {0, 70, 86, 0}, c);
        pose.opacity = keyframes({0, 0.18, 0.55, 1}, {1, 1, 0.7, 1}, c);
        break;
    }
    }
    return pose;
}

// Returns the offset added to the obstacle's resting right edge. In rollIn it starts 340 px to the
// right and eases in over 0.85 s. In jump it slides 420 px left over one second. In skip the same
// slide waits 0.4 s and then takes 1.1 s: at t = 0.95 the progress is 0.5, and before 0.4 clamp01
// holds it at 0. Every other phase leaves it at rest.
qreal RunnerScene::obstacleX(RunnerPhase phase, double t) {
    switch (phase) {
    case RunnerPhase::rollIn:
        return (1 - ease::outCubic(clamp01(t / 0.85))) * 340;
    case RunnerPhase::jump:
        return passCurve(t) * -420;
    case RunnerPhase::skip:
        return passCurve((t - 0.4) / 1.1) * -420;
    default:
        return 0;
    }
}

// This only stores the values and schedules a repaint; none of the cached pictures is rebuilt.
void RunnerScene::setFrame(double distance, double clock, RunnerPhase phase, double phaseT) {
    distance_ = distance;
    clock_ = clock;
    phase_ = phase;
    t_ = phaseT;
    update();
}

// Clearing group_ makes the next paint draw the card again with the new word, gloss and emoji.
void RunnerScene::setWord(const QString& fr, const QString& en, int index) {
    fr_ = fr;
    en_ = en;
    obstacle_ = obstacleFor(index);
    group_ = QImage();
    update();
}

// The card's maximum width depends on the scene's width, so the group is dropped along with the
// shapes.
void RunnerScene::resizeEvent(QResizeEvent*) {
    makeShapes();
    group_ = QImage();
}

void RunnerScene::makeShapes() {
    const qreal w = width(), h = height();
    // What does not move is one picture: the sky and the sun, the ground and its edge, inside
    // the rounded box; the corners outside it stay clear. A frame starts by copying it.
    const qreal dpr = devicePixelRatioF();
    // The backdrop is sized in device pixels, so that drawing it at the logical origin copies it
    // without scaling.
    backdrop_ = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    backdrop_.setDevicePixelRatio(dpr);
    backdrop_.fill(Qt::transparent);
    {
        QPainter p(&backdrop_);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(0, 0, w, h), 22, 22);
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, QColor::fromRgba(0xFF2B1E5C));
        g.setColorAt(0.55, QColor::fromRgba(0xFF8A4D8F));
        g.setColorAt(1, QColor::fromRgba(0xFFF29A6B));
        p.fillPath(box, g);
        const QPointF sun(w - 58, 50);
        QRadialGradient glow(sun, 60);
        glow.setColorAt(0, QColor(255, 214, 120, 200));
        glow.setColorAt(1, QColor(255, 214, 120, 0));
        // The clip comes after the sky fill, so the glow and the ground keep to the rounded box,
        // including its bottom corners.
        p.setClipPath(box);
        p.fillRect(QRectF(sun - QPointF(60, 60), QSizeF(120, 120)), glow);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFFFD98A));
        p.drawEllipse(sun, 22, 22);
        QLinearGradient ground(0, h - kGround, 0, h);
        ground.setColorAt(0, QColor::fromRgba(0xFF5A3A22));
        ground.setColorAt(1, QColor::fromRgba(0xFF2E1C10));
        p.fillRect(QRectF(0, h - kGround, w, kGround), ground);
        p.fillRect(QRectF(0, h - kGround, w, 4), QColor::fromRgba(0xFFFFC247));
    }
    // The hills repeat every 480: a strip of one period more than the width, drawn once and
    // moved by the distance at paint time. The ground lies over their foot.
    const qreal base = h - kBandBottom;
    QPainterPath hills1, hills2;
    // Both rows start one period left of the origin and run past the strip's width, so the strip
    // is covered from end to end.
    for (int x = -480; x < w + 240 + 480; x += 160) hills1.addEllipse(QRectF(x, base - 70, 120, 140));
    for (int x = -480; x < w + 240 + 480; x += 240) hills2.addEllipse(QRectF(x + 120 - 90, base - 46, 180, 92));
    hills_ = QImage((QSizeF(w + kHillPeriod, kBandTop - kGround) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    hills_.setDevicePixelRatio(dpr);
    hills_.fill(Qt::transparent);
    {
        QPainter p(&hills_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Scene coordinates are moved so that scene y h - kBandTop becomes strip y 0. Anything
        // below h - kGround falls outside the strip, which is why the hills stop above the ground.
        p.translate(0, -(h - kBandTop));
        p.setBrush(QColor(120, 86, 190, 110));
        p.drawPath(hills1);
        p.setBrush(QColor(92, 64, 160, 140));
        p.drawPath(hills2);
    }
    dashes_ = QPainterPath();
    // Dashes are 22 px long, every 60 px, and span w + 60. The paint shift is always less than one
    // spacing, so no gap opens at the right edge.
    for (int x = 0; x < w + 60; x += 60) dashes_.addRect(QRectF(x, h - kGround + 13, 22, 4));
}

void RunnerScene::paintEvent(QPaintEvent*) {
    // The count of paints, read through paints().
    ++paints_;
    // This also catches a first paint before any resize and a change of device pixel ratio without
    // a resize. The order of the paint calls that follow puts the runner over the obstacle, and
    // both over the land.
    if (backdrop_.size() != (QSizeF(size()) * devicePixelRatioF()).toSize()) makeShapes();
    QPainter p(this);
    p.drawImage(QPointF(0, 0), backdrop_);
    // No rounded clip: nothing that moves comes near the corners (the hills stop above the
    // ground, the obstacle and the runner stay above it and clear of the top corners).
    p.setRenderHint(QPainter::Antialiasing);
    paintLand(p);
    paintObstacle(p);
    paintRunner(p);
}

void RunnerScene::paintLand(QPainter& p) {
    const qreal h = height();
    // Whole device pixels: the strip is copied, not resampled.
    const qreal dpr = hills_.devicePixelRatio();
    // The hills move 34.3 px per unit of distance, wrapped into one period and rounded to whole
    // device pixels. For example, distance 20 gives 686, which wraps to 206, and at ratio 2 that
    // is 412 device pixels. A negative remainder gets one period added; NaN fails both tests and
    // becomes 0.
    double o = std::round(std::fmod(34.3 * distance_, kHillPeriod) * dpr) / dpr;
    if (!(o >= 0)) o = o < 0 ? o + kHillPeriod : 0;
    p.drawImage(QPointF(-o, h - kBandTop), hills_);

    p.save();
    // The dashes move 400 px per unit of distance, faster than the hills, and wrap every 60 px.
    p.translate(-std::fmod(400 * distance_, 60.0), 0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 220, 120));
    p.drawPath(dashes_);
    p.restore();
}

void RunnerScene::makeGroup() {
    // The word card over the obstacle, drawn once per word and width: they move as one.
    const qreal dpr = devicePixelRatioF();
    // The card is at most 56 % of the scene's width and never wider than 190.
    const qreal maxW = std::min(0.56 * width(), 190.0);
    const QFont frFont = Pm::display(19).font();
    const QFont enFont = Pm::text(12, {.color = Pm::muted}).font();
    const QFontMetricsF fm(frFont), em(enFont);
    const qreal pad = 10;
    const qreal inner = maxW - 2 * pad;
    const QString fr = fm.elidedText(fr_, Qt::ElideRight, inner);
    // The gloss on at most two lines, the second cut with an ellipsis.
    QStringList enLines;
    {
        QTextLayout layout(en_, enFont);
        layout.beginLayout();
        int start = 0;
        // start counts the characters already laid out. If text is still left after the second
        // line, that line is replaced by the rest of the gloss elided into one line.
        for (int i = 0; i < 2; ++i) {
            QTextLine l = layout.createLine();
            if (!l.isValid()) break;
            l.setLineWidth(inner);
            const int len = l.textLength();
            QString part = en_.mid(start, len).trimmed();
            if (i == 1 && start + len < en_.size()) part = em.elidedText(en_.mid(start).trimmed(), Qt::ElideRight, inner);
            enLines << part;
            start += len;
        }
        layout.endLayout();
    }
    qreal textW = fm.horizontalAdvance(fr);
    for (const QString& l : enLines) textW = std::max(textW, em.horizontalAdvance(l));
    // The card is as wide as its widest text plus padding, up to maxW; text 120 px wide gives a
    // 140 px card.
    const qreal cw = std::min(maxW, textW + 2 * pad);
    const qreal ch = pad + fm.height() + enLines.size() * em.height() + pad;
    // The group is never narrower than the obstacle's box, even for a short word. cardH adds room
    // for the 7 px pointer under the card.
    const qreal groupW = std::max(cw, kObstacleW);
    const qreal cardH = ch + 8;
    group_ = QImage((QSizeF(groupW, cardH + 2 + kEmojiH) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    group_.setDevicePixelRatio(dpr);
    group_.fill(Qt::transparent);
    QPainter p(&group_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Pm::white);
    // The card is centred when the group is wider than the card.
    p.translate((groupW - cw) / 2, 0);
    p.drawRoundedRect(QRectF(0, 0, cw, ch), 12, 12);
    QPolygonF diamond;
    // The pointer starts 1 px inside the card so that the two shapes join without a seam.
    diamond << QPointF(cw / 2 - 7, ch - 1) << QPointF(cw / 2 + 7, ch - 1) << QPointF(cw / 2, ch + 7);
    p.drawPolygon(diamond);
    p.setPen(Pm::ink);
    p.setFont(frFont);
    p.drawText(QRectF(pad, pad, cw - 2 * pad, fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, fr);
    p.setPen(Pm::muted);
    p.setFont(enFont);
    qreal y = pad + fm.height();
    for (const QString& l : enLines) {
        p.drawText(QRectF(pad, y, cw - 2 * pad, em.height()), Qt::AlignHCenter | Qt::AlignVCenter, l);
        y += em.height();
    }
    // The transform is reset so that the emoji is centred on the whole group width, not on the
    // card's offset.
    p.resetTransform();
    p.setFont(Pm::text(44, {.height = 1.0}).font());
    p.setPen(Pm::white);
    p.drawText(QRectF(0, cardH + 2, groupW, kEmojiH), Qt::AlignHCenter | Qt::AlignBottom, obstacle_);
}

void RunnerScene::paintObstacle(QPainter& p) {
    // Before the first setWord there is neither a word nor an emoji, so there is nothing to draw.
    if (fr_.isEmpty() && obstacle_.isEmpty()) return;
    if (group_.isNull()) makeGroup();
    const qreal w = width(), h = height();
    // At rest the right edge sits 7 % of the width in from the right. With width 400 that is 372;
    // at the start of rollIn it is 372 + 340 = 712, off screen.
    const qreal right = w - (0.07 * w - obstacleX(phase_, t_));
    // The group's bottom sits 8 px into the 46 px ground.
    const qreal bottom = h - 38;
    const QSizeF size = QSizeF(group_.size()) / group_.devicePixelRatio();
    p.drawImage(QPointF(right - size.width(), bottom - size.height()), group_);
}

void RunnerScene::paintRunner(QPainter& p) {
    const qreal w = width(), h = height();
    const Pose pose = runnerPose(phase_, t_, clock_);
    // The foot is 13 % of the way across and 40 px above the bottom, moved by the pose. The
    // translate comes first, so the rotation turns about the foot.
    const QPointF foot(0.13 * w + pose.dx, h - 40 + pose.dy);
    p.save();
    p.setOpacity(pose.opacity);
    p.translate(foot);
    p.rotate(pose.degrees);
    // Drawn facing left, then mirrored so that it runs towards the obstacle on the right.
    p.scale(-1, 1);
    const bool running = phase_ == RunnerPhase::rollIn || phase_ == RunnerPhase::skip;
    // In rollIn and skip the limbs swing with the clock. Otherwise they hold a fixed spread: wide
    // in a jump and nearly closed in the other phases.
    const double swing = running ? std::sin(clock_ * 14) : (phase_ == RunnerPhase::jump ? 0.8 : 0.15);
    QPen limb(QColor::fromRgba(0xFF1B1437), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(limb);
    const QPointF hip(0, -22), neck(-3, -44);
    p.drawLine(hip, hip + QPointF(-9 * swing, 22));
    p.drawLine(hip, hip + QPointF(9 * swing, 22));
    p.setPen(QPen(QColor::fromRgba(0xFFFF6B4A), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(hip, neck);
    p.setPen(limb);
    p.drawLine(neck + QPointF(0, 4), neck + QPointF(10 * swing, 18));
    p.drawLine(neck + QPointF(0, 4), neck + QPointF(-10 * swing, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFFFFD2B0));
    p.drawEllipse(neck + QPointF(-2, -9), 8, 8);
    p.setBrush(QColor::fromRgba(0xFF3A2A7A));
    // Chord angles are in sixteenths of a degree, so 0 to 180 × 16 draws the upper half, a cap
    // over the head.
    p.drawChord(QRectF(neck + QPointF(-10, -17), QSizeF(16, 12)), 0, 180 * 16);
    p.restore();
}
