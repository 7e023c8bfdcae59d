/*
 * Runs the noticeboard reading game: each notice appears as a paper card pinned to a board,
 * followed by its questions one at a time. ReadingGame gives a GameFrame a factory that builds
 * ReadingPlay from the reply's items. ReadingPlay keeps only answerable items, then walks at_ (the
 * notice) and question_ (the question within it). showNotice and showQuestion swap in new widgets,
 * each quiz's button calls next(), and refresh updates the counters and dots. After the last
 * question of the last notice, finish replaces the board with the score.
 */
#include "app/screens/games/reading/reading.h"

#include "app/screens/activity/quiz.h"
#include "app/screens/activity/quiz_steps.h"
#include "app/screens/activity/result.h"
#include "app/screens/games/play_scroll.h"
#include "app/ui/speech/meaning.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/blur.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/glyphs.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

// Shown instead of the board when no item has a question with options.
const QString ReadingPlay::kEmpty = QStringLiteral("The noticeboard is empty today. Please come back soon.");

namespace {

// The fill of the progress dots for questions not yet answered.
const QColor kPale = QColor::fromRgba(0xFFE7E0F5);

// The pushpin: "📌" tilted by 0.21 rad over a soft shadow of its own shape.
class Pin : public QWidget {
public:
    // A fixed 34 px square that lets mouse clicks pass through to the card beneath.
    Pin() {
        setObjectName(QStringLiteral("pin"));
        setFixedSize(34, 34);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal dpr = devicePixelRatioF();
        const Pm::TextStyle style = Pm::text(22, {.height = 1.2});
        const QPixmap glyph = PmGlyphs::pixmap(QStringLiteral("📌"), style, dpr);
        // The shadow is rebuilt only when none is cached or the screen's pixel ratio has changed.
        if (shadow_.isNull() || shadow_.devicePixelRatio() != dpr) {
            // The glyph's outline in ink, blurred: drawn once, kept.
            QImage img = glyph.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            {
                QPainter s(&img);
                // SourceIn keeps the glyph's alpha and replaces its colours. This leaves a flat
                // ink silhouette at 35% strength, which is then blurred.
                s.setCompositionMode(QPainter::CompositionMode_SourceIn);
                s.fillRect(img.rect(), Pm::alpha(Pm::ink, 0.35));
            }
            pmBlur(img, pmSigmaOf(4) * dpr);
            img.setDevicePixelRatio(dpr);
            shadow_ = img;
        }
        const QSizeF logical = QSizeF(glyph.size()) / dpr;
        // Moving the origin to the centre makes the rotation turn the pin about its middle. rotate
        // takes degrees, so 0.21 rad becomes about 12°.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(0.21 * 180 / M_PI);
        const QPointF at(-logical.width() / 2, -logical.height() / 2);
        // The shadow is drawn first and 2 px lower, so it shows beneath the glyph.
        p.drawImage(at + QPointF(0, 2), shadow_);
        p.drawPixmap(at, glyph);
    }

private:
    QImage shadow_;
};

// The notice on its board: the paper card with a tilted pushpin on its top edge. It
// drops in and swings into place once about the card's top centre, where the pin holds
// it, as each new notice is pinned.
class PinnedNotice : public QWidget {
public:
    // The top margin of kPinRoom leaves space above the card for the upper half of the pin.
    explicit PinnedNotice(GmPaper* paper) : paper_(paper) {
        setObjectName(QStringLiteral("notice"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, kPinRoom, 0, 0);
        col->addWidget(paper);
        pin_ = new Pin;
        pin_->setParent(this);
        // A 500 ms clock drives the drop-in. apply(0) puts the card in its start pose before the
        // first show.
        clock_ = new PmClock(this, 500);
        // outBack overshoots past 1 near the end, so v briefly exceeds 1. The turn then changes
        // sign for a small swing back and the card dips slightly below its place, while opacity is
        // clamped to 1.
        connect(clock_, &PmClock::ticked, this, [this](double t) { apply(ease::outBack(t)); });
        apply(0);
    }

    // The shift that turns a rotation about the widget's centre (the effect's) into one
    // about the card's top centre: (0, dy) from the centre, dy = top − height ÷ 2.
    static QPointF pivotShift(qreal radians, qreal height) {
        // For a height of 217, dy = 17 − 108.5 = −91.5. At the start turn of −0.07 rad the shift
        // is (−91.5 × sin(−0.07), −91.5 × (1 − cos 0.07)) ≈ (6.40, −0.22).
        const qreal dy = kPinRoom - height / 2;
        return {dy * std::sin(radians), dy * (1 - std::cos(radians))};
    }

protected:
    // The drop-in plays on the first show only; later shows leave the card at rest.
    void showEvent(QShowEvent*) override {
        if (!started_) {
            started_ = true;
            clock_->forward();
        }
    }
    // Runs on each resize because the pin's place and the pivot shift both depend on the widget's
    // size.
    void resizeEvent(QResizeEvent*) override {
        // Centred on the card's top edge.
        pin_->move((width() - pin_->width()) / 2, kPinRoom - pin_->height() / 2);
        pin_->raise();
        apply(shown_);
    }

private:
    static constexpr int kPinRoom = 17;
    // v runs from 0 (raised 14 px, turned −0.07 rad, invisible) to 1 (in place, level, opaque).
    // shown_ keeps v so a resize can reapply the same pose.
    void apply(double v) {
        shown_ = v;
        const qreal turn = -0.07 * (1 - v);
        auto* e = PmEffect::of(this);
        e->setOffset(QPointF(0, -14 * (1 - v)) + pivotShift(turn, height()));
        e->setRotation(turn);
        e->setOpacity(qBound(0.0, v, 1.0));
    }
    GmPaper* paper_;
    Pin* pin_;
    PmClock* clock_;
    double shown_ = 0;
    bool started_ = false;
};

}  // namespace

// The frame loads from the entry's path and calls the factory with the reply. The factory builds a
// ReadingPlay from the reply's items and passes the reload callback on as the result screen's
// again action.
ReadingGame::ReadingGame(const GameEntry& entry)
    : GameFrame(entry.path, {.title = entry.title, .dark = entry.dark, .bare = entry.bare},
                [](QWidget*, const Json& data, std::function<void()> again) -> QWidget* { return new ReadingPlay(asMaps(field(data, "items")), std::move(again)); }) {}

// Copies each item and rebuilds its questions array from the questions whose options are
// non-empty. An item left with none is dropped. For example, an item with three questions, one of
// them without options, is kept with two.
std::vector<Json> ReadingPlay::playable(const std::vector<Json>& items) {
    std::vector<Json> out;
    for (const Json& item : items) {
        Json kept = item;
        Json questions = Json::array();
        for (const Json& q : asMaps(field(item, "questions")))
            if (!asStrings(field(q, "options")).isEmpty()) questions.push_back(q);
        if (questions.empty()) continue;
        kept["questions"] = questions;
        out.push_back(std::move(kept));
    }
    return out;
}

// Callers keep notice within items_; the index is not checked here.
std::vector<Json> ReadingPlay::questionsOf(int notice) const { return asMaps(field(items_[size_t(notice)], "questions")); }

ReadingPlay::ReadingPlay(std::vector<Json> items, std::function<void()> onAgain, QWidget* parent)
    : QWidget(parent), items_(playable(items)), onAgain_(std::move(onAgain)) {
    setObjectName(QStringLiteral("readingPlay"));
    // total_ counts every kept question across all notices. It sets the number of dots and is the
    // score's denominator.
    for (size_t i = 0; i < items_.size(); ++i) total_ += int(questionsOf(int(i)).size());
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    // With nothing to play, only the note is shown. The board's widgets stay null, and showNotice,
    // showQuestion and refresh never run.
    if (items_.empty() || total_ == 0) {
        outer_->addWidget(new GmNote(kEmpty), 1);
        return;
    }
    scroll_ = pmPlayScroll(this, {18, 10, 18, 24}, column_);
    scroll_->setObjectName(QStringLiteral("readingScroll"));

    // A dot is filled for each question already answered, as counted by done().
    dots_ = new SegDots(
        total_, [this](int i) { return i < done() ? Pm::purple : kPale; }, 6);
    column_->addWidget(dots_);
    column_->addSpacing(10);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    noticeChip_ = new GmChip({});
    noticeChip_->setObjectName(QStringLiteral("noticeChip"));
    noticeChip_->setFocusPolicy(Qt::NoFocus);  // a counter, not a control
    chips->addWidget(noticeChip_);
    chips->addStretch(1);
    streakChip_ = new GmChip({}, {.background = Pm::amber, .ink = Pm::ink});
    streakChip_->setObjectName(QStringLiteral("streakChip"));
    streakChip_->setFocusPolicy(Qt::NoFocus);  // a counter, not a control
    // The streak chip sits inside an effect, and that effect is what refresh shows, hides and
    // triggers.
    streakFx_ = new Fx(FxKind::streak, QVariant(), streakChip_);
    chips->addWidget(streakFx_);
    rightChip_ = new GmChip({}, {.background = Pm::mint, .ink = Pm::deepGreen});
    rightChip_->setObjectName(QStringLiteral("rightChip"));
    rightChip_->setFocusPolicy(Qt::NoFocus);  // a counter, not a control
    chips->addWidget(rightChip_);
    column_->addLayout(chips);
    column_->addSpacing(16);
    noticeSlot_ = new QVBoxLayout;
    column_->addLayout(noticeSlot_);
    column_->addSpacing(18);
    questionLabel_ = new PmLabel({});
    questionLabel_->setObjectName(QStringLiteral("questionLabel"));
    column_->addWidget(questionLabel_);
    column_->addSpacing(8);
    quizSlot_ = new QVBoxLayout;
    column_->addLayout(quizSlot_);
    column_->addStretch(1);
    outer_->addWidget(scroll_, 1);

    // The order matters: the slots must exist before the first notice and quiz go in, and refresh
    // fills the chips that were built empty.
    showNotice();
    showQuestion();
    refresh();
}

// Adds up the questions of every notice before at_, then adds the index within the current notice.
// With notices of 3 and 2 questions, at_ = 1 and question_ = 1 give 3 + 1 = 4.
int ReadingPlay::done() const {
    int n = 0;
    for (int i = 0; i < at_ && i < int(items_.size()); ++i) n += int(questionsOf(i).size());
    return n + question_;
}

void ReadingPlay::showNotice() {
    // The previous card is hidden at once and deleted later, so it is off the board before the new
    // one is added.
    if (notice_) {
        notice_->hide();
        notice_->deleteLater();
    }
    const Json& item = items_[size_t(at_)];
    auto* paper = new GmPaper;
    auto* col = paper->column();
    auto* top = new QHBoxLayout;
    auto* kind = new PmLabel(str(field(item, "kind")));
    kind->setObjectName(QStringLiteral("noticeKind"));
    top->addWidget(kind, 1);
    auto* level = new PmText(str(field(item, "level")), Pm::text(11.5, {.color = Pm::slate, .weight = 800}));
    level->setWrap(false);
    top->addWidget(level);
    col->addLayout(top);
    col->addSpacing(4);
    auto* title = new PmText(str(field(item, "title")), Pm::text(12.5, {.color = Pm::slate}));
    title->setObjectName(QStringLiteral("noticeTitle"));
    col->addWidget(title);
    col->addSpacing(10);
    const QString text = str(field(item, "text"));
    auto* body = new PmText(text, Pm::display(17, {.height = 1.55, .weight = 600}));
    body->setObjectName(QStringLiteral("noticeText"));
    col->addWidget(body);
    col->addWidget(new Meaning({.text = text, .fontSize = 13.5}));
    // The card is handed to the pinned wrapper, whose first show plays the drop-in.
    auto* pinned = new PinnedNotice(paper);
    notice_ = pinned;
    noticeSlot_->addWidget(pinned);
    pinned->show();
}

void ReadingPlay::showQuestion() {
    // The same swap as in showNotice, applied to the quiz's wrapper.
    if (quizBox_) {
        quizBox_->hide();
        quizBox_->deleteLater();
    }
    const std::vector<Json> questions = questionsOf(at_);
    const Json& q = questions[size_t(question_)];
    // The button's label depends on what comes next: another question on this notice, another
    // notice, or the end.
    const bool lastQuestion = question_ + 1 >= int(questions.size());
    const bool lastNotice = at_ + 1 >= int(items_.size());
    QPointer<ReadingPlay> self(this);
    Quiz::Config config = quizConfig(q);
    // The report goes through a guarded pointer, so a tap after the play is gone does nothing.
    config.onDone = [self](bool right) {
        if (self) self->next(right);
    };
    config.nextLabel = !lastQuestion ? QStringLiteral("Next question") : !lastNotice ? QStringLiteral("Next notice") : QStringLiteral("See my score");
    config.french = true;
    // The quiz is created by steps_ and kept in quiz_ so that next() can move focus into it.
    auto* quiz = steps_.next(std::move(config));
    quiz_ = quiz;
    auto* pop = new Pop(quiz, 0);
    quizBox_ = pop;
    quizSlot_->addWidget(pop);
    pop->show();
    // Counts within the current notice, for example Question 2 of 3.
    questionLabel_->setLabel(QStringLiteral("Question %1 of %2").arg(question_ + 1).arg(questions.size()));
}

void ReadingPlay::next(bool right) {
    // Once the score is shown, further reports are ignored.
    if (over_) return;
    // The question answered goes: a keyboard player goes on from the next one's first option.
    const PmFocusHandoff handoff(this);
    // Both flags are worked out from the question just answered, before any counter moves.
    const bool lastQuestion = question_ + 1 >= int(questionsOf(at_).size());
    const bool lastNotice = at_ + 1 >= int(items_.size());
    if (right) {
        ++right_;
        ++streak_;
    } else {
        streak_ = 0;
    }
    // There are three cases: another question on this notice; the end of the last notice, which
    // ends the game; or the next notice, starting from its first question.
    if (!lastQuestion) {
        ++question_;
    } else if (lastNotice) {
        over_ = true;
        finish();
        // Focus goes to the result's first control, or to nothing if there is no result.
        handoff.settle(result_ ? PmFocusHandoff::firstControl(result_) : nullptr, Qt::TabFocusReason);
        return;
    } else {
        ++at_;
        question_ = 0;
        showNotice();
    }
    showQuestion();
    refresh();
    // Reaching here with lastQuestion set means a new notice came in, so the board scrolls back to
    // its top.
    if (lastQuestion && scroll_) scroll_->verticalScrollBar()->setValue(0);
    // Focus moves to the new quiz's first option, found by its object name.
    handoff.settle(quiz_ ? quiz_->findChild<QWidget*>(QStringLiteral("quiz.option.0")) : nullptr, Qt::TabFocusReason);
}

void ReadingPlay::refresh() {
    noticeChip_->setText(QStringLiteral("Notice %1 of %2").arg(at_ + 1).arg(items_.size()));
    rightChip_->setText(QStringLiteral("✓ ") + QString::number(right_));
    // The streak chip shows only from two in a row. Each refresh passes the current count to
    // setTrigger, which is what fires its effect again.
    streakFx_->setVisible(streak_ > 1);
    if (streak_ > 1) {
        streakChip_->setText(QStringLiteral("🔥 %1 in a row").arg(streak_));
        streakFx_->setTrigger(streak_);
    }
    dots_->refresh();
}

// The play scroll is dropped before the result is added to the same outer layout. The score is
// right_ out of total_.
void ReadingPlay::finish() {
    pmDropPlayScroll(scroll_);
    GameResultOptions o = GameResultOptions::answers(QStringLiteral("reading"), right_, total_, QStringLiteral("📌"));
    o.onAgain = onAgain_;
    auto* result = new GameResult(std::move(o));
    result_ = result;
    outer_->addWidget(result, 1);
    result->show();
}
