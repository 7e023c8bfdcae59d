// The Today data: the user record, the day's plan built from what the learner did, the
// readiness (the Progress tab's computation) and the neighbour's voice note.
//
// The plan, in order: review when cards are due, a basics topic for a beginner, the course's
// next lesson, a town mission in an open district near the learner's level and the game of
// the weakest skill. The day's choice is kept (Account::state["plan"]), so that steps neither
// move nor vanish while the day lasts; a step is done when the learner did that very step
// today (that lesson, that topic, that place, that game), not any practice of its kind.

#include "devserver/help_language.h"
#include "devserver/journal.h"
#include "devserver/plan.h"
#include "devserver/server.h"
#include "devserver/study.h"

#include <initializer_list>
#include <set>

namespace {

std::string textIn(const Json& j, const char* key, const std::string& fallback = {}) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

std::string refOf(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// A step from its template: emoji and minutes unless given.
Json step(const Json& tpl, const std::string& kind, const std::string& ref, const std::string& emoji, const std::string& title, const std::string& sub, bool done) {
    Json st = Json::object();
    st["kind"] = kind;
    st["ref"] = ref;
    st["emoji"] = emoji.empty() ? textIn(tpl, "emoji", "✨") : emoji;
    st["title"] = title.empty() ? textIn(tpl, "title") : title;
    st["sub"] = sub;
    st["minutes"] = tpl.value("minutes", 5);
    st["done"] = done;
    return st;
}

std::string startLevel(const Account& a) {
    std::string level = textIn(a.user, "start_level");
    if (level.empty() && a.state.contains("placement")) level = textIn(a.state["placement"], "start_level");
    return level.empty() ? std::string("A1") : level;
}

// The plan's lines in the learner's language (today/home.<lang>.json, the lessons' and the
// basics' help); whole is cleared when one of them is missing, and the plan is then English.
struct Lines {
    Json help = Json::object();
    bool whole = true;
    // A text of the help by its path, or the English fallback (and the plan is not whole).
    std::string text(std::initializer_list<std::string> path, const std::string& english) {
        if (help.empty()) return english;
        const Json* at = &help;
        for (const std::string& key : path) {
            if (!at->is_object() || !at->contains(key)) {
                whole = false;
                return english;
            }
            at = &(*at)[key];
        }
        if (!at->is_string()) {
            whole = false;
            return english;
        }
        return at->get<std::string>();
    }
};

std::optional<Json> reviewStep(Account& a, const Json& tpl, bool planned, Lines& lines) {
    const bool done = !journal::today(a, "review").empty();
    qint64 due = 0;
    const std::string today = standInToday().toString(Qt::ISODate).toStdString();
    if (a.state.contains("review") && a.state["review"].is_object())
        for (const Json& c : a.state["review"].value("cards", Json::array()))
            if (c.is_object() && c.value("due", std::string()) <= today) ++due;
    if (!planned && !done && due == 0) return std::nullopt;  // nothing to review yet
    std::string sub = due == 0   ? lines.text({"review", "caught_up"}, "All caught up")
                      : due == 1 ? lines.text({"review", "one_waiting"}, "1 card waiting")
                                 : lines.text({"review", "waiting"}, "{n} cards waiting");
    if (const size_t at = sub.find("{n}"); at != std::string::npos) sub.replace(at, 3, std::to_string(due));
    return step(tpl, "review", "", "", lines.text({"review", "title"}, textIn(tpl, "title")), sub, done);
}

bool doneToday(Account& a, const std::string& kind, const std::string& ref) { return !journal::today(a, kind, ref).empty(); }

Json topicById(DevServer& s, const std::string& id) {
    for (const Json& t : s.content(QStringLiteral("basics/topics")).value("topics", Json::array()))
        if (t.is_object() && t.value("id", std::string()) == id) return t;
    return Json();
}

// Beginners first meet the sounds, letters and numbers: the first topic not yet learnt.
std::string basicsPick(DevServer& s, Account& a) {
    const std::string level = startLevel(a);
    if (level != "A0" && level != "A1") return {};
    const Json progress = a.state.value("basics", Json::object());
    for (const Json& t : s.content(QStringLiteral("basics/topics")).value("topics", Json::array())) {
        const std::string id = t.value("id", std::string());
        if (progress.is_object() && progress.contains(id) && progress[id].value("best", 0) >= 60 && !doneToday(a, "basics", id)) continue;
        return id;
    }
    return {};
}

std::optional<Json> basicsStep(DevServer& s, Account& a, const Json& tpl, const std::string& id, Lines& lines) {
    Json t = topicById(s, id);
    if (!t.is_object()) return std::nullopt;
    t.erase("items");
    if (!lines.help.empty()) {
        const Json shown = topicForLearner(s, a, t);
        if (shown == t) lines.whole = false;
        t = shown;
    }
    return step(tpl, "basics", id, textIn(t, "emoji"), textIn(t, "title"), textIn(t, "about"), doneToday(a, "basics", id));
}

std::optional<Json> lessonStep(DevServer& s, Account& a, const Json& tpl, const std::string& id, Lines& lines) {
    Json lesson = courseLesson(s, id);
    if (!lesson.is_object()) return std::nullopt;
    if (!lines.help.empty()) {
        Json row = Json::object();
        for (const char* key : {"id", "level", "objective_en", "title_en"})
            if (lesson.contains(key)) row[key] = lesson[key];
        const Json shown = lessonForLearner(s, a, row);
        if (shown == row) lines.whole = false;
        for (auto it = shown.begin(); it != shown.end(); ++it) lesson[it.key()] = it.value();
    }
    return step(tpl, "lesson", id, textIn(lesson, "emoji"), textIn(lesson, "title_fr"), textIn(lesson, "objective_en", textIn(lesson, "title_en")),
                doneToday(a, "lesson", id));
}

// The town's places with their district's level, in the town's order.
std::vector<std::pair<std::string, Json>> townPlaces(DevServer& s) {
    std::vector<std::pair<std::string, Json>> places;
    for (const Json& d : s.content(QStringLiteral("town/town")).value("districts", Json::array()))
        for (const Json& p : d.value("places", Json::array()))
            if (p.is_object() && p.contains("id")) places.emplace_back(textIn(d, "level"), p);
    return places;
}

int levelRank(const std::string& level) {
    static const char* const order[] = {"A1", "A2", "B1", "B2", "C1", "C2"};
    for (int i = 0; i < int(std::size(order)); ++i)
        if (level == order[i]) return i;
    return 0;  // A0 and anything unknown meet the first district
}

// A town mission the town lets the learner walk into: among the places of its open districts
// whose goals were not all reached, the one of the district nearest the learner's level (at
// or below it, else the lowest); each level's places in the town's order.
std::string scenePick(DevServer& s, Account& a) {
    const std::set<std::string> open = townOpenPlaces(s, a);
    // A place talked through today before the plan was first asked for is the day's place.
    for (const Json& e : journal::today(a, "talk")) {
        const std::string ref = e.value("ref", std::string());
        if (ref.rfind("scene:", 0) == 0 && open.count(ref.substr(6))) return ref.substr(6);
    }
    const Json progress = a.state.value("town", Json::object());
    const int mine = levelRank(startLevel(a));
    std::string best;
    int bestRank = -1;
    for (const auto& [level, p] : townPlaces(s)) {
        const std::string id = refOf(p["id"]);
        if (!open.count(id)) continue;
        if (progress.is_object() && progress.contains(id) && progress[id].value("rewarded", false)) continue;
        const int rank = levelRank(level);
        const bool better = best.empty() || (rank <= mine ? bestRank > mine || rank > bestRank : bestRank > mine && rank < bestRank);
        if (better) best = id, bestRank = rank;
    }
    return best;
}

std::optional<Json> sceneStep(DevServer& s, Account& a, const Json& tpl, const Json& names, const std::string& id, Lines& lines) {
    for (const auto& place : townPlaces(s)) {
        const Json& p = place.second;
        if (refOf(p["id"]) != id) continue;
        const Json name = names.value(id, Json::object());
        const std::string title = lines.text({"places", id, "title"}, textIn(name, "title", textIn(p, "place")));
        const std::string sub = lines.text({"places", id, "sub"}, textIn(name, "sub", "Talk with " + textIn(p, "character")));
        return step(tpl, "scene", id, textIn(p, "emoji"), title, sub, doneToday(a, "talk", "scene:" + id));
    }
    return std::nullopt;
}

// The game that trains the weakest skill; before any practice shows one, the first game.
std::string gamePick(const Json& home, const Json& readiness) {
    const std::string weakest = textIn(readiness, "weakest_area");
    return textIn(home.value("weakest_game", Json::object()), weakest.c_str(), textIn(home, "first_game", "gender"));
}

std::optional<Json> gameStep(DevServer& s, Account& a, const Json& tpl, const std::string& game, Lines& lines) {
    for (const Json& g : s.content(QStringLiteral("games/list")).value("games", Json::array()))
        if (g.value("id", std::string()) == game)
            return step(tpl, "game", game, textIn(g, "emoji"), lines.text({"games", game, "title"}, textIn(g, "title")),
                        lines.text({"games", game, "blurb"}, textIn(g, "blurb")), doneToday(a, "game", game));
    return std::nullopt;
}

// The day's choice of steps ({"kind", "ref"}), made at the day's first look and kept for the
// day; a new level (a placement or a changed record) makes a new one.
Json dayPlan(DevServer& s, Account& a, const Json& home, const Json& readiness) {
    const std::string day = standInToday().toString(Qt::ISODate).toStdString();
    const std::string level = startLevel(a);
    const Json& kept = a.state.contains("plan") ? a.state["plan"] : Json();
    if (kept.is_object() && kept.value("day", std::string()) == day && kept.value("level", std::string()) == level && kept.contains("steps") && kept["steps"].is_array())
        return kept["steps"];
    Json steps = Json::array();
    auto add = [&](const char* kind, const std::string& ref) {
        Json st = Json::object();
        st["kind"] = kind;
        st["ref"] = ref;
        steps.push_back(st);
    };
    Lines english;
    if (reviewStep(a, Json::object(), false, english)) add("review", "");
    if (const std::string id = basicsPick(s, a); !id.empty()) add("basics", id);
    // A lesson finished today before the plan was first asked for is the day's lesson.
    const auto lessons = journal::today(a, "lesson");
    const Json next = lessons.empty() ? courseNext(s, a) : Json(lessons.back().value("ref", std::string()));
    if (next.is_string()) add("lesson", next.get<std::string>());
    if (const std::string id = scenePick(s, a); !id.empty()) add("scene", id);
    add("game", gamePick(home, readiness));
    Json plan = Json::object();
    plan["day"] = day;
    plan["level"] = level;
    plan["steps"] = steps;
    a.state["plan"] = plan;
    return steps;
}

Json homeFor(DevServer& s, Account& a) {
    journal::seedIfDemo(s, a);
    studySeed(s, a);
    Json home = s.content(QStringLiteral("today/home"));
    if (!home.is_object()) home = Json::object();
    const Json templates = home.value("steps", Json::object());
    // The same readiness as the Progress tab: one computation from the learner's journal.
    const Json readiness = journal::readiness(s, a);
    const Json planned = dayPlan(s, a, home, readiness);
    auto build = [&](Lines& lines) {
        Json steps = Json::array();
        for (const Json& p : planned) {
            const std::string kind = textIn(p, "kind");
            const std::string ref = textIn(p, "ref");
            const Json tpl = templates.value(kind, Json::object());
            std::optional<Json> next;
            if (kind == "review") next = reviewStep(a, tpl, true, lines);
            else if (kind == "basics") next = basicsStep(s, a, tpl, ref, lines);
            else if (kind == "lesson") next = lessonStep(s, a, tpl, ref, lines);
            else if (kind == "scene") next = sceneStep(s, a, tpl, home.value("places", Json::object()), ref, lines);
            else if (kind == "game") next = gameStep(s, a, tpl, ref, lines);
            if (next) steps.push_back(*next);
        }
        return steps;
    };
    // The screen keeps one language: the learner's when every line of the plan is there.
    Lines lines{helpFile(s, QStringLiteral("today/home"), helpLanguage(a))};
    Json steps = build(lines);
    Json note = home.value("note", Json());
    if (note.is_object() && !lines.help.empty()) {
        const auto meaning = lineHelp(lines.help.value("note", Json::object()), note.value("text", Json()));
        if (meaning) note["meaning"] = *meaning;
        else lines.whole = false;
        if (note.contains("role")) note["role"] = lines.text({"note_role"}, note.value("role", std::string()));
    }
    if (!lines.whole) {
        Lines english;
        steps = build(english);
        note = home.value("note", Json());
    }
    Json reply = Json::object();
    reply["user"] = a.user;
    reply["steps"] = steps;
    reply["readiness"] = readiness;
    if (!note.is_null()) reply["note"] = note;
    return reply;
}

Routes today([](DevServer& s) { s.authed(QStringLiteral("GET"), QStringLiteral("/api/home"), [&s](Request& r) { return Reply::json(homeFor(s, *r.account)); }); });

}  // namespace
