/*
 * Maps game ids to their screens. lines() holds one static Line per game, pairing its GameEntry
 * with a maker function. gameEntry and gameScreen both look an id up through lineFor. gameScreen
 * falls back to gameNotOpenPage when the id is unknown or its maker is null.
 */
#include "app/screens/games/registry.h"

#include "app/screens/games/builder/builder.h"
#include "app/screens/games/debate/debate.h"
#include "app/screens/games/detective/detective.h"
#include "app/screens/games/dictation/dictation.h"
#include "app/screens/games/gender/gender.h"
#include "app/screens/games/listening/listening.h"
#include "app/screens/games/newsroom/newsroom.h"
#include "app/screens/games/reading/reading.h"
#include "app/screens/games/runner/runner.h"
#include "app/screens/games/sniper/sniper.h"
#include "app/screens/games/taxi/taxi.h"
#include "app/ui/kit/game.h"

#include <QVBoxLayout>

#include <vector>

using namespace kit;

namespace {

using Maker = QWidget* (*)(const GameEntry&);

// Used for games built from their registry entry, which their constructor receives.
template <class Game>
QWidget* make(const GameEntry& entry) {
    return new Game(entry);
}

// Games that hold their loader themselves.
template <class Game>
QWidget* makeOwn(const GameEntry&) {
    // The entry is not passed on. This game's path, title and look come from its own constructor
    // rather than from its line.
    return new Game;
}

struct Line {
    GameEntry entry;
    Maker make;  // null until the game lands
};

// Built on the first call and kept for the program's life, so the pointers that lineFor returns
// stay valid.
const std::vector<Line>& lines() {
    // id, title, loader path, dark, bare; then the screen.
    static const std::vector<Line> all = {
        {{QStringLiteral("taxi"), QStringLiteral("Taxi driver"), QStringLiteral("/api/games/taxi"), true, true}, &makeOwn<TaxiGame>},
        {{QStringLiteral("detective"), QStringLiteral("Detective"), QStringLiteral("/api/games/detective"), true, true}, &make<DetectiveGame>},
        {{QStringLiteral("sniper"), QStringLiteral("Sound sniper"), QStringLiteral("/api/games/sniper"), true, false}, &make<SniperGame>},
        {{QStringLiteral("runner"), QStringLiteral("Voice runner"), QStringLiteral("/api/games/runner"), true, false}, &makeOwn<RunnerGame>},
        {{QStringLiteral("debate"), QStringLiteral("Debate arena"), QStringLiteral("/api/games/debates"), false, false}, &make<DebateGame>},
        {{QStringLiteral("newsroom"), QStringLiteral("Newsroom"), QStringLiteral("/api/games/newsroom"), false, true}, &make<NewsroomGame>},
        {{QStringLiteral("gender"), QStringLiteral("Le or la?"), QStringLiteral("/api/games/gender"), true, false}, &make<GenderGame>},
        {{QStringLiteral("reading"), QStringLiteral("Noticeboard"), QStringLiteral("/api/games/reading"), false, false}, &make<ReadingGame>},
        {{QStringLiteral("listening"), QStringLiteral("Radio Parlemontier"), QStringLiteral("/api/games/listening"), false, false}, &make<ListeningGame>},
        {{QStringLiteral("builder"), QStringLiteral("Sentence builder"), QStringLiteral("/api/games/builder"), false, false}, &make<BuilderGame>},
        {{QStringLiteral("dictation"), QStringLiteral("Spell it"), QStringLiteral("/api/games/dictation"), false, false}, &make<DictationGame>},
    };
    return all;
}

// A linear search by exact id in which the first match wins, so a duplicate id would hide any
// later line. Returns nullptr when no line matches.
const Line* lineFor(const QString& id) {
    for (const Line& l : lines())
        if (l.entry.id == id) return &l;
    return nullptr;
}

}  // namespace

std::optional<GameEntry> gameEntry(const QString& id) {
    const Line* l = lineFor(id);
    if (!l) return std::nullopt;
    return l->entry;
}

// Never returns null: an unknown id, or a line with no maker, falls back to the not-open page.
// Either way the id is stored on the page as gameId.
QWidget* gameScreen(const QString& id) {
    const Line* l = lineFor(id);
    QWidget* page = l && l->make ? l->make(l->entry) : gameNotOpenPage(id);
    page->setProperty("gameId", id);
    return page;
}

// A light page with a Games top bar over the not-open note. It carries the id as gameId, which
// gameScreen sets again.
QWidget* gameNotOpenPage(const QString& id) {
    auto* screen = new GmScreen(nullptr, {.dark = false});
    screen->setObjectName(QStringLiteral("gameNotOpen"));
    screen->setProperty("gameId", id);
    screen->column()->addWidget(new GmTopBar(QStringLiteral("Games")));
    screen->column()->addWidget(new GmNote(kGameNotOpen), 1);
    return screen;
}
