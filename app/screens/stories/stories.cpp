#include "app/screens/stories/stories.h"

#include "app/base/async.h"
#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/frame/nav.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QStringList kLevels{QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("C1")};

bool isDone(const Json& s) { return field(s, "done").is_boolean() && field(s, "done").get<bool>(); }

class StoryList : public QWidget {
public:
    StoryList(std::vector<Json> stories, std::function<void()> reload) : stories_(std::move(stories)), reload_(std::move(reload)) {
        setObjectName(QStringLiteral("stories.list"));
        int done = 0;
        for (const Json& s : stories_)
            if (isDone(s)) ++done;
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* page = new GmScreen(nullptr, {.dark = false});
        outer->addWidget(page);
        auto* chip = new GmChip(QStringLiteral("%1 of %2").arg(done).arg(stories_.size()));
        chip->setObjectName(QStringLiteral("stories.count"));
        page->column()->addWidget(new GmTopBar(QStringLiteral("Town stories"), {.chip = chip}));
        auto* scroll = new FillScroll({}, {.padding = {16, 4, 16, 24}});
        scroll->setObjectName(QStringLiteral("stories.scroll"));
        QVBoxLayout* col = scroll->column();
        col->setSpacing(10);
        auto* intro = new PmText(QStringLiteral("Short stories about your neighbours in Parlemontier. Listen while the words light up, tap any word for "
                                                "its meaning, then answer three questions."),
                                 Pm::text(13, {.color = Pm::muted, .weight = 600}));
        intro->setObjectName(QStringLiteral("stories.intro"));
        col->addWidget(intro);
        for (const QString& level : kLevels) {
            std::vector<const Json*> group;
            for (const Json& s : stories_)
                if (str(field(s, "level")) == level) group.push_back(&s);
            if (group.empty()) continue;
            col->addSpacing(8);
            auto* label = new PmLabel(QStringLiteral("Level ") + level);
            label->setObjectName(QStringLiteral("stories.level.") + level);
            col->addWidget(label);
            for (const Json* s : group) col->addWidget(card(*s));
        }
        col->addStretch(1);
        page->column()->addWidget(scroll, 1);
    }

private:
    QWidget* card(const Json& s) {
        const QString id = str(field(s, "id"));
        QPointer<StoryList> self(this);
        auto* c = new PmCard(nullptr, {.padding = {14, 14, 14, 14},
                                       .onTap =
                                           [self, id] {
                                               if (self) self->open(id);
                                           },
                                       .radius = 22});
        c->setObjectName(QStringLiteral("stories.card.") + id);
        c->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        const QString emoji = str(field(s, "emoji"));
        auto* e = new PmText(emoji.isEmpty() ? QStringLiteral("📖") : emoji, Pm::text(34, {.height = 1.1}));
        e->setWrap(false);
        e->setObjectName(QStringLiteral("stories.emoji"));
        row->addWidget(e, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto add = [texts](const QString& t, const Pm::TextStyle& st, const char* name) {
            auto* w = new PmText(t, st);
            w->setObjectName(QString::fromLatin1(name));
            texts->addWidget(w);
        };
        add(str(field(s, "title_fr")), Pm::display(17, {.weight = 700}), "stories.titleFr");
        add(str(field(s, "title_en")), Pm::text(12.5, {.color = Pm::muted}), "stories.titleEn");
        const QString summary = str(field(s, "summary"));
        if (!summary.isEmpty()) add(summary, Pm::text(12.5), "stories.summary");
        if (isDone(s)) {
            auto* read = new GmChip(QStringLiteral("✓ read"), {.background = Pm::mint, .ink = Pm::deepGreen, .padding = {9, 4, 9, 4}, .fontSize = 10.5});
            read->setObjectName(QStringLiteral("stories.read"));
            auto* l = new QHBoxLayout;
            l->addWidget(read);
            l->addStretch(1);
            texts->addSpacing(2);
            texts->addLayout(l);
        }
        row->addLayout(texts, 1);
        c->column()->addLayout(row);
        return c;
    }

    void open(const QString& id) {
        if (opening_) return;  // a second tap while the story opens
        opening_ = true;
        pmDetach(openStory(id));
    }

    QCoro::Task<void> openStory(QString id) {
        QPointer<StoryList> self(this);
        try {
            co_await Nav::story(this, id);
        } catch (...) {}
        if (!self) co_return;
        opening_ = false;
        if (reload_) reload_();
    }

    std::vector<Json> stories_;
    std::function<void()> reload_;
    bool opening_ = false;
};

}  // namespace

StoriesScreen::StoriesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("storiesScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new GameFrame(
        QStringLiteral("/api/stories"), {.title = QStringLiteral("Town stories"), .dark = false, .bare = true},
        [](QWidget*, const Json& data, std::function<void()> reload) -> QWidget* { return new StoryList(asMaps(field(data, "stories")), std::move(reload)); }, this);
    layout->addWidget(frame_);
}
