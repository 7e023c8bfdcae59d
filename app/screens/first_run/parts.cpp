/*
 * Builds the small widgets and animations that the first-run screens share: text helpers, a column
 * whose children fade in one after another, a shake, a selectable card with colour transitions, a
 * text link, a tutor dot and a grid that lays out its items in rows. Each animation creates a
 * PmClock parented to its widget and moves a PmEffect on every tick. In pop and shake the clock
 * deletes itself when it finishes. Option keeps the colours it is currently showing and animates
 * from them toward new targets. DotGrid finds its row height from its tallest item at the cell
 * width and places its children itself on every resize.
 */
#include "app/screens/first_run/parts.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/avatar.h"

#include "app/ui/kit/effect.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"
#include "app/ui/kit/choices.h"

#include <QFocusEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

namespace onb {

namespace {

// Blends each channel, alpha included, in a straight line: t = 0 gives a and t = 1 gives b, so a
// red of 0.2 and 0.6 at t = 0.5 gives 0.4.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

PmText* h1(const QString& text) { return new PmText(text, Pm::display(28)); }

PmText* mut(const QString& text, qreal size, Qt::Alignment align) {
    auto* t = new PmText(text, Pm::text(size, {.color = Pm::muted}));
    t->setAlignment(align);
    return t;
}

PmText* small(const QString& text, Qt::Alignment align) {
    auto* t = new PmText(text, Pm::text(12.5, {.color = Pm::muted}));
    t->setAlignment(align);
    return t;
}

QWidget* gap(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

QWidget* rise(const QList<QWidget*>& children, bool centred, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (int i = 0; i < children.size(); ++i) {
        QWidget* child = children[i];
        if (centred) layout->addWidget(child, 0, Qt::AlignHCenter);
        else layout->addWidget(child);
        // Indexes stop at 8, so every child from the ninth on waits 360 ms and enters together
        // with the ninth.
        pop(child, std::min(i, 8));
    }
    return column;
}

void pop(QWidget* child, int index) {
    // One run of 480 + 45·index ms whose first 45·index ms are a wait.
    const int delay = 45 * index;
    const int total = 480 + delay;
    auto* effect = PmEffect::of(child);
    // The child starts hidden and 14 px low before the clock runs, so it never shows at its
    // resting place first.
    effect->setOpacity(0);
    effect->setOffset({0, 14});
    auto* clock = new PmClock(child, total);
    // The delay is the first part of a single run, e.g. index 2 gives 90 of 570 ms, so start ≈
    // 0.158; below it local stays 0, and above it the rest of the run is rescaled to 0..1.
    const qreal start = qreal(delay) / total;
    QObject::connect(clock, &PmClock::ticked, child, [effect, start](double t) {
        const qreal local = t <= start ? 0 : (t - start) / (1 - start);
        const qreal value = ease::outCubic(local);
        effect->setOpacity(std::clamp(value, 0.0, 1.0));
        effect->setOffset({0, (1 - value) * 14});
    });
    QObject::connect(clock, &PmClock::finished, clock, &QObject::deleteLater);
    clock->forward();
}

void shake(QWidget* child) {
    auto* effect = PmEffect::of(child);
    effect->setBleed(8);  // 7 px aside, past the column that holds it
    auto* clock = new PmClock(child, 400);
    // sin(4πt) makes two full swings, and its 7 px amplitude shrinks to 0 by the end. The y offset
    // is left as it is, so a rise that is still playing keeps its place.
    QObject::connect(clock, &PmClock::ticked, child, [effect](double t) { effect->setOffset({std::sin(4 * M_PI * t) * 7 * (1 - t), effect->offset().y()}); });
    QObject::connect(clock, &PmClock::finished, clock, &QObject::deleteLater);
    clock->forward();
}

// ---- Option

Option::Option(QWidget* child, bool selected, QWidget* parent, int padding) : Pressable(parent), selected_(selected), anim_(new PmClock(this, 200)) {
    pmSetRole(this, PmRole::Choice);
    pmSetChecked(this, selected);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(child);
    // The starting colours are set directly without animating; only later changes animate.
    border_ = selected ? Pm::purple : Pm::sand;
    fill_ = selected ? Pm::lilac : Pm::white;
    // Each tick blends from the colours captured when the change began toward the target, then
    // repaints.
    connect(anim_, &PmClock::ticked, this, [this](double v) {
        border_ = mix(fromBorder_, toBorder_, v);
        fill_ = mix(fromFill_, toFill_, v);
        update();
    });
}

void Option::setSelected(bool selected) {
    // Setting the same state again does nothing, so the animation does not restart.
    if (selected == selected_) return;
    selected_ = selected;
    pmSetChecked(this, selected);
    animateTo(selected ? Pm::purple : Pm::sand, selected ? Pm::lilac : Pm::white);
}

void Option::setColors(const QColor& border, const QColor& fill) { animateTo(border, fill); }

void Option::animateTo(const QColor& border, const QColor& fill) {
    // The start of the animation is the colour shown right now, so a change made mid-animation
    // continues smoothly from there.
    fromBorder_ = border_;
    fromFill_ = fill_;
    toBorder_ = border;
    toFill_ = fill;
    anim_->forward();
}

void Option::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border_, 1.5));
    p.setBrush(fill_);
    // The rectangle is inset by half the 1.5 px pen width so the stroke stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
}

// ---- Tile

// ---- TextLink

TextLink::TextLink(const QString& text, bool onDark, QWidget* parent) : Pressable(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    Pm::TextStyle style = onDark ? Pm::text(14, {.color = Pm::alpha(Pm::white, 0.9), .weight = 700}) : Pm::text(13, {.color = Pm::muted, .weight = 700});
    // The link on the dark welcome page is underlined.
    style.underline = onDark;
    text_ = new PmText(text, style, this);
    text_->setAlignment(Qt::AlignHCenter);
    // Kept to one line; the link is centred in its layout rather than wrapping.
    text_->setWrap(false);
    layout->addWidget(text_, 0, Qt::AlignHCenter);
    setAccessibleName(text);
}

void TextLink::setOpacityLevel(qreal opacity) { PmEffect::of(text_)->setOpacity(opacity); }

// ---- TutorDot

TutorDot::TutorDot(const Json& tutor, bool selected, std::function<void()> onTap, QWidget* parent) : Pressable(parent), id_(str(field(tutor, "id"))) {
    // The object name carries the tutor's id, so each dot can be found by its tutor.
    setObjectName(QStringLiteral("tutorDot-") + id_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    avatar_ = new PmAvatar(str(tutors::imageOf(tutor)), selected, {.size = 62, .grow = 1.06}, this);
    layout->addWidget(avatar_, 0, Qt::AlignHCenter);
    name_ = new PmText(tutors::dotName(tutors::nameOf(tutor)), Pm::text(12.5, {.color = selected ? Pm::coral : Pm::muted, .weight = 800}), this);
    name_->setAlignment(Qt::AlignHCenter);
    name_->setMaxLines(2);
    layout->addWidget(name_);
    setAccessibleName(str(field(tutor, "name")));
    pmSetRole(this, PmRole::Choice);
    pmSetChecked(this, selected);
    setOnTap(std::move(onTap));
}

void TutorDot::setSelected(bool selected) {
    pmSetChecked(this, selected);
    avatar_->setSelected(selected);
    name_->setColor(selected ? Pm::coral : Pm::muted);
}

// ---- DotGrid

int DotGrid::cellWidth(int width, int count) {
    // n is clamped to 1..4, so an empty grid does not divide by zero. For example, width 320 with
    // 3 items gives (320 − 12) / 3 = 102, and with 6 items (320 − 18) / 4 = 75.
    const int n = std::max(1, std::min(count, 4));
    return (width - (n - 1) * 6) / n;
}

void DotGrid::setItems(const QList<QWidget*>& items) {
    // The previous items are deleted later, once control returns to the event loop.
    for (QWidget* old : items_) old->deleteLater();
    items_ = items;
    for (QWidget* w : items_) {
        w->setParent(this);
        w->show();
    }
    updateGeometry();
    place();
}

int DotGrid::heightForWidth(int w) const {
    if (items_.isEmpty()) return 0;
    const int n = std::max(1, std::min(int(items_.size()), 4));
    const int cell = cellWidth(w, int(items_.size()));
    int rowHeight = 0;
    // Every row gets the tallest item's height at the cell width. An item that reports no height
    // for a width falls back to its size hint.
    for (QWidget* item : items_) rowHeight = std::max(rowHeight, item->heightForWidth(cell) > 0 ? item->heightForWidth(cell) : item->sizeHint().height());
    // Rounds the row count up: 5 items with n = 4 make 2 rows, so the height is 2·rowHeight + 12.
    const int rows = (int(items_.size()) + n - 1) / n;
    return rows * rowHeight + (rows - 1) * 12;
}

void DotGrid::resizeEvent(QResizeEvent*) { place(); }

void DotGrid::place() {
    if (items_.isEmpty()) return;
    const int n = std::max(1, std::min(int(items_.size()), 4));
    const int cell = cellWidth(width(), int(items_.size()));
    int rowHeight = 0;
    for (QWidget* item : items_) rowHeight = std::max(rowHeight, item->heightForWidth(cell) > 0 ? item->heightForWidth(cell) : item->sizeHint().height());
    // Item i goes to column i % n and row i / n, e.g. i = 5, n = 4 and cell 75 give x = 81 and y =
    // rowHeight + 12.
    for (int i = 0; i < items_.size(); ++i) items_[i]->setGeometry((i % n) * (cell + 6), (i / n) * (rowHeight + 12), cell, rowHeight);
}

}  // namespace onb
