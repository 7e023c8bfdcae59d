// The dress rehearsal: a practice paper chosen by the learner's target level, and the
// levels worked out from the four part scores, kept for the next rehearsal's intro and in
// the journal, where they weigh on the readiness and the day's plan. A rehearsal left
// before any part was scored is no rehearsal: it is neither listed nor counted.

#include "devserver/journal.h"
#include "devserver/server.h"
#include "devserver/study.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct Range {
    const char* key;
    int low;
    int high;
};
// The body's four keys in their order, each null or a whole number in its range.
const Range kScores[] = {{"listening_pct", 0, 100}, {"reading_pct", 0, 100}, {"writing_nclc", 1, 12}, {"speaking_score", 0, 100}};
const char* const kSkills[] = {"listening", "reading", "writing", "speaking"};

// A share of right answers (or a speaking score) as a benchmark level; never lower for a higher score.
int levelForPercent(int pct) {
    static const int floors[][2] = {{92, 10}, {84, 9}, {75, 8}, {66, 7}, {56, 6}, {46, 5}, {36, 4}, {25, 3}, {0, 2}};
    for (const auto& f : floors)
        if (pct >= f[0]) return f[1];
    return 2;
}

int targetOf(const Json& user) {
    const Json& t = user.contains("target_nclc") ? user["target_nclc"] : Json();
    if (t.is_number()) return int(std::clamp(std::lround(t.get<double>()), 1L, 12L));
    if (t.is_string()) {
        bool ok = false;
        const int v = QString::fromStdString(t.get<std::string>()).trimmed().toInt(&ok);
        if (ok) return std::clamp(v, 1, 12);
    }
    return 7;
}

// The score of the spoken turns of the learner's last debate, when that debate was a
// rehearsal's speaking part finished since the last rehearsal's result; none when there was
// no such debate or every turn of it was typed.
std::optional<int> spokenDebateScore(DevServer& s, const Account& a) {
    const Json last = a.state.value("last_debate", Json());
    if (!last.is_object()) return std::nullopt;
    bool rehearsal = false;
    for (const Json& p : s.content(QStringLiteral("exam/papers")).value("papers", Json::array()))
        if (p.is_object() && p.contains("speaking") && p["speaking"].is_object() && p["speaking"].value("id", Json()) == last.value("ref", Json())) rehearsal = true;
    if (!rehearsal) return std::nullopt;
    const Json& score = last.contains("spoken_score") ? last["spoken_score"] : Json();
    return score.is_number() ? std::optional<int>(int(score.get<double>())) : std::nullopt;
}

Routes exam([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/exam"), [&s](Request& r) {
        const int target = targetOf(r.account->user);
        const Json all = s.content(QStringLiteral("exam/papers"));
        Json paper;
        int best = 1000;
        for (const Json& p : all.value("papers", Json::array())) {
            const int d = std::abs(p.value("nclc", 7) - target);
            if (d < best) best = d, paper = p;
        }
        Json reply = Json::object();
        reply["target_nclc"] = target;
        reply["past"] = r.account->state.value("exam_past", Json::array());
        for (const char* key : {"listening", "reading", "writing", "speaking"})
            if (paper.contains(key)) reply[key] = paper[key];
        return Reply::json(reply);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/exam/result"), [&s](Request& r) {
        if (!r.json.is_object()) return Reply::error(422, QStringLiteral("Please send the four part scores."));
        Json nclc = Json::object();
        int parts = 0;
        std::optional<int> lowest;
        for (size_t i = 0; i < std::size(kScores); ++i) {
            const Range& range = kScores[i];
            if (!r.json.contains(range.key)) return Reply::error(422, QStringLiteral("The score \"%1\" is missing.").arg(QLatin1String(range.key)));
            const Json& v = r.json[range.key];
            if (v.is_null()) continue;
            if (!v.is_number_integer() || v.get<qint64>() < range.low || v.get<qint64>() > range.high)
                return Reply::error(
                    422, QStringLiteral("The score \"%1\" must be a whole number from %2 to %3, or null.").arg(QLatin1String(range.key)).arg(range.low).arg(range.high));
            int value = int(v.get<qint64>());
            if (std::string(range.key) == "speaking_score") {
                // The part is the rehearsal's debate, and typed answers are no speech: without
                // a debate of spoken turns there is no speaking score to take.
                const auto spoken = spokenDebateScore(s, *r.account);
                if (!spoken) continue;
                value = std::min(value, *spoken);
            }
            const int level = std::string(range.key) == "writing_nclc" ? value : levelForPercent(value);
            nclc[kSkills[i]] = level;
            ++parts;
            lowest = lowest ? std::min(*lowest, level) : level;
        }
        // A debate speaks for one rehearsal only.
        if (r.account->state.contains("last_debate")) r.account->state.erase("last_debate");
        const qint64 xp = 15LL * parts;
        if (parts > 0) {
            Json past = r.account->state.value("exam_past", Json::array());
            Json entry = Json::object();
            entry["date"] = QLocale(QLocale::English).toString(standInToday(), QStringLiteral("d MMMM yyyy")).toStdString();
            entry["nclc"] = nclc;
            past.insert(past.begin(), entry);
            if (past.size() > 5) past.erase(past.begin() + 5, past.end());
            r.account->state["exam_past"] = past;
            journal::record(s, *r.account, "exam", "", xp, Json{{"levels", nclc}});
        }

        Json reply = Json::object();
        reply["nclc"] = nclc;
        reply["lowest"] = lowest ? Json(*lowest) : Json();
        reply["parts"] = parts;
        reply["xp"] = xp;
        return Reply::json(reply);
    });
});

}  // namespace
