/*
 * Shows a finished game's result: emoji, title and line taken from the score's band unless the
 * options give them, a score ring with a count-up, the caller's rows and an experience row, then
 * the Play again and Done buttons. The experience row shows a spinner until xp_ is known. The
 * first showEvent posts the score when send is set, and the reply or the failure fills xp_ and
 * calls showXp again. Only a score of 80 or more also drops confetti over the page.
 */
#include "app/screens/activity/result.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/json.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/start.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

const QString GameResult::kSaveFailed = QStringLiteral("We could not save your score.");

GameResultOptions GameResultOptions::answers(const QString& game, int right, int total, const QString& perfectEmoji) {
    GameResultOptions o;
    o.game = game;
    // Percentage of right answers, or 0 when there are none. For example, 7 of 9 gives 77.78,
    // which shows as 78. The perfect emoji is used when right equals total, which includes 0 of 0.
    o.score = total > 0 ? double(right) / total * 100.0 : 0.0;
    if (right == total) o.emoji = perfectEmoji;
    o.send = true;
    o.rows = {new ResultRow(QStringLiteral("✅  Right answers"), {.value = QStringLiteral("%1 of %2").arg(right).arg(total)})};
    return o;
}

int GameResult::shownScore(double score) {
    if (!std::isfinite(score)) return 0;
    return int(qBound(0.0, std::round(score), 100.0));  // std::round: halves away from zero
}

// Scores of 80 and up form the only band with confetti. Below 50 is the first band, and 50 to 79
// falls to the middle one, so 79 gets the middle band.
GameResult::Band GameResult::bandFor(int s) {
    if (s >= 80) return {QStringLiteral("🏆"), QStringLiteral("Bravo !"), QStringLiteral("That was excellent."), true};
    if (s < 50) return {QStringLiteral("🌱"), QStringLiteral("Good start"), QStringLiteral("Every round makes the next one easier."), false};
    return {QStringLiteral("👏"), QStringLiteral("Bien joué !"), QStringLiteral("You are getting there. One more round?"), false};
}

bool GameResult::hasConfetti() const { return findChild<Confetti*>() != nullptr; }

// xp_ starts from options_.xp. A caller that already knows the experience gets the count at once,
// with no spinner.
GameResult::GameResult(GameResultOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)), score_(shownScore(options_.score)), xp_(options_.xp) {
    setObjectName(QStringLiteral("gameResult"));
    const Band band = bandFor(score_);
    const bool dark = options_.dark;
    const QColor ink = dark ? Pm::white : Pm::ink;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new FillScroll({}, {.padding = {16, 16, 16, 16}}, this);
    outer->addWidget(scroll);
    QWidget* content = scroll->content();
    QVBoxLayout* col = scroll->column();
    col->addStretch(1);

    auto* emoji = new PmText(options_.emoji.value_or(band.emoji), Pm::text(56, {.height = 1.2}));
    emoji->setObjectName(QStringLiteral("resultEmoji"));
    emoji->setAlignment(Qt::AlignHCenter);
    auto* title = new PmText(options_.title.value_or(band.title), Pm::display(28, {.color = ink}));
    title->setObjectName(QStringLiteral("resultTitle"));
    title->setAlignment(Qt::AlignHCenter);
    auto* line = new PmText(options_.subtitle.value_or(band.subtitle), Pm::text(15, {.color = Pm::alpha(ink, 0.75)}));
    line->setObjectName(QStringLiteral("resultLine"));
    line->setAlignment(Qt::AlignHCenter);
    // rise wraps each of the three lines in a Pop, and the Pops go into the column in that order.
    for (Pop* p : rise({emoji, title, line}, content)) col->addWidget(p);
    col->addSpacing(24);

    // The score card.
    auto* inside = new QWidget;
    auto* row = new QHBoxLayout(inside);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* centre = new QWidget;
    auto* cc = new QVBoxLayout(centre);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(0);
    cc->addStretch(1);
    auto* count = new CountUp(score_, Pm::text(24, {.color = ink, .height = 1.1, .weight = 800}));
    count->setObjectName(QStringLiteral("resultScore"));
    count->setAlignment(Qt::AlignHCenter);
    cc->addWidget(count, 0, Qt::AlignHCenter);
    auto* word = new PmText(QStringLiteral("score"), Pm::text(10, {.color = Pm::alpha(ink, 0.7)}));
    word->setAlignment(Qt::AlignHCenter);
    word->setWrap(false);
    cc->addWidget(word, 0, Qt::AlignHCenter);
    cc->addStretch(1);
    // The ring's fill is the shown score as a fraction. For example, 78 fills 0.78 of the ring.
    auto* ring = new PmRing(score_ / 100.0, {.size = 84, .colour = Pm::green, .track = dark ? Pm::alpha(Pm::white, 0.15) : QColor::fromRgba(0xFFEEE7F9), .child = centre});
    ring->setObjectName(QStringLiteral("resultRing"));
    row->addWidget(ring, 0, Qt::AlignVCenter);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    // The rows stand together in the middle of the ring's height: no gap opens between them.
    rows->addStretch(1);
    for (QWidget* r : options_.rows) {
        rows->addWidget(r);
        rows->addSpacing(8);
    }
    xpHolder_ = new QWidget;
    auto* xs = new QStackedLayout(xpHolder_);
    // The spinner and the count share this stack and only the current one shows, so swapping them
    // keeps the row's place.
    xs->setStackingMode(QStackedLayout::StackOne);
    auto* xpRow = new ResultRow(QStringLiteral("⭐  Experience"), {.valueWidget = xpHolder_, .dark = dark});
    xpRow->setObjectName(QStringLiteral("resultXp"));
    rows->addWidget(xpRow);
    rows->addStretch(1);
    row->addLayout(rows, 1);
    QWidget* card = dark ? static_cast<QWidget*>(new Glass(inside, {.padding = {14, 14, 14, 14}}))
                         : static_cast<QWidget*>(new PmCard(inside, {.padding = {16, 16, 16, 16}, .radius = 22}));
    card->setObjectName(QStringLiteral("resultCard"));
    col->addWidget(new Pop(card, 0));
    col->addStretch(1);
    col->addSpacing(24);

    if (options_.onAgain) {
        // The callback is copied into the lambda, so the button does not reach back through this.
        auto again = options_.onAgain;
        auto* b = new PmButton(QStringLiteral("Play again"), [again] { again(); }, {.warm = true});
        b->setObjectName(QStringLiteral("playAgain"));
        col->addWidget(b);
        col->addSpacing(8);
    }
    // Done pops this page from its navigator, when it has one. The QPointer makes a tap that lands
    // after the result has gone do nothing.
    QPointer<GameResult> self(this);
    auto done = [self] {
        if (!self) return;
        if (auto* nav = Navigator::of(self)) nav->pop();
    };
    QWidget* doneButton = dark ? static_cast<QWidget*>(new GmButton(QStringLiteral("Done"), done, {.dark = true}))
                               : static_cast<QWidget*>(new PmButton(QStringLiteral("Done"), done, {.ghost = true}));
    doneButton->setObjectName(QStringLiteral("resultDone"));
    col->addWidget(doneButton);

    showXp();
    if (band.confetti) {
        // The confetti is a child laid over the whole result. raise puts it above the siblings
        // made before it.
        auto* confetti = new Confetti(this, 60);
        confetti->raise();
    }
}

// The spinner and the count are each created once and kept in the stack. A later value updates the
// existing count with setValue instead of adding another.
void GameResult::showXp() {
    auto* stack = static_cast<QStackedLayout*>(xpHolder_->layout());
    if (!xp_) {
        if (!xpSpinner_) {
            xpSpinner_ = new PmSpinner(options_.dark ? Pm::white : Pm::purple, 18, 2.4);
            stack->addWidget(xpSpinner_);
        }
        stack->setCurrentWidget(xpSpinner_);
        return;
    }
    if (!xpCount_) {
        xpCount_ = new CountUp(*xp_, Pm::text(14.5, {.color = options_.dark ? Pm::amber : Pm::coral, .weight = 800}),
                               {.prefix = QStringLiteral("+"), .suffix = QStringLiteral(" XP")});
        xpCount_->setObjectName(QStringLiteral("resultXpValue"));
        stack->addWidget(xpCount_);
    } else {
        xpCount_->setValue(*xp_);
    }
    stack->setCurrentWidget(xpCount_);
}

void GameResult::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // started_ keeps a second show, after the page was hidden, from posting the score again.
    if (started_) return;
    started_ = true;
    if (options_.send) post();
}

// Sends the shown, rounded score, not the raw one. On success, xp_ comes from the reply's "xp"
// field. On failure, xp_ becomes 0 so the spinner gives way, and a toast shows the server's
// message or kSaveFailed.
void GameResult::post() {
    Json body = Json::object();
    body["game"] = ss(options_.game);
    body["score"] = score_;
    pmStart<Json>(
        this, Api::I().post(QStringLiteral("/api/games/result"), std::move(body)),
        [this](Json reply) {
            xp_ = asInt(field(asMap(reply), "xp"));
            showXp();
        },
        [this](const QString& message) {
            xp_ = 0;
            showXp();
            pmToast(this, message.isEmpty() ? kSaveFailed : message, true);
        });
}
