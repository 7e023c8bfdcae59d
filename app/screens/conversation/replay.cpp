/*
 * Shows the end of a conversation from the record it is given: first a reward page on a night
 * backdrop with the goals reached, the time spoken, counting experience, any gift and confetti
 * when every goal was met, then on request an instant replay of summary, strengths, corrections
 * and a focus. Both pages sit in one stacked layout in stack-all mode inside a phone frame.
 * showReplay builds the replay page once and fades it in over the reward page, which is hidden
 * when the fade ends. The static readings goalsOf, practised and ringScore turn record fields into
 * counts and text. Leaving goes through the navigator: closing hands back the record, and trying
 * again replaces this screen with a fresh conversation.
 */
#include "app/screens/conversation/replay.h"

#include "app/base/async.h"
#include "app/screens/conversation/conversation.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace kit;

namespace {

const QColor kGold = QColor::fromRgba(0xFFFFC247);

// The learner's sentence, struck through with a half-transparent line.
class StruckText : public PmText {
public:
    StruckText(const QString& t, const Pm::TextStyle& style) : PmText(t, style) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        PmText::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Pm::alpha(Pm::red, 0.5), 1.6));
        // After the text paints, one strike is drawn per laid-out line, at 55% of the line height
        // and as long as that line's own width, so a wrapped sentence is struck line by line; with
        // a line height of 20 the strikes sit at y 11 and 31.
        const qreal lh = style().lineHeight();
        const auto ls = lines(width());
        for (int i = 0; i < ls.size(); ++i) {
            const qreal y = i * lh + lh * 0.55;
            p.drawLine(QPointF(0, y), QPointF(ls[i].width, y));
        }
    }
};

// "+N XP" counting from 0 to the value over 1300 ms.
class XpCount : public PmText {
public:
    explicit XpCount(double xp) : PmText(QStringLiteral("+0 XP"), Pm::text(15, {.color = kGold, .weight = 800})), xp_(xp) {
        setObjectName(QStringLiteral("replay.xp"));
        setWrap(false);
        setProperty("xp", xp);
        clock_ = new PmClock(this, 1300);
        // Each tick scales the full value by the eased progress, so the count climbs fast and
        // settles on the full value when the clock ends.
        connect(clock_, &PmClock::ticked, this, [this](double v) { show(xp_ * ease::outCubic(v)); });
    }
    // Through the reader: experience outside the 64-bit range counts as 0, not a wrapped number.
    static QString textFor(double v) { return QStringLiteral("+%1 XP").arg(asRounded(Json(v))); }

protected:
    void showEvent(QShowEvent* e) override {
        PmText::showEvent(e);
        // The count runs only on the first show; later shows leave the text where the clock left
        // it.
        if (started_) return;
        started_ = true;
        clock_->forward();
    }

private:
    void show(double v) { setText(textFor(v)); }
    double xp_;
    bool started_ = false;
    PmClock* clock_;
};

// A row of the reward panel: the label at the left, the value in bold at the right.
// The round mint badge of a correction card, with a green speaker drawn in it.
class SpeakerDisc : public QWidget {
public:
    SpeakerDisc() {
        setObjectName(QStringLiteral("replay.speaker"));
        setFixedSize(28, 28);
        // Clicks pass through the disc to the card below it, so tapping the badge still reaches
        // the card's tap action.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFE3F7EF));
        p.drawEllipse(QRectF(rect()));
        PmIcon::paint(p, PmIcon::Kind::speaker, QRectF(rect()).adjusted(7, 7, -7, -7), Pm::green);
    }
};

// The label takes all spare width with stretch 1 and does not wrap, which pushes the value against
// the right edge.
QWidget* row(const QString& label, QWidget* value, const QString& name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 4, 0, 4);
    auto* left = pmText(label, Pm::text(14.5, {.color = Pm::alpha(Pm::white, 0.85), .weight = 600}));
    left->setWrap(false);
    l->addWidget(left, 1);
    l->addWidget(value, 0, Qt::AlignRight);
    return w;
}

// better and audio are taken by value, so the coroutine keeps its own copies after the tap handler
// that started it has returned.
QCoro::Task<void> speakBetter(QString better, QString audio) {
    Voice::SpeakOptions options;
    options.audioPath = audio;
    co_await Voice::I().speak(better, options);
}

// A band of night at the top of the cream replay page.
class ReplayBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Pm::cream);
        // The night band covers the top 150 pixels over the cream fill, fading from full night to
        // 85% at 70% of its height and to transparent at its foot.
        const QRectF band(0, 0, width(), 150);
        QLinearGradient g(band.topLeft(), band.bottomLeft());
        g.setColorAt(0, Pm::night);
        g.setColorAt(0.7, Pm::alpha(Pm::night, 0.85));
        g.setColorAt(1, Pm::alpha(Pm::night, 0));
        p.fillRect(band, g);
    }
};

class NightBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent*) override {
        // Confetti is a child of this page but outside its layout, so each resize stretches it to
        // cover the whole page.
        for (auto* c : findChildren<ConfettiPainter*>(Qt::FindDirectChildrenOnly)) c->setGeometry(rect());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Pm::nightGradient(QRectF(rect())));
    }
};

// The replay's dark band: the title and the place, the score in its ring.
QWidget* replayHeader(const Json& record) {
    const Json meta = asMap(field(record, "meta"));
    auto* header = new QWidget;
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(20, 22, 20, 12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(pmText(QStringLiteral("Instant replay"), Pm::display(24, {.color = Pm::white}), QStringLiteral("replay.title")));
    titles->addWidget(pmText(str(field(meta, "place")), Pm::text(14, {.color = Pm::alpha(Pm::white, 0.75), .weight = 600}), QStringLiteral("replay.place")));
    hl->addLayout(titles, 1);
    const int score = ReplayScreen::ringScore(record);
    // White: the ring stands on the dark band.
    auto* number = pmText(QString::number(score), Pm::display(20, {.color = Pm::white}), QStringLiteral("replay.score"), Qt::AlignCenter);
    number->setWrap(false);
    // The ring fills by score / 100, so a score of 75 draws three quarters of it, with the same
    // whole score written inside.
    auto* ring = new PmRing(score / 100.0, {.size = 68, .colour = Pm::green, .track = Pm::alpha(Pm::white, 0.9), .child = number});
    ring->setObjectName(QStringLiteral("replay.ring"));
    hl->addWidget(ring);
    return header;
}

// One sentence to say better: what was said, struck through; the better sentence, which a
// tap says; its meaning and why. A turn with no better sentence (a slip found that the
// editor could not mend, with nothing to offer in its place) shows what was said and why.
PmCard* fixCard(const Json& turn, int index) {
    const QString better = str(field(turn, "better"));
    // Only a string audio field is passed on; anything else leaves the path empty.
    const QString audio = field(turn, "audio").is_string() ? str(turn["audio"]) : QString();
    std::function<void()> say;
    // The tap action is set only when there is a better sentence, so a card without one gets an
    // empty action.
    if (!better.isEmpty()) say = [better, audio] { pmDetach(speakBetter(better, audio)); };
    auto* card = new PmCard(nullptr, {.onTap = std::move(say)});
    card->setObjectName(QStringLiteral("replay.fix.%1").arg(index));
    card->column()->setSpacing(6);
    auto* said = new StruckText(str(field(turn, "said")), Pm::text(14, {.color = Pm::red, .weight = 600}));
    said->setObjectName(QStringLiteral("replay.said"));
    card->column()->addWidget(said);
    if (!better.isEmpty()) {
        auto* br = new QHBoxLayout;
        br->setSpacing(10);
        br->addWidget(new SpeakerDisc, 0, Qt::AlignTop);
        br->addWidget(pmText(better, Pm::display(17), QStringLiteral("replay.better")), 1);
        card->column()->addLayout(br);
    }
    const QString meaning = str(field(turn, "meaning"));
    if (!meaning.isEmpty()) {
        auto* mr = new QHBoxLayout;
        // 38 is the disc's 28 pixels plus the row's 10 of spacing, so the meaning lines up under
        // the better sentence.
        mr->addSpacing(38);
        mr->addWidget(pmText(meaning, Pm::text(13, {.color = Pm::muted}), QStringLiteral("replay.meaning")), 1);
        card->column()->addLayout(mr);
    }
    card->column()->addWidget(pmText(str(field(turn, "why")), Pm::text(13, {.color = Pm::muted}), QStringLiteral("replay.why")));
    return card;
}

// The replay's cards, in their order: the summary, the strengths, the sentences to say
// better (or that there is nothing to fix), the focus.
void addReplayCards(QVBoxLayout* col, const Json& record) {
    const QString summary = str(field(record, "summary"));
    // Summary, strengths and focus are each skipped when empty; the correction section always
    // shows, either as cards or as the nothing-to-fix note.
    if (!summary.isEmpty()) {
        auto* card = new PmCard;
        card->setObjectName(QStringLiteral("replay.summary"));
        card->column()->addWidget(pmText(summary, Pm::text(14.5)));
        col->addWidget(card);
    }
    const QStringList strengths = asStrings(field(record, "strengths"));
    if (!strengths.isEmpty()) {
        auto* card = new PmCard(nullptr, {.colour = Pm::mint});
        card->setObjectName(QStringLiteral("replay.strengths"));
        card->column()->setSpacing(6);
        card->column()->addWidget(new PmLabel(QStringLiteral("What you did well"), Pm::deepGreen));
        for (const QString& s : strengths) card->column()->addWidget(pmText(QStringLiteral("✓  ") + s, Pm::text(14, {.weight = 600})));
        col->addWidget(card);
    }
    const auto turns = asMaps(field(record, "turns"));
    if (turns.empty()) {
        auto* card = new PmCard;
        card->setObjectName(QStringLiteral("replay.nothing"));
        card->column()->addWidget(pmText(QStringLiteral("Nothing to fix this time. Every sentence was clear. 🎉"), Pm::text(14.5, {.weight = 600})));
        col->addWidget(card);
    } else {
        col->addWidget(new PmLabel(QStringLiteral("Say it better · tap to hear"), Pm::coral));
        int i = 0;
        // Cards are numbered from 0 in their object names, replay.fix.0, replay.fix.1 and on, in
        // the record's order.
        for (const Json& t : turns) col->addWidget(fixCard(t, i++));
    }
    const QString focus = str(field(record, "focus"));
    if (!focus.isEmpty()) {
        auto* card = new PmCard(nullptr, {.colour = Pm::butter});
        card->setObjectName(QStringLiteral("replay.focus"));
        card->column()->addWidget(new PmLabel(QStringLiteral("Practise this next"), Pm::brown));
        card->column()->addWidget(pmText(focus, Pm::text(14.5, {.weight = 600})));
        col->addWidget(card);
    }
}

}  // namespace

// ---- Confetti

ConfettiPainter::ConfettiPainter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("replay.confetti"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ConfettiPainter::showEvent(QShowEvent*) {
    // firstShown is sent on the first show only, so the confetti clock connected to it starts
    // once.
    if (shown_) return;
    shown_ = true;
    emit firstShown();
}

void ConfettiPainter::setT(double t) {
    // An unchanged time asks for no repaint.
    if (t == t_) return;
    t_ = t;
    update();
}

QVector<ConfettiPainter::Piece> ConfettiPainter::pieces(double t, qreal w, qreal h) {
    static const QColor colours[] = {QColor::fromRgba(0xFFFFC247), QColor::fromRgba(0xFFFF6B4A), QColor::fromRgba(0xFF12B886), QColor::fromRgba(0xFF9A7BFF),
                                     QColor::fromRgba(0xFFFFFFFF)};
    // The fixed seed draws the same sequence on every call, so each piece keeps its position,
    // delay and speed from frame to frame and only t moves it.
    std::mt19937 gen(7);
    auto uniform = [&gen] { return double(gen()) / 4294967296.0; };  // [0, 1)
    QVector<Piece> out;
    for (int i = 0; i < kPieces; ++i) {
        const double x = uniform(), d = uniform(), v = uniform();
        // d delays a piece by up to 0.35 of the run and v scales its speed from 0.7 to 1.5; for t
        // 0.5, d 0.2 and v 0.5 the progress is (0.5 − 0.07) × 1.1 ≈ 0.47, and a piece not yet
        // started is left out.
        const double p = std::clamp((t - 0.35 * d) * (0.7 + 0.8 * v), 0.0, 1.0);
        if (p == 0) continue;
        QColor c = colours[i % 5];
        c.setAlphaF(float(1 - 0.3 * p));
        // As p goes from 0 to 1 the piece falls from 20 pixels above the top to 20 below the foot,
        // sways up to 18 pixels sideways, turns through 12 radians and fades to 70% opacity; the
        // index offsets its sway and starting angle.
        out.push_back({QPointF(x * w + 18 * std::sin(9 * p + i), p * (h + 40) - 20), 12 * p + i, c});
    }
    return out;
}

void ConfettiPainter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const Piece& piece : pieces(t_, width(), height())) {
        p.save();
        p.translate(piece.at);
        // The angle is kept in radians; the painter takes degrees.
        p.rotate(qRadiansToDegrees(piece.angle));
        p.setBrush(piece.colour);
        // Each piece is an 8 by 14 rounded bar centred on its point.
        p.drawRoundedRect(QRectF(-4, -7, 8, 14), 2, 2);
        p.restore();
    }
}

// ---- Readings

ReplayScreen::Goals ReplayScreen::goalsOf(const Json& record) {
    Goals g;
    const Json& done = field(record, "goals_done");
    // Only true booleans count; other entries add nothing. For three goals and goals_done [true,
    // false, true], done is 2, total 3 and all is false.
    if (done.is_array())
        for (const Json& v : done) g.done += v.is_boolean() && v.get<bool>() ? 1 : 0;
    const Json& goals = field(record, "goals");
    g.total = goals.is_array() ? int(goals.size()) : 0;
    // all needs at least one goal, so a record without goals never reads as all done.
    g.all = g.total > 0 && g.done == g.total;
    return g;
}

QString ReplayScreen::practised(const Json& record) {
    // A time beyond 64 bits of milliseconds is no time the learner spoke: none shown.
    const qint64 ms = asWhole(field(record, "live_ms"));
    // 125400 ms gives 125 s and "2 min 5", with the seconds unpadded; zero or negative times give
    // "0 sec".
    const qint64 s = ms > 0 ? ms / 1000 : 0;
    if (s < 60) return QStringLiteral("%1 sec").arg(s);
    return QStringLiteral("%1 min %2").arg(s / 60).arg(s % 60);
}

int ReplayScreen::ringScore(const Json& record) {
    const double score = asNumber(field(record, "score")).value_or(0);
    // A NaN or infinite score gives 0; the clamp keeps the value within int range before
    // truncation, so 87.9 becomes 87 and −3.2 becomes −3.
    return std::isfinite(score) ? int(std::trunc(std::clamp(score, -1e9, 1e9))) : 0;
}

// ---- Screen

ReplayScreen::ReplayScreen(Json d, QString k, std::optional<QString> r, int l, QWidget* parent)
    : QWidget(parent), data(std::move(d)), kind(std::move(k)), ref(std::move(r)), level(l) {
    setObjectName(QStringLiteral("replayScreen"));
    auto* holder = new QWidget;
    pages_ = new QStackedLayout(holder);
    // StackAll keeps every page visible at once, which lets the replay fade in over the reward
    // page instead of replacing it outright.
    pages_->setStackingMode(QStackedLayout::StackAll);
    reward_ = rewardPage();
    pages_->addWidget(reward_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PhoneFrame(holder));
}

// The shared voice is told to stop when the screen goes, which ends any correction card's sentence
// still playing.
ReplayScreen::~ReplayScreen() { pmDetach(Voice::I().stop()); }

QWidget* ReplayScreen::rewardPage() {
    const Goals g = goalsOf(data);
    const Json meta = asMap(field(data, "meta"));
    auto* page = new NightBackdrop;
    page->setObjectName(QStringLiteral("replay.reward"));
    auto* scroll = new FillScroll({}, {.padding = {20, 24, 20, 20}});
    auto* pl = new QVBoxLayout(page);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(scroll);
    // The scroll area, its viewport and its content are all left unfilled so the night backdrop
    // shows behind the column.
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->content()->setAutoFillBackground(false);
    QVBoxLayout* col = scroll->column();
    col->setSpacing(10);
    col->addStretch(1);

    // With all goals met the meta's emoji is asked for, with the party sign as its default, and
    // the next line also replaces an empty one; otherwise the sign is applause.
    const QString sign = g.all ? str(field(meta, "emoji"), QStringLiteral("🎉")) : QStringLiteral("👏");
    col->addWidget(pmText(sign.isEmpty() ? QStringLiteral("🎉") : sign, Pm::text(64, {.height = 1.2}), QStringLiteral("replay.sign"), Qt::AlignHCenter));
    col->addWidget(pmText(g.all ? QStringLiteral("Mission réussie !") : QStringLiteral("Bien joué !"), Pm::display(30, {.color = Pm::white}),
                          QStringLiteral("replay.headline"), Qt::AlignHCenter));
    col->addWidget(
        pmText(g.all ? QStringLiteral("You did it all in French.") : QStringLiteral("You reached %1 of %2 goals. Try again to get them all.").arg(g.done).arg(g.total),
               Pm::text(15, {.color = Pm::alpha(Pm::white, 0.8), .weight = 600}), QStringLiteral("replay.line"), Qt::AlignHCenter));
    col->addSpacing(8);

    auto* panel = new Glass(nullptr, {.padding = {16, 12, 16, 12}});
    panel->setObjectName(QStringLiteral("replay.panel"));
    auto bold = [](const QString& t, const QString& name) {
        auto* v = pmText(t, Pm::text(15, {.color = Pm::white, .weight = 800}), name);
        v->setWrap(false);
        return v;
    };
    // The goal counts come from the same reading as the headline and line above, so the panel and
    // the words agree.
    panel->column()->addWidget(
        row(QStringLiteral("🎯  Goals"), bold(QStringLiteral("%1 of %2").arg(g.done).arg(g.total), QStringLiteral("replay.goals")), QStringLiteral("replay.rowGoals")));
    panel->column()->addWidget(row(QStringLiteral("🗣️  You practised for"), bold(practised(data), QStringLiteral("replay.time")), QStringLiteral("replay.rowTime")));
    panel->column()->addWidget(row(QStringLiteral("⭐  Experience"), new XpCount(asNumber(field(data, "xp")).value_or(0)), QStringLiteral("replay.rowXp")));
    col->addWidget(panel);

    const Json& reward = field(data, "reward");
    // The gift panel appears only when the record carries a reward; its text is the reward's text
    // form.
    if (!reward.is_null()) {
        auto* gift = new Glass(nullptr, {.padding = {16, 12, 16, 12}});
        gift->setObjectName(QStringLiteral("replay.gift"));
        auto* gl = new QHBoxLayout;
        gl->setSpacing(12);
        gl->addWidget(pmText(QStringLiteral("🎁"), Pm::text(30)), 0, Qt::AlignTop);
        auto* gc = new QVBoxLayout;
        gc->setSpacing(2);
        gc->addWidget(pmText(QStringLiteral("New for your flat"), Pm::text(15, {.color = Pm::white, .weight = 800})));
        gc->addWidget(pmText(qs(textForm(reward)), Pm::text(14, {.color = Pm::alpha(Pm::white, 0.85)}), QStringLiteral("replay.reward")));
        gl->addLayout(gc, 1);
        gift->column()->addLayout(gl);
        col->addWidget(gift);
    }
    col->addStretch(1);
    auto* see = new PmButton(QStringLiteral("See your instant replay"), [this] { showReplay(); }, {.warm = true});
    see->setObjectName(QStringLiteral("replay.see"));
    auto* back = new PmButton(QStringLiteral("Back to town"), [this] { closeWithRecord(); }, {.ghost = true});
    back->setObjectName(QStringLiteral("replay.back"));
    col->addWidget(see);
    col->addWidget(back);

    // Confetti is built only when every goal is met. Its 4000 ms clock is started by the first
    // show rather than here, so the fall is not spent before the page appears, and raise() keeps
    // it above the scroll area.
    if (g.all) {
        confetti_ = new ConfettiPainter(page);
        confettiClock_ = new PmClock(confetti_, 4000);
        connect(confettiClock_, &PmClock::ticked, confetti_, [this](double t) { confetti_->setT(t); });
        PmClock* clock = confettiClock_;
        connect(confetti_, &ConfettiPainter::firstShown, clock, [clock] { clock->forward(); });
        confetti_->raise();
    }
    return page;
}

QWidget* ReplayScreen::replayPage() {
    auto* page = new ReplayBackdrop;
    page->setObjectName(QStringLiteral("replay.page"));
    auto* pl = new QVBoxLayout(page);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    // The dark header sits outside the scroll area, so it stays fixed at the top while the cards
    // scroll.
    pl->addWidget(replayHeader(data));

    auto* scroll = new FillScroll({}, {.padding = {16, 4, 16, 12}});
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->content()->setAutoFillBackground(false);
    QVBoxLayout* col = scroll->column();
    col->setSpacing(12);
    addReplayCards(col, data);
    col->addWidget(pmText(QStringLiteral("Corrections are from your words as the app heard them. Sound-by-sound pronunciation scoring is coming."),
                          Pm::text(11.5, {.color = Pm::muted}), QStringLiteral("replay.footnote")));
    col->addStretch(1);
    pl->addWidget(scroll, 1);

    // The two buttons sit below the scroll area, so they stay in view at any list length, each
    // taking equal width.
    auto* buttons = new QWidget;
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(16, 8, 16, 18);
    bl->setSpacing(10);
    auto* again = new PmButton(QStringLiteral("Try again"), [this] { tryAgain(); }, {.ghost = true});
    again->setObjectName(QStringLiteral("replay.again"));
    auto* done = new PmButton(QStringLiteral("Done"), [this] { closeWithRecord(); });
    done->setObjectName(QStringLiteral("replay.done"));
    bl->addWidget(again, 1);
    bl->addWidget(done, 1);
    pl->addWidget(buttons);
    return page;
}

void ReplayScreen::showReplay() {
    // A second tap does nothing: the page is built and faded in only once.
    if (replay_) return;
    replay_ = true;
    replayWidget_ = replayPage();
    pages_->addWidget(replayWidget_);
    pages_->setCurrentWidget(replayWidget_);
    // One way: the replay fades in over the reward page, which then goes.
    auto* effect = PmEffect::of(replayWidget_);
    effect->setOpacity(0);
    auto* clock = new PmClock(replayWidget_, 450);
    QPointer<QWidget> old = reward_;
    connect(clock, &PmClock::ticked, replayWidget_, [effect](double v) { effect->setOpacity(ease::outCubic(v)); });
    // At the end the opacity is pinned at 1, the effect is taken off the replay page, and the
    // reward page is hidden unless it is already gone, which the QPointer detects.
    connect(clock, &PmClock::finished, replayWidget_, [this, old, effect] {
        effect->setOpacity(1);
        replayWidget_->setGraphicsEffect(nullptr);
        if (old) old->hide();
    });
    clock->forward();
}

void ReplayScreen::closeWithRecord() {
    // The screen closes with the whole record as its result; without a navigator nothing happens.
    if (auto* nav = Navigator::of(this)) nav->close(this, data);
}

void ReplayScreen::tryAgain() {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // The new conversation gets the same kind, level and reference this replay was opened with.
    const PageRoute route = ConversationScreen::route(kind, level, ref);
    // The navigator owns the new page and outlives this one, which the replacement ends.
    pmStart<Json>(nav, nav->replace(this, route.page, route.options), {});
}
