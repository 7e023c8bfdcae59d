#pragma once
// The game registry: which screen opens for a game id. One line per game in
// registry.cpp holds its id, title, server path and look; a game whose screen has not
// landed yet, and any id no game answers to, open the "not open yet" page.

#include <QString>
#include <QWidget>

#include <optional>

struct GameEntry {
    QString id;
    QString title;  // the loader's top bar
    QString path;   // the loader's server path
    bool dark = false;
    bool bare = false;  // with the reply there, the game draws its whole page
};

// The screen for a game id (compared exactly); never null.
QWidget* gameScreen(const QString& id);

// The registry's line for an id, whether or not its game has landed.
std::optional<GameEntry> gameEntry(const QString& id);

// The page for an id no open game answers to.
QWidget* gameNotOpenPage(const QString& id);

inline const QString kGameNotOpen = QStringLiteral("This game is not open yet. Please come back soon.");
