#pragma once
// What review and the notebook keep per learner, for the routes that feed them: finished
// lessons and new mistakes put sentences into review; a low speech check becomes a mistake.
// The stand-in's day can be moved forward (POST /_dev/day), so that cards come due.

#include "devserver/server.h"

#include <QDate>
#include <QDateTime>

// The stand-in's today: the machine's date moved on by the days the control added.
QDate standInToday();
// The stand-in's now: the machine's time on the stand-in's day.
QDateTime standInNow();

// Adds each sentence of a completed lesson to review, due the next day (once per sentence).
void reviewAddLesson(Account& a, const Json& lesson);
// Adds one sentence to review under its key, due the next day, unless it is there already.
void reviewAdd(Account& a, const std::string& key, const Json& fr, const Json& meaning, const Json& source);

// A speech check that scored below 80: a "pronunciation" mistake first in the notebook,
// whose better sentence enters review.
void notebookAddPronunciation(DevServer& s, Account& a, const QString& heard, const QString& target);
// A slip a conversation partner corrected: a mistake of that kind first in the notebook,
// whose better sentence enters review.
void notebookAddMistake(DevServer& s, Account& a, const std::string& kind, const Json& said, const Json& better, const Json& why, const std::string& where);

// The demo account starts with real content; every other learner with none.
void studySeed(DevServer& s, Account& a);
