#pragma once
// The one place where screens are opened: one entry per destination and per kind of
// conversation. Each opens its screen on the nearest page stack of the context it is
// given (beside the sidebar in the wide main frame), completes when that screen's
// route has ended, and then, for all but the detective interview, refreshes the
// learner's session so that streaks, plans and progress elsewhere are current.

#include "app/base/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;
struct PageRoute;

namespace Nav {

QCoro::Task<void> basics(QWidget* context);
QCoro::Task<void> basic(QWidget* context, QString topicId);
QCoro::Task<void> lessons(QWidget* context);
QCoro::Task<void> lesson(QWidget* context, QString lessonId);
QCoro::Task<void> dictionary(QWidget* context);
QCoro::Task<void> verbs(QWidget* context);
QCoro::Task<void> stories(QWidget* context);
QCoro::Task<void> story(QWidget* context, QString storyId);
QCoro::Task<void> review(QWidget* context);
QCoro::Task<void> notebook(QWidget* context);
QCoro::Task<void> exam(QWidget* context);
QCoro::Task<void> schedule(QWidget* context);
QCoro::Task<void> classroom(QWidget* context);
QCoro::Task<void> settings(QWidget* context);
QCoro::Task<void> game(QWidget* context, QString gameId);

// Conversations.
QCoro::Task<void> tutorCall(QWidget* context);
QCoro::Task<void> scene(QWidget* context, QString placeRef, int level);
QCoro::Task<void> debate(QWidget* context, QString debateRef);
// The one entry after which the session is not refreshed.
QCoro::Task<void> interview(QWidget* context, QString caseRef);

// The pages themselves, for a caller that puts them on a stack in its own way (replacing
// its own page, or on a stack nested inside it).
QWidget* lessonsPage();
PageRoute debateRoute(QString debateRef);

// Shows the Progress tab of the main frame that holds context; nothing outside one.
void tab(QWidget* context);

// The conversation level for a user record's "start_level": "A0" and "A1" (or none) 1,
// "A2" 2, anything else 3. Compared exactly, so "a2" is 3.
int levelFor(const std::optional<Json>& user);
// The same for the session's record.
int levelFor();

}  // namespace Nav
