// The detective's cases and the accusation. Each case names its culprit and what really
// happened; neither leaves the server before the learner accuses someone. The suspects'
// interviews are missions of content/talk/detective.json (ref "<case id>:<i>").

#include "devserver/journal.h"
#include "devserver/server.h"

#include <cmath>

namespace {

const Json* caseById(const Json& cases, const Json& id) {
    if (!cases.is_array()) return nullptr;
    for (const Json& c : cases)
        if (c.is_object() && c.contains("id") && c["id"] == id) return &c;
    return nullptr;
}

Routes detective([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/games/detective"), [&s](Request&) {
        Json cases = Json::array();
        for (Json c : s.content(QStringLiteral("games/detective")).value("cases", Json::array())) {
            c.erase("culprit");
            c.erase("solution");
            cases.push_back(std::move(c));
        }
        Json reply = Json::object();
        reply["cases"] = std::move(cases);
        return Reply::json(reply);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/games/detective/accuse"), [&s](Request& r) {
        if (!r.json.is_object() || !r.json.contains("case_id") || !r.json.contains("suspect") || !r.json["suspect"].is_number())
            return Reply::error(422, QStringLiteral("Please name a case and a suspect."));
        const Json cases = s.content(QStringLiteral("games/detective")).value("cases", Json::array());
        const Json* c = caseById(cases, r.json["case_id"]);
        if (!c) return Reply::error(404, QStringLiteral("We could not find this case."));
        const double suspect = r.json["suspect"].get<double>();
        const qint64 culprit = c->value("culprit", qint64(-1));
        std::string guilty = "someone else";
        for (const Json& p : c->value("suspects", Json::array()))
            if (p.value("i", qint64(-1)) == culprit) guilty = p.value("name", guilty);
        const bool right = std::isfinite(suspect) && suspect == double(culprit);
        // An accusation is one play of the detective; the interviews were the speaking.
        journal::record(s, *r.account, "game", "detective", 0, Json{{"score", right ? 100 : 0}, {"skill", nullptr}});
        Json reply = Json::object();
        reply["right"] = right;
        reply["guilty_name"] = guilty;
        reply["solution"] = c->value("solution", std::string());
        return Reply::json(reply);
    });
});

}  // namespace
