/*
 * Builds the settings screen's widgets. Free functions make section cards, field labels and the
 * staggered entrance, and two Pressable subclasses draw their own looks. section() and
 * setSubtitle() agree on two object names, which is how a subtitle is found again later. Option
 * and SmallButton keep their state in a field and paint from it, fading or switching taps when
 * that state changes.
 */
#include "app/screens/settings/parts.h"
#include "app/ui/kit/accessible.h"

#include "app/ui/kit/card.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/look_fade.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

using namespace kit;

namespace settings {

namespace {
// How long a control takes to show a new choice.
constexpr int kLookMs = 200;
}  // namespace

PmCard* section(const QString& title, const QString& subtitle, QWidget* content) {
    auto* card = new PmCard(nullptr, {.padding = {16, 16, 16, 16}, .radius = 22});
    QVBoxLayout* col = card->column();
    col->setSpacing(0);
    col->addWidget(new PmLabel(title, Pm::coral));
    // The subtitle keeps its place in the card; a section without one hides it.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("sectionSubtitleRow"));
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 4, 0, 0);
    hl->setSpacing(0);
    auto* sub = new PmText(subtitle, Pm::text(12.5, {.color = Pm::muted}));
    sub->setObjectName(QStringLiteral("sectionSubtitle"));
    hl->addWidget(sub);
    col->addWidget(holder);
    // Hidden once it has a parent: shown before, it would open as a window of its own.
    holder->setVisible(!subtitle.isEmpty());
    col->addSpacing(12);
    col->addWidget(content);
    return card;
}

void setSubtitle(PmCard* section, const QString& subtitle) {
    // Looks the row and its text up by the object names section() gave them. A card not made by
    // section() has neither, and the call does nothing.
    auto* holder = section->findChild<QWidget*>(QStringLiteral("sectionSubtitleRow"));
    auto* sub = holder ? holder->findChild<PmText*>(QStringLiteral("sectionSubtitle")) : nullptr;
    if (!sub) return;
    sub->setText(subtitle);
    holder->setVisible(!subtitle.isEmpty());
}

void popIn(QWidget* w, int index, qint64 elapsedMs) {
    // The stagger stops growing at index 6: index 2 waits 120 ms, and index 9 waits 360 ms like
    // index 6.
    const int delay = 60 * std::min(index, 6);
    // The share of the 500 ms already passed. Index 2 at elapsedMs 400 gives (400 - 120) / 500 =
    // 0.56. At 700 it clamps to 1, and nothing animates at all.
    const double done = std::clamp(double(elapsedMs - delay) / 500.0, 0.0, 1.0);
    if (done >= 1) return;
    auto* clock = new PmClock(w, 500);
    PmEffect* fx = PmEffect::of(w);
    auto apply = [fx](double v) {
        const double e = ease::outCubic(v);
        fx->setOpacity(e);
        fx->setOffset({0, 14 * (1 - e)});
    };
    // The first frame is applied at once, so a section not yet due sits invisible and 14 px low
    // until its delay ends.
    apply(done);
    QObject::connect(clock, &PmClock::ticked, w, apply);
    // The end pins the effect to full opacity and no offset, whatever the last tick left.
    QObject::connect(clock, &PmClock::finished, w, [fx] {
        fx->setOpacity(1);
        fx->setOffset({0, 0});
    });
    // Waits the remaining delay, which is 0 once it has passed, and hands the clock the fraction
    // already done.
    pmAfter(w, int(std::max<qint64>(0, delay - elapsedMs)), [clock, done] { clock->forward(done); });
}

QWidget* fieldLabel(const QString& text, bool optional) {
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 6);
    l->setSpacing(0);
    l->addWidget(new PmText(text, Pm::text(12.5, {.weight = 700})));
    if (optional) l->addWidget(new PmText(QStringLiteral(" (optional)"), Pm::text(12.5, {.color = Pm::muted, .weight = 600})));
    // The stretch keeps the label and its optional note together at the left.
    l->addStretch(1);
    return row;
}

// ---- Option

Option::Option(QWidget* child, bool selected, int padding, QWidget* parent) : Pressable(parent), selected_(selected) {
    pmSetRole(this, PmRole::Choice);
    pmSetChecked(this, selected);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(padding, padding, padding, padding);
    l->addWidget(child);
}

void Option::setSelected(bool selected) {
    if (selected == selected_) return;
    // Fades only on a real change. pmFadeLook is called before the state and the repaint change.
    pmFadeLook(this, kLookMs);
    selected_ = selected;
    pmSetChecked(this, selected);
    update();
}

void Option::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(selected_ ? Pm::purple : Pm::line, 1.5));
    p.setBrush(selected_ ? Pm::lilac : Pm::white);
    // Inset by half the 1.5 px pen so the whole border falls inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
}

// ---- SmallButton

SmallButton::SmallButton(const QString& label, std::function<void()> onTap, SmallButtonOptions options, QWidget* parent)
    : Pressable(parent), label_(label), options_(options) {
    setAccessibleName(label);
    setFixedHeight(40);
    setMinimumWidth(64);
    spinner_ = new PmSpinner(options_.soft ? Pm::purple : Pm::white, 18, 2.2, this);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(spinner_, 0, Qt::AlignCenter);
    // A button built busy shows the spinner, and the setAction below leaves its taps off.
    spinner_->setVisible(options_.busy);
    setAction(std::move(onTap));
}

void SmallButton::setAction(std::function<void()> onTap) {
    setOnTap(std::move(onTap));
    // Handing a new action to a busy button does not wake it: taps stay off until setBusy(false).
    setTapEnabled(!options_.busy);
    update();
}

void SmallButton::setBusy(bool busy) {
    if (busy == options_.busy) return;
    options_.busy = busy;
    spinner_->setVisible(busy);
    setTapEnabled(!busy);
    update();
}

void SmallButton::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize SmallButton::sizeHint() const {
    const QFontMetricsF fm(Pm::text(13.5, {.weight = 800}).font());
    // The width is the label's width plus 18 px each side, at least 64: a 50 px label gives 86,
    // and a 20 px label gives 64.
    return {std::max(64, int(fm.horizontalAdvance(label_)) + 36), 40};
}

void SmallButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Dimmed only when there is no action. A busy button keeps full strength under its spinner.
    if (!hasTap() && !options_.busy) p.setOpacity(0.45);
    const QRectF box = QRectF(rect());
    p.setPen(Qt::NoPen);
    if (options_.soft) p.setBrush(Pm::lilac);
    else p.setBrush(Pm::primaryGradient(box));
    p.drawRoundedRect(box, 20, 20);
    // A busy button shows the spinner child instead of the label.
    if (options_.busy) return;
    p.setFont(Pm::text(13.5, {.weight = 800}).font());
    p.setPen(options_.soft ? Pm::purple : Pm::white);
    p.drawText(box, Qt::AlignCenter, label_);
}

}  // namespace settings
