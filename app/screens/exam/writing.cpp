/*
 * Builds the writing part as one widget that first shows the reader's letter and an answer field,
 * then swaps that whole scroll page for the editor's correction. After every text change and state
 * change, updateCount derives the Send and Skip actions and the field's state from busy_ and the
 * word count. send sets busy_, posts the text, and either keeps the reply and calls showCorrection
 * or shows a toast and reopens the field. done_ is reached through finished_, so it runs at most
 * once: with the rounded level, or with none when the part is skipped.
 */
#include "app/screens/exam/writing.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/editor.h"
#include "app/screens/exam/rules.h"
#include "app/ui/speech/meaning.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/field.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/motion.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace kit;

namespace exam {

Writing::Writing(Json task, Done done, QWidget* parent) : QWidget(parent), task_(std::move(task)), done_(std::move(done)) {
    setObjectName(QStringLiteral("exam.writing"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new FillScroll({}, {.padding = QMargins(16, 8, 16, 24)});
    outer->addWidget(scroll_);
    auto* col = scroll_->column();
    col->setSpacing(14);

    const QString letter = str(::field(task_, "statement_fr"));
    auto* paper = new GmPaper;
    paper->column()->addWidget(new PmLabel(QStringLiteral("A reader writes"), Pm::coral));
    auto* letterText = pmText(letter, Pm::display(16, {.height = 1.45, .weight = 500}));
    letterText->setObjectName(QStringLiteral("exam.letter"));
    paper->column()->addWidget(letterText);
    paper->column()->addWidget(new Meaning({.text = letter, .fontSize = 13}));
    col->addWidget(paper);

    // The target in this text is read once, when the page is built.
    col->addWidget(pmText(QStringLiteral("Reply to this reader with your own point of view, and give reasons and examples. "
                                         "Aim for at least %1 words.")
                              .arg(target()),
                          Pm::text(14, {.color = Pm::muted})));

    field_ = new PmTextArea({.hint = QStringLiteral("Écrivez votre réponse en français…"), .minLines = 8, .maxLines = 14});
    field_->setObjectName(QStringLiteral("exam.answer"));
    connect(field_, &QPlainTextEdit::textChanged, this, &Writing::updateCount);
    col->addWidget(field_);

    auto* countRow = new QWidget;
    auto* cl = new QHBoxLayout(countRow);
    cl->setContentsMargins(2, 0, 2, 0);
    count_ = pmText(QString(), Pm::text(12.5, {.color = Pm::muted, .weight = 700}));
    count_->setObjectName(QStringLiteral("exam.count"));
    count_->setWrap(false);
    cl->addWidget(count_);
    cl->addStretch(1);
    // The last two words are held together: a wrap never leaves "lower" alone on a line.
    shorter_ = pmText(QStringLiteral("Shorter answers are accepted but score\u00A0lower"), Pm::text(12, {.color = Pm::muted}));
    shorter_->setObjectName(QStringLiteral("exam.shorter"));
    shorter_->setAlignment(Qt::AlignRight);
    cl->addWidget(shorter_, 1);
    col->addWidget(countRow);

    send_ = new PmButton(QStringLiteral("Send to the editor"), {});
    send_->setObjectName(QStringLiteral("exam.send"));
    col->addWidget(send_);
    skip_ = new PmButton(QStringLiteral("Skip writing"),
                         [this] {
                             if (busy_ || finished_) return;
                             finished_ = true;
                             if (done_) done_(std::nullopt);
                         },
                         {.ghost = true});
    skip_->setObjectName(QStringLiteral("exam.skip"));
    col->addWidget(skip_);
    col->addStretch(1);
    // This first call fills in the count and the button actions before anything is typed.
    updateCount();
}

// Without "min_words" the target is 120; the clamp keeps stray values between 0 and 100000.
int Writing::target() const { return int(std::clamp<qint64>(asInt(::field(task_, "min_words"), 120), 0, 100000)); }

// After the correction page replaces the answer page, field_ is null and this reports 0.
int Writing::words() const { return field_ ? countWords(field_->toPlainText()) : 0; }

void Writing::updateCount() {
    // count_ is null once the correction is shown, so later calls change nothing.
    if (!count_) return;
    const int n = words();
    count_->setText(wordsText(n));
    shorter_->setVisible(n < target());
    // Sending opens at eight words whatever the target: with target 120, eight words can be sent
    // while the "shorter" note stays visible.
    send_->setAction(n >= 8 && !busy_ ? std::function<void()>([this] { send(); }) : std::function<void()>());
    send_->setBusy(busy_);
    // While a request is out, Skip gets an empty action; otherwise it gets the same one-time skip
    // the constructor gave it.
    skip_->setAction(busy_ ? std::function<void()>() : std::function<void()>([this] {
        if (busy_ || finished_) return;
        finished_ = true;
        if (done_) done_(std::nullopt);
    }));
    // Disabled while the text is sent, not only read-only: it takes no focus, no paste, no drop.
    field_->setReadOnly(busy_);
    field_->setEnabled(!busy_);
}

void Writing::send() {
    // A kept reply blocks a second send, even though busy_ is already false again.
    if (busy_ || reply_ || words() < 8) return;
    // Focus is dropped before updateCount disables the field below.
    if (QWidget* f = focusWidget()) f->clearFocus();
    field_->clearFocus();
    busy_ = true;
    updateCount();
    CorrectionRequest request{.taskId = ::field(task_, "id"), .text = field_->toPlainText()};
    // The exam tells the editor its target, null when the task has none.
    request.minWords = ::field(task_, "min_words");
    pmStart<Json>(
        this, requestCorrection(request),
        [this](const Json& reply) {
            // updateCount is not called here: showCorrection replaces the page that holds the
            // count and buttons.
            busy_ = false;
            reply_ = reply;
            showCorrection();
        },
        [this](const QString& message) {
            // An empty error message falls back to kEditorBusyText; clearing busy_ and updating
            // reopens the field with the text still in it.
            pmToast(this, message.isEmpty() ? kEditorBusyText : message, true);
            busy_ = false;
            updateCount();
        });
}

void Writing::showCorrection() {
    // The answer page gives way to the editor's reply.
    auto* page = new FillScroll({}, {.padding = QMargins(16, 8, 16, 24)});
    page->setObjectName(QStringLiteral("exam.corrected"));
    QList<QWidget*> blocks;
    // r refers into reply_, which stays set for the life of this widget, so the lambdas below can
    // read it later.
    const Json& r = *reply_;

    auto* says = new PmCard(nullptr, {.colour = Pm::mint});
    says->column()->addWidget(new PmLabel(QStringLiteral("The editor says"), Pm::deepGreen));
    auto* comment = pmText(str(::field(r, "comment")), Pm::text(14));
    comment->setObjectName(QStringLiteral("exam.comment"));
    says->column()->addWidget(comment);
    blocks << says;

    auto* paper = new GmPaper;
    paper->column()->addWidget(new PmLabel(QStringLiteral("Your text, corrected"), Pm::coral));
    auto* corrected = pmText(str(::field(r, "corrected")), Pm::display(16, {.height = 1.45, .weight = 500}));
    corrected->setObjectName(QStringLiteral("exam.correctedText"));
    paper->column()->addWidget(corrected);
    blocks << paper;

    // Each entry of "changes" gets its own card: the old words struck through, the new ones, then
    // the reason.
    for (const Json& change : asMaps(::field(r, "changes"))) {
        auto* card = new PmCard;
        card->setObjectName(QStringLiteral("exam.change"));
        // The learner's word as it was, struck through.
        Pm::TextStyle was = Pm::text(14, {.color = Pm::red, .weight = 600});
        was.strikeOut = true;
        auto* from = new PmText(str(::field(change, "from")), was);
        card->column()->addWidget(from);
        card->column()->addWidget(pmText(str(::field(change, "to")), Pm::display(16, {.weight = 800})));
        card->column()->addWidget(pmText(str(::field(change, "why")), Pm::text(12.5, {.color = Pm::muted})));
        blocks << card;
    }
    auto* go = new PmButton(QStringLiteral("Continue to speaking"), [this] {
        if (finished_) return;
        finished_ = true;
        // A reply whose "nclc" is not a number hands done_ none, as a skip would.
        if (done_) done_(writingLevel(*reply_));
    });
    go->setObjectName(QStringLiteral("exam.continueToSpeaking"));
    blocks << go;
    for (Pop* b : rise(blocks, page->content())) page->column()->addWidget(b);
    page->column()->setSpacing(12);
    page->column()->addStretch(1);

    // The old page is swapped out, hidden and deleted later; field_ and count_ belong to it, so
    // they are nulled to keep words() and updateCount off freed widgets.
    layout()->replaceWidget(scroll_, page);
    scroll_->hide();
    scroll_->deleteLater();
    scroll_ = page;
    field_ = nullptr;
    count_ = nullptr;
}

}  // namespace exam
