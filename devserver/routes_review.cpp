// Review: the sentences a learner has met, each planned for the day it should come back.
// Kept in Account::state["review"] = {"cards": [{"key", "fr", "meaning", "source", "due",
// "step"}], "sessions": [{"count", "avg", "day"}]}; "due" is an ISO date of the stand-in's day.
//
// Test control: POST /_dev/day {"days": n} moves the stand-in's day n days on (review's due
// cards and the journal's "today" alike); it answers
// {"today": "YYYY-MM-DD"}.

#include "devserver/glossary.h"
#include "devserver/help_language.h"
#include "devserver/journal.h"
#include "devserver/study.h"

#include <algorithm>

namespace {

// Days until a card said clearly comes back, by how many times in a row it was.
constexpr int kIntervals[] = {1, 3, 7, 16, 35};

qint64& dayOffset() {
    static qint64 days = 0;
    return days;
}

std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

Json& reviewOf(Account& a) {
    Json& r = a.state["review"];
    if (!r.is_object()) r = Json::object();
    if (!r.contains("cards") || !r["cards"].is_array()) r["cards"] = Json::array();
    if (!r.contains("sessions") || !r["sessions"].is_array()) r["sessions"] = Json::array();
    return r;
}

Json itemOf(const Json& card) { return Json{{"id", card.value("key", std::string())}}; }

// What the learner said of a slip's card, from the notebook; empty for any other card.
std::string saidOf(const Account& a, const Json& card) {
    const std::string key = card.value("key", std::string());
    if (key.rfind("mistake/", 0) != 0) return {};
    for (const Json& item : a.state.value("notebook", Json::object()).value("items", Json::array())) {
        if (!item.is_object() || !item.contains("id")) continue;
        const Json& id = item["id"];
        if ("mistake/" + (id.is_string() ? id.get<std::string>() : id.dump()) != key) continue;
        const std::string said = item.contains("said") && item["said"].is_string() ? item["said"].get<std::string>() : std::string();
        return said == card.value("fr", std::string()) ? std::string() : said;
    }
    return {};
}

// The prompt of a card in a language: the sentence's meaning there (in English the card's
// own, else the stand-in's gloss); else, for a slip, what the learner said with the ask to
// say it better, so that the card can still be answered; none when there is neither.
std::optional<std::string> promptIn(DevServer& s, const Account& a, const Json& card, const std::string& lang) {
    const std::string fr = card.contains("fr") && card["fr"].is_string() ? card["fr"].get<std::string>() : std::string();
    if (lang != "en") {
        if (auto own = meaningIn(s, lang, fr)) return own;
    } else {
        const std::string meaning = card.contains("meaning") && card["meaning"].is_string() ? card["meaning"].get<std::string>() : std::string();
        if (!meaning.empty()) return meaning;
        if (auto english = glossOf(s, fr)) return english;
    }
    const std::string said = saidOf(a, card);
    if (said.empty()) return std::nullopt;
    std::string ask = "You said « {said} ». Say it the better way.";
    if (lang != "en") {
        const Json own = helpFile(s, QStringLiteral("talk/talk"), lang).value("review_said", Json());
        if (!own.is_string()) return std::nullopt;
        ask = own.get<std::string>();
    }
    if (const size_t at = ask.find("{said}"); at != std::string::npos) ask.replace(at, 6, said);
    return ask;
}

bool wholeIn(const Json& v, qint64 lo, qint64 hi) {
    // Whole numbers parsed from text above 0 come as unsigned.
    if (v.is_number_unsigned()) return hi >= 0 && v.get<quint64>() <= quint64(hi) && (lo <= 0 || v.get<quint64>() >= quint64(lo));
    if (!v.is_number_integer()) return false;
    const qint64 n = v.get<qint64>();
    return n >= lo && n <= hi;
}

Routes review([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/review"), [&s](Request& r) {
        studySeed(s, *r.account);
        const Json& cards = reviewOf(*r.account)["cards"];
        const std::string today = iso(standInToday());
        // Due cards, the longest waiting first; ISO dates sort as text.
        std::vector<const Json*> due;
        for (const Json& c : cards)
            if (c.value("due", std::string()) <= today) due.push_back(&c);
        std::stable_sort(due.begin(), due.end(), [](const Json* x, const Json* y) { return x->value("due", std::string()) < y->value("due", std::string()); });
        // The cards keep one language: the learner's when every prompt is there in it.
        const std::string lang = helpLanguage(*r.account);
        std::vector<std::optional<std::string>> prompts;
        for (const Json* c : due) prompts.push_back(promptIn(s, *r.account, *c, lang));
        if (lang != "en" && std::any_of(prompts.begin(), prompts.end(), [](const auto& p) { return !p; }))
            for (size_t i = 0; i < due.size(); ++i) prompts[i] = promptIn(s, *r.account, *due[i], "en");
        Json items = Json::array();
        for (size_t i = 0; i < due.size(); ++i) {
            const Json* c = due[i];
            Json item = Json::object();
            item["item"] = itemOf(*c);
            item["meaning"] = prompts[i].value_or(std::string());
            item["fr"] = c->value("fr", Json(""));
            item["source"] = c->value("source", Json(""));
            if (c->contains("audio")) item["audio"] = (*c)["audio"];
            items.push_back(std::move(item));
        }
        Json reply = Json::object();
        reply["items"] = std::move(items);
        reply["total"] = cards.size();
        return Reply::json(reply);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/review"), [&s](Request& r) {
        studySeed(s, *r.account);
        if (!r.json.is_object() || !r.json.contains("item")) return Reply::error(422, QStringLiteral("Please send the card's item and its score."));
        if (!r.json.contains("score") || !wholeIn(r.json["score"], 0, 100)) return Reply::error(422, QStringLiteral("The score must be a whole number from 0 to 100."));
        Json& cards = reviewOf(*r.account)["cards"];
        Json* card = nullptr;
        for (Json& c : cards)
            if (itemOf(c) == r.json["item"]) card = &c;
        if (!card) return Reply::error(422, QStringLiteral("This card is not in your review."));
        const qint64 score = r.json["score"].get<qint64>();
        qint64 step = card->value("step", 0LL);
        int days = 1;
        if (score >= 80) {
            days = kIntervals[std::clamp<qint64>(step, 0, 4)];
            ++step;
        } else {
            step = 0;
        }
        (*card)["step"] = step;
        (*card)["due"] = iso(standInToday().addDays(days));
        Json reply = Json::object();
        reply["due"] = (*card)["due"];
        return Reply::json(reply);
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/review/done"), [&s](Request& r) {
        if (!r.json.is_object() || !r.json.contains("count") || !wholeIn(r.json["count"], 1, 10000))
            return Reply::error(422, QStringLiteral("count must be a whole number of cards."));
        if (!r.json.contains("avg") || !wholeIn(r.json["avg"], 0, 100)) return Reply::error(422, QStringLiteral("avg must be a whole number from 0 to 100."));
        const qint64 count = r.json["count"].get<qint64>();
        const qint64 avg = r.json["avg"].get<qint64>();
        Json session = Json::object();
        session["count"] = count;
        session["avg"] = avg;
        session["day"] = iso(standInToday());
        reviewOf(*r.account)["sessions"].push_back(session);
        // Two points a card, and a bonus for saying them well.
        const qint64 xp = 2 * count + (avg + 5) / 10;
        journal::record(s, *r.account, "review", "", xp, Json{{"score", avg}, {"skill", nullptr}, {"count", count}});
        Json reply = Json::object();
        reply["xp"] = xp;
        return Reply::json(reply);
    });

    s.on(QStringLiteral("POST"), QStringLiteral("/_dev/day"), [](Request& r) {
        const Json& days = r.json.is_object() && r.json.contains("days") ? r.json["days"] : Json(1);
        if (!wholeIn(days, 0, 3650)) return Reply::error(422, QStringLiteral("days must be a whole number from 0 to 3650."));
        dayOffset() += days.get<qint64>();
        return Reply::json(Json{{"today", iso(standInToday())}});
    });
});

}  // namespace

QDate standInToday() { return QDate::currentDate().addDays(dayOffset()); }

QDateTime standInNow() { return QDateTime::currentDateTime().addDays(dayOffset()); }

void reviewAdd(Account& a, const std::string& key, const Json& fr, const Json& meaning, const Json& source) {
    Json& cards = reviewOf(a)["cards"];
    for (const Json& c : cards)
        if (c.value("key", std::string()) == key) return;
    Json card = Json::object();
    card["key"] = key;
    card["fr"] = fr.is_string() ? fr : Json("");
    card["meaning"] = meaning.is_string() ? meaning : Json("");
    card["source"] = source.is_string() ? source : Json("");
    card["due"] = iso(standInToday().addDays(1));
    card["step"] = 0;
    cards.push_back(std::move(card));
}

void reviewAddLesson(Account& a, const Json& lesson) {
    if (!lesson.is_object() || !lesson.contains("phrases") || !lesson["phrases"].is_array()) return;
    const std::string id = lesson.value("id", std::string());
    const Json title = lesson.value("title_fr", Json(""));
    int i = 0;
    for (const Json& p : lesson["phrases"]) {
        if (p.is_object() && p.contains("fr")) reviewAdd(a, "lesson/" + id + "/" + std::to_string(i), p["fr"], p.value("meaning", Json("")), title);
        ++i;
    }
}
