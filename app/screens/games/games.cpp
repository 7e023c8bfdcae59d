#include "app/screens/games/games.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/frame/nav.h"
#include "app/screens/games/live_badge.h"
#include "app/ui/start.h"
#include "app/ui/start_order.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/pull_refresh.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/ui/kit/toast.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

const QString GamesScreen::kLoadFailed = QStringLiteral("We could not load the games. Try again.");

namespace {

const QString kGamesPath = QStringLiteral("/api/games");

// The emoji tiles of the grid take these in turn.
const QColor kPastels[] = {QColor::fromRgba(0xFFF1EBFF), QColor::fromRgba(0xFFFFE1D9), QColor::fromRgba(0xFFE3F7EF), QColor::fromRgba(0xFFFFF3D6)};

QString emojiOf(const Json& game) { return str(field(game, "emoji"), QStringLiteral("🎮")); }

// A label drawn as a chip: it has no action of its own, so a tap on it is a tap on the
// card that holds it, and it takes no keyboard focus.
GmChip* chip(const QString& text, GmChipOptions o, const char* name) {
    auto* c = new GmChip(text, o);
    c->setObjectName(QString::fromLatin1(name));
    c->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    c->setAttribute(Qt::WA_TransparentForMouseEvents);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

QHBoxLayout* chipRow() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    return row;
}

// The hero: a night card with the game's emoji bobbing in its lower right corner.
class HeroCard : public Pressable {
public:
    explicit HeroCard(QWidget* parent = nullptr) : Pressable(parent) {
        setObjectName(QStringLiteral("gameHero"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QWidget* emoji = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 24, 24);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, Pm::dusk);
        g.setColorAt(1, Pm::night);
        p.fillPath(box, g);
    }
    void resizeEvent(QResizeEvent*) override {
        // The emoji is cut by the bottom edge.
        if (emoji) {
            const QSize s = emoji->sizeHint();
            emoji->setGeometry(width() - s.width() - 14, height() - int(s.height() * 0.72), s.width(), s.height());
            emoji->lower();
        }
    }
};

// A grid card: keeps its "LIVE" badge in the top right corner.
class GridCard : public PmCard {
public:
    GridCard(PmCardOptions o) : PmCard(nullptr, std::move(o)) {}
    QWidget* badge = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override {
        PmCard::resizeEvent(e);
        if (badge) {
            const QSize s = badge->sizeHint();
            badge->setGeometry(width() - s.width() - 12, 12, s.width(), s.height());
            badge->raise();
        }
    }
};

}  // namespace

GamesScreen::GamesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gamesScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("gamesScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // Room at the end for the floating tab bar of the phone layout, so the last card clears it.
    column->setContentsMargins(18, 20, 18, 110);
    column->setSpacing(0);
    content_ = page;
    scroll_->setWidget(page);
    page->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    layout->addWidget(scroll_);
    QPointer<GamesScreen> self(this);
    pull_ = new PmPullRefresh(scroll_, [self]() -> QCoro::Task<void> {
        if (self) co_await self->load();
    });
    rebuild();
    // Today first: a tab not shown loads after Today's first frame.
    PmStart::whenFree(this, [this] { pmStart(this, load()); });
}

void GamesScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Pm::cream);
}

int GamesScreen::heroIndex(const std::vector<Json>& games) {
    for (size_t i = 0; i < games.size(); ++i)
        if (asInt(field(games[i], "plays")) == 0) return int(i);
    return games.empty() ? -1 : 0;
}

int GamesScreen::playedCount(const std::vector<Json>& games) {
    int n = 0;
    for (const Json& g : games)
        if (asInt(field(g, "plays")) > 0) ++n;
    return n;
}

bool GamesScreen::isLive(const Json& game) {
    const Json& live = field(game, "live");
    return live.is_boolean() && live.get<bool>();
}

QString GamesScreen::playedChip(const std::vector<Json>& games) { return QStringLiteral("%1 of %2 played").arg(playedCount(games)).arg(games.size()); }

QCoro::Task<void> GamesScreen::load() {
    QPointer<GamesScreen> self(this);
    const int mine = ++generation_;
    std::optional<QString> failure;
    std::exception_ptr fault;
    Json reply;
    try {
        Json got = co_await Api::I().get(kGamesPath);
        reply = asMap(got);
    } catch (const ApiError& e) {
        failure = e.message.isEmpty() ? kLoadFailed : e.message;
    } catch (...) {
        // Not the server's: the learner sees the failure, and whoever started the load hears of it.
        failure = kLoadFailed;
        fault = std::current_exception();
    }
    if (!self || generation_ != mine) {
        if (fault) std::rethrow_exception(fault);
        co_return;
    }
    if (failure) {
        // Once a list is shown it stays; the failure is kept without a word.
        error_ = failure;
        if (!games_) rebuild();
        if (fault) std::rethrow_exception(fault);
        co_return;
    }
    games_ = asMaps(field(reply, "games"));
    error_.reset();
    rebuild();
}

void GamesScreen::play(const QString& id) {
    // One page per tap: a second tap while a game opens or is open does nothing.
    if (opening_) return;
    opening_ = true;
    auto closed = [this] {
        opening_ = false;
        pmStart(this, load());
    };
    pmStart(this, Nav::game(this, id), closed, [this, closed](const QString& message) {
        pmToast(this, message, true);
        closed();
    });
}

void GamesScreen::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    // The old blocks may hold the button whose tap led here: they go later.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QPointer<GamesScreen> self(this);

    auto* header = new QWidget;
    auto* top = new QHBoxLayout(header);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(10);
    auto* title = new PmText(QStringLiteral("Games"), Pm::display(30));
    title->setObjectName(QStringLiteral("gamesTitle"));
    title->setMaxLines(1);
    top->addWidget(title, 1, Qt::AlignVCenter);
    if (games_ && !games_->empty()) top->addWidget(chip(playedChip(*games_), {.background = Pm::lilac, .ink = Pm::purple}, "playedChip"), 0, Qt::AlignVCenter);
    column->addWidget(header);
    column->addSpacing(6);
    auto* line = new PmText(QStringLiteral("Real French practice that feels like play. Pick one and go."), Pm::text(14, {.color = Pm::muted}));
    line->setObjectName(QStringLiteral("gamesLine"));
    column->addWidget(line);
    column->addSpacing(18);

    if (!games_ && error_) {
        auto* problem = new PmProblem(*error_, [self] {
            if (!self) return;
            self->error_.reset();
            self->rebuild();
            pmStart(self, self->load());
        });
        problem->setFixedHeight(360);
        column->addWidget(problem);
    } else if (!games_) {
        auto* box = new GmSpinner({.dark = false});
        box->setObjectName(QStringLiteral("gamesSpinner"));
        box->setFixedHeight(300);
        column->addWidget(box);
    } else {
        const std::vector<Json>& games = *games_;
        const int heroAt = heroIndex(games);
        if (heroAt >= 0) {
            auto* pop = new Pop(hero(games[size_t(heroAt)]), 0);
            pop->setObjectName(QStringLiteral("heroPop"));
            column->addWidget(pop);
            column->addSpacing(14);
        }
        // The grid: the list without the hero's own entry, two to a row.
        std::vector<const Json*> rest;
        for (size_t i = 0; i < games.size(); ++i)
            if (int(i) != heroAt) rest.push_back(&games[i]);
        for (size_t i = 0; i < rest.size(); i += 2) {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            // Halves by stretch alone, whatever the texts' natural widths.
            auto half = [](QWidget* w) {
                w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                return w;
            };
            h->addWidget(half(card(*rest[i], int(i))), 1);
            if (i + 1 < rest.size()) h->addWidget(half(card(*rest[i + 1], int(i + 1))), 1);
            else h->addWidget(half(new QWidget), 1);  // an odd count leaves the right half empty
            auto* pop = new Pop(row, rowDelay(int(i)));
            pop->setObjectName(QStringLiteral("rowPop"));
            column->addWidget(pop);
            column->addSpacing(12);
        }
        auto* pop = new Pop(examCard(), 200);
        pop->setObjectName(QStringLiteral("examPop"));
        column->addSpacing(2);
        column->addWidget(pop);
    }
    column->addStretch(1);
    // Blocks added to a list on screen show at once, not at the next turn of the loop.
    for (int i = 0; i < column->count(); ++i)
        if (QWidget* w = column->itemAt(i)->widget()) w->show();
}

QWidget* GamesScreen::hero(const Json& game) {
    auto* card = new HeroCard;
    const QString id = str(field(game, "id"));
    QPointer<GamesScreen> self(this);
    card->setOnTap([self, id] {
        if (self) self->play(id);
    });
    card->setProperty("gameId", id);
    card->setAccessibleName(str(field(game, "title")));

    auto* emoji = new PmText(emojiOf(game), Pm::text(96, {.height = 1.2}));
    emoji->setWrap(false);
    auto* bob = new Bob(emoji, card);
    bob->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->emoji = bob;

    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(0);
    auto* label = new PmLabel(asInt(field(game, "plays")) < 1 ? QStringLiteral("Try this one next") : QStringLiteral("Play again"), Pm::amber);
    label->setObjectName(QStringLiteral("heroLabel"));
    col->addWidget(label);
    col->addSpacing(8);
    auto* title = new PmText(str(field(game, "title")), Pm::display(26, {.color = Pm::white}));
    title->setObjectName(QStringLiteral("heroTitle"));
    col->addWidget(title);
    col->addSpacing(6);
    auto* blurb = new PmText(str(field(game, "blurb")), Pm::text(14, {.color = Pm::alpha(Pm::white, 0.85)}));
    blurb->setObjectName(QStringLiteral("heroBlurb"));
    // The blurb keeps to the left 68 %, laid out so that the card grows with its lines.
    auto* blurbRow = new QHBoxLayout;
    blurbRow->setSpacing(0);
    blurbRow->addWidget(blurb, 68);
    blurbRow->addStretch(32);
    col->addLayout(blurbRow);
    col->addSpacing(16);
    auto* chips = chipRow();
    chips->addWidget(chip(QStringLiteral("Play ▸"), {.background = Pm::amber, .ink = Pm::ink}, "heroPlay"));
    const GmChipOptions onDark{.background = Pm::alpha(Pm::white, 0.12), .ink = Pm::white, .bordered = true};
    const QString skill = str(field(game, "skill"));
    if (!skill.isEmpty()) chips->addWidget(chip(skill, onDark, "heroSkill"));
    if (isLive(game)) chips->addWidget(chip(QStringLiteral("🎙 live"), onDark, "heroLive"));
    chips->addStretch(1);
    col->addLayout(chips);
    col->addSpacing(36);
    return card;
}

QWidget* GamesScreen::card(const Json& game, int position) {
    auto* card = new GridCard({.padding = {14, 14, 14, 14}, .radius = 22});
    const QString id = str(field(game, "id"));
    card->setObjectName(QStringLiteral("gameCard"));
    card->setProperty("gameId", id);
    card->setProperty("position", position);
    card->setAccessibleName(str(field(game, "title")));
    QPointer<GamesScreen> self(this);
    card->setOnTap([self, id] {
        if (self) self->play(id);
    });
    auto* col = card->column();
    col->setSpacing(0);
    col->addWidget(new PmTile(emojiOf(game), kPastels[position % 4], {.side = 54, .radius = 17, .emojiSize = 28}), 0, Qt::AlignLeft);
    col->addSpacing(10);
    auto* title = new PmText(str(field(game, "title")), Pm::text(15, {.height = 1.25, .weight = 800}));
    title->setObjectName(QStringLiteral("cardTitle"));
    col->addWidget(title);
    col->addSpacing(4);
    auto* blurb = new PmText(str(field(game, "blurb")), Pm::text(12.5, {.color = Pm::muted, .height = 1.35}));
    blurb->setObjectName(QStringLiteral("cardBlurb"));
    col->addWidget(blurb);
    col->addStretch(1);
    col->addSpacing(10);
    const QString skill = str(field(game, "skill"));
    if (!skill.isEmpty()) {
        auto* c = chip(skill, {.background = Pm::lilac, .ink = Pm::purple, .padding = {10, 5, 10, 5}, .fontSize = 11, .multiline = true}, "cardSkill");
        col->addWidget(c, 0, Qt::AlignLeft);
    }
    const qint64 best = asInt(field(game, "best"));
    if (best > 0) {
        col->addSpacing(6);
        col->addWidget(
            chip(QStringLiteral("★ ") + QString::number(best), {.background = Pm::mint, .ink = Pm::deepGreen, .padding = {10, 5, 10, 5}, .fontSize = 11}, "cardBest"), 0,
            Qt::AlignLeft);
    }
    if (isLive(game)) card->badge = new LiveBadge(card);
    return card;
}

QWidget* GamesScreen::examCard() {
    QPointer<GamesScreen> self(this);
    auto* card = new PmCard(nullptr, {.padding = {16, 16, 16, 16}, .onTap = [self] {
                                          // The exam is not a game: no reload when it closes.
                                          if (self) pmStart(self, Nav::exam(self));
                                      }});
    card->setObjectName(QStringLiteral("examCard"));
    card->setAccessibleName(QStringLiteral("Try a practice exam"));
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new PmTile(QStringLiteral("🎓"), Pm::butter, {.side = 54, .radius = 17, .emojiSize = 28}), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new PmLabel(QStringLiteral("Dress rehearsal · about 25 min")));
    texts->addWidget(new PmText(QStringLiteral("Try a practice exam"), Pm::display(18)));
    texts->addWidget(new PmText(QStringLiteral("Listening, reading, writing and speaking, like exam day."), Pm::text(13, {.color = Pm::muted})));
    row->addLayout(texts, 1);
    auto* chevron = new PmText(QStringLiteral("›"), Pm::text(26, {.color = Pm::muted, .weight = 700}));
    chevron->setWrap(false);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    card->column()->addLayout(row);
    return card;
}
