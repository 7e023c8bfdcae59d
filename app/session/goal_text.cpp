/*
 * Picks the text of a mission goal in a given language, or in the learner's current language.
 */
#include "app/session/goal_text.h"

#include "app/session/state.h"

QString goalText(const Json& goal, const QString& lang) {
    if (goal.is_object()) {
        const std::string code = ss(lang);
        if (goal.contains(code)) return str(goal[code]);
        if (goal.contains("en")) return str(goal["en"]);
        return {};
    }
    return str(goal);
}

// The language is read from the session at each call.
QString goalText(const Json& goal) { return goalText(goal, App::I().lang()); }
