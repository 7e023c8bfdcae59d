// The game kit's score post, the games hub's list, each game's rounds and the Today
// screen's hero picture. Plays are the journal's: a score post, a newsroom correction, a
// detective's accusation and a finished debate each count one.

#include "devserver/journal.h"
#include "devserver/server.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// The next `count` entries of a pool, each play of a learner going on where the last one
// stopped (and round to the start), so replays bring new rounds and tests a known set.
Json nextSelection(Account& account, const std::string& game, const Json& pool, size_t count) {
    Json out = Json::array();
    if (!pool.is_array() || pool.empty()) return out;
    Json& turns = account.state["game_turns"];
    if (!turns.is_object()) turns = Json::object();
    const size_t turn = turns.value(game, size_t(0));
    turns[game] = turn + 1;
    const size_t n = std::min(count, pool.size());
    for (size_t i = 0; i < n; ++i) out.push_back(pool[(turn * n + i) % pool.size()]);
    return out;
}

// The hub's list with this learner's plays and best score per game.
Json gamesFor(DevServer& s, Account& account) {
    journal::seedIfDemo(s, account);
    Json games = s.content(QStringLiteral("games/list")).value("games", Json::array());
    for (Json& g : games) {
        const journal::Plays p = journal::playsOf(account, g.value("id", std::string()));
        g["plays"] = p.count;
        g["best"] = p.best;
        if (!g.contains("live")) g["live"] = false;
    }
    Json reply = Json::object();
    reply["games"] = games;
    return reply;
}

// A newsroom piece the editor corrected is one play; the exam's writing part, which sends
// its task's "min_words", is the rehearsal's and counts there.
void countCorrection(DevServer& s, Request& r, const Reply& reply) {
    if (!r.account || !r.json.is_object() || r.json.contains("min_words")) return;
    const Json out = Json::parse(reply.body.constBegin(), reply.body.constEnd(), nullptr, false);
    if (!out.is_object()) return;
    // The four marks out of 5 as a score out of 100.
    double marks = 0;
    const Json scores = out.value("scores", Json::object());
    for (const Json& v : scores)
        if (v.is_number()) marks += v.get<double>();
    Json fields = Json::object();
    fields["score"] = std::clamp<qint64>(std::llround(marks * 5), 0, 100);
    fields["skill"] = "writing";
    if (out.contains("nclc") && out["nclc"].is_number()) fields["nclc"] = out["nclc"];
    const qint64 words = out.contains("words") && out["words"].is_number() ? qint64(out["words"].get<double>()) : 0;
    journal::record(s, *r.account, "game", "newsroom", words > 0 ? 5 + std::min<qint64>(words / 20, 10) : 0, fields);
}

// One game's path: its content file's list under key, a selection of count per play.
// Shuffled, the selection comes in no order of the pool's (the gender sprint's pool
// alternates two and two, and a learner could follow the pattern).
void serveRounds(DevServer& s, const QString& path, const QString& content, const char* key, size_t count, bool shuffled = false) {
    const std::string game = path.section(QLatin1Char('/'), -1).toStdString();
    s.authed(QStringLiteral("GET"), path, [&s, content, key, count, game, shuffled](Request& r) {
        Json selection = nextSelection(*r.account, game, s.content(content).value(key, Json::array()), count);
        if (shuffled) {
            auto& items = selection.get_ref<Json::array_t&>();
            std::shuffle(items.begin(), items.end(), *QRandomGenerator::global());
        }
        Json reply = Json::object();
        reply[key] = std::move(selection);
        return Reply::json(reply);
    });
}

Routes games([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/games"), [&s](Request& r) { return Reply::json(gamesFor(s, *r.account)); });
    serveRounds(s, QStringLiteral("/api/games/sniper"), QStringLiteral("games/sniper"), "rounds", 8);
    serveRounds(s, QStringLiteral("/api/games/reading"), QStringLiteral("games/reading"), "items", 4);
    // The sprint shows its nouns in turn and starts them again when all are shown: it gets
    // the whole pool, so that even a quick learner meets no noun twice in 45 seconds.
    serveRounds(s, QStringLiteral("/api/games/gender"), QStringLiteral("games/gender"), "nouns", 400, true);
    serveRounds(s, QStringLiteral("/api/games/dictation"), QStringLiteral("games/dictation"), "items", 6);
    serveRounds(s, QStringLiteral("/api/games/builder"), QStringLiteral("games/builder"), "items", 5);
    // The radio: the Québec voice has recordings of its own, in a turn of their own.
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/games/listening"), [&s](Request& r) {
        const bool qc = r.query.queryItemValue(QStringLiteral("voice")) == QLatin1String("qc");
        const Json pool = s.content(qc ? QStringLiteral("games/listening_qc") : QStringLiteral("games/listening")).value("items", Json::array());
        Json reply = Json::object();
        reply["items"] = nextSelection(*r.account, qc ? "listening_qc" : "listening", pool, 3);
        return Reply::json(reply);
    });
    s.authed(QStringLiteral("POST"), QStringLiteral("/api/games/result"), [&s](Request& r) {
        if (!r.json.is_object() || !r.json.contains("game") || !r.json["game"].is_string())
            return Reply::error(422, QStringLiteral("Please send the game and the score."));
        const Json& score = r.json.contains("score") ? r.json["score"] : Json();
        if (!score.is_number_integer() || score.get<long long>() < 0 || score.get<long long>() > 100)
            return Reply::error(422, QStringLiteral("The score must be a whole number from 0 to 100."));
        // Experience: a tenth of the score, at least 1 for playing.
        const long long xp = std::max(1LL, score.get<long long>() / 10);
        // The journal counts the play and adds the experience to the record.
        journal::recordGame(s, *r.account, r.json["game"].get<std::string>(), score.get<long long>(), xp);
        Json reply = Json::object();
        reply["xp"] = xp;
        reply["total_xp"] = r.account->user["xp"];
        return Reply::json(reply);
    });
    s.after(QStringLiteral("POST"), QStringLiteral("/api/games/newsroom/correct"), [&s](Request& r, const Reply& reply) { countCorrection(s, r, reply); });
    s.on(QStringLiteral("GET"), QStringLiteral("/img/town_hero.jpg"), [](Request&) {
        QFile f(QStringLiteral(":/content/img/town_hero.jpg"));
        if (!f.open(QIODevice::ReadOnly)) return Reply::error(404, QStringLiteral("No such picture."));
        return Reply::bytes(f.readAll(), "image/jpeg");
    });
});

}  // namespace
