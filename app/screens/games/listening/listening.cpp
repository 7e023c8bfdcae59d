/*
 * Runs listening drills on recordings. ListeningGame holds one GameFrame at a time and rebuilds
 * it, with path and title from pathFor/titleFor, when the voice switches between standard and
 * Québec. The frame builds a ListeningPlay from its "items". ListeningPlay keeps the items that
 * have answerable questions and walks them one recording at a time. play()/run() speak the script
 * through Voice, with two plays per recording; answer() steps through the questions; review then
 * allows free replays and the text, until nextItem() moves on or finish() shows the result.
 * refresh() pushes at_, question_, plays_, playing_, review_ and progress_ into the radio card and
 * panel. playToken_ makes callbacks from stopped or replaced plays go stale.
 */
#include "app/screens/games/listening/listening.h"

#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/result.h"
#include "app/screens/games/play_scroll.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/voice.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

using namespace kit;

// Shown when no kept item has a question; the voice switch above it still works.
const QString ListeningPlay::kQuiet = QStringLiteral("The radio is quiet today. Please come back soon.");

namespace {

const QColor kDeepViolet = QColor::fromRgba(0xFF2A1B5E);
const QColor kViolet = QColor::fromRgba(0xFF4B2FA8);

// The arrow keys on the current voice's chip choose the other voice.
class VoiceKeys : public QObject {
public:
    using QObject::QObject;
    std::function<void()> other;

protected:
    // Only a press of a plain arrow acts. The keypad modifier is allowed, since keypad arrows
    // carry it; any other key or modifier passes on untouched.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
        auto* k = static_cast<QKeyEvent*>(e);
        const bool arrow = k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down;
        if (!arrow || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !other) return QObject::eventFilter(watched, e);
        // Later: the switch replaces the page that holds the chip.
        QTimer::singleShot(0, this, [this] {
            if (other) other();
        });
        // The event is consumed, so the chip does not also handle the arrow. The deferred call is
        // tied to this filter, so it is dropped if the filter is destroyed first.
        return true;
    }
};

// A non-string "audio" gives an empty path, which run() passes to Voice as is.
QString audioOf(const Json& item) {
    const Json& a = field(item, "audio");
    return a.is_string() ? str(a) : QString();
}

// The speaker grille: concentric rings, painted once and kept.
const QPixmap& grille() {
    // A 150 × 150 transparent pixmap with rings of radius 1, 10, 19 and on up to 73: nine rings
    // around the centre.
    static const QPixmap pm = [] {
        QPixmap p(150, 150);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(Pm::alpha(Pm::white, 0.10), 2));
        g.setBrush(Qt::NoBrush);
        for (qreal r = 1; r < 75; r += 9) g.drawEllipse(QPointF(75, 75), r, r);
        return p;
    }();
    return pm;
}

// "ON AIR": a red dot fading between full and a fifth, 500 ms each way, while shown.
class OnAir : public QWidget {
public:
    // bounce() swings the 500 ms clock back and forth from construction on, and each tick
    // repaints. The dot's alpha is 1 − 0.8 × value: 1 at value 0 and 0.2 at value 1.
    OnAir() : clock_(new PmClock(this, 500)) {
        setObjectName(QStringLiteral("onAir"));
        connect(clock_, &PmClock::ticked, this, qOverload<>(&QWidget::update));
        clock_->bounce();
        setFixedSize(64, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::alpha(Pm::red, 1.0 - 0.8 * clock_->value()));
        p.drawEllipse(QPointF(3.5, height() / 2.0), 3.5, 3.5);
        p.setPen(Pm::white);
        p.setFont(Pm::text(10, {.weight = 800}).font());
        p.drawText(QRectF(11, 0, width() - 11, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ON AIR"));
    }

private:
    PmClock* clock_;
};

// 18 amber bars that dance while the recording plays.
class Equalizer : public QWidget {
public:
    // The clock is passed in, and every card's equalizer uses ListeningPlay's single eq_. The
    // width is 18 bars of 4 px plus 17 gaps of 3 px, 123 px in all.
    Equalizer(PmClock* clock, std::function<bool()> playing) : clock_(clock), playing_(std::move(playing)) {
        setObjectName(QStringLiteral("equalizer"));
        setFixedSize(18 * 4 + 17 * 3, 30);
        connect(clock_, &PmClock::ticked, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::amber);
        const bool on = playing_();
        for (int i = 0; i < 18; ++i) {
            // Each bar stands at x = 7i and grows up from the bottom: barHeight while playing, a
            // flat 5 px otherwise.
            const qreal h = on ? ListeningPlay::barHeight(i, clock_->value()) : 5;
            p.drawRoundedRect(QRectF(i * 7, height() - h, 4, h), 3, 3);
        }
    }

private:
    PmClock* clock_;
    std::function<bool()> playing_;
};

class ProgressLine : public QWidget {
public:
    ProgressLine() {
        setObjectName(QStringLiteral("progressLine"));
        setFixedHeight(5);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Clamped to [0, 1]; 0 leaves only the track, and 0.5 fills half the width in amber.
    void set(double v) {
        v_ = qBound(0.0, v, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::alpha(Pm::white, 0.2));
        p.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
        if (v_ <= 0) return;
        p.setBrush(Pm::amber);
        p.drawRoundedRect(QRectF(0, 0, width() * v_, height()), 2.5, 2.5);
    }

private:
    double v_ = 0;
};

}  // namespace

// The radio card: dark, with the grille in its top right corner.
class ListeningPlay::RadioCard : public QWidget {
public:
    // newItem() fills these pointers to the card's own children; refresh() and run() update them.
    RadioCard() { setObjectName(QStringLiteral("radioCard")); }
    QHBoxLayout* labelRow = nullptr;
    OnAir* onAir = nullptr;
    PmText* icon = nullptr;
    ProgressLine* line = nullptr;
    PmText* status = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 24, 24);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, kViolet);
        g.setColorAt(1, kDeepViolet);
        p.fillPath(box, g);
        p.setClipPath(box);
        // The pixmap is placed partly beyond the top right corner, and the clip path cuts its
        // rings at the card's rounded edge.
        p.drawPixmap(width() - 120, -30, grille());
    }
};

// --- ListeningGame ---

ListeningGame::ListeningGame(const GameEntry& entry) : entry_(entry) {
    setObjectName(QStringLiteral("listeningGame"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The first frame is built at once, for the standard voice.
    build();
}

// The title gains " · Québec" for the Québec voice; the path gains "?voice=qc", so the frame loads
// different data.
QString ListeningGame::titleFor(const GameEntry& entry, bool quebec) { return quebec ? entry.title + QStringLiteral(" · Québec") : entry.title; }

QString ListeningGame::pathFor(const GameEntry& entry, bool quebec) { return quebec ? entry.path + QStringLiteral("?voice=qc") : entry.path; }

// Does nothing if the voice is already chosen. Speech stops first. If focus sat inside the old
// frame, it is parked on this widget before build() drops that frame, then passed to the new
// frame.
void ListeningGame::set(bool quebec) {
    if (quebec == quebec_) return;
    pmDetach(Voice::I().stop());
    // The keyboard stays with the switch: it waits on the new frame while it loads, which
    // then gives it to its first control, the chip of the voice now chosen.
    QWidget* focused = QApplication::focusWidget();
    const bool held = focused && isAncestorOf(focused);
    if (held) setFocus(Qt::OtherFocusReason);
    quebec_ = quebec;
    build();
    if (held) frame_->setFocus(Qt::OtherFocusReason);
}

// Each builder captures quebec by value, so a frame keeps the voice it was made for. The QPointer
// drops switch requests that arrive after this widget is gone.
void ListeningGame::build() {
    if (frame_) {
        // Later: the chip whose tap led here lives in it.
        frame_->hide();
        frame_->deleteLater();
    }
    QPointer<ListeningGame> self(this);
    const bool quebec = quebec_;
    frame_ = new GameFrame(pathFor(entry_, quebec), {.title = titleFor(entry_, quebec), .dark = entry_.dark, .bare = entry_.bare},
                           [self, quebec](QWidget*, const Json& data, std::function<void()> again) -> QWidget* {
                               return new ListeningPlay(asMaps(field(data, "items")), std::move(again), quebec, [self](bool v) {
                                   if (self) self->set(v);
                               });
                           });
    frame_->setProperty("quebec", quebec);
    layout_->addWidget(frame_);
}

// --- ListeningPlay ---

std::vector<Json> ListeningPlay::playable(const std::vector<Json>& items) {
    // A question counts only if its "options" list is non-empty. Each item is copied with just
    // those questions, and items left with none are dropped. Example: an item with 3 questions,
    // one without options, is kept with 2.
    std::vector<Json> out;
    for (const Json& item : items) {
        Json questions = Json::array();
        for (const Json& q : asMaps(field(item, "questions")))
            if (!asStrings(field(q, "options")).isEmpty()) questions.push_back(q);
        if (questions.empty()) continue;
        Json kept = item;
        kept["questions"] = questions;
        out.push_back(std::move(kept));
    }
    return out;
}

// Review outranks playing, which outranks the play count. (0, off, no review) gives "Tap to
// listen…", 1 gives "1 play left", 2 gives "No plays left…", and any count while playing gives
// "Listen carefully…".
QString ListeningPlay::statusFor(int plays, bool playing, bool review) {
    if (review) return QStringLiteral("Listen as often as you like now");
    if (playing) return QStringLiteral("Listen carefully…");
    if (plays <= 0) return QStringLiteral("Tap to listen · 2 plays, like the exam");
    if (plays == 1) return QStringLiteral("1 play left");
    return QStringLiteral("No plays left. Answer from memory");
}

// A height from 5 to 30 px. The speed multiplier cycles 3, 1, 2 across the bars, and 0.37 × i
// shifts each bar's phase. Since every multiplier is a whole number, v = 0 and v = 1 give the same
// heights and the loop has no jump. Example: i = 0 at v = 0 gives 5 + 25 × 0.5 = 17.5.
qreal ListeningPlay::barHeight(int i, qreal v) {
    static const int m[] = {3, 1, 2};
    return 5 + 25 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * (v * m[i % 3] + 0.37 * i)));
}

// No bounds check: i must index items_.
std::vector<Json> ListeningPlay::questionsOf(int i) const { return asMaps(field(items_[size_t(i)], "questions")); }

ListeningPlay::ListeningPlay(std::vector<Json> items, std::function<void()> onAgain, bool quebec, std::function<void(bool)> onSwitch, QWidget* parent)
    : QWidget(parent), items_(playable(items)), onAgain_(std::move(onAgain)), quebec_(quebec), onSwitch_(std::move(onSwitch)) {
    setObjectName(QStringLiteral("listeningPlay"));
    // total_ adds up the questions of every kept item; it is the denominator of the final score.
    for (size_t i = 0; i < items_.size(); ++i) total_ += int(questionsOf(int(i)).size());
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);

    scroll_ = pmPlayScroll(this, {18, 8, 18, 24}, column_);
    outer_->addWidget(scroll_, 1);

    // The voice switch: one choice of two for the keyboard, whose stop is the current voice
    // (a press there changes nothing) and whose arrows take the other.
    auto* voices = new QHBoxLayout;
    voices->setSpacing(8);
    auto* keys = new VoiceKeys(this);
    for (bool qc : {false, true}) {
        // The current voice's chip has a do-nothing tap and carries the arrow filter. The other
        // chip takes no focus, so the keyboard reaches the switch through a single stop.
        const bool current = qc == quebec_;
        QPointer<ListeningPlay> self(this);
        auto* chip = new GmChip(
            qc ? QStringLiteral("⚜️ Québec voice") : QStringLiteral("Standard French"),
            {.background = current ? Pm::purple : Pm::lilac, .ink = current ? Pm::white : Pm::purple, .onTap = current ? std::function<void()>([] {}) : [self, qc] {
                 if (self && self->onSwitch_) self->onSwitch_(qc);
             }});
        chip->setObjectName(qc ? QStringLiteral("voiceQuebec") : QStringLiteral("voiceStandard"));
        chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        pmSetRole(chip, PmRole::Choice);
        pmSetChecked(chip, current);
        if (current) {
            chip->installEventFilter(keys);
            keys->other = [self, qc] {
                if (self && self->onSwitch_) self->onSwitch_(!qc);
            };
        } else {
            chip->setFocusPolicy(Qt::NoFocus);
        }
        voices->addWidget(chip);
    }
    voices->addStretch(1);
    column_->addLayout(voices);
    column_->addSpacing(12);

    // The note comes after the voice switch, so a learner can still try the other voice.
    if (items_.empty() || total_ == 0) {
        column_->addWidget(new GmNote(kQuiet), 1);
        return;
    }
    // A 1400 ms clock, made only when there is something to play and shared by each card's
    // equalizer.
    eq_ = new PmClock(this, 1400);

    auto* chips = new QHBoxLayout;
    recordingChip_ = new GmChip({});
    recordingChip_->setObjectName(QStringLiteral("recordingChip"));
    recordingChip_->setFocusPolicy(Qt::NoFocus);  // a counter, not a control
    chips->addWidget(recordingChip_);
    chips->addStretch(1);
    rightChip_ = new GmChip({}, {.background = Pm::mint, .ink = Pm::deepGreen});
    rightChip_->setObjectName(QStringLiteral("rightChip"));
    rightChip_->setFocusPolicy(Qt::NoFocus);  // a counter, not a control
    chips->addWidget(rightChip_);
    column_->addLayout(chips);
    column_->addSpacing(14);
    cardSlot_ = new QVBoxLayout;
    column_->addLayout(cardSlot_);
    column_->addSpacing(16);
    panelSlot_ = new QVBoxLayout;
    column_->addLayout(panelSlot_);
    column_->addStretch(1);

    newItem();
}

ListeningPlay::~ListeningPlay() {
    // A play still waiting on the voice finds its token stale.
    ++playToken_;
    pmDetach(Voice::I().stop());
}

// The old card is hidden and deleted later. radio_ then points at the new RadioCard, so refresh()
// and the progress callback of run() update it. The equalizer reads playing_ through a QPointer.
// The closing refresh() fills the chips and status and builds the panel.
void ListeningPlay::newItem() {
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    const Json& it = item();
    auto* card = new RadioCard;
    radio_ = card;
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(0);
    auto* labelRow = new QHBoxLayout;
    auto* label = new PmLabel(QStringLiteral("📻 ") + str(field(it, "kind")), Pm::amber);
    label->setObjectName(QStringLiteral("kindLabel"));
    labelRow->addWidget(label, 1);
    card->onAir = new OnAir;
    labelRow->addWidget(card->onAir);
    col->addLayout(labelRow);
    col->addSpacing(8);
    auto* title = new PmText(str(field(it, "title")), Pm::display(22, {.color = Pm::white}));
    title->setObjectName(QStringLiteral("radioTitle"));
    col->addWidget(title);
    col->addSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    card->icon = new PmText(QStringLiteral("▶"), Pm::text(30, {.color = Pm::white, .height = 1.2}));
    card->icon->setWrap(false);
    card->icon->setAlignment(Qt::AlignCenter);
    QPointer<ListeningPlay> self(this);
    button_ = new PulseButton(card->icon, {.size = 84,
                                           .onTap =
                                               [self] {
                                                   if (self) self->play();
                                               },
                                           .label = QStringLiteral("Play")});
    button_->setObjectName(QStringLiteral("radioPlay"));
    row->addWidget(button_);
    row->addWidget(new Equalizer(eq_, [self] { return self && self->playing_; }), 0, Qt::AlignVCenter);
    row->addStretch(1);
    col->addLayout(row);
    col->addSpacing(16);
    card->line = new ProgressLine;
    col->addWidget(card->line);
    col->addSpacing(10);
    card->status = new PmText({}, Pm::text(13, {.color = Pm::alpha(Pm::white, 0.8), .weight = 700}));
    card->status->setObjectName(QStringLiteral("radioStatus"));
    col->addWidget(card->status);
    auto* pop = new Pop(card, 0);
    // The dynamic property "recording" holds the item's index.
    pop->setProperty("recording", at_);
    card_ = pop;
    cardSlot_->addWidget(pop);
    pop->show();
    refresh();
}

QString ListeningPlay::statusText() const { return radio_ ? radio_->status->text() : QString(); }

// A tap while playing stops: the token is bumped so the awaited run ends without touching state,
// and the play stays counted. Otherwise a run starts only with plays left or in review; at plays_
// = 2 outside review the tap does nothing.
void ListeningPlay::play() {
    if (over_ || items_.empty()) return;
    if (playing_) {
        // Stopped: the play stays counted and the bar stays where it stood.
        ++playToken_;
        pmDetach(Voice::I().stop());
        playing_ = false;
        refresh();
        return;
    }
    if (plays_ < 2 || review_) pmSpawn(this, run());
}

// The token is taken before the await. When speech ends, a widget that is gone or a token that has
// moved on means a newer stop or run took over, so nothing is touched.
QCoro::Task<void> ListeningPlay::run() {
    QPointer<ListeningPlay> self(this);
    const int token = ++playToken_;
    // Review plays are free. The first counted play takes plays_ from 0 to 1, which makes the
    // refresh below swap "Listen first" for the first question.
    if (!review_) ++plays_;
    playing_ = true;
    progress_ = 0;
    refresh();
    const QString script = str(field(item(), "script"));
    const QString audio = audioOf(item());
    auto onProgress = [self, token](double v) {
        if (!self || self->playToken_ != token) return;
        self->progress_ = v;
        if (self->radio_) self->radio_->line->set(v);
    };
    Voice::SpeakOptions options{.audioPath = audio, .onProgress = onProgress};
    co_await Voice::I().speak(script, std::move(options));
    if (!self || playToken_ != token) co_return;
    playing_ = false;
    // A finished play leaves the bar full.
    progress_ = 1;
    refresh();
}

// Ignored after the end and in review. Example: with 3 questions, answering question_ 2 switches
// to review rather than moving on.
void ListeningPlay::answer(bool right) {
    if (over_ || review_) return;
    if (right) ++right_;
    if (question_ + 1 < int(questionsOf(at_).size())) ++question_;
    else review_ = true;
    refresh();
}

// Only from review. For a next recording, the speech and per-recording state are reset, the column
// scrolls to the top and focus goes to the new play button. After the last one, the result is
// shown and focus goes to its first control.
void ListeningPlay::nextItem() {
    if (!review_ || over_) return;
    // The recording's card and panel go: the keyboard goes on from the next one's play button.
    const PmFocusHandoff handoff(this);
    ++playToken_;
    pmDetach(Voice::I().stop());
    if (at_ + 1 < int(items_.size())) {
        ++at_;
        question_ = 0;
        plays_ = 0;
        playing_ = false;
        progress_ = 0;
        review_ = false;
        showText_ = false;
        newItem();
        scroll_->verticalScrollBar()->setValue(0);
        handoff.settle(button_, Qt::TabFocusReason);
    } else {
        playing_ = false;
        over_ = true;
        finish();
        handoff.settle(result_ ? PmFocusHandoff::firstControl(result_) : nullptr, Qt::TabFocusReason);
    }
}

// Returns once finish() has cleared radio_. The button stays available while playing (to stop), in
// review or while plays are left.
void ListeningPlay::refresh() {
    if (over_ || !radio_) return;
    recordingChip_->setText(QStringLiteral("Recording %1 of %2").arg(at_ + 1).arg(items_.size()));
    rightChip_->setText(QStringLiteral("✓ ") + QString::number(right_));
    radio_->onAir->setVisible(playing_);
    radio_->icon->setText(playing_ ? QStringLiteral("■") : QStringLiteral("▶"));
    button_->setAccessibleName(playing_ ? QStringLiteral("Stop") : QStringLiteral("Play"));
    button_->setPulsing(playing_);
    button_->setAvailable(playing_ || review_ || plays_ < 2);
    radio_->line->set(progress_);
    radio_->status->setText(statusFor(plays_, playing_, review_));
    // The equalizer's one clock runs only while a recording plays.
    if (playing_ && !eq_->isRunning()) eq_->repeat();
    else if (!playing_ && eq_->isRunning()) eq_->stopAt(0);
    // Runs on every refresh; rebuildPanel() itself skips the work unless the panel's key changed.
    rebuildPanel();
}

void ListeningPlay::rebuildPanel() {
    // The key names which panel fits the state: "listen:2" before the third recording's first
    // play, "question:2:1" for its second question, and review keys that differ for hidden and
    // shown text. Keeping the key fixed stops a refresh from rebuilding a quiz the learner is
    // answering.
    const QString key = review_       ? QStringLiteral("review:%1:%2").arg(at_).arg(showText_)
                        : plays_ == 0 ? QStringLiteral("listen:%1").arg(at_)
                                      : QStringLiteral("question:%1:%2").arg(at_).arg(question_);
    if (key == panelKey_) return;
    panelKey_ = key;
    // A control of the panel that goes hands the keyboard on to the new panel.
    const PmFocusHandoff handoff(this);
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
    const std::vector<Json> questions = questionsOf(at_);
    const int n = int(questions.size());
    QPointer<ListeningPlay> self(this);
    auto* panel = new QWidget;
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    QWidget* shown = panel;
    if (!review_ && plays_ == 0) {
        auto* box = new PmCard(nullptr, {.padding = {16, 14, 16, 14}, .colour = Pm::lilac});
        box->setObjectName(QStringLiteral("listenFirst"));
        box->column()->setSpacing(4);
        box->column()->addWidget(new PmText(QStringLiteral("Listen first"), Pm::text(15, {.color = Pm::purple, .weight = 800})));
        // n picks the wording, "is 1 question" or "are 3 questions".
        auto* line = new PmText(QStringLiteral("The questions appear when the recording starts. There ") +
                                    (n == 1 ? QStringLiteral("is 1 question") : QStringLiteral("are %1 questions").arg(n)) + QStringLiteral("."),
                                Pm::text(13.5, {.color = Pm::ink}));
        line->setObjectName(QStringLiteral("listenFirstLine"));
        box->column()->addWidget(line);
        col->addWidget(box);
    } else if (!review_) {
        auto* label = new PmLabel(QStringLiteral("Question %1 of %2").arg(question_ + 1).arg(n));
        label->setObjectName(QStringLiteral("questionLabel"));
        col->addWidget(label);
        const Json& q = questions[size_t(question_)];
        // The quiz's answer feeds answer(). Its button reads "Continue" on the last question,
        // since review follows.
        Quiz::Config config = quizConfig(q);
        config.onDone = [self](bool right) {
            if (self) self->answer(right);
        };
        config.nextLabel = question_ + 1 < n ? QStringLiteral("Next question") : QStringLiteral("Continue");
        config.french = true;
        auto* quiz = steps_.next(std::move(config));
        quiz_ = quiz;
        col->addWidget(new Pop(quiz, 0));
    } else {
        QWidget* body;
        if (!showText_) {
            auto* card = new PmCard(nullptr, {.padding = {16, 16, 16, 16}});
            card->setObjectName(QStringLiteral("allAnswered"));
            card->column()->setSpacing(6);
            card->column()->addWidget(new PmText(QStringLiteral("All answered"), Pm::display(19)));
            card->column()->addWidget(new PmText(QStringLiteral("Want to check what you heard? Read the text and listen again."), Pm::text(13.5, {.color = Pm::muted})));
            auto* show = new GmButton(QStringLiteral("Show the text"),
                                      [self] {
                                          if (!self) return;
                                          self->showText_ = true;
                                          self->refresh();
                                      },
                                      {.small = true});
            show->setObjectName(QStringLiteral("showText"));
            card->column()->addSpacing(4);
            card->column()->addWidget(show);
            body = card;
        } else {
            auto* paper = new GmPaper;
            paper->setObjectName(QStringLiteral("script"));
            paper->column()->setSpacing(6);
            paper->column()->addWidget(new PmLabel(QStringLiteral("What was said")));
            const QString script = str(field(item(), "script"));
            auto* text = new PmText(script, Pm::display(17, {.height = 1.5, .weight = 600}));
            text->setObjectName(QStringLiteral("scriptText"));
            paper->column()->addWidget(text);
            paper->column()->addWidget(new Meaning({.text = script, .fontSize = 13.5}));
            body = paper;
        }
        col->addWidget(new Pop(body, 0));
        // "See my score" on the last recording, where nextItem() ends the game.
        auto* next = new PmButton(at_ + 1 < int(items_.size()) ? QStringLiteral("Next recording") : QStringLiteral("See my score"), [self] {
            if (self) self->nextItem();
        });
        next->setObjectName(QStringLiteral("nextRecording"));
        col->addSpacing(6);
        col->addWidget(next);
    }
    panel_ = shown;
    panelSlot_->addWidget(shown);
    shown->show();
    // What goes on: a question's first answer, the text once the recording is done, then the next recording.
    QWidget* next = !review_    ? shown->findChild<QWidget*>(QStringLiteral("quiz.option.0"))
                    : showText_ ? shown->findChild<QWidget*>(QStringLiteral("nextRecording"))
                                : shown->findChild<QWidget*>(QStringLiteral("showText"));
    // findChild can return null, for example before a quiz has built its options; that null is
    // passed to settle as it is.
    handoff.settle(next, Qt::TabFocusReason);
}

// The equalizer clock stops. radio_ is cleared so refresh() returns from now on. The score
// compares right_ with total_, the questions of all kept items.
void ListeningPlay::finish() {
    eq_->stop();
    pmDropPlayScroll(scroll_);
    radio_ = nullptr;
    GameResultOptions o = GameResultOptions::answers(QStringLiteral("listening"), right_, total_, QStringLiteral("📻"));
    o.onAgain = onAgain_;
    auto* result = new GameResult(std::move(o));
    result_ = result;
    outer_->addWidget(result, 1);
    result->show();
}
