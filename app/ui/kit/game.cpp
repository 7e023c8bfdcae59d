/*
 * Builds the shared pieces of the game screens, each from an options struct whose dark flag swaps
 * ink on cream for white on the night gradient. The pressable pieces route taps through setOnTap
 * and fade through the shared PmEffect. SegDots and CountUp each own a PmClock and, on every tick,
 * interpolate from a remembered start toward a target, so a change mid-run continues from what is
 * shown. Pieces whose text changes size report width or height-for-width hints, so their layouts
 * give them the room the current text needs.
 */
#include "app/ui/kit/game.h"
#include "app/ui/kit/accessible.h"

#include "app/ui/kit/effect.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The page of a GmScreen: cream, or night under the night gradient.
class GmPage : public QWidget {
public:
    GmPage(bool dark, QWidget* parent) : QWidget(parent), dark_(dark) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (dark_) {
            // Night is filled first, so any translucency in the gradient shows night beneath it
            // rather than nothing.
            p.fillRect(rect(), Pm::night);
            p.fillRect(rect(), Pm::nightGradient(rect()));
        } else {
            p.fillRect(rect(), Pm::cream);
        }
    }

private:
    bool dark_;
};

// Gives the foreground colour used for text and icons on dark and light pages alike.
QColor lightOrDark(bool dark) { return dark ? Pm::white : Pm::ink; }

}  // namespace

// --- GmScreen ---

namespace kit {

GmScreen::GmScreen(QWidget* child, GmScreenOptions options, QWidget* parent) : QWidget(parent), options_(options) {
    setObjectName(QStringLiteral("gmScreen"));
    page_ = new GmPage(options_.dark, nullptr);
    column_ = new QVBoxLayout(page_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The child takes stretch 1, so it fills whatever height the page's column has.
    if (child) column_->addWidget(child, 1);
    frame_ = new PhoneFrame(page_, this);
    // A dark page's palette gives children that use the Window and WindowText defaults night and
    // white.
    if (options_.dark) {
        QPalette pal = page_->palette();
        pal.setColor(QPalette::Window, Pm::night);
        pal.setColor(QPalette::WindowText, Pm::white);
        page_->setPalette(pal);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
}

// --- GmIconButton ---

GmIconButton::GmIconButton(QWidget* child, GmIconButtonOptions options, QWidget* parent) : Pressable(parent), options_(std::move(options)), child_(child) {
    setObjectName(QStringLiteral("iconButton"));
    pmSetRole(this, PmRole::Button);
    pmSetFocusRadius(this, -1);
    setAccessibleName(options_.label);
    setFixedSize(40, 40);
    // The child is centred in the 40 px circle and lets presses through to the button.
    if (child_) {
        child_->setParent(this);
        child_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child_, 0, Qt::AlignCenter);
    }
    // An action-less button still answers as a button, and does nothing.
    setOnTap(options_.onTap ? options_.onTap : std::function<void()>([] {}));
}

GmIconButton::GmIconButton(const QString& text, GmIconButtonOptions options, QWidget* parent)
    : GmIconButton(new PmText(text, Pm::text(18, {.color = lightOrDark(options.dark), .height = 1.0})), std::move(options), parent) {
    // The text child built above is made single-line and centred within the circle.
    if (auto* t = qobject_cast<PmText*>(child())) {
        t->setWrap(false);
        t->setAlignment(Qt::AlignCenter);
    }
}

void GmIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // An explicit colour wins; otherwise a faint translucent white on dark pages or a faint ink on
    // light ones.
    const QColor fill = options_.colour ? *options_.colour : (options_.dark ? Pm::alpha(Pm::white, 0.18) : Pm::alpha(Pm::ink, 0.06));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(box);
    // Dark buttons add a thin white ring, inset half a pixel so the 1 px stroke lies inside the
    // circle.
    if (options_.dark) {
        p.setPen(QPen(Pm::alpha(Pm::white, 0.24), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// --- GmChip ---

GmChip::GmChip(const QString& text, GmChipOptions options, QWidget* parent) : Pressable(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("gmChip"));
    pmSetFocusRadius(this, -1);
    setAccessibleName(text);
    label_ = new PmText(text, Pm::text(options_.fontSize, {.color = options_.ink, .height = 1.25, .weight = 800}), this);
    // Multiline chips allow up to six lines of label, others two.
    label_->setMaxLines(options_.multiline ? 6 : 2);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The Maximum horizontal policy lets a chip shrink below its hint but never grow past it.
    // Height-for-width lets a layout give a narrowed chip the taller height its wrapped label
    // needs.
    QSizePolicy sp(QSizePolicy::Maximum, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    refresh();
}

void GmChip::refresh() {
    setOnTap(options_.onTap);
    setTapEnabled(options_.enabled);
    // Opacity goes through the shared effect, so the label child fades together with the pill.
    PmEffect::of(this)->setOpacity(shownOpacity());
    update();
}

// Only a chip that has an action but is disabled fades to 40 %; a chip with no action at all is a
// plain display and stays opaque.
qreal GmChip::shownOpacity() const { return options_.onTap && !options_.enabled ? 0.4 : 1.0; }

void GmChip::setText(const QString& text) {
    label_->setText(text);
    setAccessibleName(text);
    // The size hints depend on the text, so layouts are told to ask again.
    updateGeometry();
}

QString GmChip::text() const { return label_->text(); }

void GmChip::setChipEnabled(bool enabled) {
    options_.enabled = enabled;
    refresh();
}

void GmChip::setColours(const QColor& background, const QColor& ink) {
    options_.background = background;
    options_.ink = ink;
    label_->setColor(ink);
    update();
}

void GmChip::setAction(std::function<void()> onTap) {
    options_.onTap = std::move(onTap);
    refresh();
}

int GmChip::heightForWidth(int w) const {
    // The inner width is at least 1, so the label is never asked about a zero or negative width.
    // For example, width 120 with 14 px side padding leaves 92.
    const int inner = qMax(1, w - options_.padding.left() - options_.padding.right());
    return label_->heightForWidth(inner) + options_.padding.top() + options_.padding.bottom();
}

QSize GmChip::sizeHint() const {
    const QSize t = label_->sizeHint();
    // Width is the label's natural width plus the side padding; height is what heightForWidth
    // gives at exactly that width.
    return {t.width() + options_.padding.left() + options_.padding.right(), heightForWidth(t.width() + options_.padding.left() + options_.padding.right())};
}

// The minimum width leaves 12 px for the label beside the padding.
QSize GmChip::minimumSizeHint() const { return {options_.padding.left() + options_.padding.right() + 12, heightForWidth(sizeHint().width())}; }

void GmChip::resizeEvent(QResizeEvent*) {
    const QRect inner = rect().marginsRemoved(options_.padding);
    const int h = label_->heightForWidth(inner.width());
    // The label is centred vertically in the padded box, with its top clamped so a label taller
    // than the box starts at the top rather than above it.
    label_->setGeometry(inner.left(), inner.top() + qMax(0, (inner.height() - h) / 2), inner.width(), h);
    // A wrapped text needs the height its width gives, which a row that does not ask for
    // height-for-width never gives: ask for it as a minimum. The minimum follows the width,
    // so a chip laid out narrow (a page laid out while hidden) is a pill again once it has
    // its room.
    const int need = heightForWidth(width());
    const int wanted = need > sizeHint().height() ? need : 0;
    // The minimum is changed only while it is still the one this code last set, so a minimum set
    // from elsewhere is left alone. wanted is 0 when the hint's height already suffices, which
    // clears the asked minimum. For example, with a hint height of 36 and a need of 54 at the
    // current width, the minimum becomes 54; once the chip is wide enough that 36 suffices, it
    // returns to 0.
    if (minimumHeight() == askedHeight_ && wanted != askedHeight_) {
        askedHeight_ = wanted;
        setMinimumHeight(wanted);
    }
}

void GmChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // A radius of half the height makes the ends fully round at any height.
    const qreal r = box.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(box, r, r);
    p.fillPath(pill, options_.background);
    if (options_.bordered) {
        p.setPen(QPen(Pm::alpha(Pm::white, 0.24), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    }
}

// --- GmTopBar ---

GmTopBar::GmTopBar(const QString& title, GmTopBarOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("topBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 10);
    row->setSpacing(0);
    // onBack is copied into the lambda. Without one, the back button calls pmLeave on the bar.
    auto onBack = options_.onBack;
    back_ = new GmIconButton(new PmIcon(PmIcon::Kind::back, lightOrDark(options_.dark), 20),
                             {.onTap =
                                  [this, onBack] {
                                      if (onBack) onBack();
                                      else pmLeave(this);
                                  },
                              .dark = options_.dark,
                              .label = QStringLiteral("Back")},
                             this);
    back_->setObjectName(QStringLiteral("back"));
    row->addWidget(back_);
    row->addSpacing(10);
    title_ = new PmText(title, Pm::display(20, {.color = lightOrDark(options_.dark)}), this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setWrap(false);
    title_->setMaxLines(1);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The Ignored horizontal policy lets the title shrink to whatever width the row leaves. With
    // stretch 1 it takes all the space between the back button and any chip.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title_, 1);
    if (options_.chip) {
        row->addSpacing(10);
        // The chip comes from the options, is reparented into the bar and sits at its own size.
        options_.chip->setParent(this);
        row->addWidget(options_.chip, 0, Qt::AlignVCenter);
    }
}

void GmTopBar::setTitle(const QString& title) { title_->setText(title); }
QString GmTopBar::title() const { return title_->text(); }

// --- GmSpinner ---

GmSpinner::GmSpinner(GmSpinnerOptions options, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gmSpinner"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addStretch(1);
    // A purple spinner on light pages, a white one on dark.
    auto* spinner = new PmSpinner(options.dark ? Pm::white : Pm::purple, 28, 3, this);
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    // The caption and its spacing are added only when there is text, so an empty text leaves the
    // spinner alone between the two stretches.
    if (!options.text.isEmpty()) {
        col->addSpacing(14);
        auto* t = new PmText(options.text, Pm::text(12.5, {.color = options.dark ? Pm::alpha(Pm::white, 0.70) : Pm::muted}), this);
        t->setObjectName(QStringLiteral("spinnerText"));
        t->setAlignment(Qt::AlignHCenter);
        col->addWidget(t);
    }
    col->addStretch(1);
}

// --- GmNote ---

GmNote::GmNote(const QString& text, GmNoteOptions options, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gmNote"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(0);
    col->addStretch(1);
    // The leaf emoji above the note is fixed; only the text comes from the caller.
    auto* leaf = new PmText(QStringLiteral("🍂"), Pm::text(46, {.height = 1.2}), this);
    leaf->setAlignment(Qt::AlignHCenter);
    col->addWidget(leaf);
    col->addSpacing(12);
    text_ = new PmText(text, Pm::text(15, {.color = options.dark ? Pm::alpha(Pm::white, 0.70) : Pm::muted}), this);
    text_->setObjectName(QStringLiteral("noteText"));
    text_->setAlignment(Qt::AlignHCenter);
    col->addWidget(text_);
    col->addStretch(1);
}

QString GmNote::text() const { return text_->text(); }

// --- GmButton ---

namespace {
// sizeHint and paintEvent share this style, so the measured width matches the drawn text.
Pm::TextStyle gmButtonStyle(bool small) { return Pm::text(small ? 13.5 : 15, {.weight = 800}); }
}  // namespace

GmButton::GmButton(const QString& label, std::function<void()> onTap, GmButtonOptions options, QWidget* parent) : Pressable(parent), label_(label), options_(options) {
    setObjectName(QStringLiteral("gmButton"));
    pmSetRole(this, PmRole::Button);
    pmSetFocusRadius(this, options_.small ? 13 : 17);
    setAccessibleName(label);
    // The height is fixed by size, 40 or 52 px; only the width follows the label.
    setFixedHeight(options_.small ? 40 : 52);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setOnTap(std::move(onTap));
}

void GmButton::setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(label);
    // sizeHint depends on the label, so layouts are told to ask again.
    updateGeometry();
    update();
}

void GmButton::setAction(std::function<void()> onTap) {
    setOnTap(std::move(onTap));
    update();
}

QSize GmButton::sizeHint() const {
    const QFontMetricsF fm(gmButtonStyle(options_.small).font());
    // The label's advance is rounded up, plus 18 px on each side; a 100.2 px label gives 137.
    return {int(std::ceil(fm.horizontalAdvance(label_))) + 36, options_.small ? 40 : 52};
}

// The minimum is the side padding alone, so a narrow layout elides the label instead of
// overflowing.
QSize GmButton::minimumSizeHint() const { return {36, options_.small ? 40 : 52}; }

void GmButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The whole button is painted at shownOpacity().
    p.setOpacity(shownOpacity());
    const QRectF box = QRectF(rect());
    const qreal r = options_.small ? 13 : 17;
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    if (options_.dark) {
        p.fillPath(shape, Pm::alpha(Pm::white, 0.14));
        p.setPen(QPen(Pm::alpha(Pm::white, 0.22), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    } else {
        p.fillPath(shape, Pm::lilac);
    }
    const Pm::TextStyle st = gmButtonStyle(options_.small);
    p.setFont(st.font());
    p.setPen(options_.dark ? Pm::white : Pm::purple);
    const QFontMetricsF fm(st.font());
    const QRectF inner = box.adjusted(18, 0, -18, 0);
    // The label is elided to the inner width with half a pixel of slack, so a label that fits
    // exactly is not cut by rounding.
    p.drawText(inner, Qt::AlignCenter, fm.elidedText(label_, Qt::ElideRight, inner.width() + 0.5));
}

// --- GmPaper ---

namespace {
const QColor kPaper = QColor::fromRgba(0xFFFFFDF6);
const QColor kPaperEdge = QColor::fromRgba(0xFFEADFC8);

// Traces the outline clockwise from the top left, with a quarter arc of radius 18 at each right
// corner and 6 at each left. Each arcTo has a negative sweep, so on screen it turns clockwise,
// e.g. from 90° (top) to 0° (right) at the top right.
QPainterPath paperPath(const QRectF& r) {
    const qreal a = 6, b = 18;  // left corners tight, right ones round
    QPainterPath p;
    p.moveTo(r.left() + a, r.top());
    p.lineTo(r.right() - b, r.top());
    p.arcTo(QRectF(r.right() - 2 * b, r.top(), 2 * b, 2 * b), 90, -90);
    p.lineTo(r.right(), r.bottom() - b);
    p.arcTo(QRectF(r.right() - 2 * b, r.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
    p.lineTo(r.left() + a, r.bottom());
    p.arcTo(QRectF(r.left(), r.bottom() - 2 * a, 2 * a, 2 * a), 270, -90);
    p.lineTo(r.left(), r.top() + a);
    p.arcTo(QRectF(r.left(), r.top(), 2 * a, 2 * a), 180, -90);
    p.closeSubpath();
    return p;
}
}  // namespace

GmPaper::GmPaper(QWidget* child, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paper"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 18, 16, 18);
    column_->setSpacing(0);
    if (child) column_->addWidget(child);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The shadow's radius 18 matches the round right corners of the paper.
    PmShadow::attach(this, {.colour = Pm::alpha(Pm::ink, 0.28), .blur = 24, .spread = -16, .offset = {0, 12}, .radius = 18});
}

void GmPaper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel puts the 1 px edge on pixel centres inside the widget.
    const QPainterPath shape = paperPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(shape, kPaper);
    p.setPen(QPen(kPaperEdge, 1));
    p.drawPath(shape);
}

// --- ResultRow ---

ResultRow::ResultRow(const QString& label, ResultRowOptions options, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("resultRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QColor ink = lightOrDark(options.dark);
    label_ = new PmText(label, Pm::text(14, {.color = ink}), this);
    label_->setObjectName(QStringLiteral("rowLabel"));
    row->addWidget(label_, 1, Qt::AlignVCenter);
    // A given value widget replaces the value text; value_ then stays null and valueText() returns
    // an empty string.
    if (options.valueWidget) {
        valueWidget_ = options.valueWidget;
        valueWidget_->setParent(this);
        row->addWidget(valueWidget_, 0, Qt::AlignVCenter);
    } else {
        // A missing value shows as empty text, and a missing value colour falls back to the row's
        // ink.
        value_ = new PmText(options.value.value_or(QString()), Pm::text(14.5, {.color = options.valueColour.value_or(ink), .weight = 800}), this);
        value_->setObjectName(QStringLiteral("rowValue"));
        value_->setWrap(false);
        value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value_, 0, Qt::AlignVCenter);
    }
}

QString ResultRow::label() const { return label_->text(); }
QString ResultRow::valueText() const { return value_ ? value_->text() : QString(); }

// --- SegDots ---

SegDots::SegDots(int count, std::function<QColor(int)> colourOf, qreal height, QWidget* parent)
    : QWidget(parent), count_(qMax(0, count)), colourOf_(std::move(colourOf)), height_(height), heightFrom_(height), heightTo_(height) {
    setObjectName(QStringLiteral("segDots"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height_)));
    // The first colours come from colourOf, or from Pm::track when there is none. from_, to_ and
    // shown_ start equal, so nothing animates until refresh.
    for (int i = 0; i < count_; ++i) to_ << (colourOf_ ? colourOf_(i) : Pm::track);
    shown_ = from_ = to_;
    clock_ = new PmClock(this, 300);
    // Each tick blends every colour channel by channel, alpha included, from from_ to to_, and
    // blends the height the same way; halfway between alpha 0 and 1 gives 0.5. from_.value(i,
    // to_[i]) falls back to the target for any index from_ lacks.
    connect(clock_, &PmClock::ticked, this, [this](double v) {
        for (int i = 0; i < shown_.size(); ++i) {
            const QColor a = from_.value(i, to_[i]), b = to_[i];
            shown_[i] = QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * v), float(a.greenF() + (b.greenF() - a.greenF()) * v),
                                         float(a.blueF() + (b.blueF() - a.blueF()) * v), float(a.alphaF() + (b.alphaF() - a.alphaF()) * v));
        }
        height_ = heightFrom_ + (heightTo_ - heightFrom_) * v;
        update();
    });
}

// The gap is 5 px for up to 30 segments and 2 px for more.
qreal SegDots::gapFor(int count) { return count <= 30 ? 5 : 2; }

QVector<QRectF> SegDots::segments(qreal width) const {
    QVector<QRectF> out;
    if (count_ <= 0) return out;
    const qreal gap = gapFor(count_);
    // Each segment's width is what the gaps leave divided by the count, never negative. For
    // example, 200 px with 10 segments and gap 5 gives (200 − 45)/10 = 15.5.
    const qreal w = qMax<qreal>(0, (width - gap * (count_ - 1)) / count_);
    for (int i = 0; i < count_; ++i) out << QRectF(i * (w + gap), 0, w, height_);
    return out;
}

// Starts from what is shown now, so a refresh mid-animation continues from the current colours
// without a jump. Segments added by a larger count get invalid colours from resize and are set
// straight to their targets, so they appear without fading. The clock runs only when some colour
// or the height differs.
void SegDots::refresh() {
    from_ = shown_;
    to_.clear();
    for (int i = 0; i < count_; ++i) to_ << (colourOf_ ? colourOf_(i) : Pm::track);
    if (from_.size() != to_.size()) from_.resize(to_.size());
    for (int i = 0; i < from_.size(); ++i)
        if (!from_[i].isValid()) from_[i] = to_[i];
    shown_ = from_;
    heightFrom_ = height_;
    if (from_ != to_ || heightFrom_ != heightTo_) clock_->forward(0);
}

void SegDots::setCount(int count) {
    count_ = qMax(0, count);
    refresh();
}

void SegDots::setSegmentHeight(qreal height) {
    heightTo_ = height;
    // The fixed height is the larger of the target and the current height, so a growing segment
    // has room from the first frame and a shrinking one is not clipped while it animates.
    setFixedHeight(int(std::ceil(qMax(height, height_))));
    refresh();
}

QSize SegDots::sizeHint() const { return {200, int(std::ceil(height_))}; }

void SegDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto segs = segments(width());
    for (int i = 0; i < segs.size(); ++i) {
        QRectF r = segs[i];
        // Each segment is centred vertically, since the widget can be taller than the animated
        // height.
        r.moveTop((height() - r.height()) / 2);
        // The radius is at most half the smaller side, so small segments become full dots or
        // pills, and it is capped at 9 px.
        const qreal radius = qMin<qreal>(9, qMin(r.width(), r.height()) / 2);
        p.setBrush(shown_.value(i, Pm::track));
        p.drawRoundedRect(r, radius, radius);
    }
}

// --- CountUp ---

CountUp::CountUp(qint64 value, const Pm::TextStyle& style, CountUpOptions options, QWidget* parent) : QWidget(parent), value_(value), options_(std::move(options)) {
    setObjectName(QStringLiteral("countUp"));
    // The text starts at 0 with prefix and suffix, the value the first showing counts up from.
    text_ = new PmText(textFor(options_.prefix, 0, options_.suffix), style, this);
    text_->setWrap(false);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(text_);
    clock_ = new PmClock(this, 1200);
    // Each tick eases from from_ toward value_. finished writes value_ exactly, so no rounding of
    // a late tick can leave the display short.
    connect(clock_, &PmClock::ticked, this, [this](double v) { display(from_ + (double(value_) - from_) * ease::outCubic(v)); });
    connect(clock_, &PmClock::finished, this, [this] { display(double(value_)); });
}

// llround rounds halves away from zero: 2.5 shows as 3 and −2.5 as −3.
QString CountUp::textFor(const QString& prefix, double number, const QString& suffix) { return prefix + QString::number(std::llround(number)) + suffix; }

QString CountUp::text() const { return text_->text(); }

QSize CountUp::sizeHint() const {
    // Room for every number on the way to the final one, so the counter neither jumps about
    // nor is cut while it counts: the face's figures are proportional, and "30" on the way to
    // "33" is wider than "33". As many of the widest figure as the final number has digits.
    const QFontMetricsF fm(text_->style().font());
    qreal digit = 0;
    // The widest of the ten digit glyphs in this font.
    for (char c = '0'; c <= '9'; ++c) digit = qMax(digit, fm.horizontalAdvance(QLatin1Char(c)));
    const QString final = textFor(options_.prefix, double(value_), options_.suffix);
    const qsizetype digits = std::count_if(final.cbegin(), final.cend(), [](QChar c) { return c.isDigit(); });
    // Prefix, suffix and, for a negative value, a minus sign, plus one widest digit per digit in
    // the final text. Taking the maximum with the final and current texts covers anything those
    // contain beyond this count.
    const qreal room = fm.horizontalAdvance(options_.prefix + options_.suffix + (value_ < 0 ? QStringLiteral("-") : QString())) + digits * digit;
    const qreal w = std::max({room, fm.horizontalAdvance(final), fm.horizontalAdvance(text_->text())});
    return {int(std::ceil(w)) + 1, text_->sizeHint().height()};
}

void CountUp::setAlignment(Qt::Alignment a) { text_->setAlignment(a); }

void CountUp::display(double v) {
    shown_ = v;
    text_->setText(textFor(options_.prefix, v, options_.suffix));
}

// True only during the first count-up from 0, not during later value changes.
bool CountUp::entering() const { return entering_ && clock_->isRunning(); }

// Runs from the number shown now. The target is truncated to an integer, and the width hint is
// refreshed because it depends on the target.
void CountUp::animateTo(double v) {
    from_ = shown_;
    value_ = qint64(v);
    updateGeometry();
    clock_->forward(0);
}

// Before the first showing a value is only stored, and showEvent counts up to whatever is current
// then. Afterwards a different value animates from what is shown, and entering_ is cleared so the
// change is not reported as the entrance.
void CountUp::setValue(qint64 value) {
    if (!started_) {
        value_ = value;
        updateGeometry();
        return;
    }
    if (value != value_) {
        entering_ = false;
        animateTo(double(value));
    }
}

void CountUp::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (started_) return;
    started_ = true;
    // The first showing counts from 0 to the stored value.
    shown_ = 0;
    entering_ = true;
    animateTo(double(value_));
}

// --- FillScroll ---

FillScroll::FillScroll(const QList<QWidget*>& children, FillScrollOptions options, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("fillScroll"));
    // No Tab stop of its own: Tab goes to its controls, and the area scrolls to show them.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // Its pages may be cream or night: a grey thumb reads on both.
    pmThinScrollBars(this, QColor(128, 128, 140, 110));
    setWidgetResizable(true);
    // Neither the viewport nor the area fills its background, so the page behind, cream or the
    // night gradient, shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(options.padding);
    column_->setSpacing(0);
    for (QWidget* c : children) column_->addWidget(c);
    // The resizable content is given at least the view's height, so stretches share the rest.
    setWidget(content_);
    // setWidget turns the content's fill on: it would cover a dark page's gradient with flat night.
    content_->setAutoFillBackground(false);
}

// --- DashedRRect ---

std::optional<QRectF> DashedRRect::box(const QRectF& area) const {
    const QRectF r = area.adjusted(inset, inset, -inset, -inset);
    // No box when the inset leaves no positive width or height.
    if (r.width() <= 0 || r.height() <= 0) return std::nullopt;
    return r;
}

void DashedRRect::paint(QPainter& p, const QRectF& area) const {
    const auto r = box(area);
    // A zero or negative stroke draws nothing, which also keeps the divisions by strokeWidth below
    // away from zero.
    if (!r || strokeWidth <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, strokeWidth);
    // Flat caps keep each dash at exactly its pattern length; square or round caps would lengthen
    // every dash past 6 px.
    pen.setCapStyle(Qt::FlatCap);
    // A dash pattern is in units of the pen's width: 6 px on, 5 px off.
    pen.setDashPattern({6 / strokeWidth, 5 / strokeWidth});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath outline;
    outline.addRoundedRect(*r, radius, radius);
    p.drawPath(outline);
    p.restore();
}

}  // namespace kit
