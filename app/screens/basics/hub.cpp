/*
 * Loads /api/basics through a GameFrame and builds one Hub from the topic list. Each later reload
 * goes through the frame's renew hook into Hub::render, which counts finished topics and points
 * the hero button at the first unfinished one. It also reuses each TopicCard by topic id and lays
 * the cards out two to a row. Tapping a card or the hero button pushes a BasicsTopicScreen through
 * the Navigator. A single opening_ flag drops further taps until that screen finishes. Its return,
 * or a replacement topic closing, calls reload, which fetches the list again.
 */
#include "app/screens/basics/hub.h"

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/basics/topic.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/ui/retire.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

using namespace kit;

// Row i pops in 60 ms plus 25 ms for each index, up to 360 ms. The index passed in is the row's
// first item, so the third row (i = 4) waits 160 ms, and from i = 12 on every row waits 360 ms.
int BasicsHubScreen::rowDelay(int i) { return std::min(60 + 25 * i, 360); }

// A non-number is shown as its text. A number is rounded, and any negative result, including the
// -1 fallback, shows nothing.
QString BasicsHubScreen::cornerText(const Json& n) {
    if (!n.is_number()) return str(n);
    const qint64 count = asRounded(n, -1);
    return count < 0 ? QString() : QString::number(count);
}

namespace {

// Only a real JSON true counts as done; 1 or "true" leaves the topic open.
bool isDone(const Json& t) { return field(t, "done").is_boolean() && field(t, "done").get<bool>(); }

// One topic's card, built once; render() shows a new state of it.
class TopicCard : public PmCard {
public:
    // Builds the fixed parts once. The tile is added by the first render(), and the best chip is
    // added only when a best score first appears.
    explicit TopicCard(std::function<void()> onTap) : PmCard(nullptr, {.padding = {14, 14, 14, 14}, .onTap = std::move(onTap), .radius = 22}) {
        setCursor(Qt::PointingHandCursor);
        column()->setSpacing(6);
        auto* top = new QHBoxLayout;
        tileRow_ = new QHBoxLayout;
        tileRow_->setContentsMargins(0, 0, 0, 0);
        top->addLayout(tileRow_);
        top->addStretch(1);
        corner_ = pmText({}, Pm::text(11, {.color = Pm::muted, .weight = 800}), QStringLiteral("basics.corner"));
        corner_->setWrap(false);
        top->addWidget(corner_, 0, Qt::AlignTop);
        column()->addLayout(top);
        title_ = pmText({}, Pm::text(15, {.weight = 800}), QStringLiteral("basics.cardTitle"));
        column()->addWidget(title_);
        about_ = pmText({}, Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("basics.cardAbout"));
        column()->addWidget(about_);
        sample_ = pmText({}, Pm::display(13, {.color = Pm::purple, .weight = 700}), QStringLiteral("basics.cardSample"));
        sample_->setMaxLines(2);
        column()->addWidget(sample_);
        bestRow_ = new QHBoxLayout;
        bestRow_->addStretch(1);
        column()->addLayout(bestRow_);
        column()->addStretch(1);
    }

    void render(const Json& t) {
        const QString id = str(field(t, "id"));
        const bool done = isDone(t);
        setObjectName(QStringLiteral("basics.card.") + id);
        setProperty("done", done);
        // The tile's emoji is fixed when it is made: another emoji makes another tile.
        const QString emoji = str(field(t, "emoji"), QStringLiteral("✨"));
        // A new emoji retires the old tile and builds a new one in the same row.
        if (!tile_ || emoji != emoji_) {
            pmRetire(tile_);
            tile_ = new PmTile(emoji, Pm::lilac, {.side = 50, .radius = 16, .emojiSize = 26});
            tileRow_->addWidget(tile_, 0, Qt::AlignTop);
            emoji_ = emoji;
        }
        // The fill and the corner are set on every render, so a topic that is no longer done goes
        // back to lilac and its count.
        tile_->setFill(done ? Pm::mint : Pm::lilac);
        corner_->setText(done ? QStringLiteral("✓") : BasicsHubScreen::cornerText(field(t, "n")));
        corner_->setColor(done ? Pm::deepGreen : Pm::muted);
        title_->setText(str(field(t, "title")));
        about_->setText(str(field(t, "about")));
        const QString sample = asStrings(field(t, "sample")).join(QStringLiteral(" · "));
        sample_->setText(sample);
        // An empty sample is hidden so it leaves no blank gap in the card.
        sample_->setVisible(!sample.isEmpty());
        const qint64 best = asInt(field(t, "best"));
        // The chip is created on the first positive best and kept afterwards. If best later drops
        // to zero, the chip is hidden rather than deleted.
        if (best > 0 && !best_) {
            best_ = new GmChip({}, {.background = Pm::mint, .ink = Pm::deepGreen, .padding = {9, 4, 9, 4}, .fontSize = 10.5});
            best_->setObjectName(QStringLiteral("basics.best"));
            bestRow_->insertWidget(0, best_);
        }
        if (best_) {
            best_->setText(QStringLiteral("★ %1").arg(best));
            best_->setVisible(best > 0);
        }
    }

private:
    QHBoxLayout* tileRow_;
    QPointer<PmTile> tile_;
    QString emoji_;
    PmText* corner_;
    PmText* title_;
    PmText* about_;
    PmText* sample_;
    QHBoxLayout* bestRow_;
    GmChip* best_ = nullptr;
};

// The hub, built once: a reload's topics go through render(), which keeps the cards of the
// topics still listed (and with them the scroll and the focus) and makes those of new ones.
class Hub : public QWidget {
public:
    // The frame hands in reload; the Hub calls it after a topic screen returns and when a
    // replacement topic closes.
    Hub(std::vector<Json> topics, std::function<void()> reload) : reload_(std::move(reload)) {
        setObjectName(QStringLiteral("basics.hub"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* page = new GmScreen(nullptr, {.dark = false});
        outer->addWidget(page);
        count_ = new GmChip({});
        count_->setObjectName(QStringLiteral("basics.doneCount"));
        page->column()->addWidget(new GmTopBar(QStringLiteral("Basics"), {.chip = count_}));
        auto* scroll = new FillScroll({}, {.padding = {16, 4, 16, 24}});
        scroll->setObjectName(QStringLiteral("basics.hubList"));
        col_ = scroll->column();
        col_->setSpacing(12);

        hero_ = new PmCard(nullptr, {.padding = {18, 18, 18, 18}, .colour = Pm::night, .radius = 22});
        hero_->setObjectName(QStringLiteral("basics.hero"));
        hero_->column()->setSpacing(8);
        hero_->column()->addWidget(new PmLabel(QStringLiteral("Start here"), Pm::amber));
        hero_->column()->addWidget(pmText(QStringLiteral("French from A, B, C"), Pm::display(24, {.color = Pm::white}), QStringLiteral("basics.heroTitle")));
        hero_->column()->addWidget(pmText(QStringLiteral("Letters, sounds, numbers, the time, the calendar and your first everyday words. Tap anything to hear "
                                                         "it, say it back, then play the quiz."),
                                          Pm::text(14, {.color = Pm::alpha(Pm::white, 0.88)}), QStringLiteral("basics.heroText")));
        col_->addWidget(new Pop(hero_, 0));
        col_->addStretch(1);
        page->column()->addWidget(scroll, 1);

        // After a next-topic chip the opened topic's wait has ended; its replacement closing is told here.
        connect(&BasicsFollowUps::I(), &BasicsFollowUps::replacementClosed, this, [this] {
            if (reload_) reload_();
        });
        render(std::move(topics));
    }

    // done counts the finished topics, and next is the first unfinished one in list order. For
    // [done, open, open], done is 1 and next is the second topic, so the button reads "Continue:
    // …". With every topic done, next stays null.
    void render(std::vector<Json> topics) {
        topics_ = std::move(topics);
        int done = 0;
        const Json* next = nullptr;
        for (const Json& t : topics_) {
            if (isDone(t)) ++done;
            else if (!next) next = &t;
        }
        count_->setText(QStringLiteral("%1 of %2").arg(done).arg(topics_.size()));
        renderHero(next, done);
        renderCards();
    }

private:
    // The button is made the first time there is a next topic, and after that only its label
    // changes. It is hidden, not removed, once all topics are done. Its tap reads nextId_ at that
    // moment, so it always opens the current next topic.
    void renderHero(const Json* next, int done) {
        if (next) {
            nextId_ = str(field(*next, "id"));
            const QString label = (done == 0 ? QStringLiteral("Begin") : QStringLiteral("Continue")) + QStringLiteral(": ") + str(field(*next, "emoji")) +
                                  QLatin1Char(' ') + str(field(*next, "title"));
            if (!go_) {
                QPointer<Hub> self(this);
                go_ = new PmButton(label,
                                   [self] {
                                       if (self) self->open(self->nextId_);
                                   },
                                   {.warm = true});
                go_->setObjectName(QStringLiteral("basics.heroButton"));
                hero_->column()->addSpacing(6);
                hero_->column()->addWidget(go_);
            }
            go_->setLabel(label);
        }
        if (go_) go_->setVisible(next != nullptr);
    }

    // Rows of two, kept by their place; cards kept by topic id, a topic listed twice keeping
    // one card per listing.
    void renderCards() {
        // A card that moves to another row is reparented, which takes its focus away.
        const PmFocusHandoff handoff(this);
        QHash<QString, TopicCard*> kept;
        std::vector<TopicCard*> order;
        for (const Json& t : topics_) {
            QString key = str(field(t, "id"));
            while (kept.contains(key)) key += QLatin1Char('+');
            // take() removes the card from cards_, so what is left there afterwards belongs to
            // topics no longer listed.
            TopicCard* card = cards_.take(key);
            if (!card) {
                QPointer<Hub> self(this);
                const QString id = str(field(t, "id"));
                card = new TopicCard([self, id] {
                    if (self) self->open(id);
                });
            }
            card->render(t);
            kept.insert(key, card);
            order.push_back(card);
        }
        // Rows round up: 5 cards need 3 rows.
        const int rows = int(order.size() + 1) / 2;
        while (int(rows_.size()) < rows) {
            // i is the index of the row's first card; it names the row and sets its pop delay.
            const int i = int(rows_.size()) * 2;
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("basics.hubRow.%1").arg(i));
            auto* grid = new QGridLayout(row);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(12);
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 1);
            auto* empty = new QWidget;  // an empty column would give its gap to the card
            empty->setObjectName(QStringLiteral("basics.hubGap"));
            grid->addWidget(empty, 0, 1);
            auto* pop = new Pop(row, BasicsHubScreen::rowDelay(i));
            pop->setObjectName(QStringLiteral("basics.hubPop.%1").arg(i));
            // Rows go in just before the trailing stretch added in the constructor, so they stay
            // below the hero and above the free space.
            col_->insertWidget(col_->count() - 1, pop);
            rows_.push_back({pop, grid, empty});
        }
        // Card i goes to row i / 2, column i % 2; card 4 lands in row 2, column 0.
        for (size_t i = 0; i < order.size(); ++i) {
            const Row& r = rows_[i / 2];
            QLayoutItem* at = r.grid->itemAtPosition(0, int(i % 2));
            // A card already in its cell is left alone, so it is not reparented and keeps its
            // focus.
            if (at && at->widget() == order[i]) continue;
            // The gap widget gives up column 1 when a real card takes that column.
            if (at && at->widget() == r.empty) {
                r.grid->removeWidget(r.empty);
                r.empty->hide();
            }
            // The card is detached from its old grid first, so it never sits in two layouts.
            if (QWidget* holder = order[i]->parentWidget(); holder && holder->layout()) holder->layout()->removeWidget(order[i]);
            r.grid->addWidget(order[i], 0, int(i % 2));
        }
        for (TopicCard* gone : std::as_const(cards_)) delete gone;
        cards_ = kept;
        while (int(rows_.size()) > rows) {
            // The cards in trailing rows have already been moved up or deleted, so deleting the
            // pop removes only the empty row.
            delete rows_.back().pop;
            rows_.pop_back();
        }
        // The last row of an odd count keeps its right half empty.
        if (!rows_.empty()) {
            const Row& last = rows_.back();
            const bool odd = order.size() % 2 == 1;
            QLayoutItem* right = last.grid->itemAtPosition(0, 1);
            // The gap goes back into column 1 if a card left it, keeping the odd card at half
            // width.
            if (odd && (!right || right->widget() != last.empty)) last.grid->addWidget(last.empty, 0, 1);
            last.empty->setVisible(odd);
        }
        handoff.settle();
    }

    void open(const QString& id) {
        // opening_ is cleared in both callbacks below, so the hub takes taps again whether the
        // push succeeds or fails.
        if (opening_) return;  // a second tap while the topic opens
        Navigator* nav = Navigator::of(this);
        // With no Navigator above the hub, the tap does nothing and opening_ stays false.
        if (!nav) return;
        opening_ = true;
        // Back from the topic, or failed to show it: the hub takes taps again, and a failure shows.
        pmStart<Json>(
            this, nav->push(new BasicsTopicScreen(id)),
            [this](const Json&) {
                opening_ = false;
                if (reload_) reload_();
            },
            [this](const QString& message) {
                opening_ = false;
                pmToast(this, message, true);
            });
    }

    // pop owns the row widget, grid is that row's layout, and empty is the gap that holds column 1
    // when there is no card for it.
    struct Row {
        Pop* pop;
        QGridLayout* grid;
        QWidget* empty;
    };

    std::vector<Json> topics_;
    std::function<void()> reload_;
    bool opening_ = false;
    QString nextId_;
    GmChip* count_;
    QVBoxLayout* col_;
    PmCard* hero_;
    QPointer<PmButton> go_;
    // Keyed by topic id, with one '+' for each repeat listing of the same id.
    QHash<QString, TopicCard*> cards_;
    std::vector<Row> rows_;
};

}  // namespace

BasicsHubScreen::BasicsHubScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("basicsHubScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Back from a topic loads the hub again: the same hub shows the new marks.
    GameFrameOptions options{.title = QStringLiteral("Basics"), .dark = false, .bare = true};
    // Each reload passes its topics to the Hub that already exists, so existing cards, scroll
    // position and focus stay in place.
    options.renew = [](QWidget* body, const Json& data) {
        static_cast<Hub*>(body)->render(asMaps(field(data, "topics")));
        return true;
    };
    // The builder runs for the first load only. It passes the frame's reload to the Hub, which
    // calls it after a topic returns.
    frame_ = new GameFrame(
        QStringLiteral("/api/basics"), options,
        [](QWidget*, const Json& data, std::function<void()> reload) -> QWidget* { return new Hub(asMaps(field(data, "topics")), std::move(reload)); }, this);
    layout->addWidget(frame_);
}
