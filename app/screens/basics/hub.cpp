#include "app/screens/basics/hub.h"

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/basics/topic.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

int BasicsHubScreen::rowDelay(int i) { return std::min(60 + 25 * i, 360); }

QString BasicsHubScreen::cornerText(const Json& n) {
    if (!n.is_number()) return str(n);
    const qint64 count = asRounded(n, -1);
    return count < 0 ? QString() : QString::number(count);
}

namespace {

bool isDone(const Json& t) { return field(t, "done").is_boolean() && field(t, "done").get<bool>(); }

class Hub : public QWidget {
public:
    Hub(std::vector<Json> topics, std::function<void()> reload) : topics_(std::move(topics)), reload_(std::move(reload)) {
        setObjectName(QStringLiteral("basics.hub"));
        int done = 0;
        const Json* next = nullptr;
        for (const Json& t : topics_) {
            if (isDone(t)) ++done;
            else if (!next) next = &t;
        }
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* page = new GmScreen(nullptr, {.dark = false});
        outer->addWidget(page);
        auto* chip = new GmChip(QStringLiteral("%1 of %2").arg(done).arg(topics_.size()));
        chip->setObjectName(QStringLiteral("basics.doneCount"));
        page->column()->addWidget(new GmTopBar(QStringLiteral("Basics"), {.chip = chip}));
        auto* scroll = new FillScroll({}, {.padding = {16, 4, 16, 24}});
        scroll->setObjectName(QStringLiteral("basics.hubList"));
        QVBoxLayout* col = scroll->column();
        col->setSpacing(12);

        auto* hero = new PmCard(nullptr, {.padding = {18, 18, 18, 18}, .colour = Pm::night, .radius = 22});
        hero->setObjectName(QStringLiteral("basics.hero"));
        hero->column()->setSpacing(8);
        hero->column()->addWidget(new PmLabel(QStringLiteral("Start here"), Pm::amber));
        hero->column()->addWidget(pmText(QStringLiteral("French from A, B, C"), Pm::display(24, {.color = Pm::white}), QStringLiteral("basics.heroTitle")));
        hero->column()->addWidget(pmText(QStringLiteral("Letters, sounds, numbers, the time, the calendar and your first everyday words. Tap anything to hear "
                                                        "it, say it back, then play the quiz."),
                                         Pm::text(14, {.color = Pm::alpha(Pm::white, 0.88)}), QStringLiteral("basics.heroText")));
        QPointer<Hub> self(this);
        if (next) {
            const QString id = str(field(*next, "id"));
            const QString label = (done == 0 ? QStringLiteral("Begin") : QStringLiteral("Continue")) + QStringLiteral(": ") + str(field(*next, "emoji")) +
                                  QLatin1Char(' ') + str(field(*next, "title"));
            auto* go = new PmButton(label,
                                    [self, id] {
                                        if (self) self->open(id);
                                    },
                                    {.warm = true});
            go->setObjectName(QStringLiteral("basics.heroButton"));
            hero->column()->addSpacing(6);
            hero->column()->addWidget(go);
        }
        col->addWidget(new Pop(hero, 0));

        for (int i = 0; i < int(topics_.size()); i += 2) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("basics.hubRow.%1").arg(i));
            auto* grid = new QGridLayout(row);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(12);
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 1);
            grid->addWidget(card(topics_[size_t(i)]), 0, 0);
            if (i + 1 < int(topics_.size())) grid->addWidget(card(topics_[size_t(i + 1)]), 0, 1);
            else grid->addWidget(new QWidget, 0, 1);  // an empty column would give its gap to the card
            auto* pop = new Pop(row, BasicsHubScreen::rowDelay(i));
            pop->setObjectName(QStringLiteral("basics.hubPop.%1").arg(i));
            col->addWidget(pop);
        }
        col->addStretch(1);
        page->column()->addWidget(scroll, 1);

        // After a next-topic chip the opened topic's wait has ended; its replacement closing is told here.
        connect(&BasicsFollowUps::I(), &BasicsFollowUps::replacementClosed, this, [this] {
            if (reload_) reload_();
        });
    }

private:
    QWidget* card(const Json& t) {
        const QString id = str(field(t, "id"));
        const bool done = isDone(t);
        QPointer<Hub> self(this);
        auto* c = new PmCard(nullptr, {.padding = {14, 14, 14, 14},
                                       .onTap =
                                           [self, id] {
                                               if (self) self->open(id);
                                           },
                                       .radius = 22});
        c->setObjectName(QStringLiteral("basics.card.") + id);
        c->setProperty("done", done);
        c->setCursor(Qt::PointingHandCursor);
        c->column()->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->addWidget(new PmTile(str(field(t, "emoji"), QStringLiteral("✨")), done ? Pm::mint : Pm::lilac, {.side = 50, .radius = 16, .emojiSize = 26}), 0, Qt::AlignTop);
        top->addStretch(1);
        auto* corner = pmText(done ? QStringLiteral("✓") : BasicsHubScreen::cornerText(field(t, "n")),
                              Pm::text(11, {.color = done ? Pm::deepGreen : Pm::muted, .weight = 800}), QStringLiteral("basics.corner"));
        corner->setWrap(false);
        top->addWidget(corner, 0, Qt::AlignTop);
        c->column()->addLayout(top);
        c->column()->addWidget(pmText(str(field(t, "title")), Pm::text(15, {.weight = 800}), QStringLiteral("basics.cardTitle")));
        c->column()->addWidget(pmText(str(field(t, "about")), Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("basics.cardAbout")));
        const QString sample = asStrings(field(t, "sample")).join(QStringLiteral(" · "));
        if (!sample.isEmpty()) {
            auto* s = pmText(sample, Pm::display(13, {.color = Pm::purple, .weight = 700}), QStringLiteral("basics.cardSample"));
            s->setMaxLines(2);
            c->column()->addWidget(s);
        }
        const qint64 best = asInt(field(t, "best"));
        if (best > 0) {
            auto* star = new GmChip(QStringLiteral("★ %1").arg(best), {.background = Pm::mint, .ink = Pm::deepGreen, .padding = {9, 4, 9, 4}, .fontSize = 10.5});
            star->setObjectName(QStringLiteral("basics.best"));
            auto* l = new QHBoxLayout;
            l->addWidget(star);
            l->addStretch(1);
            c->column()->addLayout(l);
        }
        c->column()->addStretch(1);
        return c;
    }

    void open(const QString& id) {
        if (opening_) return;  // a second tap while the topic opens
        Navigator* nav = Navigator::of(this);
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

    std::vector<Json> topics_;
    std::function<void()> reload_;
    bool opening_ = false;
};

}  // namespace

BasicsHubScreen::BasicsHubScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("basicsHubScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new GameFrame(
        QStringLiteral("/api/basics"), {.title = QStringLiteral("Basics"), .dark = false, .bare = true},
        [](QWidget*, const Json& data, std::function<void()> reload) -> QWidget* { return new Hub(asMaps(field(data, "topics")), std::move(reload)); }, this);
    layout->addWidget(frame_);
}
