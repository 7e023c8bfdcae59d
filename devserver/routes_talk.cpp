// Live conversations: one scripted engine for every kind. A mission is data: meta, and per
// level a twist, an opening line and four goals, each with the French words that reach it,
// the partner's answer, a re-prompt, a hint and a few ideas. Kinds and where they come from:
//   "scene"     a place of content/town/town.json (ref: the place id)
//   "tutor"     content/talk/tutor.json, with the learner's own tutor (user "tutor")
//   "debate", "detective", …   content/talk/<kind>.json {"missions": {ref: mission}}
// Sessions live in Account::state["talk"]; a finished scene counts in Account::state["town"],
// its reward goes into the learner's flat, the slips it corrected into the notebook, and
// every finished conversation into the journal (a debate of the arena as one of its plays).

#include "devserver/editor_rules.h"
#include "devserver/help_language.h"
#include "devserver/journal.h"
#include "devserver/server.h"
#include "devserver/study.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

const QString kNoConversation = QStringLiteral("We could not find this conversation.");
constexpr int kMaxTurns = 10;
qint64 nextSession = 1;

std::string s8(const QString& s) { return s.toStdString(); }
// A member that must be a text; "" for anything else (the learner's client may send anything).
std::string textAt(const Json& j, const char* key) { return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string(); }
QString q8(const Json& v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

// Lower case, accents folded, everything but letters, digits and blanks turned into blanks.
QString norm(const QString& text) {
    QString d = text.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (c == QChar(0x153)) out += QStringLiteral("oe");
        else if (c.isLetterOrNumber()) out += c;
        else out += QLatin1Char(' ');
    }
    // « qu' » is « que » before a vowel: "parce qu'il" gives a reason as "parce que" does.
    static const QRegularExpression elided(QStringLiteral(" (puis|lors|quoi)?qu "));
    QString folded = QLatin1Char(' ') + out.simplified() + QLatin1Char(' ');
    for (int i = 0; i < 2; ++i) folded.replace(elided, QStringLiteral(" \\1que "));
    return folded;
}

bool says(const QString& normText, const Json& words) {
    if (!words.is_array()) return false;
    for (const Json& w : words) {
        const QString key = norm(q8(w));
        if (key.trimmed().isEmpty()) continue;
        if (normText.contains(key)) return true;
    }
    return false;
}

// A line of content in the partner's register: a text, or {"tu": …, "vous": …}.
Json pick(const Json& line, const std::string& reg) {
    if (line.is_object() && line.contains(reg)) return line[reg];
    if (line.is_object() && line.contains("vous")) return line["vous"];
    return line;
}

struct Mission {
    Json meta = Json::object();
    Json metaEnglish = Json::object();  // the replay's and the notebook's, which are in English
    Json level = Json::object();        // the chosen level
    std::string reg = "vous";           // how the partner addresses the learner
    bool shop = false;
    Json reward;                 // a new item for the flat, the first time the place is fully done
    Json topic = Json::array();  // words of the subject: a turn that says one keeps to it
};

Json levelOf(const Json& levels, qint64 wanted) {
    if (!levels.is_array() || levels.empty()) return Json::object();
    const Json* best = &levels[0];
    for (const Json& l : levels)
        if (l.value("level", 0) <= wanted && l.value("level", 0) >= best->value("level", 0)) best = &l;
    return *best;
}

std::optional<Json> placeById(DevServer& s, const std::string& id) {
    const Json town = s.content(QStringLiteral("town/town"));
    for (const Json& d : town.value("districts", Json::array()))
        for (const Json& p : d.value("places", Json::array()))
            if (p.is_object() && p.contains("id") && (p["id"].is_string() ? p["id"].get<std::string>() : p["id"].dump()) == id) return p;
    return std::nullopt;
}

// A level with its help in the learner's language when the stand-in carries all of it.
Json helpLevel(DevServer& s, const Account& a, const std::string& placeId, const Json& level) {
    std::string lang;
    Json out = conversationForLearner(s, a, placeId, level, lang);
    if (out.is_object()) out["help_lang"] = lang;
    return out;
}

std::optional<Mission> missionFor(DevServer& s, const Account& a, const std::string& kind, const Json& ref, qint64 level) {
    Mission m;
    if (kind == "tutor") {
        const Json tutorFile = s.content(QStringLiteral("talk/tutor"));
        const std::string chosen = textAt(a.user, "tutor");
        const std::string tutorId = chosen.empty() ? std::string("elise") : chosen;
        Json tutor = Json::object();
        for (const Json& t : s.content(QStringLiteral("first_run/tutors")).value("tutors", Json::array()))
            if (t.value("id", std::string()) == tutorId) tutor = t;
        if (tutor.empty()) tutor = Json{{"id", "elise"}, {"name", "Élise"}, {"image", "/img/tutors/elise.png"}};
        m.reg = tutorFile.value("registers", Json::object()).value(tutor.value("id", std::string()), std::string("vous"));
        const std::string name = tutor.value("name", std::string("Élise"));
        m.meta = Json{
            {"character", name}, {"place", "Video call"}, {"title", "Talk with " + name}, {"image", tutor.value("image", std::string())}, {"emoji", "🧑‍🏫"}};
        m.metaEnglish = m.meta;
        m.level = levelOf(tutorFile.value("levels", Json::array()), level);
        m.level = helpLevel(s, a, "", m.level);
        m.meta = conversationMetaIn(s, "", m.meta, m.level.value("help_lang", std::string("en")));
        return m;
    }
    const std::string id = ref.is_string() ? ref.get<std::string>() : (ref.is_null() ? std::string() : ref.dump());
    Json mission;
    if (kind == "scene") {
        const auto place = placeById(s, id);
        if (!place) return std::nullopt;
        mission = *place;
    } else {
        static const QRegularExpression plain(QStringLiteral("^[a-z]+$"));
        if (!plain.match(QString::fromStdString(kind)).hasMatch()) return std::nullopt;
        const Json file = s.content(QStringLiteral("talk/") + QString::fromStdString(kind));
        const Json missions = file.is_object() ? file.value("missions", Json::object()) : Json::object();
        if (!missions.is_object() || !missions.contains(id)) return std::nullopt;
        mission = missions[id];
    }
    for (const char* key : {"character", "place", "title", "image", "emoji"}) m.meta[key] = mission.contains(key) ? mission[key] : Json(nullptr);
    m.metaEnglish = m.meta;
    m.reg = mission.value("register", std::string("vous"));
    m.shop = mission.value("shop", false);
    m.reward = mission.value("reward", Json(nullptr));
    if (mission.contains("topic") && mission["topic"].is_array()) m.topic = mission["topic"];
    m.level = levelOf(mission.value("levels", Json::array()), level);
    if (kind == "scene") {
        m.level = helpLevel(s, a, id, m.level);
        m.meta = conversationMetaIn(s, id, m.meta, m.level.value("help_lang", std::string("en")));
    }
    return m;
}

Json goalsOf(const Json& level) { return level.value("goals", Json::array()); }

// The goals in the language the level's help is in (its "help_lang", set when it was chosen).
Json goalTexts(const Json& level, const Account& learner) {
    Json out = Json::array();
    const std::string lang = level.value("help_lang", std::string("en"));
    for (const Json& g : goalsOf(level)) out.push_back(goalForLearner(g.value("goal", Json::object()), learner, lang));
    return out;
}

// The slips the finish corrects, as (pattern, replacement, why). "je veux" only in a shop.
struct Slip {
    const char* pattern;
    const char* replacement;
    const char* why;
    bool shopOnly;
    const char* kind;  // the notebook's kind of mistake
};
const Slip kSlips[] = {
    {R"(\bje suis (\S+) ans\b)", "j'ai \\1 ans", "Age takes avoir in French: j'ai trente ans, literally \"I have thirty years\".", false, "grammar"},
    {R"(\bje veux\b)", "je voudrais", "In a shop, je voudrais (I would like) is the polite way to ask; je veux sounds blunt.", true, "politeness"},
};

// A change the editor made is one of accents alone when only the marks differ.
bool accentsOnly(const Json& change) {
    const QString from = q8(change.value("from", Json("")));
    const QString to = q8(change.value("to", Json("")));
    auto bare = [](const QString& t) {
        QString out;
        for (const QChar c : t.normalized(QString::NormalizationForm_D))
            if (c.category() != QChar::Mark_NonSpacing) out += c;
        return out.toLower();
    };
    return from != to && bare(from) == bare(to);
}

QString sentenceCase(QString t) {
    t = t.trimmed();
    if (t.isEmpty()) return t;
    t[0] = t[0].toUpper();
    if (!t.endsWith(QLatin1Char('.')) && !t.endsWith(QLatin1Char('?')) && !t.endsWith(QLatin1Char('!'))) t += QLatin1Char('.');
    return t;
}

// One turn as the finish judges it: what was said, whether it was spoken (a live transcript
// or a recording) or typed, heard at all, whether it reached a goal and whether it kept to
// the subject; open is the first goal still open when it was said.
struct TurnSeen {
    QString said;
    bool spoken = false;
    bool heard = true;
    bool reached = false;
    int open = -1;
    std::vector<int> goals;  // the goals it reached
    bool onTopic = false;
};

std::vector<TurnSeen> turnsOf(const Json& session) {
    std::vector<TurnSeen> out;
    const Json& log = session.contains("log") && session["log"].is_array() ? session["log"] : Json::array();
    if (!log.empty()) {
        for (const Json& t : log) {
            TurnSeen seen{q8(t.value("said", Json(""))), t.value("spoken", false), t.value("heard", true), t.value("reached", false), t.value("open", -1), {},
                          t.value("on_topic", false)};
            for (const Json& g : t.value("goals", Json::array()))
                if (g.is_number_integer()) seen.goals.push_back(g.get<int>());
            out.push_back(seen);
        }
        return out;
    }
    // A conversation kept before turns were logged: what was heard, each typed and on its goal.
    for (const Json& h : session.value("heard", Json::array())) out.push_back({q8(h), false, true, true, -1, {}, true});
    return out;
}

// What the learner could have said toward a goal: its first idea, else the start of one.
QString sayableFor(const Json& goal, const std::string& reg) {
    for (const Json& idea : goal.value("ideas", Json::array()))
        if (idea.is_object() && idea.contains("fr")) return q8(idea["fr"]);
    return q8(pick(goal.value("start", Json::object()).value("fr", Json("")), reg));
}

// The turns that could be said better, each with its reason: a slip the editor corrects (as
// it corrects a written piece), a turn the partner did not hear, or clear French off the
// subject. kinds gets the notebook's kind of each (none for a turn not heard or off the
// subject: there is no slip to keep); offTopic counts the turns off the subject.
Json correctionsFor(const std::vector<TurnSeen>& seen, const Json& goals, const std::string& reg, const std::string& character, bool shop, QStringList* whys,
                    std::vector<std::string>* kinds, int* offTopic = nullptr) {
    Json turns = Json::array();
    for (const TurnSeen& t : seen) {
        const Json goal = t.open >= 0 && size_t(t.open) < goals.size() ? goals[size_t(t.open)] : Json::object();
        // Not heard: the stand-in's ears found too little voice in the turn's recording
        // (routes_speech.cpp); a recording with a voice in it is heard, though not understood.
        if (!t.heard) {
            const QString better = sayableFor(goal, reg);
            const QString why =
                QStringLiteral("%1 could not hear this turn. Speak a little closer to the microphone, and say it again.").arg(QString::fromStdString(character));
            *whys << why;
            kinds->push_back({});
            turns.push_back(Json{{"said", ""}, {"better", s8(better.isEmpty() ? QStringLiteral("Pardon, je répète.") : better)}, {"why", s8(why)}, {"audio", nullptr}});
            continue;
        }
        const QString said = t.said;
        if (said.trimmed().isEmpty()) continue;
        // A spoken turn comes without capitals or a final stop: those are no slips.
        Correction c = correctFrench(sentenceCase(said));
        QStringList why;
        std::string kind;
        QString better = c.text;
        for (const Slip& slip : kSlips) {
            if (slip.shopOnly && !shop) continue;
            const QRegularExpression re(QString::fromUtf8(slip.pattern), QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
            if (!re.match(better).hasMatch()) continue;
            better.replace(re, QString::fromUtf8(slip.replacement));
            why << QString::fromUtf8(slip.why);
            if (kind.empty()) kind = slip.kind;
        }
        for (const Json& change : c.changes) {
            why << q8(change.value("why", Json("")));
            if (kind.empty()) kind = accentsOnly(change) ? "vocabulary" : "grammar";
        }
        // A slip found but not mended leaves the corrected turn no model to practise: the turn
        // says where to look, offers what could be said toward the goal, and keeps no card.
        if (!c.unfixed.isEmpty()) {
            QStringList quoted;
            for (const QString& w : c.unfixed) quoted << QStringLiteral("« ") + w + QStringLiteral(" »");
            why << QStringLiteral("Look again at %1: something there is not right yet.").arg(quoted.join(QStringLiteral(", ")));
            kind.clear();
            better = sayableFor(goal, reg);
        }
        // Clear French off the subject is no slip: it costs the score and says so, but makes
        // no card of the notebook.
        if (why.isEmpty() && !t.reached && !t.onTopic) {
            if (offTopic) ++*offTopic;
            const QString toward = sayableFor(goal, reg);
            const QString offWhy = QStringLiteral("%1 could not follow this: it did not answer what was asked, and that cost points. Keep to the subject%2")
                                       .arg(QString::fromStdString(character), toward.isEmpty() ? QStringLiteral(".") : QStringLiteral(", for example like this."));
            *whys << offWhy;
            kinds->push_back({});
            turns.push_back(Json{{"said", s8(said)}, {"better", s8(toward.isEmpty() ? sentenceCase(said) : toward)}, {"why", s8(offWhy)}, {"audio", nullptr}});
            continue;
        }
        if (why.isEmpty()) continue;
        *whys << why;
        kinds->push_back(kind);
        turns.push_back(
            Json{{"said", s8(said)}, {"better", s8(better.isEmpty() ? better : sentenceCase(better))}, {"why", s8(why.join(QLatin1Char(' ')))}, {"audio", nullptr}});
    }
    return turns;
}

// A reward goes into the learner's flat with the neighbour who gave it.
void keepInFlat(DevServer& s, Account& a, const std::string& placeId, const Json& reward) {
    Json place = placeById(s, placeId).value_or(Json::object());
    place["reward"] = reward;
    Json& flat = a.state["flat"];
    if (!flat.is_array()) flat = Json::array();
    flat.push_back(journal::flatItem(place));
}

bool arenaDebate(DevServer& s, const Json& ref) {
    for (const Json& d : s.content(QStringLiteral("games/debates")).value("debates", Json::array()))
        if (d.is_object() && d.contains("id") && d["id"] == ref) return true;
    return false;
}

// A finished conversation in the journal: speaking at most at its level's ceiling.
// spokenScore is the score of the spoken turns alone; -1 when every turn was typed, and then
// the conversation shows nothing of speaking.
void recordTalk(DevServer& s, Account& a, const Json& ss, int spokenScore, qint64 xp) {
    const std::string kind = ss.value("kind", std::string());
    Json fields = Json::object();
    fields["score"] = std::max(0, spokenScore);
    fields["skill"] = spokenScore < 0 ? Json(nullptr) : Json("speaking");
    fields["spoken_seconds"] = ss.value("spoken", 0.0);
    if (kind == "debate" && arenaDebate(s, ss["ref"])) {
        journal::record(s, a, "game", "debate", xp, fields);
        return;
    }
    fields["talk_level"] = ss.value("level", 1);
    const Json& ref = ss["ref"];
    const std::string refText = ref.is_string() ? ref.get<std::string>() : (ref.is_null() ? std::string() : ref.dump());
    journal::record(s, a, "talk", kind + (refText.empty() ? "" : ":" + refText), xp, fields);
}

Json* sessionOf(Request& r) {
    Json& talk = r.account->state["talk"];
    if (!talk.is_object()) talk = Json::object();
    const std::string id = s8(r.param(QStringLiteral("id")));
    if (!talk.contains(id)) return nullptr;
    return &talk[id];
}

// Seconds of voice the stand-in received from the learner since the conversation's last turn
// (or its start); the mark moves on to now.
double voiceSinceLastTurn(Json& ss, const Account& a) {
    const double now = journal::voiceHeard(a);
    const double at = ss.contains("voice_at") && ss["voice_at"].is_number() ? ss["voice_at"].get<double>() : now;
    ss["voice_at"] = now;
    return std::max(0.0, now - at);
}

Json lineReply(const Json& line, const std::string& reg, const std::string& fallbackMood) {
    Json out = Json::object();
    out["say"] = pick(line.value("fr", Json("")), reg);
    out["meaning"] = line.value("en", std::string());
    out["mood"] = line.value("mood", fallbackMood);
    out["audio"] = nullptr;
    return out;
}

Routes talk([](DevServer& s) {
    s.authed(QStringLiteral("POST"), QStringLiteral("/api/sessions"), [&s](Request& r) {
        if (!r.json.is_object()) return Reply::error(422, QStringLiteral("Please send kind, ref and level."));
        const std::string kind = textAt(r.json, "kind");
        const Json ref = r.json.value("ref", Json(nullptr));
        const qint64 level = r.json.contains("level") && r.json["level"].is_number() ? r.json["level"].get<qint64>() : 1;
        const auto mission = missionFor(s, *r.account, kind, ref, level);
        if (!mission || mission->level.empty()) return Reply::error(404, kNoConversation);
        const qint64 id = nextSession++;
        Json session = Json::object();
        session["kind"] = kind;
        session["ref"] = ref;
        session["level"] = mission->level.value("level", level);
        session["meta"] = mission->meta;
        session["meta_en"] = mission->metaEnglish;
        session["script"] = mission->level;
        session["register"] = mission->reg;
        session["shop"] = mission->shop;
        session["reward"] = mission->reward;
        session["done"] = Json::array();
        for (size_t i = 0; i < goalsOf(mission->level).size(); ++i) session["done"].push_back(false);
        session["turns"] = 0;
        session["heard"] = Json::array();
        session["spoken"] = 0.0;
        // The voice received so far: a turn is spoken when voice reached the stand-in after it.
        session["voice_at"] = journal::voiceHeard(*r.account);
        session["topic"] = mission->topic;
        session["finished"] = false;
        Json& talk = r.account->state["talk"];
        if (!talk.is_object()) talk = Json::object();
        talk[std::to_string(id)] = session;

        Json reply = lineReply(mission->level.value("open", Json::object()), mission->reg, "welcoming");
        Json out = Json::object();
        out["id"] = id;
        out["meta"] = mission->meta;
        out["goals"] = goalTexts(mission->level, *r.account);
        for (auto it = reply.begin(); it != reply.end(); ++it) out[it.key()] = it.value();
        return Reply::json(out);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/sessions/<id>/turn"), [](Request& r) {
        Json* session = sessionOf(r);
        if (!session) return Reply::error(404, kNoConversation);
        Json& ss = *session;
        if (ss.value("finished", false)) return Reply::error(409, QStringLiteral("This conversation is over."));
        const std::string reg = ss.value("register", std::string("vous"));
        const Json goals = goalsOf(ss["script"]);
        const bool upload = r.header("content-type").startsWith("multipart/");
        ss["turns"] = ss.value("turns", 0) + 1;
        Json out;
        // A live transcript comes with the seconds it took; it counts as spoken only as far as
        // the speech service received the learner's voice since the last turn. A typed turn
        // that claims seconds has no voice behind it.
        const double received = voiceSinceLastTurn(ss, *r.account);
        size_t firstOpen = 0;
        while (firstOpen < goals.size() && ss["done"][firstOpen].get<bool>()) ++firstOpen;
        Json logged = Json{
            {"said", ""}, {"spoken", upload}, {"heard", false}, {"reached", false}, {"open", firstOpen < goals.size() ? int(firstOpen) : -1}, {"goals", Json::array()}};
        if (upload || !r.json.is_object()) {
            // No ears for raw audio in the stand-in: a polite request to say it again.
            out = Json{{"heard", ""},
                       {"say", reg == "tu" ? "Pardon, tu peux répéter ?" : "Pardon, vous pouvez répéter ?"},
                       {"meaning", reg == "tu" ? "Sorry, can you say that again?" : "Sorry, could you say that again?"},
                       {"mood", "confused"},
                       {"audio", nullptr}};
        } else {
            const QString text = q8(r.json.value("text", Json("")));
            const Json& secs = r.json.contains("spoken_seconds") ? r.json["spoken_seconds"] : Json(nullptr);
            if (secs.is_number() && secs.get<double>() > 0 && secs.get<double>() < 600 && received > 0) {
                ss["spoken"] = ss.value("spoken", 0.0) + std::min(secs.get<double>(), received);
                logged["spoken"] = true;
            }
            logged["said"] = s8(text);
            logged["heard"] = !text.trimmed().isEmpty();
            ss["heard"].push_back(s8(text));
            const QString n = norm(text);
            std::optional<size_t> reached;
            for (size_t i = 0; i < goals.size(); ++i) {
                if (ss["done"][i].get<bool>()) continue;
                if (says(n, goals[i].value("words", Json::array()))) {
                    ss["done"][i] = true;
                    logged["goals"].push_back(int(i));
                    if (!reached) reached = i;
                }
            }
            // On the subject: a goal's words (one already reached too) or the subject's own.
            bool onTopic = says(n, ss.value("topic", Json::array()));
            for (const Json& g : goals) onTopic = onTopic || says(n, g.value("words", Json::array()));
            logged["on_topic"] = reached || onTopic;
            if (reached) {
                logged["reached"] = true;
                out = lineReply(goals[*reached].value("reply", Json::object()), reg, "friendly");
            } else if (onTopic) {
                // Followed, but no step further: the partner asks toward the first open goal.
                const Json ask = firstOpen < goals.size() ? goals[firstOpen].value("ask", Json::object()) : Json::object();
                out = lineReply(ask, reg, "curious");
            } else {
                // The turn met no goal: the partner answers it (not following) before asking
                // again toward the first open goal, rather than going on with the script.
                const Json ask = firstOpen < goals.size() ? goals[firstOpen].value("ask", Json::object()) : Json::object();
                out = lineReply(ask, reg, "curious");
                const std::string said = out.value("say", std::string());
                const std::string meant = out.value("meaning", std::string());
                if (!text.trimmed().isEmpty()) {
                    out["say"] = (reg == "tu" ? "Pardon, je ne te suis pas bien. " : "Pardon, je ne vous suis pas bien. ") + said;
                    out["meaning"] = "Sorry, I am not quite following you. " + meant;
                    out["mood"] = "confused";
                }
            }
            out["heard"] = s8(text);
        }
        if (!ss.contains("log") || !ss["log"].is_array()) ss["log"] = Json::array();
        ss["log"].push_back(logged);
        bool all = !goals.empty();
        for (const Json& d : ss["done"]) all = all && d.get<bool>();
        const bool over = all || ss.value("turns", 0) >= kMaxTurns;
        if (over && !all) {
            const Json bye = ss["script"].value("bye", Json::object());
            if (!bye.empty()) {
                const Json line = lineReply(bye, reg, "friendly");
                for (auto it = line.begin(); it != line.end(); ++it) out[it.key()] = it.value();
            }
        }
        out["goals_done"] = ss["done"];
        out["over"] = over;
        // "heard" first, as the client reads it.
        Json ordered = Json::object();
        ordered["heard"] = out.value("heard", std::string());
        for (auto it = out.begin(); it != out.end(); ++it)
            if (it.key() != "heard") ordered[it.key()] = it.value();
        return Reply::json(ordered);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/sessions/<id>/hint"), [&s](Request& r) {
        Json* session = sessionOf(r);
        if (!session) return Reply::error(404, kNoConversation);
        if (session->value("finished", false)) return Reply::error(409, QStringLiteral("This conversation is over."));
        const Json goals = goalsOf((*session)["script"]);
        for (size_t i = 0; i < goals.size(); ++i) {
            if ((*session)["done"][i].get<bool>()) continue;
            const Json start = goals[i].value("start", Json::object());
            return Reply::json(Json{{"hint", goals[i].value("hint", std::string())},
                                    {"start", pick(start.value("fr", Json(nullptr)), session->value("register", std::string("vous")))},
                                    {"start_meaning", start.value("en", Json(nullptr))}});
        }
        const std::string lang = (*session)["script"].value("help_lang", std::string("en"));
        const Json done = helpFile(s, QStringLiteral("talk/talk"), lang).value("all_goals_hint", Json());
        return Reply::json(Json{{"hint", done.is_string() ? done : Json("You have reached every goal. Say goodbye, or finish to see your replay.")},
                                {"start", nullptr},
                                {"start_meaning", nullptr}});
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/sessions/<id>/suggest"), [](Request& r) {
        Json* session = sessionOf(r);
        if (!session) return Reply::error(404, kNoConversation);
        if (session->value("finished", false)) return Reply::error(409, QStringLiteral("This conversation is over."));
        const Json goals = goalsOf((*session)["script"]);
        Json options = Json::array();
        for (size_t i = 0; i < goals.size(); ++i) {
            if ((*session)["done"][i].get<bool>()) continue;
            for (const Json& idea : goals[i].value("ideas", Json::array())) {
                Json o = Json::object();
                o["fr"] = idea.value("fr", std::string());
                o["meaning"] = idea.value("en", std::string());
                if (idea.contains("sound")) o["sound"] = idea["sound"];
                options.push_back(o);
            }
            break;
        }
        return Reply::json(Json{{"options", options}});
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/sessions/<id>/finish"), [&s](Request& r) {
        Json* session = sessionOf(r);
        if (!session) return Reply::error(404, kNoConversation);
        if (session->value("finished", false)) return Reply::error(409, QStringLiteral("This conversation is already finished."));
        (*session)["finished"] = true;
        // A copy: adding the town's progress below may move the account's state.
        const Json ss = *session;
        const Json goals = goalsOf(ss["script"]);
        int done = 0;
        for (const Json& d : ss["done"]) done += d.get<bool>() ? 1 : 0;
        const int total = int(goals.size());
        QStringList whys;
        std::vector<std::string> kinds;
        const std::string character = ss["meta"].value("character", std::string("your partner"));
        const std::string reg = ss.value("register", std::string("vous"));
        const std::vector<TurnSeen> seen = turnsOf(ss);
        const Json turns = correctionsFor(seen, goals, reg, character, ss.value("shop", false), &whys, &kinds);

        // The score of the turns (all of them, or the spoken ones alone): the goals they
        // reached, the last points when every one was clear and on the subject, less for each
        // that could be better; -1 when there was none.
        auto scoreOf = [&](bool spokenOnly) {
            std::vector<TurnSeen> these;
            for (const TurnSeen& t : seen)
                if (!spokenOnly || t.spoken) these.push_back(t);
            if (these.empty()) return -1;
            std::vector<bool> met(goals.size(), false);
            for (const TurnSeen& t : these)
                for (int g : t.goals)
                    if (g >= 0 && size_t(g) < met.size()) met[size_t(g)] = true;
            const int reached = spokenOnly ? int(std::count(met.begin(), met.end(), true)) : done;
            QStringList unusedWhys;
            std::vector<std::string> unusedKinds;
            int off = 0;
            const int listed = int(correctionsFor(these, goals, reg, character, ss.value("shop", false), &unusedWhys, &unusedKinds, &off).size());
            const int better = listed - off;  // the turns off the subject are listed too
            int sc = total ? 20 + 70 * reached / total : 20;
            if (better == 0 && off == 0) sc += 10;
            return std::clamp(sc - 5 * (better + off), 0, 100);
        };
        const int score = ss["heard"].empty() ? 0 : std::max(0, scoreOf(false));
        // Typed turns are no speech: what the conversation shows of speaking rests on the spoken ones.
        const int spokenScore = scoreOf(true);

        Json strengths = Json::array();
        auto lowerFirst = [](std::string t) {
            if (!t.empty()) t[0] = char(std::tolower(uchar(t[0])));
            return t;
        };
        for (size_t i = 0; i < goals.size() && strengths.size() < 3; ++i)
            if (ss["done"][i].get<bool>()) strengths.push_back("You managed to " + lowerFirst(goals[i].value("goal", Json::object()).value("en", std::string())) + ".");
        std::string summary;
        if (ss["heard"].empty()) summary = "You did not say anything this time. Have another go: " + character + " is patient.";
        else if (done == total && total > 0) summary = "You reached every goal with " + character + ", all in French. Well done!";
        else
            summary = "You reached " + std::to_string(done) + " of " + std::to_string(total) + " goals with " + character +
                      ". Keep going: the next ones are within reach.";
        std::string focus;
        if (!whys.isEmpty()) focus = s8(whys.first());
        else {
            for (size_t i = 0; i < goals.size(); ++i)
                if (!ss["done"][i].get<bool>()) {
                    focus = "Next time, try to " + lowerFirst(goals[i].value("goal", Json::object()).value("en", std::string())) + ".";
                    break;
                }
            if (focus.empty()) focus = "Try the next level for a new twist.";
        }
        if (!focus.empty()) focus[0] = char(std::toupper(uchar(focus[0])));

        const qint64 xp = ss["heard"].empty() ? 0 : 10 + 5 * done;
        Account& a = *r.account;

        Json out = Json::object();
        out["score"] = score;
        out["summary"] = summary;
        out["strengths"] = strengths;
        out["turns"] = turns;
        out["focus"] = focus;
        // The replay's notes are in English: its goals too.
        Json replayGoals = Json::array();
        for (const Json& g : goals) replayGoals.push_back(goalForLearner(g.value("goal", Json::object()), *r.account, "en"));
        out["goals"] = replayGoals;
        out["goals_done"] = ss["done"];
        out["live_ms"] = qint64(std::llround(ss.value("spoken", 0.0) * 1000));
        const Json meta = ss.contains("meta_en") && ss["meta_en"].is_object() ? ss["meta_en"] : ss["meta"];
        out["meta"] = meta;
        out["xp"] = xp;

        if (ss.value("kind", std::string()) == "scene" && ss["ref"].is_string()) {
            Json& town = a.state["town"];
            if (!town.is_object()) town = Json::object();
            Json& place = town[ss.value("ref", std::string())];
            if (!place.is_object()) place = Json{{"times", 0}, {"best_goals", 0}, {"rewarded", false}};
            place["times"] = place.value("times", 0) + 1;
            place["best_goals"] = std::max(place.value("best_goals", 0), done);
            if (done == total && total > 0 && !place.value("rewarded", false)) {
                place["rewarded"] = true;
                if (ss.contains("reward") && !ss["reward"].is_null()) {
                    out["reward"] = ss["reward"];
                    keepInFlat(s, a, ss["ref"].get<std::string>(), ss["reward"]);
                }
            }
        }
        // What the partner corrected goes into the notebook, where the learner meets it again.
        const std::string where = meta.value("place", Json()).is_string() ? meta["place"].get<std::string>() : std::string("Conversation");
        for (size_t i = 0; i < turns.size() && i < kinds.size(); ++i)
            if (!kinds[i].empty()) notebookAddMistake(s, a, kinds[i], turns[i]["said"], turns[i]["better"], turns[i]["why"], where);
        if (!ss["heard"].empty()) recordTalk(s, a, ss, spokenScore, xp);
        // What a rehearsal's speaking part may count: the spoken turns of its debate alone.
        if (ss.value("kind", std::string()) == "debate")
            a.state["last_debate"] = Json{{"ref", ss["ref"]}, {"spoken_score", spokenScore < 0 ? Json(nullptr) : Json(spokenScore)}};
        return Reply::json(out);
    });
});

}  // namespace
