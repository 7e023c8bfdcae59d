#pragma once
// Stand-ins for screens that their own areas bring later: plain pages titled with their
// destination. Each destination is one small class (or function) here, so that the
// real screen replaces it by deleting its line and including the real header.

#include "app/ui/navigator.h"

#include <QString>
#include <QWidget>

#include <optional>

// A full page with a back button, the destination's title and an optional note.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, const QString& note = {}, QWidget* parent = nullptr);
    QString title() const { return title_; }

private:
    QString title_;
};

// A tab screen: the title alone, no way back.
class PlaceholderTab : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderTab(const QString& title, QWidget* parent = nullptr);
    QString title() const { return title_; }

private:
    QString title_;
};

// Tabs of the main frame.
class TownScreen : public PlaceholderTab { public: TownScreen() : PlaceholderTab(QStringLiteral("Town")) {} };
class GamesScreen : public PlaceholderTab { public: GamesScreen() : PlaceholderTab(QStringLiteral("Games")) {} };
class ProgressScreen : public PlaceholderTab { public: ProgressScreen() : PlaceholderTab(QStringLiteral("Progress")) {} };

// Study areas.
class BasicsHubScreen : public PlaceholderPage { public: BasicsHubScreen() : PlaceholderPage(QStringLiteral("Basics")) {} };
class BasicsTopicScreen : public PlaceholderPage { public: explicit BasicsTopicScreen(const QString& id) : PlaceholderPage(QStringLiteral("Basics: ") + id) {} };
class DictionaryScreen : public PlaceholderPage { public: DictionaryScreen() : PlaceholderPage(QStringLiteral("Picture dictionary")) {} };
class VerbsScreen : public PlaceholderPage { public: VerbsScreen() : PlaceholderPage(QStringLiteral("First verbs")) {} };
class StoriesScreen : public PlaceholderPage { public: StoriesScreen() : PlaceholderPage(QStringLiteral("Town stories")) {} };
class StoryScreen : public PlaceholderPage { public: explicit StoryScreen(const QString& id) : PlaceholderPage(QStringLiteral("Story: ") + id) {} };

// Town, talk and exam.
class ExamScreen : public PlaceholderPage { public: ExamScreen() : PlaceholderPage(QStringLiteral("Dress rehearsal")) {} };
class ConversationScreen : public PlaceholderPage {
public:
    ConversationScreen(const QString& kind, int level, const std::optional<QString>& ref);
    // The conversation's page with its own 450 ms way in; its route ends without a value.
    static PageRoute route(const QString& kind, int level, std::optional<QString> ref = std::nullopt);
    QString kind;
    int level;
    std::optional<QString> ref;
};

// Games: the screen for a game id; an id no game answers to gets the "not open yet" page.
QWidget* gameScreen(const QString& id);

// Account areas.
class SettingsScreen : public PlaceholderPage { public: SettingsScreen() : PlaceholderPage(QStringLiteral("Settings")) {} };
class ScheduleScreen : public PlaceholderPage { public: ScheduleScreen() : PlaceholderPage(QStringLiteral("Schedule")) {} };
class ClassScreen : public PlaceholderPage { public: ClassScreen() : PlaceholderPage(QStringLiteral("My class")) {} };
