/*
 * Runs the voice runner: for each French word the player taps the microphone and says the word,
 * and a good match makes the runner jump. RunnerPlay builds the counters, the RunnerScene and the
 * controls. A repeating clock then drives frame(), which moves the scene on and fires the moves
 * scheduled in rollAt_ and nextAt_. micTap sends the word to a speech check; heard() chooses jump,
 * stumble or skip, and advance() schedules nextWord(), which moves on or shows the result.
 * refresh() redraws every counter and control from the phase and the microphone state.
 */
#include "app/screens/games/runner/runner.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/result.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/motion.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace kit;

namespace {

// Gold fills the dots of words already passed and the streak chip.
const QColor kGold = QColor::fromRgba(0xFFFFC247);
// Faint fills the dots of words still ahead.
const QColor kFaint = QColor::fromRgba(0x47FFFFFF);
// The ticker's period: its value is the fraction of an hour; hours are counted on wrap.
constexpr int kPeriodMs = 3600 * 1000;

// A centred text line with an object name, shared by the status, live, blocked and heard lines.
PmText* line(const QString& text, const Pm::TextStyle& style, const QString& name) {
    auto* t = new PmText(text, style);
    t->setObjectName(name);
    t->setAlignment(Qt::AlignHCenter);
    return t;
}

}  // namespace

// Holds every page widget the play updates. It exists only while the page is up and is reset when
// the result replaces it, which refresh reads as its cue to stop.
struct RunnerPlay::Ui {
    SegDots* dots = nullptr;
    GmChip* word = nullptr;
    Fx* streakFx = nullptr;
    GmChip* streak = nullptr;
    GmChip* jumps = nullptr;
    PmText* status = nullptr;
    QWidget* live = nullptr;
    QVBoxLayout* heardHolder = nullptr;
    QPointer<QWidget> heard;
    // The key of the last heard line; refresh rebuilds the line only when this key changes.
    QString heardShape;
    PmText* blocked = nullptr;
    GmChip* hear = nullptr;
    WaveBars* bars = nullptr;
    MicButton* mic = nullptr;
    GmButton* skip = nullptr;
    QWidget* play = nullptr;
};

// Jumps as a percentage of words: 3 jumps out of 4 words give 75. With no words the score is 0.
double RunnerPlay::scoreOf(int jumps, int words) { return words > 0 ? double(jumps) / double(words) * 100.0 : 0.0; }

RunnerPlay::RunnerPlay(std::vector<Json> words, Options options, QWidget* parent) : QWidget(parent), words_(std::move(words)), options_(std::move(options)) {
    setObjectName(QStringLiteral("runner.play"));
    QPointer<RunnerPlay> self(this);
    // Speech errors are toasted through a guarded pointer, so one that arrives after the play is
    // gone is dropped. Every change in the check's state triggers a refresh.
    sp_ = new SpeechCheck(
        [self](const QString& m) {
            if (self) self->toastError(m);
        },
        this);
    connect(sp_, &SpeechCheck::changed, this, [this] { refresh(); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // With no words, only a note is shown. ui_ stays null, no clock starts, and refresh returns at
    // once.
    if (words_.empty()) {
        auto* note = new GmNote(QStringLiteral("There are no words to run with yet. Please come back soon."), {.dark = true});
        note->setObjectName(QStringLiteral("runner.none"));
        outer->addWidget(note);
        return;
    }
    ui_ = std::make_unique<Ui>();
    ui_->play = new QWidget;
    ui_->play->setObjectName(QStringLiteral("runner.page"));
    outer->addWidget(ui_->play);
    auto* col = new QVBoxLayout(ui_->play);
    col->setContentsMargins(16, 8, 16, 18);
    col->setSpacing(10);

    buildCounters(col);
    buildScene(col);
    buildControls(col);
    // The clock starts before the first word is placed. rollIn then schedules the first prompt
    // kRollIn seconds later.
    startTicker();
    const Json& w = words_[0];
    scene_->setWord(str(field(w, "fr")), str(field(w, "en")), 0);
    refresh();
    rollIn();
}

// The dots, one per word, over the word's chip and the streak and jump counters.
void RunnerPlay::buildCounters(QVBoxLayout* col) {
    QPointer<RunnerPlay> self(this);
    // Dots before at_ are gold, the current one is half-white and the rest are faint. The guarded
    // pointer makes a paint after the play is gone fall back to faint.
    ui_->dots = new SegDots(
        wordCount(),
        [self](int i) {
            if (!self) return kFaint;
            return i < self->at_ ? kGold : i == self->at_ ? Pm::alpha(Pm::white, 0.5) : kFaint;
        },
        6);
    ui_->dots->setObjectName(QStringLiteral("runner.dots"));
    col->addWidget(ui_->dots);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    ui_->word = new GmChip({}, {.background = Pm::alpha(Pm::white, 0.14), .ink = Pm::white});
    ui_->word->setObjectName(QStringLiteral("runner.word"));
    chips->addWidget(ui_->word);
    chips->addStretch(1);
    ui_->streak = new GmChip({}, {.background = kGold, .ink = Pm::ink});
    ui_->streak->setObjectName(QStringLiteral("runner.streak"));
    ui_->streakFx = new Fx(FxKind::streak, QVariant(), ui_->streak);
    chips->addWidget(ui_->streakFx);
    ui_->jumps = new GmChip({}, {.background = Pm::alpha(Pm::white, 0.14), .ink = Pm::white});
    ui_->jumps->setObjectName(QStringLiteral("runner.jumps"));
    chips->addWidget(ui_->jumps);
    col->addLayout(chips);
}

// The scene, and under it the status, what is heard, what was heard and the microphone's trouble.
void RunnerPlay::buildScene(QVBoxLayout* col) {
    scene_ = new RunnerScene;
    col->addWidget(scene_);

    ui_->status = line({}, Pm::text(15, {.color = Pm::white, .weight = 800}), QStringLiteral("runner.status"));
    col->addWidget(ui_->status);
    ui_->live = new LiveText([](QWidget*, const QString& t) -> QWidget* {
        if (t.isEmpty()) return nullptr;
        return line(QStringLiteral("We hear: « ") + t + QStringLiteral(" »"), Pm::text(13.5, {.color = Pm::alpha(Pm::white, 0.85), .weight = 600}),
                    QStringLiteral("runner.live"));
    });
    col->addWidget(ui_->live);
    ui_->heardHolder = new QVBoxLayout;
    col->addLayout(ui_->heardHolder);
    ui_->blocked = line(QStringLiteral("We cannot reach your microphone. Allow it for Parlemontier, or skip this word."),
                        Pm::text(13, {.color = Pm::alpha(Pm::white, 0.8)}), QStringLiteral("runner.blocked"));
    col->addWidget(ui_->blocked);
    col->addStretch(1);
}

// "Hear it", the level over the microphone, and "Skip word".
void RunnerPlay::buildControls(QVBoxLayout* col) {
    QPointer<RunnerPlay> self(this);
    auto* controls = new QHBoxLayout;
    // Every control tap goes through the guarded pointer. Hear it speaks the word, the microphone
    // runs micTap, and Skip word gives up the word through advance(false).
    ui_->hear = new GmChip(QStringLiteral("🔊 Hear it"), {.background = Pm::alpha(Pm::white, 0.16), .ink = Pm::white, .onTap = [self] {
                                                             if (self) self->say();
                                                         }});
    ui_->hear->setObjectName(QStringLiteral("runner.hear"));
    controls->addWidget(ui_->hear, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto* middle = new QVBoxLayout;
    ui_->bars = new WaveBars(0, {.colour = Pm::white, .count = 14});
    ui_->bars->setObjectName(QStringLiteral("runner.bars"));
    middle->addWidget(ui_->bars, 0, Qt::AlignHCenter);
    ui_->mic = new MicButton(MicState::waiting,
                             [self] {
                                 if (self) self->micTap();
                             },
                             {.size = 72});
    ui_->mic->setObjectName(QStringLiteral("runner.mic"));
    middle->addWidget(ui_->mic, 0, Qt::AlignHCenter);
    controls->addLayout(middle);
    ui_->skip = new GmButton(QStringLiteral("Skip word"),
                             [self] {
                                 if (self) self->advance(false);
                             },
                             {.dark = true, .small = true});
    ui_->skip->setObjectName(QStringLiteral("runner.skip"));
    auto* skipHolder = new QWidget;
    auto* sl = new QHBoxLayout(skipHolder);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addStretch(1);
    sl->addWidget(ui_->skip);
    controls->addWidget(skipHolder, 1);
    col->addLayout(controls);
}

// Every frame comes from the kit's clock on Qt's animation driver: it pauses while the
// page is hidden, and stops for good on the result.
void RunnerPlay::startTicker() {
    ticker_ = new PmClock(this, kPeriodMs);
    connect(ticker_, &PmClock::ticked, this, [this](double v) {
        // A value lower than the last means the clock has wrapped past its hour, so one more hour
        // is counted. With loops_ = 1 and v = 0.5 the time is (1 + 0.5) × 3600 = 5400 s.
        if (v < lastValue_) ++loops_;
        lastValue_ = v;
        frame((double(loops_) + v) * (kPeriodMs / 1000.0));
    });
    ticker_->repeat();
}

// Releases the speech check before its owner goes.
RunnerPlay::~RunnerPlay() { sp_->dispose(); }

// False before a clock exists, which on the empty page is always, and after showResult stops it.
bool RunnerPlay::ticking() const { return ticker_ && ticker_->isRunning(); }

void RunnerPlay::frame(double seconds) {
    if (over_) return;
    // The scene travels only while a word rolls in, after a jump or after a skip, growing by the
    // time since the last frame. During wait and stumble, distance_ holds still.
    if (phase_ == RunnerPhase::rollIn || phase_ == RunnerPhase::jump || phase_ == RunnerPhase::skip) distance_ += seconds - clock_;
    clock_ = seconds;
    // The pending moves run on this clock too, so they wait while the page is hidden.
    if (rollAt_ && clock_ >= *rollAt_) {
        // The roll-in is over: the runner waits, the status updates and the word is spoken.
        rollAt_.reset();
        go(RunnerPhase::wait);
        refresh();
        say();
    }
    if (nextAt_ && clock_ >= *nextAt_) {
        nextAt_.reset();
        nextWord();
        // The last word sets over_ and clears scene_, so nothing more is drawn.
        if (over_) return;
    }
    // The scene receives the distance, the time, the phase and the time spent in that phase.
    if (scene_) scene_->setFrame(distance_, clock_, phase_, clock_ - phaseStart_);
}

// Every phase change records its start time, which the scene uses as the time in phase.
void RunnerPlay::go(RunnerPhase phase) {
    phase_ = phase;
    phaseStart_ = clock_;
}

// Times run on the ticker's clock in seconds, so a hidden page delays this move too.
void RunnerPlay::rollIn() { rollAt_ = clock_ + kRollIn; }

void RunnerPlay::say() {
    if (at_ >= wordCount() || over_) return;
    const Json& w = words_[size_t(at_)];
    const Json& audio = field(w, "audio");
    // A null audio field sends an empty path, and the returned task is detached.
    pmDetach(Voice::I().speak(str(field(w, "fr")), {.audioPath = audio.is_null() ? QString() : str(audio)}));
}

void RunnerPlay::micTap() {
    // Taps count only while waiting for the word or after a first miss; all others are ignored.
    if (over_ || (phase_ != RunnerPhase::wait && phase_ != RunnerPhase::stumble)) return;
    const QString target = str(field(words_[size_t(at_)], "fr"));
    // The word index travels with the check, so heard() can tell whether the player has moved on.
    const int word = at_;
    // When options_.check is set, it produces the check; otherwise the speech check records and
    // checks the target word.
    pmStart<std::optional<Check>>(
        this, options_.check ? options_.check(target) : sp_->tap(target), [this, word](std::optional<Check> check) { heard(word, check); },
        [this](const QString& message) { toastError(message); });
}

void RunnerPlay::heard(int word, const std::optional<Check>& check) {
    // A check that ends after a skip, or on another word, is dropped.
    if (!check || over_ || word != at_ || (phase_ != RunnerPhase::wait && phase_ != RunnerPhase::stumble)) return;
    check_ = check;
    // A score at or above kPass is a jump. Below it, the first miss of a word is a stumble that
    // allows one more go, and a second miss is a skip.
    if (check->score >= kPass) {
        advance(true);
    } else if (misses_ != 0) {
        advance(false);
    } else {
        misses_ = 1;
        go(RunnerPhase::stumble);
        refresh();
    }
}

void RunnerPlay::advance(bool jumped) {
    // The phase guard drops a second Skip tap, or a late check, once the word is already jumping
    // or skipping.
    if (over_ || (phase_ != RunnerPhase::wait && phase_ != RunnerPhase::stumble)) return;
    if (jumped) {
        ++jumps_;
        ++streak_;
    } else {
        streak_ = 0;
    }
    go(jumped ? RunnerPhase::jump : RunnerPhase::skip);
    // The next word comes kAfterJump or kAfterSkip seconds later on the ticker's clock.
    nextAt_ = clock_ + (jumped ? kAfterJump : kAfterSkip);
    refresh();
}

void RunnerPlay::nextWord() {
    check_.reset();
    // misses_ starts again at zero for each word. After the last word the game is over.
    if (at_ + 1 < wordCount()) {
        misses_ = 0;
        ++at_;
        go(RunnerPhase::rollIn);
        const Json& w = words_[size_t(at_)];
        scene_->setWord(str(field(w, "fr")), str(field(w, "en")), at_);
        refresh();
        rollIn();
    } else {
        over_ = true;
        showResult();
    }
}

QString RunnerPlay::statusLine() const {
    // Jump, skip and stumble messages come first. In wait and rollIn, a recording or thinking
    // microphone takes priority over the phase's own line.
    switch (phase_) {
    case RunnerPhase::jump:
        return QStringLiteral("Hop ! Clean jump.");
    case RunnerPhase::skip:
        return QStringLiteral("Ouch. On to the next one.");
    case RunnerPhase::stumble:
        return QStringLiteral("Almost. Listen again and have one more go.");
    default:
        break;
    }
    if (sp_->state() == MicState::recording) return QStringLiteral("Listening… tap when you finish");
    if (sp_->state() == MicState::thinking) return QStringLiteral("Checking…");
    if (phase_ == RunnerPhase::rollIn) return QStringLiteral("Here comes the next one…");
    return QStringLiteral("Tap the button and say the word");
}

void RunnerPlay::refresh() {
    // There is nothing to update on the empty page or once the result is up.
    if (!ui_ || over_) return;
    ui_->dots->refresh();
    ui_->word->setText(QStringLiteral("Word %1 of %2").arg(at_ + 1).arg(wordCount()));
    ui_->streak->setText(QStringLiteral("🔥 %1 in a row").arg(streak_));
    ui_->streakFx->setVisible(streak_ > 1);
    if (streak_ > 1) ui_->streakFx->setTrigger(streak_);
    ui_->jumps->setText(QStringLiteral("🏃 %1").arg(jumps_));
    ui_->status->setText(statusLine());
    const MicState state = sp_->state();
    const bool recording = state == MicState::recording;
    const bool ready = state == MicState::ready;
    // The controls work only in wait or stumble. In any other phase the microphone is shown
    // waiting and Hear it is disabled.
    const bool listening = phase_ == RunnerPhase::wait || phase_ == RunnerPhase::stumble;
    ui_->live->setVisible(recording);
    ui_->bars->setVisible(recording);
    if (recording) ui_->bars->setLevel(sp_->level());
    ui_->blocked->setVisible(sp_->micBlocked());
    ui_->hear->setChipEnabled(listening && ready);
    ui_->mic->setState(listening ? state : MicState::waiting);
    // Skip shows after a first miss, or while waiting with a blocked microphone, and only when the
    // check is ready.
    ui_->skip->setVisible(ready && (phase_ == RunnerPhase::stumble || (phase_ == RunnerPhase::wait && sp_->micBlocked())));

    // What was heard, entering afresh when it changes.
    const QString shape = check_ && ready ? QStringLiteral("%1|%2|%3").arg(check_->heard).arg(check_->score).arg(misses_) : QString();
    // The key is empty unless there is a check and the microphone is ready. So the line is removed
    // while recording or thinking, and it comes back as a new line afterwards.
    if (shape != ui_->heardShape) {
        ui_->heardShape = shape;
        if (ui_->heard) {
            ui_->heardHolder->removeWidget(ui_->heard);
            ui_->heard->hide();
            ui_->heard->deleteLater();
        }
        if (!shape.isEmpty()) {
            const QString heard = check_->heard.isEmpty() ? QStringLiteral("nothing clear") : QStringLiteral("« ") + check_->heard + QStringLiteral(" »");
            auto* t = line(QStringLiteral("We heard: ") + heard + QStringLiteral(" · match %1%").arg(check_->score),
                           Pm::text(13.5, {.color = Pm::alpha(Pm::white, 0.85), .weight = 600}), QStringLiteral("runner.heard"));
            // A fresh Pop is made each time so the line enters with its animation.
            ui_->heard = new Pop(t, 0, ui_->play);
            ui_->heardHolder->addWidget(ui_->heard);
            ui_->heard->show();
        }
    }
}

void RunnerPlay::showResult() {
    // Stops the clock for good; frame also returns early once over_ is set.
    ticker_->stop();
    const int n = wordCount();
    // Jumping every word earns the medal emoji.
    const bool all = jumps_ == n;
    auto* row = new ResultRow(QStringLiteral("🏃  Jumps"), {.value = QStringLiteral("%1 of %2").arg(jumps_).arg(n), .dark = true});
    row->setObjectName(QStringLiteral("runner.rowJumps"));
    auto* result = new GameResult({.game = QStringLiteral("runner"),
                                   .score = scoreOf(jumps_, n),
                                   .emoji = all ? QStringLiteral("🏅") : QStringLiteral("🏃"),
                                   .dark = true,
                                   .send = true,
                                   .onAgain = options_.onAgain,
                                   .rows = {row}});
    result->setObjectName(QStringLiteral("runner.result"));
    // The play page goes, ui_ is reset and scene_ is cleared, so later refreshes and frames touch
    // none of them.
    ui_->play->hide();
    ui_->play->deleteLater();
    ui_.reset();
    scene_ = nullptr;
    layout()->addWidget(result);
    result->show();
}

// Errors are toasted only while the play is visible.
void RunnerPlay::toastError(const QString& message) {
    if (isVisible()) pmToast(this, message, true);
}

// Builds its own loader with a fixed path and title rather than taking the registry's entry. The
// reload callback becomes the result's again action.
RunnerGame::RunnerGame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("runnerGame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new GameFrame(
        QStringLiteral("/api/games/runner"), {.title = QStringLiteral("Voice runner"), .dark = true, .bare = false},
        [](QWidget*, const Json& data, std::function<void()> reload) -> QWidget* { return new RunnerPlay(asMaps(field(data, "words")), {.onAgain = std::move(reload)}); },
        this);
    layout->addWidget(frame_);
}
