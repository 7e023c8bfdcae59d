// The game kit's score post and the Today screen's hero picture.

#include "devserver/journal.h"
#include "devserver/server.h"

#include <QFile>

#include <cmath>

namespace {

Routes games([](DevServer& s) {
    s.authed(QStringLiteral("POST"), QStringLiteral("/api/games/result"), [&s](Request& r) {
        if (!r.json.is_object() || !r.json.contains("game") || !r.json["game"].is_string())
            return Reply::error(422, QStringLiteral("Please send the game and the score."));
        const Json& score = r.json.contains("score") ? r.json["score"] : Json();
        if (!score.is_number_integer() || score.get<long long>() < 0 || score.get<long long>() > 100)
            return Reply::error(422, QStringLiteral("The score must be a whole number from 0 to 100."));
        // Experience: a tenth of the score, at least 1 for playing.
        const long long xp = std::max(1LL, score.get<long long>() / 10);
        Json& state = r.account->state;
        state["xp"] = state.value("xp", 0LL) + xp;
        r.account->user["xp"] = state["xp"];
        Json results = state.value("game_results", Json::array());
        results.push_back(Json{{"game", r.json["game"]}, {"score", score}});
        state["game_results"] = results;
        journal::recordGame(s, *r.account, r.json["game"].get<std::string>(), score.get<long long>(), xp);
        Json reply = Json::object();
        reply["xp"] = xp;
        reply["total_xp"] = state["xp"];
        return Reply::json(reply);
    });
    s.on(QStringLiteral("GET"), QStringLiteral("/img/town_hero.jpg"), [](Request&) {
        QFile f(QStringLiteral(":/content/img/town_hero.jpg"));
        if (!f.open(QIODevice::ReadOnly)) return Reply::error(404, QStringLiteral("No such picture."));
        return Reply::bytes(f.readAll(), "image/jpeg");
    });
});

}  // namespace
