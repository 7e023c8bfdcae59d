// Lessons: the course by level, one lesson's content, and its completion.
// Progress lives in Account::state["lessons"] = {"done": {id: result}, "next": id or null};
// experience is added to the user record's "xp", which /api/home hands back.

#include "devserver/help_language.h"
#include "devserver/journal.h"
#include "devserver/plan.h"
#include "devserver/server.h"
#include "devserver/study.h"

namespace {

// Course order; each level's lessons come from content/lessons/lessons_<level>.json.
const char* const kLevels[] = {"a0", "a1", "a2", "b1", "b2", "c1"};

std::vector<Json> course(DevServer& s) {
    std::vector<Json> all;
    for (const char* level : kLevels) {
        const Json file = s.content(QStringLiteral("lessons/lessons_%1").arg(QLatin1String(level)));
        if (!file.is_object() || !file.contains("lessons") || !file["lessons"].is_array()) continue;
        for (const Json& lesson : file["lessons"]) {
            if (!lesson.is_object()) continue;
            // The level goes second, after the id, as the list shows it.
            Json out = Json::object();
            out["id"] = lesson.value("id", std::string());
            out["level"] = file.value("level", std::string());
            for (auto it = lesson.begin(); it != lesson.end(); ++it)
                if (it.key() != "id") out[it.key()] = it.value();
            all.push_back(std::move(out));
        }
    }
    return all;
}

int indexOf(const std::vector<Json>& all, const std::string& id) {
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]["id"] == id) return int(i);
    return -1;
}

Json& progress(Account& a) {
    Json& p = a.state["lessons"];
    if (!p.is_object()) p = Json::object();
    if (!p.contains("done") || !p["done"].is_object()) p["done"] = Json::object();
    return p;
}

// The first lesson not yet done, looking from index `from` to the end and then from the start;
// null when every lesson is done.
Json firstOpen(const std::vector<Json>& all, const Json& done, size_t from) {
    for (size_t k = 0; k < all.size(); ++k) {
        const Json& lesson = all[(from + k) % all.size()];
        if (!done.contains(lesson["id"].get<std::string>())) return lesson["id"];
    }
    return nullptr;
}

// The proposed lesson. Before any completion: the first lesson of the learner's starting
// level when onboarding set one, else the first of the course.
Json nextOf(Account& a, const std::vector<Json>& all) {
    Json& p = progress(a);
    if (p.contains("next")) return p["next"];
    size_t from = 0;
    // The level the learner chose, else the one the level check placed them at.
    std::string start = a.user.value("start_level", std::string());
    if (start.empty() && a.state.contains("placement") && a.state["placement"].is_object()) start = a.state["placement"].value("start_level", std::string());
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]["level"] == start) {
            from = i;
            break;
        }
    return all.empty() ? Json(nullptr) : firstOpen(all, p["done"], from);
}

Json listFor(Account& a, const std::vector<Json>& all) {
    const Json& done = progress(a)["done"];
    Json lessons = Json::array();
    for (const Json& l : all) {
        Json row = Json::object();
        for (const char* key : {"id", "level", "n", "title_en", "title_fr"})
            if (l.contains(key)) row[key] = l[key];
        row["done"] = done.contains(l["id"].get<std::string>());
        lessons.push_back(std::move(row));
    }
    Json reply = Json::object();
    reply["lessons"] = std::move(lessons);
    reply["next"] = nextOf(a, all);
    return reply;
}

bool wholeIn(const Json& v, qint64 lo, qint64 hi) {
    if (v.is_number_unsigned()) return lo <= 0 && v.get<quint64>() <= quint64(hi);
    if (!v.is_number_integer()) return false;
    const qint64 n = v.get<qint64>();
    return n >= lo && n <= hi;
}

Routes lessons([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/lessons"), [&s](Request& r) {
        Json reply = listFor(*r.account, course(s));
        // The list keeps one language: the learner's when every row's titles are there.
        Json rows = Json::array();
        for (const Json& row : reply["lessons"]) {
            Json shown = lessonForLearner(s, *r.account, row);
            if (shown == row && helpLanguage(*r.account) != "en") return Reply::json(reply);
            rows.push_back(std::move(shown));
        }
        reply["lessons"] = std::move(rows);
        return Reply::json(reply);
    });

    s.authed(QStringLiteral("GET"), QStringLiteral("/api/lessons/<id>"), [&s](Request& r) {
        const auto all = course(s);
        const int i = indexOf(all, r.param(QStringLiteral("id")).toStdString());
        if (i < 0) return Reply::error(404, QStringLiteral("This lesson does not exist."));
        return Reply::json(lessonForLearner(s, *r.account, all[size_t(i)]));
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/lessons/<id>/complete"), [&s](Request& r) {
        const auto all = course(s);
        const std::string id = r.param(QStringLiteral("id")).toStdString();
        const int i = indexOf(all, id);
        if (i < 0) return Reply::error(404, QStringLiteral("This lesson does not exist."));
        if (!r.json.is_object()) return Reply::error(422, QStringLiteral("Please send the lesson's result as an object."));
        const Json& quiz = all[size_t(i)].contains("quiz") ? all[size_t(i)]["quiz"] : Json::array();
        const qint64 questions = quiz.is_array() ? qint64(quiz.size()) : 0;
        if (!r.json.contains("quiz_correct") || !wholeIn(r.json["quiz_correct"], 0, questions))
            return Reply::error(422, QStringLiteral("quiz_correct must be a whole number from 0 to %1.").arg(questions));
        if (r.json.contains("speak_score") && !wholeIn(r.json["speak_score"], 0, 100))
            return Reply::error(422, QStringLiteral("speak_score must be a whole number from 0 to 100."));

        const qint64 correct = r.json["quiz_correct"].get<qint64>();
        qint64 xp = 10 + 5 * correct;
        Json result = Json::object();
        if (r.json.contains("speak_score")) {
            const qint64 speak = r.json["speak_score"].get<qint64>();
            xp += (speak + 5) / 10;
            result["speak_score"] = speak;
        }
        result["quiz_correct"] = correct;
        result["xp"] = xp;

        Account& a = *r.account;
        Json& p = progress(a);
        p["done"][id] = result;
        p["next"] = firstOpen(all, p["done"], size_t(i) + 1);
        // The journal below adds the experience to the record.
        Json reply = Json::object();
        reply["xp"] = xp;
        reply["next"] = p["next"];
        // Last: the journal grows the learner's state, which moves what p refers to.
        Json entry = Json::object();
        entry["quiz"] = questions > 0 ? correct * 100 / questions : 0;
        if (result.contains("speak_score")) entry["speak_score"] = result["speak_score"];
        journal::recordLesson(s, a, id, xp, entry);
        // The done page promises these sentences back in review tomorrow. Last: it may move
        // the learner's state, and p with it.
        reviewAddLesson(a, all[size_t(i)]);
        return Reply::json(reply);
    });
});

}  // namespace

Json courseNext(DevServer& s, Account& a) { return nextOf(a, course(s)); }

Json courseLesson(DevServer& s, const std::string& id) {
    const auto all = course(s);
    const int i = indexOf(all, id);
    return i < 0 ? Json() : all[size_t(i)];
}
