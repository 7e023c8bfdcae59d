// Town stories: the list with each story's read mark, one story, and its completion.
// Progress lives in Account::state["stories"] = {id: {"best": n}}; a completion marks
// the story read and adds experience to the user record's "xp".

#include "devserver/journal.h"
#include "devserver/server.h"

namespace {

// Gives the content's "stories" array, or an empty array when the file is not an object or has no
// such array, so every handler can loop over the result without checks.
Json all(DevServer& s) {
    const Json file = s.content(QStringLiteral("stories/stories"));
    return file.is_object() && file.contains("stories") && file["stories"].is_array() ? file["stories"] : Json::array();
}

// Any value under "stories" that is not an object is replaced by an empty one, so callers can
// index it by story id.
Json& progress(Account& a) {
    Json& p = a.state["stories"];
    if (!p.is_object()) p = Json::object();
    return p;
}

// The pointer points into list, so each caller keeps its own copy of all(s) for as long as it uses
// the result. A story without an "id" matches only the empty id.
const Json* find(const Json& list, const std::string& id) {
    for (const Json& s : list)
        if (s.value("id", std::string()) == id) return &s;
    return nullptr;
}

// Non-negative parsed integers come in as unsigned, so they only need the upper bound. For the
// range 0 to 100, a score of 100 passes, 101 fails, -3 fails, and 50.0 fails because it is not an
// integer.
bool wholeIn(const Json& v, qint64 lo, qint64 hi) {
    if (v.is_number_unsigned()) return v.get<quint64>() <= quint64(hi) && lo <= 0;
    if (!v.is_number_integer()) return false;
    const qint64 n = v.get<qint64>();
    return n >= lo && n <= hi;
}

Routes stories([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/stories"), [&s](Request& r) {
        const Json& done = progress(*r.account);
        Json list = Json::array();
        for (const Json& st : all(s)) {
            Json row = Json::object();
            for (const char* key : {"id", "level", "emoji", "title_fr", "title_en", "summary"})
                if (st.contains(key)) row[key] = st[key];
            // A story is read once it has any progress entry, whatever its best score.
            row["done"] = done.contains(st.value("id", std::string()));
            list.push_back(std::move(row));
        }
        Json reply = Json::object();
        reply["stories"] = std::move(list);
        return Reply::json(reply);
    });

    s.authed(QStringLiteral("GET"), QStringLiteral("/api/stories/<id>"), [&s](Request& r) {
        const Json list = all(s);
        const Json* st = find(list, r.param(QStringLiteral("id")).toStdString());
        if (!st) return Reply::error(404, QStringLiteral("This story does not exist."));
        return Reply::json(*st);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/stories/<id>/complete"), [&s](Request& r) {
        const Json list = all(s);
        const std::string id = r.param(QStringLiteral("id")).toStdString();
        const Json* story = find(list, id);
        if (!story) return Reply::error(404, QStringLiteral("This story does not exist."));
        if (!r.json.is_object() || !r.json.contains("score") || !wholeIn(r.json["score"], 0, 100))
            return Reply::error(422, QStringLiteral("score must be a whole number from 0 to 100."));
        const qint64 score = r.json["score"].get<qint64>();
        Json& p = progress(*r.account);
        // Only the highest score is kept: a best of 80 followed by a new score of 60 stays 80.
        const qint64 best = std::max(p.contains(id) ? p[id].value("best", qint64(0)) : 0, score);
        p[id] = Json{{"best", best}};
        // This gives ten plus a tenth of the score, rounded half up, so between 10 and 20: a score
        // of 45 gives 15, and 100 gives 20.
        const qint64 xp = 10 + (score + 5) / 10;
        // A story read shows reading, at most at the story's level.
        Json fields = Json::object();
        fields["score"] = score;
        fields["skill"] = "reading";
        fields["level"] = story->value("level", std::string("A1"));
        journal::record(s, *r.account, "story", id, xp, fields);
        Json reply = Json::object();
        reply["xp"] = xp;
        reply["done"] = true;
        return Reply::json(reply);
    });
});

}  // namespace
