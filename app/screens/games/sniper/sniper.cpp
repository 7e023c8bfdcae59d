/*
 * Runs the listening game: each round plays a sound, the player taps which of two word cards was
 * said, and a result page follows the last round. Once the page is built, each round goes
 * newRound, refresh, queue. queue plays the sound after kHearMs; if another page covers the game
 * by then, holdUntilUncovered waits for the navigators' routes to change instead. A tap goes to
 * pick, which scores it, shows the verdict through refresh and starts the next-round timer. next
 * then either sets up a new round or calls finish, which swaps the play area for a GameResult.
 * Timer callbacks and the sound coroutine hold a QPointer and do nothing once the game is gone.
 */
#include "app/screens/games/sniper/sniper.h"

#include "app/base/async.h"
#include "app/screens/activity/result.h"
#include "app/screens/games/play_timer.h"
#include "app/speech/voice.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace kit;

// Shown in place of the game when there are no rounds.
const QString SniperPlay::kNoRounds = QStringLiteral("There are no sounds to play yet. Please come back soon.");

namespace {

const QColor kGold = QColor::fromRgba(0xFFFFC247);
const QColor kFaint = Pm::alpha(Pm::white, 0.10);
const QColor kFaintBorder = Pm::alpha(Pm::white, 0.20);
const QColor kGreenBorder = QColor::fromRgba(0xFF7BE5C4);
const QColor kRedBorder = QColor::fromRgba(0xFFFF9A9A);

// Linear blend of each RGBA channel: t = 0 gives a, t = 1 gives b and t = 0.5 the midpoint. t is
// not clamped.
QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t, a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

GmChip* darkChip(const QString& text, const char* name) {
    auto* c = new GmChip(text, {.background = Pm::alpha(Pm::white, 0.12), .ink = Pm::white, .bordered = true});
    c->setObjectName(QString::fromLatin1(name));
    c->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    c->setFocusPolicy(Qt::NoFocus);  // a counter, not a control
    return c;
}

}  // namespace

// The status line: plain parts, the word that was said in the display face. Its three
// parts are kept and shown when they hold text.
class SniperPlay::StatusLine : public QWidget {
public:
    // The three parts sit between two stretches, so the line is centred. Each part stays hidden
    // until it holds text.
    StatusLine() {
        setObjectName(QStringLiteral("status"));
        setMinimumHeight(24);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
        const Pm::TextStyle body = Pm::text(15, {.color = Pm::alpha(Pm::white, 0.85), .weight = 700});
        const Pm::TextStyle styles[] = {body, Pm::display(19, {.color = Pm::white}), body};
        for (int i = 0; i < 3; ++i) {
            parts_[i] = new PmText(QString(), styles[i], this);
            parts_[i]->setWrap(false);
            parts_[i]->hide();
            row->addWidget(parts_[i], 0, Qt::AlignVCenter);
        }
        row->addStretch(1);
    }
    // The joined text is compared first, so a call whose parts join to the text already shown
    // changes nothing. refresh calls this on every update.
    void set(const QString& before, const QString& said = {}, const QString& after = {}) {
        const QString whole = before + said + after;
        if (whole == text_) return;
        text_ = whole;
        const QString texts[] = {before, said, after};
        for (int i = 0; i < 3; ++i) {
            parts_[i]->setText(texts[i]);
            parts_[i]->setVisible(!texts[i].isEmpty());
        }
    }
    QString text() const { return text_; }

private:
    PmText* parts_[3];
    QString text_;
};

// One of the two word cards.
class SniperPlay::Card : public Pressable {
public:
    enum class Look { plain, right, wrong, faded };

    Card(const QString& side, const QString& word, const QString& meaning) : side_(side) {
        setObjectName(QStringLiteral("card.") + side);
        setAccessibleName(word);
        setMinimumHeight(168);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(18, 18, 18, 18);
        col->setSpacing(4);
        col->addStretch(1);
        auto* w = new PmText(word, Pm::display(25, {.color = Pm::white}), this);
        w->setObjectName(QStringLiteral("word"));
        w->setAlignment(Qt::AlignHCenter);
        col->addWidget(w);
        auto* m = new PmText(meaning, Pm::text(12.5, {.color = Pm::alpha(Pm::white, 0.7)}), this);
        m->setObjectName(QStringLiteral("meaning"));
        meaning_ = m;
        m->setAlignment(Qt::AlignHCenter);
        col->addWidget(m);
        col->addStretch(1);
        // All three colour sets start at plain, so the first change animates from the plain look.
        from_ = to_ = shown_ = coloursFor(Look::plain);
        clock_ = new PmClock(this, 300);
        // With v = 0.5 the colours are at c = 0.75 and the opacity is halfway.
        connect(clock_, &PmClock::ticked, this, [this](double v) {
            const double c = qMin(1.0, v * 300 / 200);  // colours in 200 ms, opacity in 300
            shown_.fill = blend(from_.fill, to_.fill, c);
            shown_.border = blend(from_.border, to_.border, c);
            shown_.opacity = from_.opacity + (to_.opacity - from_.opacity) * v;
            PmEffect::of(this)->setOpacity(shown_.opacity);
            update();
        });
        setProperty("look", QStringLiteral("plain"));
    }

    // Asking for the current look does nothing. Each animation starts from the colours on screen,
    // so a change in the middle of another one carries on from where it is.
    void setLook(Look look) {
        if (look == look_) return;
        look_ = look;
        // The names are indexed by the enum's value and must stay in the same order as Look.
        static const char* names[] = {"plain", "right", "wrong", "faded"};
        setProperty("look", QString::fromLatin1(names[int(look)]));
        from_ = shown_;
        to_ = coloursFor(look);
        // On the green or red fill a 70 % white meaning fades into it: full white there.
        const bool filled = look == Look::right || look == Look::wrong;
        meaning_->setColor(filled ? Pm::white : Pm::alpha(Pm::white, 0.7));
        clock_->forward();
    }
    Look look() const { return look_; }
    QString side() const { return side_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 1 px inset keeps the 2 px border inside the widget. The dashed outline is drawn 9 px
        // further in.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(box, 22, 22);
        p.fillPath(path, shown_.fill);
        p.setPen(QPen(shown_.border, 2));
        p.drawPath(path);
        DashedRRect{.colour = kFaintBorder, .radius = 18, .strokeWidth = 1.5, .inset = 9}.paint(p, QRectF(rect()));
    }

private:
    struct Colours {
        QColor fill, border;
        qreal opacity = 1;
    };
    // A faded card keeps the plain colours and drops to 0.4 opacity; plain is the same fill at
    // full opacity.
    static Colours coloursFor(Look look) {
        switch (look) {
        case Look::right:
            return {Pm::green, kGreenBorder, 1};
        case Look::wrong:
            return {Pm::red, kRedBorder, 1};
        case Look::faded:
            return {kFaint, kFaintBorder, 0.4};
        case Look::plain:
            break;
        }
        return {kFaint, kFaintBorder, 1};
    }

    QString side_;
    PmText* meaning_ = nullptr;
    Look look_ = Look::plain;
    Colours from_, to_, shown_;
    PmClock* clock_;
};

// The frame's builder makes a SniperPlay from the data's "rounds" list and passes on the callback
// for another game.
SniperGame::SniperGame(const GameEntry& entry)
    : GameFrame(entry.path, {.title = entry.title, .dark = entry.dark, .bare = entry.bare},
                [](QWidget*, const Json& data, std::function<void()> again) -> QWidget* { return new SniperPlay(asMaps(field(data, "rounds")), std::move(again)); }) {}

// An unknown focus gives an empty string, and refresh then leaves the hint blank.
QString SniperPlay::focusText(const QString& focus) {
    if (focus == QLatin1String("nasal")) return QStringLiteral("Nasal sounds: an, on, in");
    if (focus == QLatin1String("u_ou")) return QStringLiteral("u or ou");
    if (focus == QLatin1String("e_eh")) return QStringLiteral("é or è");
    if (focus == QLatin1String("silent")) return QStringLiteral("Silent last letters");
    if (focus == QLatin1String("r")) return QStringLiteral("The French r");
    return {};
}

// With no rounds the constructor returns before the play area, the timers' first use or any
// counter is built.
SniperPlay::SniperPlay(std::vector<Json> rounds, std::function<void()> onAgain, QWidget* parent)
    : QWidget(parent), rounds_(std::move(rounds)), onAgain_(std::move(onAgain)), hearTimer_(new PlayTimer(this)), nextTimer_(new PlayTimer(this)) {
    setObjectName(QStringLiteral("sniperPlay"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    if (rounds_.empty()) {
        // Nothing was played, so nothing is posted.
        outer_->addWidget(new GmNote(kNoRounds, {.dark = true}), 1);
        return;
    }

    area_ = new QWidget(this);
    auto* col = new QVBoxLayout(area_);
    col->setContentsMargins(18, 10, 18, 18);
    col->setSpacing(0);
    dots_ = new SegDots(
        int(rounds_.size()),
        [this](int i) {
            // A dot is gold for each round already passed, and for the current round once it has
            // been picked. At the third round (at_ = 2), before a pick, dots 0 and 1 are gold.
            const bool done = i < at_ || (i == at_ && picked_);
            return done ? kGold : Pm::alpha(Pm::white, 0.16);
        },
        6, area_);
    col->addWidget(dots_);
    col->addSpacing(10);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    roundChip_ = darkChip({}, "roundChip");
    chips->addWidget(roundChip_);
    chips->addStretch(1);
    streakChip_ = new GmChip({}, {.background = kGold, .ink = Pm::ink});
    streakChip_->setObjectName(QStringLiteral("streakChip"));
    streakChip_->setFocusPolicy(Qt::NoFocus);  // a counter, not a control
    // The streak chip is wrapped in an Fx so that it can animate when refresh gives it a new
    // trigger.
    streakFx_ = new Fx(FxKind::streak, QVariant(), streakChip_);
    chips->addWidget(streakFx_);
    hitsChip_ = darkChip({}, "hitsChip");
    chips->addWidget(hitsChip_);
    col->addLayout(chips);
    col->addStretch(1);

    auto* speaker = new PmText(QStringLiteral("🔊"), Pm::text(36, {.height = 1.2}));
    speaker->setWrap(false);
    speaker->setAlignment(Qt::AlignCenter);
    button_ = new PulseButton(speaker, {.size = 96, .onTap = [this] { hear(); }, .label = QStringLiteral("Hear it again")});
    button_->setObjectName(QStringLiteral("hear"));
    col->addWidget(button_, 0, Qt::AlignHCenter);
    col->addSpacing(14);
    auto* status = new StatusLine;
    status_ = status;
    col->addWidget(status_);
    col->addSpacing(14);
    // Holds the current round's pair of cards; newRound replaces it each round.
    pairSlot_ = new QVBoxLayout;
    pairSlot_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(pairSlot_);
    col->addSpacing(12);
    hint_ = new PmText({}, Pm::text(13.5, {.color = Pm::alpha(Pm::white, 0.7)}), area_);
    hint_->setObjectName(QStringLiteral("hint"));
    hint_->setAlignment(Qt::AlignHCenter);
    hint_->setMinimumHeight(36);
    col->addWidget(hint_);
    col->addStretch(1);
    outer_->addWidget(area_, 1);

    // refresh reads the round that newRound has just shown. queue then schedules its sound.
    newRound();
    refresh();
    queue();
}

QString SniperPlay::statusText() const { return status_ ? status_->text() : QString(); }
QString SniperPlay::hintText() const { return hint_ ? hint_->text() : QString(); }

void SniperPlay::queue() {
    QPointer<SniperPlay> self(this);
    hearTimer_->start(kHearMs, [self] {
        if (!self) return;
        // A page opened during the pause: the sound waits until the game is seen again.
        if (self->covered()) self->holdUntilUncovered();
        else self->hear();
    });
}

// The game counts as covered when it is hidden, or when any enclosing navigator, walking outward,
// has a top page that is neither this game nor one of its ancestors.
bool SniperPlay::covered() const {
    if (!isVisible()) return true;
    for (Navigator* n = Navigator::of(this); n; n = Navigator::of(n->parentWidget())) {
        const QWidget* top = n->top();
        if (top && top != this && !top->isAncestorOf(this)) return true;
    }
    return false;
}

// held_ is set on every call, but the route watchers are connected only once. A later call while
// they are still waiting adds no second set.
void SniperPlay::holdUntilUncovered() {
    held_ = true;
    if (!watching_.empty()) return;
    for (Navigator* n = Navigator::of(this); n; n = Navigator::of(n->parentWidget()))
        watching_.push_back(connect(n, &Navigator::routesChanged, this, [this] {
            // While any page still covers the game it goes on waiting. Once it is clear, all the
            // watchers are dropped. The sound is queued again only if the round has not yet been
            // picked and the game has not ended.
            if (!held_ || covered()) return;
            held_ = false;
            for (const auto& c : watching_) disconnect(c);
            watching_.clear();
            if (!over_ && !picked_) queue();
        }));
}

void SniperPlay::hear() {
    // Out-of-range rounds and finished games play nothing.
    if (over_ || at_ < 0 || at_ >= int(rounds_.size())) return;
    pmSpawn(this, play());
}

QCoro::Task<void> SniperPlay::play() {
    QPointer<SniperPlay> self(this);
    // Each play takes a new token. When an older play ends after a newer one has started, it
    // leaves playing_ alone, so the button keeps pulsing for the newer play.
    const int token = ++playToken_;
    playing_ = true;
    refresh();
    const QString said = str(field(round(), "said"));
    const Json& audio = field(round(), "audio");
    // The audio path is used only when the round's "audio" field is a string; otherwise the path
    // is empty.
    const QString audioPath = audio.is_string() ? str(audio) : QString();
    Voice::SpeakOptions options{.audioPath = audioPath};
    co_await Voice::I().speak(said, std::move(options));
    // Only the newest play may end the playing look.
    if (!self || self->playToken_ != token) co_return;
    playing_ = false;
    refresh();
}

void SniperPlay::pick(const QString& side) {
    // Only the first tap of a round counts. picked_ holds the side that was tapped, and a miss
    // resets the streak.
    if (picked_ || over_) return;
    const bool right = side == str(field(round(), "answer"));
    picked_ = side;
    if (right) {
        ++hits_;
        ++streak_;
    } else {
        streak_ = 0;
    }
    refresh();
    QPointer<SniperPlay> self(this);
    // A hit and a miss wait different lengths (kHitMs, kMissMs) before the next round.
    nextTimer_->start(right ? kHitMs : kMissMs, [self] {
        if (self) self->next();
    });
}

void SniperPlay::next() {
    // The round's cards go: a keyboard player goes on from the new round's first card.
    const PmFocusHandoff handoff(this);
    // While rounds are left, the pick is cleared before the new round so that refresh shows the
    // question again. Focus then moves to the new round's first card.
    if (at_ + 1 < int(rounds_.size())) {
        picked_.reset();
        ++at_;
        newRound();
        refresh();
        queue();
        handoff.settle(cards_[0], Qt::TabFocusReason);
    } else {
        // After the last round the game is marked over before finish, so refresh and the hold
        // watcher stop touching the play area.
        picked_.reset();
        over_ = true;
        finish();
        handoff.settle(result_ ? PmFocusHandoff::firstControl(result_) : nullptr, Qt::TabFocusReason);
    }
}

void SniperPlay::newRound() {
    // deleteLater leaves the old pair's destruction to the event loop.
    if (pair_) {
        pair_->hide();
        pair_->deleteLater();
    }
    const Json& r = round();
    auto* pair = new QWidget;
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (int i = 0; i < 2; ++i) {
        const QString side = i == 0 ? QStringLiteral("a") : QStringLiteral("b");
        // Side "a" reads the fields "a" and "meaning_a"; side "b" reads "b" and "meaning_b".
        auto* card = new Card(side, str(field(r, ss(side))), str(field(r, ss(QStringLiteral("meaning_") + side))));
        QPointer<SniperPlay> self(this);
        card->setOnTap([self, side] {
            if (self) self->pick(side);
        });
        cards_[i] = card;
        // Each card is wrapped in a flash Fx and the row holds those wrappers. The whole pair goes
        // inside a shake Fx inside a Pop.
        flashes_[i] = new Fx(FxKind::flash, QVariant(), card);
        row->addWidget(flashes_[i], 1);
    }
    shake_ = new Fx(FxKind::shake, QVariant(), pair);
    auto* pop = new Pop(shake_, 0);
    pop->setObjectName(QStringLiteral("pairPop"));
    pair_ = pop;
    pairSlot_->addWidget(pop);
    pop->show();
}

void SniperPlay::refresh() {
    // Nothing is refreshed without a play area or after the game has ended.
    if (!area_ || over_) return;
    const int n = int(rounds_.size());
    const Json& r = round();
    const QString answer = str(field(r, "answer"));
    roundChip_->setText(QStringLiteral("Round %1 of %2").arg(at_ + 1).arg(n));
    hitsChip_->setText(QStringLiteral("🎯 ") + QString::number(hits_));
    // The streak chip appears from two hits in a row.
    streakFx_->setVisible(streak_ > 1);
    if (streak_ > 1) {
        streakChip_->setText(QStringLiteral("🔥 %1 in a row").arg(streak_));
        streakFx_->setTrigger(streak_);
    }
    button_->setPulsing(playing_);
    dots_->refresh();

    auto* status = status_;
    if (!picked_) {
        status->set(playing_ ? QStringLiteral("Listen…") : QStringLiteral("Which one did you hear?"));
        hint_->setText(QStringLiteral("Tap 🔊 to hear it again"));
    } else {
        const bool right = *picked_ == answer;
        if (right) status->set(QStringLiteral("Touché ! Good ear."));
        else status->set(QStringLiteral("It was « "), str(field(r, "said")), QStringLiteral(" »"));
        const QString focus = focusText(str(field(r, "focus")));
        hint_->setText(focus.isEmpty() ? QString() : QStringLiteral("Sound to notice: ") + focus);
        // After a pick, every card stops taking taps. The answer's card always turns green and
        // flashes. A wrong pick turns red, and the card left over fades. For example, with answer
        // "a": a pick of "b" gives a green and b red, while a pick of "a" gives a green and b
        // faded.
        for (int i = 0; i < 2; ++i) {
            Card* c = cards_[i];
            c->setTapEnabled(false);
            if (c->side() == answer) {
                c->setLook(Card::Look::right);
                // at_ + 1 is a trigger value that is new for each round.
                flashes_[i]->setTrigger(at_ + 1);
            } else if (c->side() == *picked_) {
                c->setLook(Card::Look::wrong);
            } else {
                c->setLook(Card::Look::faded);
            }
        }
        if (!right) shake_->setTrigger(at_ + 1);
    }
}

void SniperPlay::finish() {
    // Both timers are cancelled so that no sound or next round fires after the result page is
    // shown.
    hearTimer_->cancel();
    nextTimer_->cancel();
    if (area_) {
        area_->hide();
        area_->deleteLater();
        area_ = nullptr;
    }
    const int n = int(rounds_.size());
    const bool all = n > 0 && hits_ == n;
    GameResultOptions o;
    o.game = QStringLiteral("sniper");
    // The score is the percentage of rounds hit: 7 of 10 gives 70.0, and no rounds gives 0.
    o.score = n > 0 ? double(hits_) / n * 100.0 : 0.0;
    if (all) o.emoji = QStringLiteral("🎯");
    o.dark = true;
    o.send = true;
    o.onAgain = onAgain_;
    o.rows = {new ResultRow(QStringLiteral("🎯  Hits"), {.value = QStringLiteral("%1 of %2").arg(hits_).arg(n), .dark = true})};
    auto* result = new GameResult(std::move(o));
    result_ = result;
    outer_->addWidget(result, 1);
    result->show();
}
