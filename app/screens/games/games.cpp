#include "app/screens/games/games.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/frame/nav.h"
#include "app/screens/games/live_badge.h"
#include "app/session/state.h"
#include "app/ui/start.h"
#include "app/ui/start_order.h"
#include "app/ui/kit/focus_handoff.h"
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

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

using namespace kit;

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

void setChip(GmChip* c, const QString& text) {
    if (!text.isEmpty() && c->text() != text) c->setText(text);
    c->setVisible(!text.isEmpty());
}

}  // namespace

// The hero: a night card with the game's emoji bobbing in its lower right corner. It
// shows whichever game is put forward; a reload renders the new one into it.
class GamesScreen::Hero : public Pressable {
public:
    explicit Hero(GamesScreen* hub, QWidget* parent) : Pressable(parent) {
        setObjectName(QStringLiteral("gameHero"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QPointer<GamesScreen> self(hub);
        setOnTap([self, this] {
            if (self) self->play(property("gameId").toString());
        });
        emoji_ = new PmText(QString(), Pm::text(96, {.height = 1.2}));
        emoji_->setWrap(false);
        bob_ = new Bob(emoji_, this);
        bob_->setAttribute(Qt::WA_TransparentForMouseEvents);

        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(20, 20, 20, 20);
        col->setSpacing(0);
        label_ = new PmLabel(QString(), Pm::amber);
        label_->setObjectName(QStringLiteral("heroLabel"));
        col->addWidget(label_);
        col->addSpacing(8);
        title_ = new PmText(QString(), Pm::display(26, {.color = Pm::white}));
        title_->setObjectName(QStringLiteral("heroTitle"));
        col->addWidget(title_);
        col->addSpacing(6);
        blurb_ = new PmText(QString(), Pm::text(14, {.color = Pm::alpha(Pm::white, 0.85)}));
        blurb_->setObjectName(QStringLiteral("heroBlurb"));
        // The blurb keeps to the left 68 %, laid out so that the card grows with its lines.
        auto* blurbRow = new QHBoxLayout;
        blurbRow->setSpacing(0);
        blurbRow->addWidget(blurb_, 68);
        blurbRow->addStretch(32);
        col->addLayout(blurbRow);
        col->addSpacing(16);
        auto* chips = chipRow();
        chips->addWidget(chip(QStringLiteral("Play ▸"), {.background = Pm::amber, .ink = Pm::ink}, "heroPlay"));
        const GmChipOptions onDark{.background = Pm::alpha(Pm::white, 0.12), .ink = Pm::white, .bordered = true};
        skill_ = chip(QString(), onDark, "heroSkill");
        chips->addWidget(skill_);
        live_ = chip(QStringLiteral("🎙 live"), onDark, "heroLive");
        chips->addWidget(live_);
        chips->addStretch(1);
        col->addLayout(chips);
        col->addSpacing(36);
    }

    void render(const Json& game) {
        setProperty("gameId", str(field(game, "id")));
        setAccessibleName(str(field(game, "title")));
        const QString emoji = emojiOf(game);
        if (emoji_->text() != emoji) {
            emoji_->setText(emoji);
            placeEmoji();
        }
        label_->setLabel(asInt(field(game, "plays")) < 1 ? QStringLiteral("Try this one next") : QStringLiteral("Play again"));
        title_->setText(str(field(game, "title")));
        blurb_->setText(str(field(game, "blurb")));
        setChip(skill_, str(field(game, "skill")));
        live_->setVisible(GamesScreen::isLive(game));
    }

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
    void resizeEvent(QResizeEvent*) override { placeEmoji(); }

private:
    // The emoji is cut by the bottom edge.
    void placeEmoji() {
        const QSize s = bob_->sizeHint();
        bob_->setGeometry(width() - s.width() - 14, height() - int(s.height() * 0.72), s.width(), s.height());
        bob_->lower();
    }

    PmText* emoji_;
    Bob* bob_;
    PmLabel* label_;
    PmText* title_;
    PmText* blurb_;
    GmChip* skill_;
    GmChip* live_;
};

// A grid card: one game, kept while the game is in the list, with its "LIVE" badge in
// the top right corner while the game is live.
class GamesScreen::Card : public PmCard {
public:
    Card(GamesScreen* hub, const QString& id, QWidget* parent) : PmCard(nullptr, {.padding = {14, 14, 14, 14}, .radius = 22}, parent) {
        setObjectName(QStringLiteral("gameCard"));
        setProperty("gameId", id);
        // Halves by stretch alone, whatever the texts' natural widths.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPointer<GamesScreen> self(hub);
        setOnTap([self, id] {
            if (self) self->play(id);
        });
        auto* col = column();
        col->setSpacing(0);
        // The emoji's tile goes first, made by render().
        col->addSpacing(10);
        title_ = new PmText(QString(), Pm::text(15, {.height = 1.25, .weight = 800}));
        title_->setObjectName(QStringLiteral("cardTitle"));
        col->addWidget(title_);
        col->addSpacing(4);
        blurb_ = new PmText(QString(), Pm::text(12.5, {.color = Pm::muted, .height = 1.35}));
        blurb_->setObjectName(QStringLiteral("cardBlurb"));
        col->addWidget(blurb_);
        col->addStretch(1);
        col->addSpacing(10);
        skill_ = chip(QString(), {.background = Pm::lilac, .ink = Pm::purple, .padding = {10, 5, 10, 5}, .fontSize = 11, .multiline = true}, "cardSkill");
        col->addWidget(skill_, 0, Qt::AlignLeft);
        // The best score sits 6 px under the skill; the gap goes with it.
        bestBox_ = new QWidget;
        auto* box = new QVBoxLayout(bestBox_);
        box->setContentsMargins(0, 6, 0, 0);
        best_ = chip(QString(), {.background = Pm::mint, .ink = Pm::deepGreen, .padding = {10, 5, 10, 5}, .fontSize = 11}, "cardBest");
        box->addWidget(best_, 0, Qt::AlignLeft);
        col->addWidget(bestBox_);
    }

    void render(const Json& game, int position) {
        setProperty("position", position);
        setAccessibleName(str(field(game, "title")));
        const QString emoji = emojiOf(game);
        if (emoji != emoji_) {
            // A tile draws its emoji once: another emoji is another tile.
            emoji_ = emoji;
            auto* tile = new PmTile(emoji, kPastels[position % 4], kTile, this);
            if (tile_) {
                delete column()->replaceWidget(tile_, tile);
                delete tile_;
            } else {
                column()->insertWidget(0, tile, 0, Qt::AlignLeft);
            }
            tile_ = tile;
            tile_->show();
        }
        tile_->setFill(kPastels[position % 4]);
        title_->setText(str(field(game, "title")));
        blurb_->setText(str(field(game, "blurb")));
        setChip(skill_, str(field(game, "skill")));
        const qint64 best = asInt(field(game, "best"));
        if (best > 0) setChip(best_, QStringLiteral("★ ") + QString::number(best));
        bestBox_->setVisible(best > 0);
        const bool live = GamesScreen::isLive(game);
        if (live && !badge_) {
            badge_ = new LiveBadge(this);
            placeBadge();
            badge_->show();
        } else if (!live && badge_) {
            delete badge_;
            badge_ = nullptr;
        }
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        PmCard::resizeEvent(e);
        placeBadge();
    }

private:
    static constexpr PmTileOptions kTile{.side = 54, .radius = 17, .emojiSize = 28};

    void placeBadge() {
        if (!badge_) return;
        const QSize s = badge_->sizeHint();
        badge_->setGeometry(width() - s.width() - 12, 12, s.width(), s.height());
        badge_->raise();
    }

    std::optional<QString> emoji_;
    PmTile* tile_ = nullptr;
    PmText* title_;
    PmText* blurb_;
    GmChip* skill_;
    QWidget* bestBox_;
    GmChip* best_;
    LiveBadge* badge_ = nullptr;
};

// A grid row: its two halves, the right one an empty filler when the count is odd.
class GamesScreen::GridRow : public Pop {
public:
    GridRow(int delayMs, QWidget* parent) : Pop(new QWidget, delayMs, parent) {
        setObjectName(QStringLiteral("rowPop"));
        halves_ = new QHBoxLayout(child());
        halves_->setContentsMargins(0, 0, 0, 12);
        halves_->setSpacing(12);
        filler_ = new QWidget(child());
        filler_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // Empties the row when its halves are to change.
    void clearUnless(Card* left, Card* right) {
        if (left_ == left && right_ == right) return;
        while (QLayoutItem* item = halves_->takeAt(0)) delete item;
        left_ = right_ = nullptr;
    }

    void hold(Card* left, Card* right) {
        if (left_ == left && right_ == right && left_) return;
        halves_->addWidget(left, 1);
        halves_->addWidget(right ? static_cast<QWidget*>(right) : filler_, 1);
        filler_->setVisible(!right);
        left_ = left;
        right_ = right;
        left->show();
        if (right) right->show();
        show();
    }

private:
    QHBoxLayout* halves_;
    QWidget* filler_;
    QPointer<Card> left_, right_;
};

GamesScreen::GamesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gamesScreen"));
    reload_ = new QTimer(this);
    reload_->setSingleShot(true);
    reload_->setInterval(kReloadMs);
    connect(reload_, &QTimer::timeout, this, [this] {
        // The first load, still waiting for Today's first frame, will read the news.
        if (!PmStart::waits(this)) pmSpawn(this, load());
    });
    // A game played from Today or a lesson finished changes the plays and best scores this
    // page shows; a record that came back the same changes nothing.
    connect(&App::I(), &App::changed, this, [this](App::Changes what) {
        if (what != App::Change::None) reloadSoon();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("gamesScroll"));
    // No Tab stop of its own: Tab goes to the cards, and the list scrolls to show them.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
    auto* page = new QWidget;
    column_ = new QVBoxLayout(page);
    // Room at the end for the floating tab bar of the phone layout, so the last card clears it.
    column_->setContentsMargins(18, 20, 18, 110);
    column_->setSpacing(0);
    scroll_->setWidget(page);
    page->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    layout->addWidget(scroll_);
    QPointer<GamesScreen> self(this);
    pull_ = new PmPullRefresh(scroll_, [self]() -> QCoro::Task<void> {
        if (self) co_await self->load();
    });

    auto* header = new QWidget;
    auto* top = new QHBoxLayout(header);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(10);
    auto* title = new PmText(QStringLiteral("Games"), Pm::display(30));
    title->setObjectName(QStringLiteral("gamesTitle"));
    title->setMaxLines(1);
    top->addWidget(title, 1, Qt::AlignVCenter);
    playedChip_ = chip(QString(), {.background = Pm::lilac, .ink = Pm::purple}, "playedChip");
    playedChip_->hide();
    top->addWidget(playedChip_, 0, Qt::AlignVCenter);
    column_->addWidget(header);
    column_->addSpacing(6);
    auto* line = new PmText(QStringLiteral("Real French practice that feels like play. Pick one and go."), Pm::text(14, {.color = Pm::muted}));
    line->setObjectName(QStringLiteral("gamesLine"));
    column_->addWidget(line);
    column_->addSpacing(18);
    spinner_ = new GmSpinner({.dark = false});
    spinner_->setObjectName(QStringLiteral("gamesSpinner"));
    spinner_->setFixedHeight(300);
    column_->addWidget(spinner_);
    // The failure panel and the list go in here, one shown at a time, each made when first needed.
    column_->addStretch(1);
    render();
    // Today first: a tab not shown loads after Today's first frame.
    PmStart::whenFree(this, [this] { pmSpawn(this, load()); });
}

GamesScreen::~GamesScreen() {
    disconnect(&App::I(), nullptr, this, nullptr);
    reload_->stop();
}

void GamesScreen::reloadSoon() { reload_->start(); }

bool GamesScreen::reloadPending() const { return reload_->isActive(); }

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
        if (!games_) render();
        if (fault) std::rethrow_exception(fault);
        co_return;
    }
    games_ = asMaps(field(reply, "games"));
    error_.reset();
    render();
}

void GamesScreen::play(const QString& id) {
    // One page per tap: a second tap while a game opens or is open does nothing.
    if (opening_) return;
    opening_ = true;
    auto closed = [this] {
        opening_ = false;
        pmSpawn(this, load());
    };
    pmStart(this, Nav::game(this, id), closed, [this, closed](const QString& message) {
        pmToast(this, message, true);
        closed();
    });
}

void GamesScreen::render() {
    const bool listed = games_ && !games_->empty();
    if (listed) setChip(playedChip_, playedChip(*games_));
    playedChip_->setVisible(listed);
    spinner_->setVisible(!games_ && !error_);
    renderProblem();
    // Once a list is shown it stays.
    if (!games_) return;
    if (!heroPop_) buildList();
    renderList();
}

void GamesScreen::renderProblem() {
    const bool failed = !games_ && error_;
    if (failed && problem_ && problem_->message() != *error_) {
        // Another message is another panel. The old one may hold the button whose tap led here.
        problem_->hide();
        problem_->deleteLater();
        problem_ = nullptr;
    }
    if (failed && !problem_) {
        QPointer<GamesScreen> self(this);
        problem_ = new PmProblem(*error_, [self] {
            if (!self) return;
            self->error_.reset();
            self->render();
            pmSpawn(self, self->load());
        });
        problem_->setFixedHeight(360);
        column_->insertWidget(column_->count() - 1, problem_);
    }
    if (problem_) problem_->setVisible(failed);
}

void GamesScreen::buildList() {
    const int at = column_->count() - 1;  // before the closing stretch
    hero_ = new Hero(this, nullptr);
    heroPop_ = new Pop(hero_, 0);
    heroPop_->setObjectName(QStringLiteral("heroPop"));
    column_->insertWidget(at, heroPop_);
    heroGap_ = new QSpacerItem(0, 14, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column_->insertItem(at + 1, heroGap_);
    // The grid's rows go here, each followed by 12 px.
    column_->insertSpacing(at + 2, 2);
    rows_ = std::make_unique<PmKeyedRows<GridRow>>(column_, heroGap_);
    examPop_ = new Pop(examCard(), 200);
    examPop_->setObjectName(QStringLiteral("examPop"));
    column_->insertWidget(at + 3, examPop_);
    heroPop_->show();
    examPop_->show();
}

void GamesScreen::renderList() {
    const std::vector<Json>& games = *games_;
    const int heroAt = heroIndex(games);
    if (heroAt >= 0) hero_->render(games[size_t(heroAt)]);
    heroPop_->setVisible(heroAt >= 0);
    heroGap_->changeSize(0, heroAt >= 0 ? 14 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column_->invalidate();
    // The grid: the list without the hero's own entry.
    std::vector<const Json*> rest;
    for (size_t i = 0; i < games.size(); ++i)
        if (int(i) != heroAt) rest.push_back(&games[i]);
    renderGrid(rest);
}

void GamesScreen::renderGrid(const std::vector<const Json*>& rest) {
    // Cards kept by game id (an id the list repeats has a card per time); those whose games
    // went leave, a focused one handing the focus on to the card that takes its place.
    QStringList keys;
    for (const Json* game : rest) keys << str(field(*game, "id"));
    cards_.sync(
        keys,
        [&](qsizetype i) {
            auto* card = new Card(this, str(field(*rest[size_t(i)], "id")), scroll_->widget());
            card->render(*rest[size_t(i)], int(i));
            return card;
        },
        [&](Card* card, qsizetype i) { card->render(*rest[size_t(i)], int(i)); });
    // A card that moves to another row is reparented, which takes the focus from it: it gets it back.
    const PmFocusHandoff handoff(scroll_->widget());
    const std::vector<Card*> wanted = cards_.rows();
    const qsizetype rowCount = qsizetype(wanted.size() + 1) / 2;
    QStringList places;
    for (qsizetype r = 0; r < rowCount; ++r) places << QString::number(r);
    // Out of the rows that change first, so that no card is in two layouts at once.
    for (qsizetype r = 0; r < rows_->size(); ++r) {
        Card* left = r < rowCount ? wanted[size_t(2 * r)] : nullptr;
        Card* right = r < rowCount && size_t(2 * r + 1) < wanted.size() ? wanted[size_t(2 * r + 1)] : nullptr;
        rows_->at(r)->clearUnless(left, right);
    }
    // New rows first; rows no longer wanted only once their cards have moved out.
    auto syncRows = [&] {
        rows_->sync(
            places, [&](qsizetype r) { return new GridRow(rowDelay(int(2 * r)), scroll_->widget()); }, [](GridRow*, qsizetype) {});
    };
    if (rowCount > rows_->size()) syncRows();
    for (qsizetype r = 0; r < rowCount; ++r) rows_->at(r)->hold(wanted[size_t(2 * r)], size_t(2 * r + 1) < wanted.size() ? wanted[size_t(2 * r + 1)] : nullptr);
    if (rowCount < rows_->size()) syncRows();
    // Tab follows the grid as shown: the cards in their order, each row with those it holds.
    cards_.retab();
    rows_->retab();
    handoff.settle();
}

QWidget* GamesScreen::examCard() {
    QPointer<GamesScreen> self(this);
    auto* card = new PmCard(nullptr, {.padding = {16, 16, 16, 16}, .onTap = [self] {
                                          // The exam is not a game: no reload when it closes.
                                          if (self) pmSpawn(self, Nav::exam(self));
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
