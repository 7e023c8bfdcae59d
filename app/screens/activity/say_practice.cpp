/*
 * Drives one spoken-sentence exercise. The constructor builds a scrolling list (header, sentence
 * card, tip, verdict note) above a fixed bottom strip (status line, microphone, and later the
 * level bars and carry-on buttons), then plays the model sentence after kAutoPlayMs. The action
 * coroutines play, micTap, shadow, hearMine, compareBoth and next edit a few state fields and call
 * changed(), directly or through play. changed() reduces SpeechCheck's state plus those fields to
 * a shape tuple and calls render() only when that shape moves. plays_ marks the newest playback so
 * an older one stops touching progress_ and playing_, and verdict_ against shownVerdict_ makes
 * render build each verdict's note and buttons once.
 */
#include "app/screens/activity/say_practice.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/start.h"
#include "app/speech/live.h"
#include "app/ui/speech/match_note.h"
#include "app/ui/speech/meaning.h"
#include "app/ui/theme.h"
#include "app/speech/voice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

using namespace kit;

namespace {
const QColor kTipFill = Pm::butter;

// A rounded box painted in one colour around a layout.
class Panel : public QWidget {
public:
    Panel(QColor fill, qreal radius, QWidget* parent = nullptr) : QWidget(parent), fill_(fill), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    QColor fill_;
    qreal radius_;
};

}  // namespace

SayPractice::SayPractice(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)), header_(config_.header), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("sayPractice"));
    // The toast callback checks a guarded pointer, so a message that arrives after the view is
    // destroyed shows nothing.
    QPointer<SayPractice> self(this);
    sp_ = new SpeechCheck(
        [self](const QString& message) {
            if (self) pmToast(self, message, true);
        },
        this);
    // Every state change of the speech check, level ticks included, goes through changed(), which
    // decides whether a full render is needed.
    connect(sp_, &SpeechCheck::changed, this, &SayPractice::changed);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sayPractice.list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    pmThinScrollBars(scroll, Pm::alpha(Pm::ink, 0.22));
    // Both the content and the viewport stay unfilled, so the screen's own background shows behind
    // the list.
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(16, 16, 16, 16);
    list_->setSpacing(14);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto* bottom = new QWidget(this);
    Toast::keepClear(bottom);  // the microphone and the buttons under it
    bottom_ = new QVBoxLayout(bottom);
    bottom_->setContentsMargins(16, 8, 16, 16);
    bottom_->setSpacing(10);
    outer->addWidget(bottom);
    // The header is moved into the scrolling content so it scrolls with the card; header_ is a
    // guarded pointer, null when no header was given.
    if (header_) {
        header_->setParent(content);
        list_->addWidget(header_);
    }
    // Order matters: buildNotes takes noteAt_ from the list's count, so the header, card and tip
    // must already be in place. The stretch added next keeps verdict notes, inserted at noteAt_,
    // above it.
    buildCard();
    buildNotes();
    list_->addStretch(1);
    buildBottom();
    // The live transcript is painted directly, outside render(). When the live service becomes
    // unreachable, the current text is drawn again so the waiting line switches to its other
    // wording.
    connect(&Live::I(), &Live::textChanged, this, [this](const QString& transcript) { renderLive(transcript); });
    connect(&Live::I(), &Live::unreachable, this, [this] { renderLive(Live::I().text()); });

    // The model sentence plays once by itself after kAutoPlayMs (250 ms); micTap and shadow stop
    // this timer, so a learner who acts first is not talked over.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { launch(play()); });
    timer_->start(kAutoPlayMs);
    render();
}

SayPractice::~SayPractice() {
    // The timer is stopped and the speech check's signals are cut before dispose(), so nothing it
    // emits while shutting down reaches changed() on a view being destroyed.
    timer_->stop();
    disconnect(sp_, nullptr, this, nullptr);
    sp_->dispose();
}

// Slowly plays 0.2 below the learner's speed and speaking along 0.1 below, never under 0.5. Speed
// 1.0 gives 0.8 and 0.9; speed 0.6 gives 0.5 for both.
double SayPractice::slowRate(double speed) { return std::max(speed - 0.2, 0.5); }
double SayPractice::alongRate(double speed) { return std::max(speed - 0.1, 0.5); }

void SayPractice::launch(QCoro::Task<void>&& step) {
    // A failure ends as an error toast on the view, while it lives.
    pmStart(this, std::move(step), {}, [this](const QString& message) { pmToast(this, message, true); });
}

QCoro::Task<void> SayPractice::play(std::optional<double> speed) {
    QPointer<SayPractice> self(this);
    // Each playback takes a new number. Its progress callback and its ending touch the view only
    // while no later play, micTap or hearMine has raised plays_.
    const int c = ++plays_;
    playing_ = true;
    progress_ = 0;
    changed();
    Voice::SpeakOptions options;
    options.audioPath = config_.audio;
    options.speedOverride = speed;
    options.onProgress = [self, c](double v) {
        if (!self || self->plays_ != c) return;
        self->progress_ = v;
        if (self->karaoke_) self->karaoke_->setProgress(v);
    };
    co_await Voice::I().speak(config_.text, std::move(options));
    // A superseded playback ends quietly, leaving playing_ and progress_ to whatever replaced it.
    if (!self || plays_ != c) co_return;
    playing_ = false;
    progress_ = 1;
    changed();
}

QCoro::Task<void> SayPractice::micTap() {
    QPointer<SayPractice> self(this);
    // Tapping the microphone cancels a pending auto-play and the running playback. Raising plays_
    // before the voice is told to stop makes that playback's callbacks stale, so it cannot reset
    // progress afterwards.
    timer_->stop();
    ++plays_;
    pmDetach(Voice::I().stop());
    playing_ = false;
    progress_ = 1;
    changed();
    const std::optional<Check> got = co_await sp_->tap(config_.text);
    // Without a check, or once the view is gone, nothing changes.
    if (!self || !got) co_return;
    check_ = got;
    // A new check raises verdict_ so render builds fresh verdict controls. best_ keeps the highest
    // score over all attempts: scores 40, then 70, then 60 leave 70.
    ++verdict_;
    best_ = std::max(best_.value_or(0), got->score);
    changed();
}

QCoro::Task<void> SayPractice::shadow() {
    // Speaking along starts only from a ready microphone. It taps to start recording and plays the
    // sentence at the along rate only if the microphone actually reached the recording state.
    if (sp_->state() != MicState::ready) co_return;
    QPointer<SayPractice> self(this);
    timer_->stop();
    co_await sp_->tap(config_.text);
    if (!self || sp_->state() != MicState::recording) co_return;
    co_await play(alongRate(Voice::I().speed()));
}

QCoro::Task<void> SayPractice::hearMine() {
    // Raising plays_ detaches any tutor playback from the view, so its progress no longer moves
    // the karaoke while the learner's own recording plays.
    ++plays_;
    playing_ = false;
    progress_ = 1;
    changed();
    co_await sp_->playMine();
}

QCoro::Task<void> SayPractice::compareBoth() {
    QPointer<SayPractice> self(this);
    co_await sp_->stopMine();
    if (!self) co_return;
    // play raises plays_ by exactly one. If plays_ is still c + 1 afterwards, nothing else started
    // in between, and only then does the learner's recording follow the tutor's.
    const int c = plays_;
    co_await play();
    if (!self || plays_ != c + 1) co_return;
    co_await sp_->playMine();
}

QCoro::Task<void> SayPractice::next(std::optional<int> score) {
    // A second press while onNext runs is ignored. busy_ also empties the carry-on actions and
    // marks next_ busy in render.
    if (busy_) co_return;
    QPointer<SayPractice> self(this);
    busy_ = true;
    changed();
    // Held here: the caller may close this view while its action runs.
    const OnNext onNext = config_.onNext;
    try {
        if (onNext) co_await onNext(score);
    } catch (...) {
        // On failure the view leaves the busy state if it still exists, and the error is rethrown
        // so launch turns it into a toast.
        if (self) {
            busy_ = false;
            changed();
        }
        throw;
    }
    // If the caller closed the view during onNext, no member may be touched.
    if (!self) co_return;
    busy_ = false;
    changed();
}

void SayPractice::tryAgain() {
    // Stops the learner's playback as a task tied to sp_. Dropping the check sends render back to
    // the microphone; best_ and verdict_ are kept, so later scores still compete with the earlier
    // best.
    pmSpawn(sp_, sp_->stopMine());
    check_.reset();
    changed();
}

void SayPractice::changed() {
    // The microphone level changes many times a second: it moves the bars, nothing else.
    if (bars_) bars_->setLevel(sp_->level());
    // The shape holds everything render depends on except progress. A cleared check puts -1 in the
    // verdict slot, so tryAgain changes the shape even though verdict_ stays the same.
    const decltype(shape_) shape{int(sp_->state()), sp_->micBlocked(), sp_->hasRecording(), check_ ? verdict_ : -1, busy_, playing_};
    // With the same shape only the karaoke progress is pushed, so frequent progress and level
    // updates do not redo visibility and focus.
    if (shape == shape_) {
        if (karaoke_) karaoke_->setProgress(progress_);
        return;
    }
    shape_ = shape;
    render();
}

// The sentence card: the sentence (lit while it plays, coloured word by word while the
// learner speaks, then by the verdict) and the chips to hear it.
void SayPractice::buildCard() {
    QWidget* content = list_->parentWidget();
    auto* card = new PmCard(nullptr, {.colour = Pm::white, .radius = 22}, content);
    card->setObjectName(QStringLiteral("sayPractice.card"));
    card->column()->setSpacing(16);
    // Words starts from an empty Check and gets its real runs in buildVerdict.
    words_ = new Words(config_.text, Check{}, card);
    words_->setObjectName(QStringLiteral("sayPractice.words"));
    card->column()->addWidget(words_);
    live_ = new QWidget(card);
    auto* column = new QVBoxLayout(live_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    liveWords_ = new LiveWords(config_.text, {}, 26, Qt::AlignHCenter, live_);
    liveWords_->setObjectName(QStringLiteral("sayPractice.liveWords"));
    column->addWidget(liveWords_);
    heard_ = new PmText({}, Pm::text(12.5, {.color = Pm::muted, .weight = 600}), live_);
    heard_->setObjectName(QStringLiteral("sayPractice.heard"));
    heard_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(heard_);
    card->column()->addWidget(live_);
    karaoke_ = new Karaoke(config_.text, progress_, {.style = Pm::display(26, {.color = Pm::ink, .height = 1.3, .weight = 700}), .dim = QColor::fromRgba(0x55000000)},
                           card);
    karaoke_->setObjectName(QStringLiteral("sayPractice.karaoke"));
    karaoke_->setAlignment(Qt::AlignHCenter);
    card->column()->addWidget(karaoke_);

    // Each chip row is centred by a stretch on both sides and appended to the card's column.
    auto chipRow = [card](const QList<GmChip*>& chips) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addStretch(1);
        for (GmChip* chip : chips) row->addWidget(chip);
        row->addStretch(1);
        card->column()->addLayout(row);
    };
    listen_ = new GmChip(QStringLiteral("🔊 Listen"), {.onTap = [this] { launch(play()); }}, card);
    listen_->setObjectName(QStringLiteral("sayPractice.listen"));
    slow_ = new GmChip(QStringLiteral("🐢 Slowly"), {.onTap = [this] { launch(play(slowRate(Voice::I().speed()))); }}, card);
    slow_->setObjectName(QStringLiteral("sayPractice.slow"));
    along_ = new GmChip(QStringLiteral("👥 Speak along"), {.onTap = [this] { launch(shadow()); }}, card);
    along_->setObjectName(QStringLiteral("sayPractice.along"));
    along_->setToolTip(QStringLiteral("The voice plays while you speak along with it"));
    chipRow({listen_, slow_, along_});
    // The two learner-voice chips share the amber look and differ only in their tap.
    const GmChipOptions amber{.background = Pm::amber, .ink = Pm::ink};
    GmChipOptions mine = amber;
    mine.onTap = [this] { launch(hearMine()); };
    hearMine_ = new GmChip(QStringLiteral("🎧 Hear yourself"), mine, card);
    hearMine_->setObjectName(QStringLiteral("sayPractice.hearMine"));
    GmChipOptions both = amber;
    both.onTap = [this] { launch(compareBoth()); };
    compare_ = new GmChip(QStringLiteral("↔ Tutor, then you"), both, card);
    compare_->setObjectName(QStringLiteral("sayPractice.compare"));
    chipRow({hearMine_, compare_});
    list_->addWidget(card);
}

// Under the card: the tip before a verdict, then the verdict's note; the panel of a
// blocked microphone.
void SayPractice::buildNotes() {
    QWidget* content = list_->parentWidget();
    // The tip panel is made only when the caller gives tip text; otherwise tip_ stays null and
    // render skips it.
    if (!config_.tip.isEmpty()) {
        auto* tip = new Panel(kTipFill, 14, content);
        tip->setObjectName(QStringLiteral("sayPractice.tip"));
        auto* row = new QHBoxLayout(tip);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        row->addWidget(new PmText(QStringLiteral("💡"), Pm::text(12.5, {.weight = 600}), tip), 0, Qt::AlignTop);
        row->addWidget(new PmText(config_.tip, Pm::text(12.5, {.color = Pm::ink, .weight = 600}), tip), 1);
        tip_ = tip;
        list_->addWidget(tip);
    }
    // noteAt_ is the index just after the header, card and tip, where the stretch goes next, so
    // notes inserted there sit above the stretch.
    noteAt_ = list_->count();
}

// The blocked microphone's panel, made the first time the microphone is found blocked.
void SayPractice::buildBlocked() {
    // Built only on first need, from render, so a working microphone never creates this panel.
    auto* panel = new Panel(Pm::lilac, 18);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addWidget(new PmText(QStringLiteral("We cannot reach your microphone"), Pm::text(15, {.color = Pm::ink, .weight = 800}), panel));
    column->addWidget(new PmText(QStringLiteral("Allow the microphone for Parlemontier and tap the orange button again. Or carry on "
                                                "without it: say the sentence aloud to yourself."),
                                 Pm::text(12.5, {.color = Pm::ink}), panel));
    auto* pop = new Pop(panel, 0, list_->parentWidget());
    pop->setObjectName(QStringLiteral("sayPractice.blocked"));
    blocked_ = pop;
    // It goes after the verdict note when one exists, and a note inserted later at noteAt_ lands
    // before it, so the blocked panel always follows the note whichever is built first.
    list_->insertWidget(noteAt_ + (note_ ? 1 : 0), pop);
}

// The bottom: the status line and the microphone; the level bars and the buttons to carry
// on without a microphone are made the first time they are needed.
void SayPractice::buildBottom() {
    QWidget* bottom = bottom_->parentWidget();
    status_ = new PmText({}, Pm::text(12.5, {.color = Pm::muted, .weight = 800}), bottom);
    status_->setObjectName(QStringLiteral("sayPractice.status"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWrap(false);
    // One line at a fixed 34 px height, so text changes do not resize the bottom strip.
    status_->setFixedHeight(34);
    bottom_->addWidget(status_);
    mic_ = new MicButton(
        sp_->state(), [this] { launch(micTap()); }, {.size = 72}, bottom);
    mic_->setObjectName(QStringLiteral("sayPractice.mic"));
    bottom_->addWidget(mic_, 0, Qt::AlignHCenter);
}

void SayPractice::buildBars() {
    bars_ = new WaveBars(sp_->level(), {.colour = Pm::coral, .count = 22}, bottom_->parentWidget());
    bars_->setObjectName(QStringLiteral("sayPractice.bars"));
    // The bars go at the top of the bottom strip; render shows them only while recording and hides
    // the status line then.
    bottom_->insertWidget(0, bars_);
}

void SayPractice::buildCarryOn() {
    carryOn_ = new QWidget(bottom_->parentWidget());
    auto* row = new QHBoxLayout(carryOn_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // With selfGrade the learner grades themself (30 or 85, set in render); otherwise a single
    // skip passes no score. The actions are attached in render, where busy_ is taken into account.
    if (config_.selfGrade) {
        forgot_ = new GmButton(QStringLiteral("I forgot it"), {}, {.small = true}, carryOn_);
        forgot_->setObjectName(QStringLiteral("sayPractice.forgot"));
        knew_ = new GmButton(QStringLiteral("I knew it"), {}, {.small = true}, carryOn_);
        knew_->setObjectName(QStringLiteral("sayPractice.knew"));
        row->addWidget(forgot_, 1);
        row->addWidget(knew_, 1);
    } else {
        skip_ = new GmButton(QStringLiteral("Skip speaking"), {}, {.small = true}, carryOn_);
        skip_->setObjectName(QStringLiteral("sayPractice.skip"));
        row->addWidget(skip_, 1);
    }
    // Placed directly under the microphone.
    bottom_->insertWidget(bottom_->indexOf(mic_) + 1, carryOn_);
}

// What a verdict brings: its note under the card and the buttons to try again or go on.
void SayPractice::buildVerdict() {
    // Each verdict replaces the previous note and button row instead of updating them.
    for (QPointer<QWidget>* old : {&note_, &verdictRow_}) {
        if (!*old) continue;
        // Later: a control of the old verdict may be running its own tap right now.
        (*old)->hide();
        (*old)->setParent(nullptr);
        (*old)->deleteLater();
    }
    // Recording the verdict number here stops render from building again until micTap raises
    // verdict_.
    shownVerdict_ = verdict_;
    words_->setRuns(Words::runs(config_.text, *check_));
    auto* note = new MatchNote(*check_, list_->parentWidget());
    note->setObjectName(QStringLiteral("sayPractice.note"));
    note_ = note;
    list_->insertWidget(noteAt_, note);
    auto* row = new QWidget;
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    again_ = new PmButton(QStringLiteral("Try again"), {}, {.ghost = true}, row);
    again_->setObjectName(QStringLiteral("sayPractice.again"));
    next_ = new PmButton(
        config_.nextLabel, [this] { launch(next(best_)); }, {.ghost = check_->score < 55}, row);
    next_->setObjectName(QStringLiteral("sayPractice.next"));
    buttons->addWidget(again_, 1);
    buttons->addWidget(next_, 1);
    auto* pop = new Pop(row, 0, bottom_->parentWidget());
    pop->setObjectName(QStringLiteral("sayPractice.verdict"));
    verdictRow_ = pop;
    // The verdict row is appended at the end of the bottom strip, below the microphone, which
    // render hides while a check is shown.
    bottom_->addWidget(pop);
}

void SayPractice::renderLive(const QString& transcript) {
    liveWords_->setHeard(transcript);
    // The waiting line tells whether words will show while speaking or only after stopping,
    // depending on whether Live is reachable.
    const QString waiting = Live::I().isUnreachable() ? QStringLiteral("Speak now. Your recording is checked when you stop.")
                                                      : QStringLiteral("Speak now. Your words will appear here.");
    heard_->setText(transcript.isEmpty() ? waiting : QStringLiteral("We hear: « ") + transcript + QStringLiteral(" »"));
}

void SayPractice::render() {
    // A control the change hides or replaces hands the keyboard's focus on (see the end).
    const PmFocusHandoff handoff(this);
    // Read before this render hides or replaces any control.
    const Qt::FocusReason why = pmHandReason();
    const MicState state = sp_->state();
    const bool ready = state == MicState::ready;
    const bool recording = state == MicState::recording;
    const bool blocked = sp_->micBlocked();
    // A check newer than the shown verdict gets its note and buttons first, so the visibility
    // settings below also reach them.
    if (check_ && shownVerdict_ != verdict_) buildVerdict();

    // The card.
    const bool live = !check_ && (recording || state == MicState::thinking);
    // Filling the live area just before it appears avoids showing a transcript left over from an
    // earlier recording.
    if (live && !live_->isVisible()) renderLive(Live::I().text());
    words_->setVisible(bool(check_));
    live_->setVisible(live);
    heard_->setVisible(recording);
    karaoke_->setVisible(!check_ && !live);
    karaoke_->setProgress(progress_);
    // The listening chips work only with the microphone ready, so the tutor does not play over a
    // recording or a check in progress.
    listen_->setChipEnabled(ready);
    slow_->setChipEnabled(ready);
    along_->setChipEnabled(ready);
    along_->setVisible(!check_);
    const bool mine = check_ && sp_->hasRecording();
    hearMine_->setVisible(mine);
    compare_->setVisible(mine);

    // Under the card.
    if (tip_) tip_->setVisible(!check_);
    if (note_) note_->setVisible(bool(check_));
    // The blocked panel, like the carry-on buttons below, is made the first time a blocked
    // microphone is seen without a verdict; after that it is only shown or hidden.
    if (!check_ && blocked && !blocked_) buildBlocked();
    if (blocked_) blocked_->setVisible(!check_ && blocked);

    // The bottom.
    if (!check_ && recording && !bars_) buildBars();
    if (bars_) {
        bars_->setVisible(!check_ && recording);
        if (recording) bars_->setLevel(sp_->level());
    }
    status_->setVisible(!check_ && !recording);
    status_->setText(state == MicState::thinking ? QStringLiteral("Checking…") : playing_ ? QStringLiteral("Listen…") : QStringLiteral("Tap and say it aloud"));
    mic_->setVisible(!check_);
    mic_->setState(state);
    if (!check_ && blocked && !carryOn_) buildCarryOn();
    if (carryOn_) carryOn_->setVisible(!check_ && blocked);
    // While busy_, every carry-on action is empty, so a second move on cannot start. The self
    // grades are fixed scores: 30 for forgotten and 85 for known.
    auto action = [this](std::optional<int> score) -> std::function<void()> {
        if (busy_) return {};
        return [this, score] { launch(next(score)); };
    };
    if (forgot_) forgot_->setAction(action(30));
    if (knew_) knew_->setAction(action(85));
    if (skip_) skip_->setAction(action(std::nullopt));
    if (verdictRow_) {
        verdictRow_->setVisible(bool(check_));
        again_->setAction(busy_ ? std::function<void()>{} : [this] { tryAgain(); });
        next_->setBusy(busy_);
    }
    // From the microphone the focus goes to the verdict's way on, and from a verdict that
    // went back to the microphone, with its ring when the keyboard was there.
    handoff.settle(check_ ? static_cast<QWidget*>(next_) : static_cast<QWidget*>(mic_), why);
}
