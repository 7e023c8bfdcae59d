#pragma once
// The debate arena: a list of friends to win over. Each card opens a live conversation
// of kind "debate" in which the friend says no at first; the conversation scores and
// replays itself, and the arena posts nothing of its own.

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/registry.h"

#include <QCoroTask>
#include <QWidget>

#include <vector>

class DebateList;

class DebateGame : public GameFrame {
    Q_OBJECT
public:
    explicit DebateGame(const GameEntry& entry);

    // One debate card; a tap opens that debate's conversation.
    static QWidget* card(DebateList* list, const Json& debate, int position);
    // The friend's first whole character, or "?" when the name is empty.
    static QString initial(const QString& friendName);
    // "Convince " and the friend's name ("?" when none is given).
    static QString convinceLabel(const Json& debate);
};

class DebateList : public QWidget {
    Q_OBJECT
public:
    explicit DebateList(std::vector<Json> debates, QWidget* parent = nullptr);
    // Opens the debate with that reference, unless a debate is opening or open.
    void start(const QString& ref);
    bool talking() const { return talking_; }

private:
    bool talking_ = false;
};
