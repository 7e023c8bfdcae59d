/*
 * Builds the quiz widget: the question, with a gloss line under it in French mode, then one Option
 * per choice, and after the first pick a popped-in feedback line and next button. Each Option
 * animates its colours on a clock, from the colours it shows now to those of its new look. pick
 * locks every option and records the choice. On a wrong pick it also starts a single-shot timer
 * that sets reveal_ and refreshes again. refresh pushes lookOf's result to each option and
 * triggers the flash on a right pick or the shake on a wrong one.
 */
#include "app/screens/activity/quiz.h"

#include "app/ui/kit/button.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/speech/meaning.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace kit;

namespace {
// The colours an option is painted with, plus the opacity of the whole option. Every field is
// interpolated between looks.
struct Colours {
    QColor fill, border, disc;
    qreal opacity = 1;
};

// Only dimmed lowers the opacity, to 0.5. Plain breaks out of the switch to the default colours,
// which also serve any value outside the enum.
Colours coloursOf(Quiz::Look look) {
    switch (look) {
    case Quiz::Look::right:
        return {Pm::mint, Pm::green, Pm::green};
    case Quiz::Look::wrong:
        return {QColor::fromRgba(0xFFFDE8E8), Pm::red, Pm::red};
    case Quiz::Look::dimmed:
        return {Pm::white, Pm::line, Pm::lilac, 0.5};
    case Quiz::Look::plain:
        break;
    }
    return {Pm::white, Pm::line, Pm::lilac};
}

QColor blend(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

constexpr int kDisc = 26;
constexpr int kGlowRoom = 24;  // a button's glow reaches 9 + 18 px below it, less its -8 spread
// How long the colour change from one look to the next lasts.
constexpr int kChangeMs = 250;
}  // namespace

// One option: a painted box and letter disc around the option's text and gloss line.
class Quiz::Option : public Pressable {
public:
    Option(int index, const QString& text, bool french, QWidget* parent) : Pressable(parent), letter_(Quiz::letterFor(index)) {
        setObjectName(QStringLiteral("quiz.option.%1").arg(index));
        setAccessibleName(letter_ + QStringLiteral(". ") + text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 13, 14, 13);
        row->setSpacing(0);
        // The disc's place, and 10 px before the text: a box layout puts no spacing beside a spacer.
        row->addSpacing(kDisc + 10);
        // The disc sets the height of a one-line option: 13 + 26 + 13.
        setMinimumHeight(13 + kDisc + 13);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The text stands in the middle of the row, in line with the disc, when it is shorter.
        column->addStretch(1);
        text_ = new PmText(text, Pm::text(14.5, {.color = Pm::ink, .height = 1.35, .weight = 700}), this);
        column->addWidget(text_);
        if (french) column->addWidget(new Meaning({.text = text, .fontSize = 12.5, .padding = {0, 1, 0, 0}}, this));
        column->addStretch(1);
        row->addLayout(column, 1);
        // apply reads each tick's value as the fraction of the change. from_, to_ and shown_ start
        // equal, so nothing shifts before the first setLook.
        clock_ = new PmClock(this, kChangeMs);
        connect(clock_, &PmClock::ticked, this, [this](double v) { apply(v); });
        from_ = to_ = shown_ = coloursOf(Look::plain);
    }

    void setLook(Look look) {
        if (look == look_) return;
        look_ = look;
        // Starting from the colours now shown, not the old target, lets a change that interrupts
        // another carry on from where it stands.
        from_ = shown_;
        to_ = coloursOf(look);
        // The text colour switches at once, while the box colours are still animating.
        text_->setColor(look == Look::right ? Pm::deepGreen : look == Look::wrong ? QColor::fromRgba(0xFFB42318) : Pm::ink);
        clock_->forward(0);
    }
    Look look() const { return look_; }
    QString letter() const { return letter_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 1.5 px pen so the border stroke stays inside the widget instead of
        // being clipped at its edges.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(shown_.border, 1.5));
        p.setBrush(shown_.fill);
        p.drawRoundedRect(box, 16, 16);

        // The disc is centred vertically in the 26 px left by the spacer at x=14. At the minimum
        // height of 52 it spans y 13 to 39.
        const QRectF disc(14, (height() - kDisc) / 2.0, kDisc, kDisc);
        p.setPen(Qt::NoPen);
        p.setBrush(shown_.disc);
        p.drawEllipse(disc);
        // A right or wrong option swaps its letter for a tick or a cross on a white sign. Plain
        // and dimmed options keep the purple letter.
        QString sign = letter_;
        QColor ink = Pm::purple;
        if (look_ == Look::right) sign = QStringLiteral("✓"), ink = Pm::white;
        if (look_ == Look::wrong) sign = QStringLiteral("✕"), ink = Pm::white;
        const Pm::TextStyle style = Pm::text(12, {.color = ink, .weight = 800});
        p.setFont(style.font());
        p.setPen(ink);
        p.drawText(disc, Qt::AlignCenter, sign);
    }

private:
    void apply(double v) {
        // Sets shown_ to the mix of from_ and to_ at fraction v, then repaints.
        shown_.fill = blend(from_.fill, to_.fill, v);
        shown_.border = blend(from_.border, to_.border, v);
        shown_.disc = blend(from_.disc, to_.disc, v);
        shown_.opacity = from_.opacity + (to_.opacity - from_.opacity) * v;
        // The option shares the press effect, so its fade never needs a second effect.
        PmEffect::of(this)->setOpacity(shown_.opacity);
        update();
    }

    QString letter_;
    Look look_ = Look::plain;
    PmText* text_;
    PmClock* clock_;
    Colours from_, to_, shown_;
};

Quiz::Quiz(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("quiz"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    if (config_.french) {
        auto* q = new PmText(config_.question, Pm::display(19, {.height = 1.3, .weight = 700}), this);
        q->setObjectName(QStringLiteral("quiz.question"));
        column_->addWidget(q);
        column_->addSpacing(4);
        column_->addWidget(new Meaning({.text = config_.question, .fontSize = 13, .padding = {0, 0, 0, 0}}, this));
    } else {
        auto* q = new PmText(config_.question, Pm::text(17, {.height = 1.3, .weight = 800}), this);
        q->setObjectName(QStringLiteral("quiz.question"));
        column_->addWidget(q);
    }
    column_->addSpacing(12);

    // Each Option is made without a parent and handed to the flash effect that wraps it. The flash
    // sits in a shake effect, and only the shake goes into the column.
    for (int i = 0; i < config_.options.size(); ++i) {
        if (i > 0) column_->addSpacing(8);
        auto* option = new Option(i, config_.options[i], config_.french, nullptr);
        // i is captured by value, so each tap reports its own index.
        option->setOnTap([this, i] { pick(i); });
        auto* flash = new Fx(FxKind::flash, QVariant(), option);
        auto* shake = new Fx(FxKind::shake, QVariant(), flash, this);
        options_.push_back(option);
        flashes_.push_back(flash);
        shakes_.push_back(shake);
        column_->addWidget(shake);
    }
    column_->addStretch(1);
}

// Indices 0 to 5 give "A" to "F". For example, 6 gives "7" and -1 gives "0".
QString Quiz::letterFor(int option) {
    if (option >= 0 && option < 6) return QString(QChar(u'A' + option));
    return QString::number(option + 1);
}

// Before a pick, every option is plain. After a pick, the answer shows plain until reveal_ is set
// and right afterwards, the wrongly picked option shows wrong, and the rest are dimmed.
Quiz::Look Quiz::lookOf(int option) const {
    if (!picked_) return Look::plain;
    if (isAnswer(option)) return reveal_ ? Look::right : Look::plain;
    if (option == *picked_) return Look::wrong;
    return Look::dimmed;
}

void Quiz::pick(int option) {
    // Only the first pick counts. Taps are also switched off just below.
    if (picked_) return;
    const bool right = isAnswer(option);
    picked_ = option;
    reveal_ = right;
    for (Option* o : options_) o->setTapEnabled(false);
    if (!right) {
        // The reveal of the right answer waits kRevealMs, 450 ms. The timer is a child of the
        // quiz, so it stops with it.
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] {
            reveal_ = true;
            refresh();
        });
        timer_->start(kRevealMs);
    }

    auto* after = new QWidget;
    auto* column = new QVBoxLayout(after);
    // Room under the button for its glow, which its holder would otherwise cut square.
    column->setContentsMargins(0, 12, 0, kGlowRoom);
    column->setSpacing(8);
    auto* line = new PmText(right ? QStringLiteral("✓ That is right.") : QStringLiteral("Not this time. The right answer is in green."),
                            Pm::text(12.5, {.color = right ? Pm::deepGreen : Pm::muted, .weight = 800}), after);
    line->setObjectName(QStringLiteral("quiz.feedback"));
    column->addWidget(line);
    // onDone runs on every tap of this button, with whether the pick was right.
    auto* button = new PmButton(
        config_.nextLabel,
        [this, right] {
            if (config_.onDone) config_.onDone(right);
        },
        {}, after);
    button->setObjectName(QStringLiteral("quiz.next"));
    column->addWidget(button);
    after_ = new Pop(after, 0, this);
    // count() - 1 puts the feedback just above the closing stretch added by the constructor, so it
    // follows the last option.
    column_->insertWidget(column_->count() - 1, after_);
    refresh();
}

// Runs at the pick and again at a wrong pick's reveal. setLook ignores an unchanged look, so the
// second run animates only the answer. setTrigger(true) is called on the same effect in both runs.
void Quiz::refresh() {
    for (int i = 0; i < options_.size(); ++i) {
        options_[i]->setLook(lookOf(i));
        const bool rightPick = picked_ && isAnswer(*picked_) && isAnswer(i);
        const bool wrongPick = picked_ && i == *picked_ && !isAnswer(i);
        if (rightPick) flashes_[i]->setTrigger(true);
        if (wrongPick) shakes_[i]->setTrigger(true);
    }
}
