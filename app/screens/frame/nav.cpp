/*
 * Opens each destination by building its screen or conversation route and pushing it on the
 * Navigator that holds the given context. Every entry funnels into open, which awaits the push and
 * afterwards, when asked to, refreshes the app session quietly. The plain screens go through
 * openScreen, which always refreshes. The conversations build their route from a kind, a level and
 * a reference, and the interview alone skips the refresh. levelFor turns the user's start level
 * into that level, and tab walks up to the enclosing Shell.
 */
#include "app/screens/frame/nav.h"

#include "app/base/api.h"
#include "app/ui/navigator.h"
#include "app/session/state.h"
#include "app/screens/basics/hub.h"
#include "app/screens/basics/topic.h"
#include "app/screens/dictionary/dictionary.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/lessons/lesson.h"
#include "app/screens/lessons/lessons.h"
#include "app/screens/exam/exam.h"
#include "app/screens/classes/classes.h"
#include "app/screens/notebook/notebook.h"
#include "app/screens/review/review.h"
#include "app/screens/frame/placeholders.h"
#include "app/screens/settings/schedule.h"
#include "app/screens/settings/settings.h"
#include "app/screens/frame/shell.h"
#include "app/screens/stories/stories.h"
#include "app/screens/stories/story.h"
#include "app/screens/verbs/verbs.h"
#include "app/screens/games/registry.h"

#include <QPointer>
#include <QWidget>

namespace Nav {

namespace {

// Without a Navigator above the context the page has no owner, so it is deleted here and the task
// ends at once with no refresh.
QCoro::Task<void> open(QWidget* context, PageRoute route, bool refresh) {
    Navigator* nav = Navigator::of(context);
    if (!nav) {
        delete route.page;
        co_return;
    }
    co_await nav->push(route);
    // Runs only after the push has completed, so the session is refreshed once the learner has
    // left the screen.
    if (refresh) co_await App::I().refreshQuietly();
}

// Plain screens need only a page in the route, and they always refresh afterwards.
QCoro::Task<void> openScreen(QWidget* context, QWidget* screen) { return open(context, {screen, {}}, true); }

}  // namespace

QCoro::Task<void> basics(QWidget* c) { return openScreen(c, new BasicsHubScreen); }
QCoro::Task<void> basic(QWidget* c, QString id) { return openScreen(c, new BasicsTopicScreen(id)); }
QCoro::Task<void> lessons(QWidget* c) { return openScreen(c, new LessonsScreen); }
QCoro::Task<void> lesson(QWidget* c, QString id) { return openScreen(c, new LessonScreen(id)); }
QCoro::Task<void> dictionary(QWidget* c) { return openScreen(c, new DictionaryScreen); }
QCoro::Task<void> verbs(QWidget* c) { return openScreen(c, new VerbsScreen); }
QCoro::Task<void> stories(QWidget* c) { return openScreen(c, new StoriesScreen); }
QCoro::Task<void> story(QWidget* c, QString id) { return openScreen(c, new StoryScreen(id)); }
QCoro::Task<void> review(QWidget* c) { return openScreen(c, new ReviewScreen); }
QCoro::Task<void> notebook(QWidget* c) { return openScreen(c, new NotebookScreen); }
QCoro::Task<void> exam(QWidget* c) { return openScreen(c, new ExamScreen); }
QCoro::Task<void> schedule(QWidget* c) { return openScreen(c, new ScheduleScreen); }
QCoro::Task<void> classroom(QWidget* c) { return openScreen(c, new ClassScreen); }
QCoro::Task<void> settings(QWidget* c) { return openScreen(c, new SettingsScreen); }
QCoro::Task<void> game(QWidget* c, QString id) { return openScreen(c, gameScreen(id)); }

QWidget* lessonsPage() { return new LessonsScreen; }
// Built with the same kind and level 2 as debate below, but not pushed: the caller puts the route
// on a stack of its own choosing.
PageRoute debateRoute(QString debateRef) { return ConversationScreen::route(QStringLiteral("debate"), 2, debateRef); }

// The level is read from the session's user record at the moment of the call.
QCoro::Task<void> tutorCall(QWidget* c) { return open(c, ConversationScreen::route(QStringLiteral("tutor"), levelFor()), true); }
QCoro::Task<void> scene(QWidget* c, QString placeRef, int level) { return open(c, ConversationScreen::route(QStringLiteral("scene"), level, placeRef), true); }
QCoro::Task<void> debate(QWidget* c, QString debateRef) { return open(c, ConversationScreen::route(QStringLiteral("debate"), 2, debateRef), true); }
// The last argument is false, so this is the one entry whose completion is not followed by a
// session refresh.
QCoro::Task<void> interview(QWidget* c, QString caseRef) { return open(c, ConversationScreen::route(QStringLiteral("detective"), levelFor(), caseRef), false); }

// Walks from the context itself up the parent chain and stops at the first Shell. Shell::goTo can
// still leave the tab unchanged when an open page refuses to leave or asks first.
void tab(QWidget* context) {
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* shell = qobject_cast<Shell*>(w)) {
            shell->goTo(3);
            return;
        }
    }
}

int levelFor(const std::optional<Json>& user) {
    // A missing record falls back to "A1", and so does a missing field, through str's default. For
    // example, "B1" and "a2" both fall through to 3.
    const QString code = user ? str(field(*user, "start_level"), QStringLiteral("A1")) : QStringLiteral("A1");
    if (code == QLatin1String("A0") || code == QLatin1String("A1")) return 1;
    if (code == QLatin1String("A2")) return 2;
    return 3;
}

// Takes the session's record as it stands at the moment of the call.
int levelFor() { return levelFor(App::I().user()); }

}  // namespace Nav
