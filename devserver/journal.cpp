#include "devserver/journal.h"

#include "devserver/study.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>

namespace journal {

namespace {

const char* const kSkills[] = {"speaking", "listening", "reading", "writing"};
const std::string kDemoEmail = "demo@parlemontier.test";

Json table(DevServer& s) {
    Json t = s.content(QStringLiteral("progress/table"));
    return t.is_object() ? t : Json::object();
}

Json& entries(Account& a) {
    if (!a.state.contains("journal") || !a.state["journal"].is_array()) a.state["journal"] = Json::array();
    return a.state["journal"];
}

// Entries are dated on the stand-in's clock, so that a moved day moves what was done "today".
QString nowIso() { return standInNow().toUTC().toString(Qt::ISODate); }

QDate localDay(const Json& entry) {
    const QDateTime at = QDateTime::fromString(QString::fromStdString(entry.value("at", std::string())), Qt::ISODate);
    return at.isValid() ? at.toLocalTime().date() : QDate();
}

qint64 number(const Json& v) { return v.is_number() ? qint64(v.get<double>()) : 0; }

// A text member, or the fallback when it is missing or of another kind.
std::string textOr(const Json& j, const char* key, const std::string& fallback) { return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback; }

// xp per local day.
std::map<QDate, qint64> xpByDay(Account& a) {
    std::map<QDate, qint64> out;
    for (const Json& e : entries(a)) {
        const QDate d = localDay(e);
        if (d.isValid()) out[d] += number(e.value("xp", Json(0)));
    }
    return out;
}

qint64 streakOf(Account& a) {
    const auto days = xpByDay(a);
    auto active = [&](const QDate& d) {
        auto it = days.find(d);
        return it != days.end() && it->second > 0;
    };
    QDate d = standInToday();
    // A streak stays alive until the end of a day without practice.
    if (!active(d)) d = d.addDays(-1);
    qint64 n = 0;
    while (active(d)) {
        ++n;
        d = d.addDays(-1);
    }
    return n;
}

// The record's "xp" also holds what other routes give (basics, review, stories, verbs, talk,
// the exam): the journal adds only the experience it gained since it last settled.
void settleAll(Account& a) {
    qint64 total = 0;
    for (const Json& e : entries(a)) total += number(e.value("xp", Json(0)));
    const qint64 settled = number(a.state.value("journal_xp", Json(0)));
    const qint64 xp = number(a.user.value("xp", Json(0))) + (total - settled);
    a.state["journal_xp"] = total;
    a.user["xp"] = xp;
    a.state["xp"] = xp;
    a.user["streak"] = streakOf(a);
}

int nclcFor(DevServer& s, double score) {
    const Json rows = table(s).value("nclc", Json::array());
    for (const Json& r : rows)
        if (r.is_object() && score >= r.value("min", 0.0)) return r.value("nclc", 1);
    return 1;
}

// The least score that reaches a level.
double scoreFor(DevServer& s, qint64 level) {
    const Json rows = table(s).value("nclc", Json::array());
    double best = 100;
    for (const Json& r : rows)
        if (r.is_object() && r.value("nclc", 0) >= level) best = std::min(best, r.value("min", 100.0));
    return std::max(1.0, best);
}

// The score a level stands for, between the least scores of its level and the next.
double scoreOfLevel(DevServer& s, double level) {
    const qint64 whole = std::clamp<qint64>(qint64(std::floor(level)), 1, 12);
    const double low = whole <= 1 ? 0.0 : scoreFor(s, whole);
    const double high = scoreFor(s, whole + 1);
    const double part = std::clamp(level - double(whole), 0.0, 1.0);
    return std::round((low + (high > low ? part * (high - low) : 0.0)) * 10) / 10;
}

double numberIn(const Json& map, const std::string& key, double fallback) {
    return map.is_object() && map.contains(key) && map[key].is_number() ? map[key].get<double>() : fallback;
}

// How strongly a piece of evidence speaks for a skill, strongest first: a rehearsal's part,
// the editor's estimate of a text, then practice scored on material of a level.
enum class Source { rehearsal, assessed, practice };

// What one piece of practice shows of a skill: a level, how much it weighs, and its source.
struct Evidence {
    double level = 1;
    double weight = 1;
    Source source = Source::practice;
};

// A score reached on material of a level shows at most that level: a perfect A1 lesson
// says nothing of NCLC 9.
Evidence scored(DevServer& s, double score, double ceiling) { return {std::min(ceiling, double(nclcFor(s, score))), 1, Source::practice}; }

// The evidence per skill, oldest first.
std::map<std::string, std::vector<Evidence>> evidenceOf(DevServer& s, Account& a) {
    const Json t = table(s);
    const Json games = t.value("games", Json::object());
    const Json gameCeilings = t.value("game_nclc", Json::object());
    const Json levelCeilings = t.value("level_ceiling", Json::object());
    const double assessed = numberIn(t, "assessed_weight", 3);
    std::map<std::string, std::vector<Evidence>> out;
    for (const Json& e : entries(a)) {
        const std::string kind = e.value("kind", std::string());
        const std::string ref = e.value("ref", std::string());
        if (kind == "lesson") {
            const std::string level = QString::fromStdString(ref.substr(0, ref.find('-'))).toUpper().toStdString();
            const double ceiling = numberIn(levelCeilings, level, 4);
            if (e.contains("speak_score") && e["speak_score"].is_number()) out["speaking"].push_back(scored(s, e["speak_score"].get<double>(), ceiling));
            if (e.contains("quiz") && e["quiz"].is_number()) out["reading"].push_back(scored(s, e["quiz"].get<double>(), ceiling));
            continue;
        }
        if (e.contains("levels") && e["levels"].is_object()) {
            for (auto it = e["levels"].begin(); it != e["levels"].end(); ++it)
                if (it.value().is_number()) out[it.key()].push_back({it.value().get<double>(), assessed, Source::rehearsal});
            continue;
        }
        std::string skill;
        if (e.contains("skill")) skill = e["skill"].is_string() ? e["skill"].get<std::string>() : std::string();
        else if (kind == "game" && games.contains(ref) && games[ref].is_string()) skill = games[ref].get<std::string>();
        if (skill.empty()) continue;
        if (e.contains("nclc") && e["nclc"].is_number()) {
            out[skill].push_back({e["nclc"].get<double>(), assessed, Source::assessed});
        } else if (e.contains("score") && e["score"].is_number()) {
            double ceiling = numberIn(gameCeilings, ref, 4);
            if (e.contains("level") && e["level"].is_string()) ceiling = numberIn(levelCeilings, e["level"].get<std::string>(), 4);
            if (e.contains("talk_level") && e["talk_level"].is_number()) {
                const Json talk = t.value("talk_nclc", Json::array());
                const size_t at = size_t(std::clamp<qint64>(qint64(e["talk_level"].get<double>()), 1, 3) - 1);
                if (at < talk.size() && talk[at].is_number()) ceiling = talk[at].get<double>();
            }
            out[skill].push_back(scored(s, e["score"].get<double>(), ceiling));
        }
    }
    return out;
}

// Where a learner stands before any practice shows more: the level they started at.
double priorOf(DevServer& s, const Account& a) {
    std::string level = textOr(a.user, "start_level", std::string());
    if (level.empty() && a.state.contains("placement") && a.state["placement"].is_object()) level = textOr(a.state["placement"], "start_level", std::string());
    return numberIn(table(s).value("level_prior", Json::object()), level.empty() ? std::string("A1") : level, 2);
}

// A skill's estimate and how far the evidence behind it goes (0 to 1).
struct Standing {
    double level = 1;
    double confidence = 0;
};

// A skill's level from its strongest evidence, so that every screen shows one figure: the
// latest rehearsal that scored the skill is its level as the rehearsal said it; without one,
// the editor's latest estimate, as the newsroom showed it; without those, the latest practice. Little practice supports
// little: below the weight of one assessment the estimate stays near the learner's starting
// level, and it counts for only as much of the readiness as it weighs.
Standing standingOf(const std::vector<Evidence>& all, double prior, double enough) {
    for (const Source source : {Source::rehearsal, Source::assessed, Source::practice}) {
        std::vector<Evidence> v;
        for (const Evidence& e : all)
            if (e.source == source) v.push_back(e);
        if (v.empty()) continue;
        // One rehearsal or one text is one assessment: the level it showed, held with the
        // confidence of the assessments of the skill so far (rehearsals and texts), so that
        // one of them is a third of the way, not the whole of it.
        if (source != Source::practice) {
            const auto assessments = std::count_if(all.begin(), all.end(), [](const Evidence& e) { return e.source != Source::practice; });
            return {v.back().level, enough > 0 ? std::min(1.0, double(assessments) / enough) : 1.0};
        }
        const size_t from = v.size() > 5 ? v.size() - 5 : 0;
        double sum = 0, weight = 0;
        for (size_t i = from; i < v.size(); ++i) {
            sum += v[i].level * v[i].weight;
            weight += v[i].weight;
        }
        const double confidence = enough > 0 ? std::min(1.0, weight / enough) : 1.0;
        if (weight < enough) {
            sum += prior * (enough - weight);
            weight = enough;
        }
        return {sum / weight, confidence};
    }
    return {};
}

qint64 targetOf(const Account& a) {
    const Json& t = a.user.contains("target_nclc") ? a.user["target_nclc"] : Json();
    return t.is_number() ? qint64(t.get<double>()) : 7;
}

QDate firstDay(Account& a) {
    QDate first;
    for (const Json& e : entries(a)) {
        const QDate d = localDay(e);
        if (d.isValid() && (!first.isValid() || d < first)) first = d;
    }
    return first;
}

qint64 activeDays(Account& a) {
    qint64 n = 0;
    for (const auto& [day, xp] : xpByDay(a))
        if (xp > 0) ++n;
    return n;
}

}  // namespace

void settle(Account& a) {
    // An account that never practised keeps the figures it was given (the test fixtures').
    if (a.state.contains("journal") && a.state["journal"].is_array() && !a.state["journal"].empty()) settleAll(a);
}

void recordLesson(DevServer& s, Account& a, const std::string& lessonId, qint64 xp, const Json& result) {
    Json fields = Json::object();
    if (result.is_object() && result.contains("speak_score")) fields["speak_score"] = result["speak_score"];
    if (result.is_object() && result.contains("quiz")) fields["quiz"] = result["quiz"];
    record(s, a, "lesson", lessonId, xp, fields);
}

void heardVoice(Account& a, double seconds) {
    if (!(seconds > 0)) return;
    a.state["voice_seconds"] = a.state.value("voice_seconds", 0.0) + seconds;
}

double voiceHeard(const Account& a) { return numberIn(a.state, "voice_seconds", 0); }

void recordGame(DevServer& s, Account& a, const std::string& game, qint64 score, qint64 xp) { record(s, a, "game", game, xp, Json{{"score", score}}); }

void record(DevServer& s, Account& a, const std::string& kind, const std::string& ref, qint64 xp, const Json& fields) {
    seedIfDemo(s, a);
    Json e = Json::object();
    e["at"] = nowIso().toStdString();
    e["kind"] = kind;
    e["ref"] = ref;
    e["xp"] = std::max<qint64>(0, xp);
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) e[it.key()] = it.value();
    entries(a).push_back(e);
    settleAll(a);
}

std::vector<Json> today(Account& a, const std::string& kind, const std::string& ref) {
    std::vector<Json> out;
    const QDate now = standInToday();
    for (const Json& e : entries(a))
        if (e.value("kind", std::string()) == kind && (ref.empty() || e.value("ref", std::string()) == ref) && localDay(e) == now) out.push_back(e);
    return out;
}

Plays playsOf(Account& a, const std::string& game) {
    Plays p;
    for (const Json& e : entries(a)) {
        if (e.value("kind", std::string()) != "game" || e.value("ref", std::string()) != game) continue;
        ++p.count;
        p.best = std::max(p.best, number(e.value("score", Json(0))));
    }
    return p;
}

Json flatItem(const Json& place) {
    Json item = Json::object();
    item["emoji"] = textOr(place, "emoji", "🎁");
    item["item"] = place.contains("reward") && place["reward"].is_string() ? place["reward"] : Json(place.value("reward", Json()).dump());
    std::string from = textOr(place, "character", "");
    const std::string role = textOr(place, "role", "");
    if (!role.empty()) from += (from.empty() ? "The " : ", the ") + role;
    item["from"] = from;
    return item;
}

void seedIfDemo(DevServer& s, Account& a) {
    if (a.email.toStdString() != kDemoEmail || a.state.value("demo_seeded", false)) return;
    a.state["demo_seeded"] = true;
    const Json demo = s.content(QStringLiteral("progress/demo"));
    if (!demo.is_object()) return;
    Json& list = entries(a);
    // Dated back from the stand-in's day when the demo is first met, moved or not.
    const QDate start = standInToday();
    Json done = Json::object();
    for (const Json& seed : demo.value("journal", Json::array())) {
        if (!seed.is_object()) continue;
        const QDateTime at(start.addDays(-seed.value("days_ago", 0)), QTime(seed.value("hour", 18), 0));
        Json e = seed;
        e.erase("days_ago");
        e.erase("hour");
        e["at"] = at.toUTC().toString(Qt::ISODate).toStdString();
        if (e.value("kind", std::string()) == "lesson") done[e.value("ref", std::string())] = Json{{"xp", e.value("xp", 0)}};
        e["seeded"] = true;
        list.push_back(e);
    }
    // Its missions were talked through to their reward, as a learner's are: in the journal,
    // in the town's record, and each place's own gift in the flat.
    Json town = Json::object();
    Json flat = Json::array();
    const Json places = s.content(QStringLiteral("town/town"));
    for (const Json& m : demo.value("missions", Json::array())) {
        if (!m.is_object()) continue;
        const std::string id = textOr(m, "place", "");
        Json place;
        for (const Json& d : places.value("districts", Json::array()))
            for (const Json& p : d.value("places", Json::array()))
                if (p.is_object() && p.value("id", Json()) == Json(id)) place = p;
        if (!place.is_object()) continue;
        const Json levels = place.value("levels", Json::array());
        const size_t goals = levels.empty() || !levels[0].is_object() ? 0 : levels[0].value("goals", Json::array()).size();
        const QDateTime at(start.addDays(-m.value("days_ago", 0)), QTime(m.value("hour", 18), 0));
        Json e = Json::object();
        e["at"] = at.toUTC().toString(Qt::ISODate).toStdString();
        e["kind"] = "talk";
        e["ref"] = "scene:" + id;
        e["xp"] = m.value("xp", 0);
        e["score"] = m.value("score", 0);
        e["skill"] = "speaking";
        e["spoken_seconds"] = m.value("spoken_seconds", 0.0);
        e["talk_level"] = 1;
        e["seeded"] = true;
        list.push_back(e);
        town[id] = Json{{"times", 1}, {"best_goals", goals}, {"rewarded", true}};
        flat.push_back(flatItem(place));
    }
    std::stable_sort(list.begin(), list.end(), [](const Json& x, const Json& y) { return x.value("at", std::string()) < y.value("at", std::string()); });
    // The lessons its journal holds are done in the course as well.
    if (!a.state.contains("lessons")) a.state["lessons"] = Json{{"done", done}};
    // Whatever the account did before it was first seeded stays, after its history.
    Json& record = a.state["town"];
    if (!record.is_object()) record = Json::object();
    for (auto it = town.begin(); it != town.end(); ++it)
        if (!record.contains(it.key())) record[it.key()] = it.value();
    if (a.state.contains("flat") && a.state["flat"].is_array())
        for (const Json& item : a.state["flat"]) flat.push_back(item);
    a.state["flat"] = flat;
    if (demo.contains("schedule") && !a.state.contains("schedule")) a.state["schedule"] = demo["schedule"];
    settleAll(a);
}

Json readiness(DevServer& s, Account& a) {
    const auto evidence = evidenceOf(s, a);
    const qint64 target = targetOf(a);
    const double goal = scoreFor(s, target);
    const double prior = priorOf(s, a);
    const double enough = numberIn(table(s), "assessed_weight", 3);
    Json areas = Json::object();
    double sum = 0;
    std::string weakest;
    double weakestScore = 1e9;
    bool any = false;
    for (const char* skill : kSkills) {
        double score = 0;
        double confidence = 0;
        auto it = evidence.find(skill);
        if (it != evidence.end() && !it->second.empty()) {
            const Standing standing = standingOf(it->second, prior, enough);
            score = scoreOfLevel(s, standing.level);
            confidence = standing.confidence;
            // The level's whole part, as the rehearsal and the editor give it (up to NCLC 12).
            const qint64 nclc = std::clamp<qint64>(qint64(std::floor(standing.level + 1e-9)), 1, 12);
            areas[skill] = Json{{"score", score}, {"nclc", nclc}};
            any = true;
        }
        // Readiness grows with what the evidence shows, not with how many activities there were.
        sum += std::min(1.0, score / goal) * confidence;
        if (score < weakestScore) {
            weakestScore = score;
            weakest = skill;
        }
    }
    const double percent = std::round(sum / 4 * 1000) / 10;
    Json out = Json::object();
    out["exam"] = textOr(a.user, "exam", "tef");
    out["percent"] = percent;
    out["target_nclc"] = target;
    out["areas"] = areas;
    if (any) out["weakest_area"] = weakest;
    // A pace needs a few days of practice: none before three active days.
    const QDate first = firstDay(a);
    if (activeDays(a) >= 3 && first.isValid() && percent > 0) {
        const qint64 span = std::max<qint64>(1, first.daysTo(standInToday()) + 1);
        const double perDay = percent / double(span);
        const qint64 toGo = percent >= 100 ? 0 : qint64(std::ceil((100 - percent) / perDay));
        out["predicted_date"] = standInToday().addDays(std::min<qint64>(toGo, 6 * 365)).toString(Qt::ISODate).toStdString();
    }
    if (a.user.contains("target_date") && a.user["target_date"].is_string()) out["target_date"] = a.user["target_date"];
    return out;
}

Json progress(DevServer& s, Account& a) {
    seedIfDemo(s, a);
    settleAll(a);
    const Json t = table(s);
    const Json games = t.value("games", Json::object());
    const Json cando = t.value("cando", Json::object());
    qint64 lessons = 0;
    double spokenSeconds = 0;
    Json lines = Json::array();
    for (const Json& e : entries(a)) {
        const std::string kind = e.value("kind", std::string());
        const std::string ref = e.value("ref", std::string());
        // The demo's history was never heard: its time is told by its conversations and
        // estimated for its lessons and games. What a learner does counts as heard, below.
        if (e.value("seeded", false)) {
            if (e.contains("spoken_seconds") && e["spoken_seconds"].is_number()) spokenSeconds += e["spoken_seconds"].get<double>();
            else if (kind == "lesson" && e.contains("speak_score")) spokenSeconds += 60.0 * t.value("lesson_spoken", 3);
            else if (kind == "game" && games.value(ref, std::string()) == "speaking") spokenSeconds += 60.0 * t.value("game_spoken", 4);
        }
        if (kind == "lesson") {
            ++lessons;
            if (cando.contains(ref) && std::find(lines.begin(), lines.end(), cando[ref]) == lines.end()) lines.push_back(cando[ref]);
        }
    }
    spokenSeconds += numberIn(a.state, "voice_seconds", 0);
    const qint64 spoken = std::llround(spokenSeconds / 60.0);
    Json days = Json::array();
    const QDate today = standInToday();
    for (const auto& [day, xp] : xpByDay(a))
        if (day.daysTo(today) < 28 && day <= today) days.push_back(Json{{"d", day.toString(Qt::ISODate).toStdString()}, {"xp", xp}});
    Json out = Json::object();
    out["readiness"] = readiness(s, a);
    out["user"] = a.user;
    out["days"] = days;
    out["spoken_minutes"] = spoken;
    out["counts"] = Json{{"lesson", lessons}};
    out["cando"] = lines;
    out["flat"] = a.state.value("flat", Json::array());
    return out;
}

QString lastDayText(const QDate& day) {
    const qint64 back = day.daysTo(standInToday());
    if (back <= 0) return QStringLiteral("today");
    if (back == 1) return QStringLiteral("yesterday");
    static const char* const months[] = {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"};
    return QStringLiteral("%1 %2").arg(day.day()).arg(QLatin1String(months[day.month() - 1]));
}

Json studentRow(DevServer& s, Account& a) {
    const Json p = progress(s, a);
    const Json& r = p["readiness"];
    const QDate today = standInToday();
    qint64 week = 0;
    QDate last;
    for (const Json& e : entries(a)) {
        const QDate d = localDay(e);
        if (!d.isValid()) continue;
        if (d.daysTo(today) < 7) ++week;
        if (!last.isValid() || d > last) last = d;
    }
    Json row = Json::object();
    row["name"] = textOr(a.user, "name", "Learner");
    row["level"] = textOr(a.user, "start_level", "A1");
    row["streak"] = number(a.user.value("streak", Json(0)));
    row["week"] = week;
    if (last.isValid()) row["last_day"] = lastDayText(last).toStdString();
    row["percent"] = r.value("percent", 0.0);
    row["target"] = std::to_string(targetOf(a));
    qint64 basics = 0, missions = 0;
    if (a.state.contains("basics") && a.state["basics"].is_object())
        for (const Json& topic : a.state["basics"])
            if (topic.is_object() && topic.value("best", 0) >= 60) ++basics;
    if (a.state.contains("town") && a.state["town"].is_object())
        for (const Json& place : a.state["town"])
            if (place.is_object() && place.value("rewarded", false)) ++missions;
    row["basics"] = basics;
    row["lessons"] = p["counts"].value("lesson", 0);
    row["missions"] = missions;
    row["spoken_minutes"] = p.value("spoken_minutes", 0);
    if (r.contains("weakest_area")) {
        std::string w = r["weakest_area"].get<std::string>();
        if (!w.empty()) w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
        row["weakest"] = w;
    }
    return row;
}

void forget(DevServer& s, Account& a) {
    Json& classes = s.world["classes"];
    if (!classes.is_array()) return;
    Json kept = Json::array();
    for (Json& c : classes) {
        if (c.value("teacher", std::string()) == a.id.toStdString()) continue;
        Json members = Json::array();
        for (const Json& m : c.value("members", Json::array()))
            if (m != Json(a.id.toStdString())) members.push_back(m);
        c["members"] = members;
        kept.push_back(c);
    }
    classes = kept;
}

}  // namespace journal
