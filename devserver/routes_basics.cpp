// Basics: the topics of the hub in their order, one topic with its items and the next
// one, and the quiz score of a topic. Progress lives in Account::state["basics"] =
// {id: {"best": n}}; a topic counts as done from a best of 60; experience goes to "xp".

#include "devserver/help_language.h"
#include "devserver/journal.h"

#include <algorithm>
#include <functional>
#include "devserver/server.h"

namespace {

// A topic counts as done once its best score reaches this: a best of 59 is not done, and 60 is.
constexpr qint64 kDoneFrom = 60;

// Returns the "topics" array of the basics/topics content. If the file or that field has another
// shape it returns an empty array, so the loops below run zero times.
Json topics(DevServer& s) {
    const Json file = s.content(QStringLiteral("basics/topics"));
    return file.is_object() && file.contains("topics") && file["topics"].is_array() ? file["topics"] : Json::array();
}

// Any value of state["basics"] that is not an object is replaced by an empty object, so even the
// GET routes can rewrite an account's state here.
Json& progress(Account& a) {
    Json& p = a.state["basics"];
    if (!p.is_object()) p = Json::object();
    return p;
}

// A topic with no entry, and an entry without "best", both read as 0.
qint64 bestOf(Account& a, const std::string& id) {
    const Json& p = progress(a);
    return p.contains(id) ? p[id].value("best", qint64(0)) : 0;
}

// Returns the position of the first topic whose "id" equals the given one, or -1. Topics without
// an id compare as the empty string.
int indexOf(const Json& all, const std::string& id) {
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].value("id", std::string()) == id) return int(i);
    return -1;
}

// Copies only id, emoji and title, which is what the hub rows and the next-topic link show.
Json summary(const Json& t) {
    Json s = Json::object();
    s["id"] = t["id"];
    s["emoji"] = t["emoji"];
    s["title"] = t["title"];
    return s;
}

// Only JSON integers from lo to hi inclusive pass; floats, strings, booleans and null fail.
bool wholeIn(const Json& v, qint64 lo, qint64 hi) {
    if (v.is_number_unsigned()) return v.get<quint64>() <= quint64(hi) && lo <= 0;
    if (!v.is_number_integer()) return false;
    const qint64 n = v.get<qint64>();
    return n >= lo && n <= hi;
}

Routes basics([](DevServer& s) {
    // Each row carries the "show" texts of the first four items as a sample, the best score,
    // whether the topic is done and the item count.
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/basics"), [&s](Request& r) {
        Json list = Json::array();
        for (const Json& t : topics(s)) {
            Json row = summary(t);
            row["about"] = t.value("about", std::string());
            Json sample = Json::array();
            for (const Json& item : t["items"]) {
                if (sample.size() == 4) break;
                sample.push_back(item.value("show", std::string()));
            }
            row["sample"] = sample;
            const qint64 best = bestOf(*r.account, t["id"].get<std::string>());
            row["best"] = best;
            row["done"] = best >= kDoneFrom;
            row["n"] = t["items"].size();
            list.push_back(std::move(row));
        }
        // The hub keeps one language: the learner's when every topic's lines are there.
        Json shown = Json::array();
        for (const Json& row : list) shown.push_back(topicForLearner(s, *r.account, row));
        // The translated rows are used for a learner whose help language is "en", or when every
        // translated row differs from its original. If even one topic comes back unchanged, all
        // rows stay untranslated, so the hub never mixes languages.
        const bool whole = helpLanguage(*r.account) == "en" || std::equal(list.begin(), list.end(), shown.begin(), std::not_equal_to<>());
        Json reply = Json::object();
        reply["topics"] = whole ? std::move(shown) : std::move(list);
        return Reply::json(reply);
    });

    s.authed(QStringLiteral("GET"), QStringLiteral("/api/basics/<id>"), [&s](Request& r) {
        const Json all = topics(s);
        const int i = indexOf(all, r.param(QStringLiteral("id")).toStdString());
        if (i < 0) return Reply::error(404, QStringLiteral("This topic does not exist."));
        Json topic = all[size_t(i)];
        // The last topic gets a null "next".
        Json next = size_t(i) + 1 < all.size() ? summary(all[size_t(i) + 1]) : Json(nullptr);
        // The page keeps one language, the next topic's title included.
        const Json shownTopic = topicForLearner(s, *r.account, topic);
        const Json shownNext = next.is_null() ? next : topicForLearner(s, *r.account, next);
        // The comma operator swaps both values together, and only when the topic and, if there is
        // one, the next summary were both translated; otherwise both stay as stored.
        if (shownTopic != topic && (next.is_null() || shownNext != next)) topic = shownTopic, next = shownNext;
        topic["next"] = next;
        return Reply::json(topic);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/basics/<id>/complete"), [&s](Request& r) {
        const Json all = topics(s);
        const std::string id = r.param(QStringLiteral("id")).toStdString();
        if (indexOf(all, id) < 0) return Reply::error(404, QStringLiteral("This topic does not exist."));
        // The score must be present and be an integer from 0 to 100.
        if (!r.json.is_object() || !r.json.contains("score") || !wholeIn(r.json["score"], 0, 100))
            return Reply::error(422, QStringLiteral("score must be a whole number from 0 to 100."));
        const qint64 score = r.json["score"].get<qint64>();
        Account& a = *r.account;
        Json& p = progress(a);
        // The stored best never goes down: a 40 after a 75 keeps 75. The reply's xp and the
        // journal still use this attempt's score.
        const qint64 best = std::max(bestOf(a, id), score);
        p[id] = Json{{"best", best}};
        // Experience rounds the score to the nearest ten and adds it to a base of 5: 0 gives 5, 74
        // gives 5 + 79 / 10 = 12, and 100 gives 15.
        const qint64 xp = 5 + (score + 5) / 10;
        Json reply = Json::object();
        reply["xp"] = xp;
        reply["best"] = best;
        reply["done"] = best >= kDoneFrom;
        // The journal lights the day and adds the experience to the record.
        journal::record(s, a, "basics", id, xp, Json{{"score", score}, {"skill", nullptr}});
        return Reply::json(reply);
    });
});

}  // namespace
