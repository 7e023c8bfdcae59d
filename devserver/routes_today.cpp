// The Today data: the user record, the day's plan built from what the learner did, the
// readiness (the Progress tab's computation) and the neighbour's voice note.
//
// The plan, in order: review when cards are due, a basics topic for a beginner, the course's
// next lesson, a town mission at the learner's level and the game of the weakest skill. A
// step is done when the learner did that kind of practice today; a done step shows what
// was done, so a lesson finished today stays ticked where the course has moved on.

#include "devserver/journal.h"
#include "devserver/plan.h"
#include "devserver/server.h"
#include "devserver/study.h"

namespace {

std::string textIn(const Json& j, const char* key, const std::string& fallback = {}) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

std::string refOf(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// A step from its template: emoji and minutes unless given.
Json step(const Json& tpl, const std::string& kind, const std::string& ref, const std::string& emoji, const std::string& title,
          const std::string& sub, bool done) {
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

std::optional<Json> reviewStep(Account& a, const Json& tpl) {
    const bool done = !journal::today(a, "review").empty();
    qint64 due = 0;
    const std::string today = standInToday().toString(Qt::ISODate).toStdString();
    if (a.state.contains("review") && a.state["review"].is_object())
        for (const Json& c : a.state["review"].value("cards", Json::array()))
            if (c.is_object() && c.value("due", std::string()) <= today) ++due;
    if (!done && due == 0) return std::nullopt;  // nothing to review yet
    const std::string sub = due == 0 ? "All caught up" : std::to_string(due) + (due == 1 ? " card waiting" : " cards waiting");
    return step(tpl, "review", "", "", "", sub, done);
}

// Beginners first meet the sounds, letters and numbers; done when a topic was finished today.
std::optional<Json> basicsStep(DevServer& s, Account& a, const Json& tpl) {
    const Json topics = s.content(QStringLiteral("basics/topics")).value("topics", Json::array());
    const Json progress = a.state.value("basics", Json::object());
    const auto doneToday = journal::today(a, "basics");
    auto topicById = [&](const std::string& id) -> Json {
        for (const Json& t : topics)
            if (t.value("id", std::string()) == id) return t;
        return Json();
    };
    if (!doneToday.empty()) {
        const Json t = topicById(doneToday.back().value("ref", std::string()));
        if (t.is_object()) return step(tpl, "basics", refOf(t["id"]), textIn(t, "emoji"), textIn(t, "title"), textIn(t, "about"), true);
    }
    const std::string level = startLevel(a);
    if (level != "A0" && level != "A1") return std::nullopt;
    for (const Json& t : topics) {
        const std::string id = t.value("id", std::string());
        if (progress.is_object() && progress.contains(id) && progress[id].value("best", 0) >= 60) continue;
        return step(tpl, "basics", id, textIn(t, "emoji"), textIn(t, "title"), textIn(t, "about"), false);
    }
    return std::nullopt;
}

std::optional<Json> lessonStep(DevServer& s, Account& a, const Json& tpl) {
    const auto doneToday = journal::today(a, "lesson");
    const Json id = doneToday.empty() ? courseNext(s, a) : Json(doneToday.back().value("ref", std::string()));
    if (!id.is_string()) return std::nullopt;
    const Json lesson = courseLesson(s, id.get<std::string>());
    if (!lesson.is_object()) return std::nullopt;
    return step(tpl, "lesson", id.get<std::string>(), textIn(lesson, "emoji"), textIn(lesson, "title_fr"),
                textIn(lesson, "objective_en", textIn(lesson, "title_en")), !doneToday.empty());
}

// A town mission: the one finished today, else the first of the learner's level (then any)
// whose every goal has not been reached yet.
std::optional<Json> sceneStep(DevServer& s, Account& a, const Json& tpl, const Json& names) {
    const Json town = s.content(QStringLiteral("town/town"));
    const Json progress = a.state.value("town", Json::object());
    std::vector<std::pair<std::string, Json>> places;
    for (const Json& d : town.value("districts", Json::array()))
        for (const Json& p : d.value("places", Json::array()))
            if (p.is_object() && p.contains("id")) places.emplace_back(textIn(d, "level"), p);
    auto shownStep = [&](const Json& p, bool done) {
        const std::string id = refOf(p["id"]);
        const Json name = names.value(id, Json::object());
        const std::string title = textIn(name, "title", textIn(p, "place"));
        const std::string sub = textIn(name, "sub", "Talk with " + textIn(p, "character"));
        return step(tpl, "scene", id, textIn(p, "emoji"), title, sub, done);
    };
    for (const Json& e : journal::today(a, "talk")) {
        const std::string ref = e.value("ref", std::string());
        if (ref.rfind("scene:", 0) != 0) continue;
        for (const auto& place : places)
            if ("scene:" + refOf(place.second["id"]) == ref) return shownStep(place.second, true);
    }
    auto open = [&](const Json& p) {
        const std::string id = refOf(p["id"]);
        return !(progress.is_object() && progress.contains(id) && progress[id].value("rewarded", false));
    };
    const std::string level = startLevel(a);
    for (const auto& [l, p] : places)
        if (l == (level == "A0" ? std::string("A1") : level) && open(p)) return shownStep(p, false);
    for (const auto& [l, p] : places)
        if (open(p)) return shownStep(p, false);
    return std::nullopt;
}

// The game that trains the weakest skill; before any practice shows one, the first game. One
// of these games played today is the step done, though the weakest skill may have moved.
std::optional<Json> gameStep(DevServer& s, Account& a, const Json& tpl, const Json& home, const Json& readiness) {
    const Json byWeakest = home.value("weakest_game", Json::object());
    const std::string weakest = textIn(readiness, "weakest_area");
    std::string game = textIn(byWeakest, weakest.c_str(), textIn(home, "first_game", "gender"));
    std::string playedAt;
    for (const Json& id : byWeakest) {
        if (!id.is_string()) continue;
        for (const Json& e : journal::today(a, "game", id.get<std::string>())) {
            if (e.value("at", std::string()) <= playedAt) continue;
            playedAt = e.value("at", std::string());
            game = id.get<std::string>();
        }
    }
    for (const Json& g : s.content(QStringLiteral("games/list")).value("games", Json::array()))
        if (g.value("id", std::string()) == game)
            return step(tpl, "game", game, textIn(g, "emoji"), textIn(g, "title"), textIn(g, "blurb"),
                        !journal::today(a, "game", game).empty());
    return std::nullopt;
}

Json homeFor(DevServer& s, Account& a) {
    journal::seedIfDemo(s, a);
    studySeed(s, a);
    Json home = s.content(QStringLiteral("today/home"));
    if (!home.is_object()) home = Json::object();
    const Json templates = home.value("steps", Json::object());
    // The same readiness as the Progress tab: one computation from the learner's journal.
    const Json readiness = journal::readiness(s, a);
    Json steps = Json::array();
    for (auto next : {reviewStep(a, templates.value("review", Json::object())),
                      basicsStep(s, a, templates.value("basics", Json::object())),
                      lessonStep(s, a, templates.value("lesson", Json::object())),
                      sceneStep(s, a, templates.value("scene", Json::object()), home.value("places", Json::object())),
                      gameStep(s, a, templates.value("game", Json::object()), home, readiness)})
        if (next) steps.push_back(*next);
    Json reply = Json::object();
    reply["user"] = a.user;
    reply["steps"] = steps;
    reply["readiness"] = readiness;
    if (home.contains("note")) reply["note"] = home["note"];
    return reply;
}

Routes today([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/home"), [&s](Request& r) { return Reply::json(homeFor(s, *r.account)); });
});

}  // namespace
