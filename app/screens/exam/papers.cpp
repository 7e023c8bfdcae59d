/*
 * Runs one listening or reading part of the rehearsal: items are shown one at a time, each with
 * its questions in order, and the part's percentage goes to the done callback once the last
 * question of the last item is answered. buildItem replaces the item card and then calls
 * buildQuestion, which replaces the question area; answer moves to the next question, then to the
 * next item, and play drives the voice for listening items. playGeneration_ rises whenever a play
 * is stopped, an item is left or the widget is destroyed, so a completion from an older play is
 * ignored. When papersMaximum finds nothing to score, only a spinner is built and showEvent
 * reports null instead.
 */
#include "app/screens/exam/papers.h"

#include "app/base/async.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/exam/rules.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace kit;

namespace exam {

// The status text once both plays are used and nothing is playing.
const QString Papers::kNoPlaysLeft = QStringLiteral("No plays left. Answer from memory.");

// The round play button of a recording: warm while a play is possible, grey when spent.
class Papers::PlayButton : public Pressable {
public:
    explicit PlayButton(std::function<void()> onTap) : Pressable(nullptr) {
        setObjectName(QStringLiteral("exam.play"));
        setFixedSize(68, 68);
        setOnTap(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
    }
    // Called by refreshPlay after every change of playing_ or plays_; spent means both plays are
    // used, and the accessible name follows the stop or play icon.
    void setLook(bool playing, bool spent) {
        playing_ = playing;
        spent_ = spent;
        setAccessibleName(playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // While its last play runs, a spent button keeps the gradient, so it still looks like a
        // live stop control.
        if (spent_ && !playing_) {
            p.setBrush(Pm::slate);
        } else {
            QLinearGradient g(0, 0, width(), height());
            g.setColorAt(0, Pm::coral);
            g.setColorAt(1, Pm::orange);
            p.setBrush(g);
        }
        p.drawEllipse(QRectF(rect()));
        const qreal s = 28;
        PmIcon::paint(p, playing_ ? PmIcon::Kind::stop : PmIcon::Kind::play, QRectF((width() - s) / 2, (height() - s) / 2, s, s), Pm::white);
    }

private:
    bool playing_ = false;
    bool spent_ = false;
};

Papers::Papers(bool listening, std::vector<Json> items, Done done, QWidget* parent)
    : QWidget(parent), listening_(listening), items_(std::move(items)), done_(std::move(done)) {
    setObjectName(listening ? QStringLiteral("exam.listening") : QStringLiteral("exam.reading"));
    maximum_ = papersMaximum(items_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Written as a negation so that a NaN maximum takes the empty path too, as zero or a negative
    // one does; scroll_, counter_ and the slots then stay null.
    if (!(maximum_ > 0)) {
        // Nothing to score: the exam hears null right after the first frame.
        outer->addWidget(new GmSpinner());
        return;
    }
    scroll_ = new FillScroll({}, {.padding = QMargins(16, 8, 16, 24)});
    outer->addWidget(scroll_);
    auto* col = scroll_->column();
    col->setSpacing(14);

    auto* head = new QWidget;
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(0, 0, 0, 0);
    counter_ = new GmChip(QString(), {.fontSize = 11.5});
    counter_->setObjectName(QStringLiteral("exam.counter"));
    hl->addWidget(counter_);
    hl->addStretch(1);
    kind_ = pmText(QString(), Pm::text(12.5, {.color = Pm::muted, .weight = 700}));
    kind_->setObjectName(QStringLiteral("exam.kind"));
    kind_->setWrap(false);
    kind_->setMaxLines(1);
    kind_->setAlignment(Qt::AlignRight);
    hl->addWidget(kind_, 1);
    col->addWidget(head);

    itemSlot_ = new QVBoxLayout;
    itemSlot_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(itemSlot_);
    questionSlot_ = new QVBoxLayout;
    questionSlot_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(questionSlot_);
    col->addStretch(1);
    buildItem();
}

Papers::~Papers() {
    // Bumping the generation before stopping the voice makes any pending play completion see a
    // stale number and return early.
    ++playGeneration_;
    if (listening_) pmDetach(Voice::I().stop());
}

void Papers::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only the empty path reports from here, and reported_ keeps a second show from reporting
    // again.
    if (maximum_ > 0 || reported_) return;
    reported_ = true;
    // Later: the part that reports it is still being shown.
    QTimer::singleShot(0, this, [this] {
        if (done_) done_(std::nullopt);
    });
}

std::vector<Json> Papers::questions() const { return asMaps(field(item(), "questions")); }

// Playing is checked before the count, so the second play reads "Listen carefully…"; after it
// ends, plays_ 2 falls through to kNoPlaysLeft.
QString Papers::status() const {
    if (playing_) return QStringLiteral("Listen carefully…");
    if (plays_ == 0) return QStringLiteral("Tap to listen. Two plays, like the exam.");
    if (plays_ == 1) return QStringLiteral("One play left");
    return kNoPlaysLeft;
}

void Papers::buildItem() {
    const int n = int(items_.size());
    // item_ is zero-based, so the first of three items reads "Recording 1 of 3".
    counter_->setText((listening_ ? QStringLiteral("Recording %1 of %2") : QStringLiteral("Document %1 of %2")).arg(item_ + 1).arg(n));
    kind_->setText(str(field(item(), "kind")));
    if (itemCard_) {
        itemCard_->hide();
        itemCard_->deleteLater();
    }
    QWidget* card = nullptr;
    if (listening_) {
        auto* night = new PmCard(nullptr, {.colour = Pm::night});
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        auto* button = new PlayButton([this] { play(); });
        // playButton_ is a QPointer, so it reads null once the old card is deleted; reading items
        // never set it, and refreshPlay returns before using it.
        playButton_ = button;
        row->addWidget(button, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* title = pmText(str(field(item(), "title")), Pm::display(18, {.color = Pm::white}));
        title->setObjectName(QStringLiteral("exam.itemTitle"));
        texts->addWidget(title);
        statusLine_ = pmText(QString(), Pm::text(12.5, {.color = Pm::alpha(Pm::white, 0.75), .weight = 600}));
        statusLine_->setObjectName(QStringLiteral("exam.status"));
        texts->addWidget(statusLine_);
        row->addLayout(texts, 1);
        night->column()->addLayout(row);
        card = night;
    } else {
        auto* paper = new GmPaper;
        auto* title = pmText(str(field(item(), "title")), Pm::text(12, {.color = Pm::muted, .weight = 700}));
        title->setObjectName(QStringLiteral("exam.itemTitle"));
        paper->column()->addWidget(title);
        auto* doc = pmText(str(field(item(), "text")), Pm::display(16, {.height = 1.45, .weight = 500}));
        doc->setObjectName(QStringLiteral("exam.document"));
        paper->column()->addWidget(doc);
        card = paper;
    }
    auto* pop = new Pop(card);
    // itemCard_ keeps the Pop wrapper, which is what the next buildItem hides and deletes.
    itemCard_ = pop;
    itemSlot_->addWidget(pop);
    refreshPlay();
    buildQuestion();
}

QString Papers::nextLabel() const {
    // For example, question 2 of 3 gives "Next question"; the last question of item 1 of 2 gives
    // "Next recording" or "Next document"; the last question of the last item gives "Finish this
    // part".
    if (question_ + 1 < int(questions().size())) return QStringLiteral("Next question");
    if (item_ + 1 < int(items_.size())) return listening_ ? QStringLiteral("Next recording") : QStringLiteral("Next document");
    return QStringLiteral("Finish this part");
}

void Papers::buildQuestion() {
    // answer reaches here from the quiz's own onDone, so the old area is hidden at once but
    // deleted only later, while that callback is still running.
    if (questionArea_) {
        questionArea_->hide();
        questionArea_->deleteLater();
    }
    steps_.drop();
    QWidget* area = nullptr;
    const auto qs_ = questions();
    // A listening item hides its questions until its first play; play rebuilds this area when
    // plays_ goes from 0 to 1.
    if (listening_ && plays_ == 0) {
        auto* card = new PmCard(nullptr, {.colour = Pm::lilac});
        card->setObjectName(QStringLiteral("exam.listenFirst"));
        card->column()->addWidget(pmText(QStringLiteral("Listen first"), Pm::display(16)));
        card->column()->addWidget(pmText(QStringLiteral("The questions appear when the recording starts."), Pm::text(13, {.color = Pm::muted})));
        area = card;
    } else if (!qs_.empty()) {
        area = new QWidget;
        auto* col = new QVBoxLayout(area);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto* label = new PmLabel(QStringLiteral("Question %1 of %2").arg(question_ + 1).arg(qs_.size()), Pm::coral);
        label->setObjectName(QStringLiteral("exam.questionLabel"));
        col->addWidget(label);
        // question_ stays inside qs_ because answer only advances it while question_ + 1 is below
        // the count.
        const Json& q = qs_[size_t(question_)];
        Quiz::Config config = quizConfig(q, 0);
        config.onDone = [this](bool right) { answer(right); };
        config.nextLabel = nextLabel();
        auto* quiz = steps_.next(std::move(config));
        quiz->setObjectName(QStringLiteral("exam.quiz"));
        col->addWidget(new Pop(quiz));
    } else {
        // An item without questions gets one Continue button that counts as a wrong answer, so it
        // adds nothing to the score.
        area = new PmButton(QStringLiteral("Continue"), [once = steps_.once([this](bool) { answer(false); })] { once(false); });
        area->setObjectName(QStringLiteral("exam.continue"));
    }
    questionArea_ = area;
    questionSlot_->addWidget(area);
}

void Papers::refreshPlay() {
    if (!listening_) return;
    if (PlayButton* b = playButton_) b->setLook(playing_, plays_ >= 2);
    if (statusLine_) statusLine_->setText(status());
}

void Papers::play() {
    if (!listening_ || finished_) return;
    // Stopping does not give the play back: plays_ keeps its count.
    if (playing_) {
        ++playGeneration_;
        playing_ = false;
        pmDetach(Voice::I().stop());
        refreshPlay();
        return;
    }
    if (plays_ >= 2) return;
    // For example, a play started as generation 4 is stopped, raising it to 5; when play 4 later
    // completes, it returns early and leaves playing_ alone.
    const int g = ++playGeneration_;
    const bool first = plays_ == 0;
    ++plays_;
    playing_ = true;
    refreshPlay();
    // The first play is what reveals the questions.
    if (first) buildQuestion();
    const Json& it = item();
    Voice::SpeakOptions options;
    // A string audio field goes along as a path; otherwise only the script is passed.
    if (field(it, "audio").is_string()) options.audioPath = str(field(it, "audio"));
    const QString script = str(field(it, "script"));
    pmStart(this, Voice::I().speak(script, options), [this, g] {
        if (playGeneration_ != g) return;  // stopped, or the next recording
        playing_ = false;
        refreshPlay();
    });
}

void Papers::answer(bool right) {
    if (finished_) return;
    // Each right answer adds the whole item's weight, so every question of an item counts the
    // same.
    if (right) score_ += itemWeight(item());
    if (question_ + 1 < int(questions().size())) {
        ++question_;
        buildQuestion();
        return;
    }
    // Leaving the item, or the part, invalidates any running play before the voice is stopped.
    ++playGeneration_;
    if (listening_) pmDetach(Voice::I().stop());
    if (item_ + 1 < int(items_.size())) {
        ++item_;
        question_ = 0;
        // Each item starts with its own two plays.
        plays_ = 0;
        playing_ = false;
        buildItem();
        if (scroll_) scroll_->verticalScrollBar()->setValue(0);
        return;
    }
    // Set before done_ runs, so any later answer or play call returns at once.
    finished_ = true;
    if (done_) done_(papersPercent(score_, maximum_));
}

}  // namespace exam
