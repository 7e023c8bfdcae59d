// The town map: the districts and places of content/town/town.json (the same file the
// conversation engine plays, so every place on the map can be walked into), with the
// learner's progress from Account::state["town"] = {place id: {"times", "best_goals"}}.
// District n + 1 opens once three places of district n are done; the districts at or below
// the level the learner was placed at are open from the start.

#include "devserver/help_language.h"
#include "devserver/journal.h"
#include "devserver/plan.h"
#include "devserver/server.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr int kPlacesToOpen = 3;

std::string idText(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// A level's place in the course, A0 first; an unknown one ranks above them all.
int placedRank(const std::string& level) {
    static const char* const kLevels[] = {"A0", "A1", "A2", "B1", "B2", "C1"};
    for (int i = 0; i < int(std::size(kLevels)); ++i)
        if (QString::fromStdString(level).compare(QLatin1String(kLevels[i]), Qt::CaseInsensitive) == 0) return i;
    return int(std::size(kLevels));
}

// Whether the town's help is all there in a language: every place's title and role, the
// unlock hint, and what a place's sheet shows besides its title and role, each level's twist
// and goals. The map and the sheets opened from it keep one language: the learner's when
// it is all there, else English throughout.
bool wholeIn(const Json& content, const Json& help, const std::string& lang) {
    if (!help.is_object() || help.empty()) return false;
    const Json hint = help.value("unlock_hint", Json::object());
    if (!hint.is_object() || !hint.value("one", Json()).is_string() || !hint.value("many", Json()).is_string()) return false;
    for (const Json& d : content.value("districts", Json::array()))
        for (const Json& p : d.value("places", Json::array())) {
            const Json place = help.value("places", Json::object()).value(idText(p.value("id", Json())), Json::object());
            for (const char* key : {"title", "role"})
                if (!place.contains(key) || !place[key].is_string()) return false;
            for (const Json& l : p.value("levels", Json::array())) {
                const Json h = place.value(std::to_string(l.value("level", 1)), Json::object());
                if (!h.is_object() || !h.contains("twist") || !h["twist"].is_string()) return false;
                for (const Json& g : l.value("goals", Json::array())) {
                    const Json goal = g.value("goal", Json::object());
                    if (goal.is_object() && goal.contains("en") && !(goal.contains(lang) && goal[lang].is_string())) return false;
                }
            }
        }
    return true;
}

Json townFor(DevServer& s, const Account& a) {
    const Json content = s.content(QStringLiteral("town/town"));
    const Json progress = a.state.contains("town") && a.state["town"].is_object() ? a.state["town"] : Json::object();
    Json help = helpFile(s, QStringLiteral("town/town"), helpLanguage(a));
    const std::string lang = helpLanguage(a) != "en" && wholeIn(content, help, helpLanguage(a)) ? helpLanguage(a) : std::string("en");
    if (lang == "en") help = Json::object();
    auto textIn = [](const Json& map, const char* key) {
        return map.is_object() && map.contains(key) && map[key].is_string() ? map[key].get<std::string>() : std::string();
    };
    std::string placed = textIn(a.user, "start_level");
    if (placed.empty()) placed = textIn(a.state.value("placement", Json()), "start_level");
    Json districts = Json::array();
    int open = 1;
    std::string hint;
    bool previousDone = true;  // the first district is always open
    int index = 0;
    for (const Json& d : content.value("districts", Json::array())) {
        ++index;
        Json out = Json::object();
        out["id"] = d.value("id", Json(index));
        out["name"] = d.value("name", std::string());
        out["level"] = d.value("level", std::string());
        // A district at or below the level the learner was placed at is open from the start.
        const bool isOpen = previousDone || (!placed.empty() && placedRank(d.value("level", std::string())) <= placedRank(placed));
        out["open"] = isOpen;
        if (d.value("soon", false)) out["soon"] = true;
        Json places = Json::array();
        int done = 0;
        for (const Json& p : d.value("places", Json::array())) {
            Json row = Json::object();
            for (const char* key : {"id", "title", "place", "character", "role", "emoji", "image"}) row[key] = p.contains(key) ? p[key] : Json(nullptr);
            const Json mine = progress.value(idText(p.value("id", Json())), Json::object());
            row["times"] = mine.value("times", 0);
            row["best_goals"] = mine.value("best_goals", 0);
            if (row["times"].get<int>() > 0) ++done;
            const std::string placeId = idText(p.value("id", Json()));
            const Json twists = help.value("places", Json::object()).value(placeId, Json::object());
            Json levels = Json::array();
            for (const Json& l : p.value("levels", Json::array())) {
                Json goals = Json::array();
                for (const Json& g : l.value("goals", Json::array())) goals.push_back(goalForLearner(g.value("goal", Json::object()), a, lang));
                const Json h = twists.value(std::to_string(l.value("level", 1)), Json::object());
                const Json twist = lang == "en" ? l.value("twist", Json(std::string())) : h["twist"];
                levels.push_back(Json{{"level", l.value("level", 1)}, {"twist", twist}, {"goals", goals}});
            }
            row["levels"] = levels;
            if (lang != "en") row["title"] = twists["title"], row["role"] = twists["role"];
            places.push_back(row);
        }
        out["places"] = places;
        if (isOpen) open = index;
        const int needed = std::min<int>(kPlacesToOpen, int(places.size()));
        if (isOpen && done < needed && hint.empty() && index < int(content.value("districts", Json::array()).size())) {
            const auto& next = content["districts"][size_t(index)];
            const int left = needed - done;
            hint = "Finish " + std::to_string(left) + (left == 1 ? " more place in " : " more places in ") + d.value("name", std::string()) + " to open " +
                   next.value("name", std::string()) + ".";
            const Json inLanguage = help.value("unlock_hint", Json::object()).value(left == 1 ? "one" : "many", Json());
            if (inLanguage.is_string()) {
                hint = inLanguage.get<std::string>();
                for (const auto& [from, to] : {std::pair<std::string, std::string>{"{n}", std::to_string(left)},
                                               {"{district}", d.value("name", std::string())},
                                               {"{open}", next.value("name", std::string())}})
                    if (const size_t at = hint.find(from); at != std::string::npos) hint.replace(at, from.size(), to);
            }
        }
        previousDone = isOpen && !places.empty() && done >= needed;
        districts.push_back(out);
    }
    Json reply = Json::object();
    reply["town"] = content.value("town", std::string("Parlemontier"));
    reply["open"] = open;
    reply["unlock_hint"] = hint;
    reply["districts"] = districts;
    return reply;
}

}  // namespace

std::set<std::string> townOpenPlaces(DevServer& s, const Account& a) {
    std::set<std::string> out;
    const Json town = townFor(s, a);
    for (const Json& d : town["districts"])
        if (d.value("open", false))
            for (const Json& p : d["places"]) out.insert(idText(p.value("id", Json())));
    return out;
}

namespace {

Routes town([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/town"), [&s](Request& r) {
        // The demo's finished missions show in the town from its first visit.
        journal::seedIfDemo(s, *r.account);
        return Reply::json(townFor(s, *r.account));
    });

    s.on(QStringLiteral("GET"), QStringLiteral("/img/town_map.jpg"), [](Request&) {
        QFile f(QStringLiteral(":/content/img/town_map.jpg"));
        if (!f.open(QIODevice::ReadOnly)) return Reply::error(404, QStringLiteral("No such picture."));
        return Reply::bytes(f.readAll(), "image/jpeg");
    });
});

}  // namespace
