#pragma once
// One journal of dated activity per account (lessons, games, basics, stories, review, verbs,
// conversations, rehearsals), and what the Progress tab, the Today screen, the games hub and
// a teacher's class list read from it. Kept in Account::state["journal"]; the record's "xp"
// and "streak" follow it.

#include "devserver/server.h"

#include <QDateTime>

namespace journal {

// Adds a completed lesson or a game result and brings "xp" and "streak" up to date.
void recordLesson(DevServer& s, Account& a, const std::string& lessonId, qint64 xp, const Json& result);
void recordGame(DevServer& s, Account& a, const std::string& game, qint64 score, qint64 xp);
// Any other practice. fields may hold "score" (0 to 100) with "ceiling" (the highest level its
// material can show) and "skill" (the skill it shows; null for none), "nclc" (a level shown
// directly, for "skill") or "levels" ({skill: level}, a rehearsal's).
void record(DevServer& s, Account& a, const std::string& kind, const std::string& ref, qint64 xp, const Json& fields = Json::object());

// Seconds of the learner's voice the stand-in received (a live transcription or a speech
// check), which Progress counts as time spoken.
void heardVoice(Account& a, double seconds);
// All the seconds of voice received from the learner so far.
double voiceHeard(const Account& a);

// Brings "xp" and "streak" up to the stand-in's day (a streak ends after a day without
// practice); an account with no practice yet is left as it is.
void settle(Account& a);

// The learner's entries of a kind (of that ref, when not empty) made today, oldest first.
std::vector<Json> today(Account& a, const std::string& kind, const std::string& ref = {});
// How often a game was played, and its best score.
struct Plays {
    qint64 count = 0;
    qint64 best = 0;
};
Plays playsOf(Account& a, const std::string& game);

// A town place's reward as it stands in the flat, with the neighbour who gave it.
Json flatItem(const Json& place);

// Gives the demo account its four weeks of history, its missions with their gifts in the
// flat, and its plan, once.
void seedIfDemo(DevServer& s, Account& a);

// The reply of GET /api/progress.
Json progress(DevServer& s, Account& a);
// Its "readiness" alone (also the Today screen's).
Json readiness(DevServer& s, Account& a);

// Figures for one row of a teacher's class list.
Json studentRow(DevServer& s, Account& a);
// "today", "yesterday" or "12 December" for a day this many days back.
QString lastDayText(const QDate& day);

// The account is going: its classes and its membership end.
void forget(DevServer& s, Account& a);

}  // namespace journal
