/*
 * Runs a timed gender sprint. GenderGame loads the "nouns" list and hands it to GenderPlay, which
 * moves through the phases ready, play and over. showReady builds an intro with a Start button.
 * start() sets a deadline on the monotonic clock and builds the play view. A 100 ms tick updates
 * the clock and calls finish() at zero, which swaps the view for a GameResult. Taps and arrow keys
 * both go through answer(), which updates the counters and, after a pause run by nextTimer_,
 * advances index_ to a new card. refresh() repaints every counter, the card's verdict and the
 * button veils from that shared state.
 */
#include "app/screens/games/gender/gender.h"

#include "app/screens/activity/result.h"
#include "app/screens/games/play_timer.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/runs_text.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

// Shown in place of the ready view when the list is empty. The constructor then never builds a
// Start button, and start() also refuses an empty list.
const QString GenderPlay::kNoNouns = QStringLiteral("There are no words to play with yet. Please come back soon.");

namespace {

const QColor kPaleRed = QColor::fromRgba(0xFFFDE8E8);
const QColor kLightRed = QColor::fromRgba(0xFFFF9A9A);
const QColor kBlue = QColor::fromRgba(0xFF3B82F6);
const QColor kPink = QColor::fromRgba(0xFFFF5C9A);

// The expression is built once, on the first call, and reused. The ^ anchor means only the noun's
// first letter decides; article() uses a match to choose "un"/"une" over "le"/"la".
const QRegularExpression& vowel() {
    // A vowel, h, or an accented vowel first; not y, not ù.
    static const QRegularExpression re(QStringLiteral("^[aeiouhâàéèêëîïôöûüœ]"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Linear interpolation of each RGBA channel: t = 0 gives a, t = 1 gives b, and t = 0.5 gives each
// channel halfway between. t is not clamped; WordCard feeds it the progress of a 150 ms clock.
QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t, a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// The seconds left in figures of one width: each digit centred in a cell as wide as the
// widest digit, the cells right-aligned in a box of two, so neither the number nor the
// bar beside it moves as the count goes down.
class TabularSeconds : public PmText {
public:
    // The width is fixed at two cells rounded up, so "9" and "45" fill the same box. With a widest
    // digit of 11.3 px the box is ceil(22.6) = 23 px.
    explicit TabularSeconds(const Pm::TextStyle& style) : PmText(QString(), style) {
        setWrap(false);
        setFixedWidth(int(std::ceil(2 * cell())));
    }
    // The widest advance among '0' to '9' in the current style's font. It is measured again on
    // every paint, so a style change is picked up.
    qreal cell() const {
        const QFontMetricsF m(style().font());
        qreal w = 0;
        for (char d = '0'; d <= '9'; ++d) w = std::max(w, m.horizontalAdvance(QLatin1Char(d)));
        return w;
    }

protected:
    // x starts at the box width minus one cell per character, which right-aligns the figures. With
    // a 23 px box and 11.3 px cells, "9" starts at 11.7 and "45" at 0.4. Each character is then
    // centred in its own cell.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(style().font());
        p.setPen(style().color);
        const qreal c = cell();
        const QString t = text();
        qreal x = width() - c * t.size();
        for (const QChar ch : t) {
            p.drawText(QRectF(x, 0, c, height()), Qt::AlignCenter, QString(ch));
            x += c;
        }
    }
};

// The word card's entrance: fades in, rises 18 px and grows from 94 % over 220 ms.
class CardIn : public PmWrapper {
public:
    // apply(0) runs before the first paint, so the child starts invisible, 18 px low and at 94 %.
    // Each tick then passes the clock's t through outCubic easing.
    explicit CardIn(QWidget* child) : PmWrapper(child) {
        setObjectName(QStringLiteral("cardIn"));
        clock_ = new PmClock(this, 220);
        connect(clock_, &PmClock::ticked, this, [this](double t) { apply(ease::outCubic(t)); });
        apply(0);
    }

protected:
    // started_ makes the entrance play on the first show only; hiding and showing the card again
    // does not replay it.
    void showEvent(QShowEvent*) override {
        if (started_) return;
        started_ = true;
        clock_->forward();
    }

private:
    // v = 0 gives opacity 0, an 18 px drop and scale 0.94. v = 1 gives full opacity, no offset and
    // scale 1. v = 0.5 gives a 9 px drop and scale 0.97.
    void apply(double v) {
        auto* e = PmEffect::of(child());
        e->setOpacity(v);
        e->setOffset({0, 18 * (1 - v)});
        e->setScale(0.94 + 0.06 * v);
    }
    PmClock* clock_;
    bool started_ = false;
};

}  // namespace

// The clock: a rounded bar of the time left.
class GenderPlay::ClockBar : public QWidget {
public:
    ClockBar() {
        setObjectName(QStringLiteral("clockBar"));
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // share is clamped to [0, 1], so overshoot before the first tick or past the deadline cannot
    // overfill the bar. late picks the solid red fill over the amber-to-coral gradient.
    void set(double share, bool late) {
        share_ = qBound(0.0, share, 1.0);
        late_ = late;
        update();
    }

protected:
    // The track is always painted. The fill is at least as wide as the bar is tall, so a sliver of
    // time still shows as a round 10 px pill; for example, 300 px wide at share 0.5 fills 150 px.
    // A share of zero draws the track alone.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath track;
        track.addRoundedRect(box, 5, 5);
        p.fillPath(track, Pm::alpha(Pm::white, 0.14));
        if (share_ <= 0) return;
        QPainterPath fill;
        fill.addRoundedRect(QRectF(box.left(), box.top(), qMax(box.height(), box.width() * share_), box.height()), 5, 5);
        if (late_) {
            p.fillPath(fill, Pm::red);
        } else {
            QLinearGradient g(box.topLeft(), box.topRight());
            g.setColorAt(0, Pm::amber);
            g.setColorAt(1, Pm::coral);
            p.fillPath(fill, g);
        }
    }

private:
    double share_ = 1;
    bool late_ = false;
};

// The word on screen, its gloss and, after an answer, the verdict line.
class GenderPlay::WordCard : public QWidget {
public:
    // The stretches above and below centre the word, gloss and line vertically. The line keeps a
    // 22 px minimum, so the card does not jump when a verdict appears. shown_ is the painted
    // colour, blended from from_ to to_ over 150 ms. The closing setVerdict call sets the noun
    // run; its target equals to_ (white), so no fade starts.
    WordCard(const QString& noun, const QString& gloss) : noun_(noun) {
        setObjectName(QStringLiteral("wordCard"));
        setMinimumHeight(180);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(20, 24, 20, 20);
        col->setSpacing(6);
        col->addStretch(1);
        word_ = new RunsText(Pm::display(34), Qt::AlignHCenter, this);
        word_->setObjectName(QStringLiteral("word"));
        col->addWidget(word_);
        auto* g = new PmText(gloss, Pm::text(14, {.color = Pm::muted}), this);
        g->setObjectName(QStringLiteral("gloss"));
        g->setAlignment(Qt::AlignHCenter);
        col->addWidget(g);
        line_ = new PmText({}, Pm::text(14, {.weight = 800}), this);
        line_->setObjectName(QStringLiteral("line"));
        line_->setAlignment(Qt::AlignHCenter);
        line_->setMinimumHeight(22);
        col->addWidget(line_);
        col->addStretch(1);
        shown_ = from_ = to_ = Pm::white;
        clock_ = new PmClock(this, 150);
        connect(clock_, &PmClock::ticked, this, [this](double v) {
            shown_ = blend(from_, to_, v);
            update();
        });
        setVerdict(std::nullopt, {});
    }

    // No answer shows white. A right answer shows mint. A wrong answer shows the pale red, with
    // the given article in green before the noun. A fade starts only when the target changes, and
    // it starts from the colour shown now. So refresh(), which calls this on every 100 ms tick,
    // does not restart a fade, and a change mid-fade carries on without a jump.
    void setVerdict(std::optional<bool> ok, const QString& article) {
        QVector<RunsText::Run> runs;
        if (ok && !*ok) runs.push_back({article, Pm::green});
        runs.push_back({noun_, Pm::ink});
        word_->setRuns(runs);
        const QColor target = !ok ? Pm::white : *ok ? Pm::mint : kPaleRed;
        if (target != to_) {
            from_ = shown_;
            to_ = target;
            clock_->forward();
        }
    }
    void setLine(const QString& text, const QColor& colour) {
        line_->setText(text);
        line_->setColor(colour);
    }
    // Plain text of the runs, so after a wrong answer it includes the article, e.g. "la " followed
    // by the noun.
    QString wordText() const { return word_->plainText(); }
    QString lineText() const { return line_->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 26, 26);
        p.fillPath(box, shown_);
    }

private:
    QString noun_;
    RunsText* word_;
    PmText* line_;
    QColor from_, to_, shown_;
    PmClock* clock_;
};

// One of the two large answer buttons.
class GenderPlay::AnswerButton : public Pressable {
public:
    // Both labels let mouse events through, so presses reach the Pressable itself. NoFocus keeps
    // the keyboard path on GenderPlay's arrows rather than on Tab through the buttons. The big
    // label doubles as the accessible name.
    AnswerButton(const QString& name, const QString& big, const QString& small, QColor from, QColor to) : from_(from), to_(to) {
        setObjectName(name);
        setAccessibleName(big);
        setFixedHeight(104);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(8, 12, 8, 12);
        col->setSpacing(2);
        col->addStretch(1);
        auto* b = new PmText(big, Pm::display(24, {.color = Pm::white}), this);
        b->setAlignment(Qt::AlignHCenter);
        col->addWidget(b);
        auto* s = new PmText(small, Pm::text(12.5, {.color = Pm::alpha(Pm::white, 0.85), .weight = 700}), this);
        s->setAlignment(Qt::AlignHCenter);
        col->addWidget(s);
        col->addStretch(1);
        for (auto* t : {b, s}) t->setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    // Returns early when nothing changes: refresh() calls this on every tick. The state is also
    // set as the dynamic property "veiled".
    void setVeiled(bool veiled) {
        if (veiled == veiled_) return;
        veiled_ = veiled;
        setProperty("veiled", veiled);
        update();
    }
    bool veiled() const { return veiled_; }

protected:
    // A diagonal gradient from from_ to to_, with a 22 % white wash on top while veiled.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 24, 24);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, from_);
        g.setColorAt(1, to_);
        p.fillPath(box, g);
        if (veiled_) p.fillPath(box, Pm::alpha(Pm::white, 0.22));
    }

private:
    QColor from_, to_;
    bool veiled_ = false;
};

// The frame loads entry.path. Its builder reads the data's "nouns" field as a list of maps, and
// passes the frame's again callback through as the "play again" action.
GenderGame::GenderGame(const GameEntry& entry)
    : GameFrame(entry.path, {.title = entry.title, .dark = entry.dark, .bare = entry.bare},
                [](QWidget*, const Json& data, std::function<void()> again) -> QWidget* { return new GenderPlay(asMaps(field(data, "nouns")), std::move(again)); }) {}

// Any "gender" other than exactly "m" counts as feminine. A noun whose "fr" matches vowel() takes
// the "un "/"une " pair, any other "le "/"la ". For example, masculine "arbre" gives "un " and
// feminine "table" gives "la ". The trailing space lets the article run straight into the noun on
// the card.
QString GenderPlay::article(const Json& noun) {
    const bool masculine = str(field(noun, "gender")) == QLatin1String("m");
    if (vowel().match(str(field(noun, "fr"))).hasMatch()) return masculine ? QStringLiteral("un ") : QStringLiteral("une ");
    return masculine ? QStringLiteral("le ") : QStringLiteral("la ");
}

// Negative time counts as 0. The 1e-9 keeps a whole second that floating point left a hair high
// from rounding up a full second: 44.0000000001 shows 44, while 44.2 shows 45 and 0.05 shows 1.
int GenderPlay::shownSeconds(double secondsLeft) { return int(std::ceil(qMax(0.0, secondsLeft) - 1e-9)); }

// tick_ fires every 100 ms once started, and each firing calls tick(). nextTimer_ runs the pause
// between an answer and the next card.
GenderPlay::GenderPlay(std::vector<Json> nouns, std::function<void()> onAgain, QWidget* parent)
    : QWidget(parent), nouns_(std::move(nouns)), onAgain_(std::move(onAgain)), tick_(new QTimer(this)), nextTimer_(new PlayTimer(this)) {
    setObjectName(QStringLiteral("genderPlay"));
    // The play area takes the arrows while a sprint runs; before and after, its buttons take the keys.
    setAccessibleName(QStringLiteral("Le or la? Left arrow: masculine, right arrow: feminine"));
    setFocusPolicy(Qt::NoFocus);
    tick_->setInterval(100);
    connect(tick_, &QTimer::timeout, this, &GenderPlay::tick);
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    // With no nouns the view stays a note: start_ stays null, so showEvent gives no focus and
    // start() returns at once.
    if (nouns_.empty()) {
        outer_->addWidget(new GmNote(kNoNouns, {.dark = true}), 1);
        return;
    }
    showReady();
}

void GenderPlay::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The game opens ready to start: Return or Space on "Start" begins the sprint.
    // A keyboard that brought the learner here shows its ring on "Start" too.
    if (!focusGiven_ && start_ && start_->isVisible()) {
        focusGiven_ = true;
        start_->setFocus(pmHandReason());
    }
}

// A clock set with setClock wins. Otherwise the monotonic clock's current time in milliseconds is
// used, so the deadline is untouched by changes to the wall-clock time.
qint64 GenderPlay::now() const { return clock_ ? clock_() : QDeadlineTimer::current(Qt::PreciseTimer).deadline(); }

// index_ runs past the end and wraps. With 3 nouns, index 4 gives noun 1, so a fast player sees
// the list again. nouns_ must not be empty; every caller checks this or runs only after play has
// begun.
const Json& GenderPlay::current() const { return nouns_[size_t(index_) % nouns_.size()]; }

void GenderPlay::showReady() {
    auto* view = new QWidget;
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(24, 12, 24, 20);
    col->setSpacing(14);
    col->addStretch(1);
    auto* bolt = new PmText(QStringLiteral("⚡"), Pm::text(64, {.height = 1.2}));
    bolt->setAlignment(Qt::AlignHCenter);
    auto* bob = new Bob(bolt);
    auto* title = new PmText(QStringLiteral("Le or la?"), Pm::display(30, {.color = Pm::white}));
    title->setAlignment(Qt::AlignHCenter);
    // The two answers are never broken across lines.
    auto* rule = new QLabel(
        QStringLiteral("You have 45 seconds. For each word, tap <b>le&nbsp;/&nbsp;un</b> if it is masculine or "
                       "<b>la&nbsp;/&nbsp;une</b> if it is feminine. Go as fast as you can."));
    rule->setObjectName(QStringLiteral("rule"));
    rule->setTextFormat(Qt::RichText);
    rule->setWordWrap(true);
    rule->setAlignment(Qt::AlignHCenter);
    rule->setFont(Pm::text(15).font());
    rule->setStyleSheet(QStringLiteral("color: rgba(255,255,255,217);"));
    auto* keys = new PmText(QStringLiteral("On a keyboard, use the ← and → arrows."), Pm::text(13, {.color = Pm::alpha(Pm::white, 0.65)}));
    keys->setAlignment(Qt::AlignHCenter);
    for (Pop* p : rise({bob, title, rule, keys}, view)) col->addWidget(p);
    col->addStretch(2);
    // The Start action holds a QPointer, so a tap arriving after this widget is gone does nothing.
    QPointer<GenderPlay> self(this);
    auto* go = new PmButton(QStringLiteral("Start"),
                            [self] {
                                if (self) self->start();
                            },
                            {.warm = true});
    go->setObjectName(QStringLiteral("start"));
    // start_ is kept for showEvent's first focus and for start(), which reads whether its focus
    // ring is showing.
    start_ = go;
    col->addWidget(go);
    view_ = view;
    outer_->addWidget(view, 1);
    view->show();
}

// Only a ready game with nouns can start. The deadline is now plus 45 000 ms. secondsLeft_ keeps
// its initial 45 until the first tick.
void GenderPlay::start() {
    if (phase_ != Phase::ready || nouns_.empty()) return;
    endsAt_ = now() + qint64{kSeconds} * 1000;
    phase_ = Phase::play;
    // keyed_ records whether Start showed a keyboard focus ring. finish() later uses it to decide
    // whether the result's first control gets a ring.
    keyed_ = start_ && pmFocusRing(start_);
    // "Start" goes with the ready view: the arrows answer from here on, also after a tap.
    setFocusPolicy(Qt::StrongFocus);
    if (view_) {
        view_->hide();
        // Deleted later rather than at once, since the Start tap that led here may still be
        // running inside that view.
        view_->deleteLater();
    }
    start_ = nullptr;
    showPlay();
    setFocus(Qt::OtherFocusReason);
    // The timer starts only after the play view exists, because every tick ends in refresh(),
    // which needs bar_.
    tick_->start();
}

// Builds the clock row, the counter row, a slot for the card and the two answer buttons. It
// finishes with newCard() and refresh(), so the first word and counters appear with the view.
void GenderPlay::showPlay() {
    auto* view = new QWidget;
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(18, 10, 18, 20);
    col->setSpacing(0);
    auto* clockRow = new QHBoxLayout;
    clockRow->setSpacing(12);
    bar_ = new ClockBar;
    clockRow->addWidget(bar_, 1, Qt::AlignVCenter);
    Pm::TextStyle digits = Pm::text(20, {.color = Pm::white, .weight = 800});
    seconds_ = new TabularSeconds(digits);
    seconds_->setText(QString::number(kSeconds));
    seconds_->setObjectName(QStringLiteral("seconds"));
    clockRow->addWidget(seconds_, 0, Qt::AlignVCenter);
    col->addLayout(clockRow);
    col->addSpacing(14);
    auto* counters = new QHBoxLayout;
    rightChip_ = new GmChip({}, {.background = Pm::alpha(Pm::white, 0.12), .ink = Pm::white, .bordered = true});
    rightChip_->setObjectName(QStringLiteral("rightChip"));
    rightChip_->setFocusPolicy(Qt::NoFocus);  // a counter, not a control
    counters->addWidget(rightChip_);
    counters->addStretch(1);
    playedText_ = new PmText({}, Pm::text(13, {.color = Pm::alpha(Pm::white, 0.75), .weight = 700}));
    playedText_->setObjectName(QStringLiteral("playedText"));
    playedText_->setWrap(false);
    counters->addWidget(playedText_, 0, Qt::AlignVCenter);
    streakChip_ = new GmChip({}, {.background = Pm::amber, .ink = Pm::ink});
    streakChip_->setObjectName(QStringLiteral("streakChip"));
    streakChip_->setFocusPolicy(Qt::NoFocus);  // a counter, not a control
    // The streak chip lives inside this effect, so refresh() shows and hides the effect rather
    // than the chip.
    streakFx_ = new Fx(FxKind::streak, QVariant(), streakChip_);
    counters->addWidget(streakFx_);
    col->addLayout(counters);
    col->addStretch(1);
    cardSlot_ = new QVBoxLayout;
    col->addLayout(cardSlot_);
    col->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    const char* names[] = {"masculine", "feminine"};
    const QString bigs[] = {QStringLiteral("le / un"), QStringLiteral("la / une")};
    const QString smalls[] = {QStringLiteral("← masculine"), QStringLiteral("feminine →")};
    const QColor froms[] = {kBlue, Pm::coral};
    const QColor tos[] = {Pm::violet, kPink};
    // Index 0 is masculine "m" and 1 feminine "f"; keyPressEvent and refresh() use the same
    // pairing of side and index.
    for (int i = 0; i < 2; ++i) {
        auto* b = new AnswerButton(QString::fromLatin1(names[i]), bigs[i], smalls[i], froms[i], tos[i]);
        const QString side = i == 0 ? QStringLiteral("m") : QStringLiteral("f");
        QPointer<GenderPlay> self(this);
        b->setOnTap([self, side, b] {
            if (!self) return;
            // A tap records keyed_ from whether the button shows a focus ring. answer() then takes
            // the same path as the arrow keys.
            self->keyed_ = pmFocusRing(b) != nullptr;
            self->answer(side);
        });
        buttons_[i] = b;
        flashes_[i] = new Fx(FxKind::flash, QVariant(), b);
        buttons->addWidget(flashes_[i], 1);
    }
    col->addLayout(buttons);
    view_ = view;
    outer_->addWidget(view, 1);
    view->show();
    newCard();
    refresh();
}

// The old card is hidden now and deleted later. The new WordCard is wrapped in a shake effect,
// which is wrapped in the CardIn entrance; shake_ is kept so refresh() can trigger it after a
// wrong answer.
void GenderPlay::newCard() {
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    const Json& noun = current();
    word_ = new WordCard(str(field(noun, "fr")), str(field(noun, "en")));
    shake_ = new Fx(FxKind::shake, QVariant(), word_);
    auto* in = new CardIn(shake_);
    in->setProperty("index", index_);
    card_ = in;
    cardSlot_->addWidget(in);
    in->show();
}

// Ignored outside play and while busy_, the span between an answer and the next card, so a double
// tap counts once. ok compares the noun's "gender" string with the side given. Example: with
// streak 3 and best 3, a right answer makes both 4, and a wrong one makes the streak 0 while best
// stays 3.
void GenderPlay::answer(const QString& side) {
    if (phase_ != Phase::play || busy_ || nouns_.empty()) return;
    busy_ = true;
    const bool ok = str(field(current(), "gender")) == side;
    ++played_;
    if (ok) {
        ++right_;
        ++streak_;
        best_ = qMax(best_, streak_);
    } else {
        streak_ = 0;
    }
    last_ = Last{ok, side};
    refresh();
    QPointer<GenderPlay> self(this);
    // The pause is 260 ms after a right answer and 1250 ms after a wrong one, which leaves the
    // correction on screen longer.
    nextTimer_->start(ok ? kRightMs : kWrongMs, [self] {
        if (!self) return;
        // busy_ is cleared before the checks, so a sprint that ended or went out of view during
        // the pause does not leave it set.
        self->busy_ = false;
        if (!self->isVisible() || self->phase_ != Phase::play) return;
        // last_ is cleared before the new card, so refresh() paints it white with no line.
        self->last_.reset();
        ++self->index_;
        self->newCard();
        self->refresh();
    });
}

// A hidden widget skips the update, but the deadline stays put, so time keeps running and the next
// visible tick catches up. Example: endsAt_ - now() = 12 340 gives 12.34 s, shown as 13.
void GenderPlay::tick() {
    if (!isVisible() || phase_ != Phase::play) return;
    const qint64 left = endsAt_ - now();
    secondsLeft_ = qBound(0.0, double(left) / 1000.0, double(kSeconds));
    // At zero the tick timer stops and a pending card change is cancelled; the answer given during
    // that pause is already counted.
    if (secondsLeft_ <= 0) {
        tick_->stop();
        nextTimer_->cancel();
        phase_ = Phase::over;
        finish();
        return;
    }
    refresh();
}

// Returns before play and after finish(), which clears bar_, so the other pointers of the play
// view are not touched either. Under 10 s (e.g. 9.9) the bar and digits turn red. The bar's share
// is secondsLeft_/45, so 22.5 s fills half.
void GenderPlay::refresh() {
    if (phase_ != Phase::play || !bar_) return;
    const bool late = secondsLeft_ < 10;
    bar_->set(secondsLeft_ / kSeconds, late);
    seconds_->setText(QString::number(shownSeconds(secondsLeft_)));
    seconds_->setColor(late ? kLightRed : Pm::white);
    rightChip_->setText(QStringLiteral("✅ ") + QString::number(right_));
    // From a streak of 2 the "played" text gives way to the streak chip; below that the chip's
    // effect is hidden.
    playedText_->setVisible(streak_ < 2);
    playedText_->setText(QStringLiteral("%1 played").arg(played_));
    streakFx_->setVisible(streak_ >= 2);
    if (streak_ >= 2) {
        streakChip_->setText(QStringLiteral("🔥 %1 in a row").arg(streak_));
        streakFx_->setTrigger(streak_);
    }
    if (word_) {
        const Json& noun = current();
        if (!last_) {
            word_->setVerdict(std::nullopt, {});
            word_->setLine({}, Pm::ink);
        } else if (last_->ok) {
            word_->setVerdict(true, {});
            word_->setLine(QStringLiteral("✓"), Pm::green);
        } else {
            const bool masculine = str(field(noun, "gender")) == QLatin1String("m");
            word_->setVerdict(false, article(noun));
            word_->setLine(masculine ? QStringLiteral("It is masculine") : QStringLiteral("It is feminine"), Pm::red);
            // played_ grows with every answer, so each wrong answer hands the shake a trigger
            // value it has not had before.
            shake_->setTrigger(played_);
        }
    }
    for (int i = 0; i < 2; ++i) {
        const QString side = i == 0 ? QStringLiteral("m") : QStringLiteral("f");
        // Only the button chosen for a right answer is veiled and flashed; a wrong answer veils
        // neither.
        const bool chosenRight = last_ && last_->ok && last_->side == side;
        buttons_[i]->setVeiled(chosenRight);
        if (chosenRight) flashes_[i]->setTrigger(played_);
    }
}

// Empty once finish() has cleared word_.
QString GenderPlay::cardText() const { return word_ ? word_->wordText() : QString(); }
QString GenderPlay::lineText() const { return word_ ? word_->lineText() : QString(); }

// held is read before the play view goes: focus on this widget or inside it. Only then does the
// result take focus, so a learner whose focus is elsewhere is not pulled.
void GenderPlay::finish() {
    // The sprint's play area takes no keys now: the result's first button takes the focus.
    const bool held = hasFocus() || (QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget()));
    setFocusPolicy(Qt::NoFocus);
    if (view_) {
        view_->hide();
        view_->deleteLater();
    }
    // Nulled so refresh(), cardText() and lineText() stop reaching into the view that is being
    // deleted.
    bar_ = nullptr;
    word_ = nullptr;
    GameResultOptions o;
    o.game = QStringLiteral("gender");
    // For example, 18 right of 24 played scores 75. With none played the score is 0 instead of a
    // division by zero.
    o.score = played_ > 0 ? double(right_) / played_ * 100.0 : 0.0;
    o.emoji = QStringLiteral("⚡");
    o.dark = true;
    o.send = true;
    o.onAgain = onAgain_;
    o.rows = {new ResultRow(QStringLiteral("✅  Right"), {.value = QStringLiteral("%1 of %2").arg(right_).arg(played_), .dark = true}),
              new ResultRow(QStringLiteral("🔥  Best streak"), {.value = QString::number(best_), .dark = true})};
    auto* result = new GameResult(std::move(o));
    view_ = result;
    outer_->addWidget(result, 1);
    result->show();
    // With its ring only when the sprint was played from the keyboard.
    if (QWidget* first = PmFocusHandoff::firstControl(result); held && first) first->setFocus(keyed_ ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

namespace {
// A key's repeat comes up and goes down again at the same moment; no finger is this quick.
constexpr quint64 kRepeatPairMs = 15;
}  // namespace

// Left answers "m" and Right answers "f"; other keys fall through to QWidget, so Tab and the rest
// behave as usual. Example: Left goes up at 1400 ms and comes down again at 1405 on a platform
// that does not mark repeats. releasedKey_ matches and the 5 ms gap is under 15, so it is ignored.
// A real press 200 ms after release answers. A zero timestamp skips the pair test.
void GenderPlay::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    if (k == Qt::Key_Left || k == Qt::Key_Right) {
        // Handled either way; a held key answers once. Not every platform marks its repeats:
        // a press of the key already down, or one straight after its own release, is one too.
        e->accept();
        const bool stillDown = heldKey_ == k;
        const bool repeatPair = releasedKey_ == k && e->timestamp() != 0 && e->timestamp() - releasedAt_ < kRepeatPairMs;
        // heldKey_ is set even for ignored presses, so every press of a held key is seen as still
        // down until its real release.
        heldKey_ = k;
        if (e->isAutoRepeat() || stillDown || repeatPair) return;
        keyed_ = true;
        answer(k == Qt::Key_Left ? QStringLiteral("m") : QStringLiteral("f"));
        return;
    }
    QWidget::keyPressEvent(e);
}

// An auto-repeat release leaves heldKey_ set. A real release clears it and records the key and its
// time for the pair test in keyPressEvent.
void GenderPlay::keyReleaseEvent(QKeyEvent* e) {
    const int k = e->key();
    if (k == Qt::Key_Left || k == Qt::Key_Right) {
        e->accept();
        if (e->isAutoRepeat()) return;
        if (heldKey_ == k) heldKey_ = 0;
        releasedKey_ = k;
        releasedAt_ = e->timestamp();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void GenderPlay::focusOutEvent(QFocusEvent* e) {
    // Its release goes elsewhere now: the next press is a new one.
    heldKey_ = 0;
    QWidget::focusOutEvent(e);
}
