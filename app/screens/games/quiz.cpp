/*
 * Draws one multiple-choice question with its options and takes a single pick. Quiz builds the
 * question text, with a Meaning gloss when french is set, and one OptionBox per option. Each box
 * is wrapped in a flash effect inside a shake effect. A tap calls pick(), which locks every
 * option, fires the matching effect and adds the feedback line and button. For a wrong pick it
 * also starts a timer for the reveal. refresh() asks lookOf() for each row's Look, and each
 * OptionBox glides its colours towards that look's palette.
 */
#include "app/screens/games/quiz.h"

#include "app/core/kit/button.h"
#include "app/core/kit/effect.h"
#include "app/core/kit/effects.h"
#include "app/core/kit/pressable.h"
#include "app/core/kit/text.h"
#include "app/core/meaning.h"
#include "app/core/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The palette an option is painted with. Opacity is applied to the whole box through its effect,
// not mixed into the colours.
struct Colours {
    QColor fill, border, text, disc, sign;
    qreal opacity;
};

// Maps a look to its palette. dimmed uses the plain colours at half opacity. plain, and any value
// not listed, falls through to the final return.
Colours coloursOf(Quiz::Look look) {
    switch (look) {
    case Quiz::Look::right: return {Pm::mint, Pm::green, Pm::deepGreen, Pm::green, Pm::white, 1};
    case Quiz::Look::wrong: return {QColor::fromRgba(0xFFFDE8E8), Pm::red, QColor::fromRgba(0xFFB42318), Pm::red, Pm::white, 1};
    case Quiz::Look::dimmed: return {Pm::white, Pm::line, Pm::ink, Pm::lilac, Pm::purple, 0.5};
    case Quiz::Look::plain: break;
    }
    return {Pm::white, Pm::line, Pm::ink, Pm::lilac, Pm::purple, 1};
}

// Blends every channel, alpha included, in a straight line: t = 0 gives a and t = 1 gives b. For
// example, a red of 1.0 and b red of 0.2 at t = 0.25 give 1.0 + (0.2 − 1.0) × 0.25 = 0.8.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// One option: a rounded box with the letter disc and the text; its colours glide over 250 ms.
class OptionBox : public Pressable {
public:
    OptionBox(int index, const QString& text, bool french, std::function<void()> onTap, QWidget* parent = nullptr)
        : Pressable(parent), index_(index) {
        setObjectName(QStringLiteral("quizOption%1").arg(index));
        setAccessibleName(text);
        auto* row = new QHBoxLayout(this);
        // The left margin is the disc's 14 px inset plus its 26 px width plus a 10 px gap. This
        // keeps the text clear of the disc that paintEvent draws.
        row->setContentsMargins(14 + 26 + 10, 13, 14, 13);
        auto* col = new QVBoxLayout;
        col->setSpacing(1);
        text_ = new PmText(text, Pm::text(14.5, {.height = 1.35, .weight = 700}), this);
        text_->setObjectName(QStringLiteral("quizOptionText"));
        col->addWidget(text_);
        if (french) {
            Meaning::Options gloss;
            gloss.text = text;
            gloss.fontSize = 12.5;
            gloss.padding = {0, 1, 0, 0};
            col->addWidget(new Meaning(gloss, this));
        }
        row->addLayout(col, 1);
        // All three palettes start on plain, so the first setLook glides from plain.
        from_ = to_ = now_ = coloursOf(Quiz::Look::plain);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(250);
        anim_->setStartValue(0.0);
        anim_->setEndValue(1.0);
        // Each animation step rebuilds now_ between from_ and to_. The text child paints itself,
        // so its colour is pushed to it, while the box's opacity goes through the shared effect.
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            const qreal t = v.toReal();
            now_ = {mix(from_.fill, to_.fill, t), mix(from_.border, to_.border, t), mix(from_.text, to_.text, t),
                    mix(from_.disc, to_.disc, t), mix(from_.sign, to_.sign, t), from_.opacity + (to_.opacity - from_.opacity) * t};
            text_->setColor(now_.text);
            PmEffect::of(this)->setOpacity(now_.opacity);
            update();
        });
        setOnTap(std::move(onTap));
    }

    // A repeat of the current look is ignored. This lets refresh call setLook for every row each
    // time without restarting glides.
    void setLook(Quiz::Look look) {
        if (look == look_) return;
        look_ = look;
        // Starting from the colours on screen keeps a look change that arrives mid-glide from
        // jumping.
        from_ = now_;
        to_ = coloursOf(look);
        // stop then start rewinds the animation to 0, even when it is still running.
        anim_->stop();
        anim_->start();
    }
    Quiz::Look look() const { return look_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // Inset by 0.75 px, half the 1.5 px pen, so the stroke stays inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        box.addRoundedRect(r, 16, 16);
        p.fillPath(box, now_.fill);
        p.strokePath(box, QPen(now_.border, 1.5));
        // The 26 px disc sits 14 px from the left and is centred vertically. The layout's left
        // margin keeps the text out of it.
        const QRectF disc(14, (height() - 26) / 2.0, 26, 26);
        p.setPen(Qt::NoPen);
        p.setBrush(now_.disc);
        p.drawEllipse(disc);
        QString sign = Quiz::letter(index_);
        // Only right and wrong swap the letter for a mark; dimmed keeps its letter.
        if (look_ == Quiz::Look::right) sign = QStringLiteral("✓");
        if (look_ == Quiz::Look::wrong) sign = QStringLiteral("✕");
        p.setFont(Pm::text(12, {.weight = 800}).font());
        p.setPen(now_.sign);
        p.drawText(disc, Qt::AlignCenter, sign);
    }

private:
    int index_;
    Quiz::Look look_ = Quiz::Look::plain;
    Colours from_, to_, now_;
    QVariantAnimation* anim_;
    PmText* text_;
};

}  // namespace

// Indices 0 to 5 give A to F. Any other index gives its position counted from 1, so 6 gives 7 and
// -1 gives 0.
QString Quiz::letter(int index) {
    if (index >= 0 && index < 6) return QString(QChar(u'A' + index));
    return QString::number(index + 1);
}

Quiz::Quiz(QuizOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("quiz"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (options_.french) {
        auto* q = new PmText(options_.question, Pm::display(19, {.height = 1.3, .weight = 700}), this);
        q->setObjectName(QStringLiteral("quizQuestion"));
        layout_->addWidget(q);
        Meaning::Options gloss;
        gloss.text = options_.question;
        gloss.fontSize = 13;
        gloss.padding = {0, 4, 0, 0};
        layout_->addWidget(new Meaning(gloss, this));
    } else {
        auto* q = new PmText(options_.question, Pm::text(17, {.height = 1.3, .weight = 800}), this);
        q->setObjectName(QStringLiteral("quizQuestion"));
        layout_->addWidget(q);
    }
    layout_->addSpacing(12);
    // Taps reach pick through a guarded pointer, so a tap that arrives after the quiz is gone does
    // nothing.
    QPointer<Quiz> self(this);
    for (int i = 0; i < options_.options.size(); ++i) {
        if (i > 0) layout_->addSpacing(8);
        // Each box is handed to a flash effect, which is handed to a shake effect. pick() relies
        // on this nesting: it finds flash as the box's parent and shake as flash's parent.
        auto* box = new OptionBox(i, options_.options[i], options_.french, [self, i] {
            if (self) self->pick(i);
        });
        // A right pick flashes once, a wrong one shakes once.
        auto* flash = new Fx(FxKind::flash, QVariant(), box);
        auto* shake = new Fx(FxKind::shake, QVariant(), flash);
        // Only the outer shake effect joins the layout. rows_ keeps the inner box in option order,
        // so row i is option i.
        shake->setParent(this);
        layout_->addWidget(shake);
        rows_.push_back(box);
    }
}

// Before a pick every row is plain. The right option stays plain until reveal_ is set, the picked
// wrong option is wrong, and every other option is dimmed. With answer 2 and a pick of 0, rows 0
// to 3 read wrong, dimmed, plain, dimmed before the reveal; after it, row 2 reads right.
Quiz::Look Quiz::lookOf(int i) const {
    if (!picked_) return Look::plain;
    const bool isRight = i == options_.answer;
    if (isRight) return reveal_ ? Look::right : Look::plain;
    if (i == *picked_) return Look::wrong;
    return Look::dimmed;
}

void Quiz::pick(int index) {
    // Only the first pick in range counts. Later taps and out-of-range indices return without any
    // change.
    if (picked_ || index < 0 || index >= int(rows_.size())) return;
    picked_ = index;
    const bool right = index == options_.answer;
    // A right pick reveals at once; a wrong one waits for the timer below.
    reveal_ = right;
    for (size_t i = 0; i < rows_.size(); ++i) {
        auto* box = static_cast<OptionBox*>(rows_[i]);
        // Clearing every tap handler locks the options after the one pick.
        box->setOnTap({});
        auto* flash = static_cast<Fx*>(box->parentWidget());
        auto* shake = static_cast<Fx*>(flash->parentWidget());
        // A right pick flashes the right box; a wrong pick shakes the picked box.
        if (right && int(i) == options_.answer) flash->setTrigger(true);
        if (!right && int(i) == index) shake->setTrigger(true);
    }
    // The timer is parented to the quiz, so it goes with it. Its timeout sets reveal_ and
    // refreshes, so the right option glides to green kRevealMs after the pick.
    if (!right) {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] {
            reveal_ = true;
            refresh();
        });
        timer_->start(kRevealMs);
    }
    // Applies the looks that hold now: wrong plus dimmed for a wrong pick, or right plus dimmed
    // for a right one.
    refresh();
    // The feedback and the button come at once, also while the reveal is pending.
    auto* after = new QWidget;
    auto* col = new QVBoxLayout(after);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(8);
    auto* line = right ? new PmText(QStringLiteral("✓ That is right."), Pm::text(12.5, {.color = Pm::deepGreen, .weight = 800}))
                       : new PmText(QStringLiteral("Not this time. The right answer is in green."),
                                    Pm::text(12.5, {.color = Pm::muted, .weight = 800}));
    line->setObjectName(QStringLiteral("quizFeedback"));
    col->addWidget(line);
    // The button captures a copy of onDone and the outcome rather than the quiz. Its report
    // therefore does not reach through the quiz object.
    auto done = options_.onDone;
    auto* next = new PmButton(options_.nextLabel, [done, right] {
        if (done) done(right);
    });
    next->setObjectName(QStringLiteral("quizNext"));
    col->addWidget(next);
    // The feedback block is wrapped in a Pop and appended under the options. pick gets past its
    // guard only once, so only one block is ever added.
    after_ = new Pop(after, 0);
    layout_->addWidget(after_);
    after_->show();
}

// Pushes lookOf into every box. OptionBox::setLook skips any row whose look is unchanged.
void Quiz::refresh() {
    for (size_t i = 0; i < rows_.size(); ++i) static_cast<OptionBox*>(rows_[i])->setLook(lookOf(int(i)));
}
