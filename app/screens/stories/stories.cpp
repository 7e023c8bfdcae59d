/*
 * Shows the town stories list inside a GameFrame that loads /api/stories. The first reply builds a
 * StoryList from its "stories". Later replies, such as the reload after coming back from a story,
 * go through the frame's renew hook to the same StoryList. StoryList groups the stories under
 * level labels in kLevels order. It keeps one row per key ("level:…" or "story:…") through
 * PmKeyedRows::sync, so a card that already exists is re-rendered in place rather than rebuilt.
 * Tapping a card asks ItemOpener to open that story through Nav::story.
 */
#include "app/screens/stories/stories.h"

#include "app/base/async.h"
#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/item_opener.h"
#include "app/screens/frame/nav.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/keyed_rows.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace kit;

namespace {

// Above a level's label, beyond the column's spacing.
constexpr int kGroupGap = 8;

// The order here sets the order of the groups. A story whose "level" is not one of these gets no
// row, though it still counts in the header's total.
const QStringList kLevels{QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("C1")};

// Only a JSON boolean true counts as read. Any other value of "done", such as a string or a
// number, counts as not read.
bool isDone(const Json& s) { return field(s, "done").is_boolean() && field(s, "done").get<bool>(); }

// One story of the list: its emoji, titles, summary and whether it was read. Built once
// per story; render() shows a new state of it.
class StoryCard : public PmCard {
public:
    // The card's tap runs onTap, which StoryList binds to opening this card's story id.
    explicit StoryCard(std::function<void()> onTap) : PmCard(nullptr, {.padding = {14, 14, 14, 14}, .onTap = std::move(onTap), .radius = 22}) {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        emoji_ = new PmText({}, Pm::text(34, {.height = 1.1}));
        emoji_->setWrap(false);
        emoji_->setObjectName(QStringLiteral("stories.emoji"));
        row->addWidget(emoji_, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto add = [texts](const Pm::TextStyle& st, const char* name) {
            auto* w = new PmText({}, st);
            w->setObjectName(QString::fromLatin1(name));
            texts->addWidget(w);
            return w;
        };
        titleFr_ = add(Pm::display(17, {.weight = 700}), "stories.titleFr");
        titleEn_ = add(Pm::text(12.5, {.color = Pm::muted}), "stories.titleEn");
        summary_ = add(Pm::text(12.5), "stories.summary");
        read_ = new GmChip(QStringLiteral("✓ read"), {.background = Pm::mint, .ink = Pm::deepGreen, .padding = {9, 4, 9, 4}, .fontSize = 10.5});
        read_->setObjectName(QStringLiteral("stories.read"));
        // The gap above the chip is there only with the chip.
        readGap_ = new QSpacerItem(0, 2, QSizePolicy::Minimum, QSizePolicy::Fixed);
        texts->addItem(readGap_);
        auto* l = new QHBoxLayout;
        l->addWidget(read_);
        l->addStretch(1);
        texts->addLayout(l);
        texts_ = texts;
        row->addLayout(texts, 1);
        column()->addLayout(row);
    }

    void render(const Json& s) {
        // The object name carries the story id, so each card can be found by its story.
        setObjectName(QStringLiteral("stories.card.") + str(field(s, "id")));
        const QString emoji = str(field(s, "emoji"));
        // A story without an emoji shows the book emoji.
        emoji_->setText(emoji.isEmpty() ? QStringLiteral("📖") : emoji);
        titleFr_->setText(str(field(s, "title_fr")));
        titleEn_->setText(str(field(s, "title_en")));
        const QString summary = str(field(s, "summary"));
        summary_->setText(summary);
        // An empty summary is hidden so it takes no line and no spacing.
        summary_->setVisible(!summary.isEmpty());
        const bool read = isDone(s);
        read_->setVisible(read);
        // Resizing the spacer alone does not move anything; invalidating the layout makes it pick
        // up the new 2 or 0 pixel height.
        readGap_->changeSize(0, read ? 2 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        texts_->invalidate();
    }

private:
    PmText* emoji_;
    PmText* titleFr_;
    PmText* titleEn_;
    PmText* summary_;
    GmChip* read_;
    QSpacerItem* readGap_;
    QVBoxLayout* texts_;
};

class StoryList : public QWidget {
public:
    // reload_ is kept for ItemOpener, which is built from it below.
    StoryList(std::vector<Json> stories, std::function<void()> reload) : reload_(std::move(reload)) {
        setObjectName(QStringLiteral("stories.list"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* page = new GmScreen(nullptr, {.dark = false});
        outer->addWidget(page);
        count_ = new GmChip({});
        count_->setObjectName(QStringLiteral("stories.count"));
        page->column()->addWidget(new GmTopBar(QStringLiteral("Town stories"), {.chip = count_}));
        auto* scroll = new FillScroll({}, {.padding = {16, 4, 16, 24}});
        scroll->setObjectName(QStringLiteral("stories.scroll"));
        col_ = scroll->column();
        col_->setSpacing(10);
        auto* intro = new PmText(QStringLiteral("Short stories about your neighbours in Parlemontier. Listen while the words light up, tap any word for "
                                                "its meaning, then answer three questions."),
                                 Pm::text(13, {.color = Pm::muted, .weight = 600}));
        intro->setObjectName(QStringLiteral("stories.intro"));
        col_->addWidget(intro);
        // Rows are placed from index 1, so the intro stays on top and this stretch ends up under
        // the last row, keeping a short list at the top.
        col_->addStretch(1);
        rows_ = PmKeyedRows<QWidget>(col_, 1);  // under the intro
        page->column()->addWidget(scroll, 1);
        renew(std::move(stories));
    }

    // The list from a new reply, shown as it was left: its cards keep their place, scroll and focus.
    void renew(std::vector<Json> stories) {
        stories_ = std::move(stories);
        // The header counts read stories over all stories in the reply. With 5 stories of which 2
        // are read, it shows "2 of 5".
        int done = 0;
        for (const Json& s : stories_)
            if (isDone(s)) ++done;
        count_->setText(QStringLiteral("%1 of %2").arg(done).arg(stories_.size()));
        // Under the intro, the level labels and the story cards kept by key, in the reply's order.
        std::vector<const Json*> items;  // null for a level's label
        QStringList keys;
        QStringList levels;
        for (const QString& level : kLevels) {
            std::vector<const Json*> group;
            for (const Json& s : stories_)
                if (str(field(s, "level")) == level) group.push_back(&s);
            // A level with no stories gets no label.
            if (group.empty()) continue;
            keys << QStringLiteral("level:") + level;
            items.push_back(nullptr);
            levels << level;
            for (const Json* s : group) {
                keys << QStringLiteral("story:") + str(field(*s, "id"));
                items.push_back(s);
                levels << level;
            }
        }
        // The card's tap holds a QPointer, so a tap that arrives after the list is gone does
        // nothing.
        QPointer<StoryList> self(this);
        rows_.sync(
            keys,
            [&](qsizetype i) -> QWidget* {
                if (!items[size_t(i)]) return levelLabel(levels[i]);
                const QString id = str(field(*items[size_t(i)], "id"));
                auto* card = new StoryCard([self, id] {
                    if (self) self->open(id);
                });
                card->render(*items[size_t(i)]);
                return card;
            },
            [&](QWidget* row, qsizetype i) {
                if (items[size_t(i)]) static_cast<StoryCard*>(row)->render(*items[size_t(i)]);
            });
    }

private:
    // A level's label with the gap above it that sets its group apart.
    static QWidget* levelLabel(const QString& level) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("stories.level.") + level);
        auto* l = new QVBoxLayout(box);
        // The top margin sets each level's group apart, on top of the column's own 10 px spacing.
        l->setContentsMargins(0, kGroupGap, 0, 0);
        auto* label = new PmLabel(QStringLiteral("Level ") + level);
        label->setObjectName(QStringLiteral("stories.levelLabel"));
        l->addWidget(label);
        return box;
    }

    void open(const QString& id) {
        opener_.open([this, id] { return Nav::story(this, id); });
    }

    std::vector<Json> stories_;
    std::function<void()> reload_;
    // opener_ is declared after reload_, so reload_ already holds the moved-in function when
    // opener_ is built from it.
    ItemOpener opener_{this, reload_};
    GmChip* count_;
    QVBoxLayout* col_;
    PmKeyedRows<QWidget> rows_;
};

}  // namespace

// Wraps the list in a GameFrame with no frame chrome ("bare") on a light page.
StoriesScreen::StoriesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("storiesScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Back from a story loads the list again: the same body shows what was read.
    GameFrameOptions options{.title = QStringLiteral("Town stories"), .dark = false, .bare = true};
    // The body passed here is the StoryList built by the factory below. It gets the new stories
    // instead of being replaced, so its cards, scroll and focus stay.
    options.renew = [](QWidget* body, const Json& data) {
        static_cast<StoryList*>(body)->renew(asMaps(field(data, "stories")));
        return true;
    };
    frame_ = new GameFrame(
        QStringLiteral("/api/stories"), options,
        [](QWidget*, const Json& data, std::function<void()> reload) -> QWidget* { return new StoryList(asMaps(field(data, "stories")), std::move(reload)); }, this);
    layout->addWidget(frame_);
}
