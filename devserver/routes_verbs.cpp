// First verbs: the verbs with the learner's best quiz score each, and a quiz completion
// that keeps the best. Progress lives in Account::state["verbs"] = {id: best}.

#include "devserver/journal.h"
#include "devserver/server.h"

namespace {

// Lists the verbs from the compiled-in verbs content, each with the learner's best quiz score, and
// records quiz completions. GET copies each verb and adds "best" from the account's progress map,
// or 0 when there is none. POST answers 404 for an unknown id and 422 for a score that is not a
// whole number from 0 to 100. Otherwise it keeps the higher of the old best and the new score and
// journals the xp earned. all() yields an empty array when the content is missing or malformed.
Json all(DevServer& s) {
    const Json file = s.content(QStringLiteral("verbs/verbs"));
    return file.is_object() && file.contains("verbs") && file["verbs"].is_array() ? file["verbs"] : Json::array();
}

Json& progress(Account& a) {
    Json& p = a.state["verbs"];
    if (!p.is_object()) p = Json::object();
    return p;
}

// Progress keys are text: a string id is used as is, and any other id by its JSON text, so a
// numeric id 7 is keyed "7" and matches the path segment "7".
std::string idText(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

bool wholeIn(const Json& v, qint64 lo, qint64 hi) {
    if (v.is_number_unsigned()) return v.get<quint64>() <= quint64(hi) && lo <= 0;
    if (!v.is_number_integer()) return false;
    const qint64 n = v.get<qint64>();
    return n >= lo && n <= hi;
}

Routes verbs([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/verbs"), [&s](Request& r) {
        const Json& p = progress(*r.account);
        Json list = Json::array();
        for (Json v : all(s)) {
            const std::string id = idText(v["id"]);
            v["best"] = p.contains(id) ? p[id] : Json(0);
            list.push_back(std::move(v));
        }
        Json reply = Json::object();
        reply["verbs"] = std::move(list);
        return Reply::json(reply);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/verbs/<id>/complete"), [&s](Request& r) {
        const std::string id = r.param(QStringLiteral("id")).toStdString();
        bool known = false;
        for (const Json& v : all(s)) known = known || idText(v["id"]) == id;
        if (!known) return Reply::error(404, QStringLiteral("This verb does not exist."));
        if (!r.json.is_object() || !r.json.contains("score") || !wholeIn(r.json["score"], 0, 100))
            return Reply::error(422, QStringLiteral("score must be a whole number from 0 to 100."));
        const qint64 score = r.json["score"].get<qint64>();
        Json& p = progress(*r.account);
        const qint64 best = std::max(p.contains(id) ? p[id].get<qint64>() : 0, score);
        p[id] = best;
        // Five xp plus the score in tens, rounded half up: a score of 84 gives 5 + 89/10 = 13, 85
        // gives 14, 0 gives 5 and 100 gives 15.
        const qint64 xp = 5 + (score + 5) / 10;
        Json reply = Json::object();
        reply["xp"] = xp;
        reply["best"] = best;
        journal::record(s, *r.account, "verbs", id, xp, Json{{"score", score}, {"skill", nullptr}});
        return Reply::json(reply);
    });
});

}  // namespace
