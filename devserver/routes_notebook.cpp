// The notebook of mistakes: what a learner said and could have said better, newest first.
// Kept in Account::state["notebook"] = {"items": [...], "next": n}; the reply's "kinds"
// counts each kind, the largest first (ties in the order the kinds first appear).

#include "devserver/glossary.h"
#include "devserver/study.h"

#include <QLocale>

#include <algorithm>

namespace {

// Repairs the notebook in place before returning it: a missing or non-object notebook becomes an
// object, and a missing or non-array "items" becomes an empty array, so callers can index "items"
// without further checks.
Json& notebookOf(Account& a) {
    Json& n = a.state["notebook"];
    if (!n.is_object()) n = Json::object();
    if (!n.contains("items") || !n["items"].is_array()) n["items"] = Json::array();
    return n;
}

// Hands out ids from the notebook's "next" counter, starting at 1 when none is stored; with next 4
// it returns "m4" and stores 5.
std::string nextId(Account& a) {
    Json& n = notebookOf(a);
    const qint64 id = n.value("next", 1LL);
    n["next"] = id + 1;
    return "m" + std::to_string(id);
}

// A linear search over a vector keeps the kinds in first-appearance order; stable_sort by count,
// descending, then leaves tied kinds in that order. Items without "kind" count under the empty
// string. For grammar, vocab, grammar, vocab, spelling the counts are grammar 2, vocab 2, spelling
// 1.
Json kindsOf(const Json& items) {
    std::vector<std::pair<std::string, qint64>> counts;
    for (const Json& item : items) {
        const std::string kind = item.value("kind", std::string());
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == kind; });
        if (it == counts.end()) counts.emplace_back(kind, 1);
        else ++it->second;
    }
    std::stable_sort(counts.begin(), counts.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
    Json kinds = Json::object();
    for (const auto& [kind, n] : counts) kinds[kind] = n;
    return kinds;
}

Routes notebook([](DevServer& s) {
    // Seeding comes first so that a matching account's prepared items are in the list on its first
    // visit.
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/notebook"), [&s](Request& r) {
        studySeed(s, *r.account);
        const Json& items = notebookOf(*r.account)["items"];
        Json reply = Json::object();
        reply["items"] = items;
        reply["kinds"] = kindsOf(items);
        return Reply::json(reply);
    });
});

// Looks in one level's file only, not the whole course; it returns an empty Json when the file,
// its "lessons" array or the id is missing.
Json lessonById(DevServer& s, const std::string& level, const std::string& id) {
    const Json file = s.content(QStringLiteral("lessons/lessons_") + QString::fromStdString(level));
    if (file.is_object() && file.contains("lessons") && file["lessons"].is_array())
        for (const Json& l : file["lessons"])
            if (l.is_object() && l.value("id", std::string()) == id) return l;
    return Json();
}

}  // namespace

// The item goes to the front so the list stays newest first. A review card keyed "mistake/<id>" is
// filed with the better phrasing, its meaning and where it came from. A said, better or why that
// is not a string is stored as an empty string.
void notebookAddMistake(DevServer& s, Account& a, const std::string& kind, const Json& said, const Json& better, const Json& why, const std::string& where) {
    studySeed(s, a);
    Json item = Json::object();
    const std::string id = nextId(a);
    item["id"] = id;
    item["kind"] = kind;
    item["where"] = where;
    // The C locale keeps month abbreviations in English whatever the system locale is, as in "3
    // Mar".
    item["date"] = QLocale::c().toString(standInToday(), QStringLiteral("d MMM")).toStdString();
    item["said"] = said.is_string() ? said : Json("");
    item["better"] = better.is_string() ? better : Json("");
    // Its meaning as the other slips have one; none when the stand-in cannot gloss it.
    const auto meaning = better.is_string() ? glossOf(s, better.get<std::string>()) : std::nullopt;
    item["meaning"] = meaning ? *meaning : std::string();
    item["why"] = why.is_string() ? why : Json("");
    Json& items = notebookOf(a)["items"];
    items.insert(items.begin(), item);
    reviewAdd(a, "mistake/" + id, item["better"], item["meaning"], Json(where));
}

// Same shape as a mistake, of kind "pronunciation". The meaning is a lookup keyed by the exact
// target text in speech/meanings, and it is empty when that key is absent or its value is not a
// string.
void notebookAddPronunciation(DevServer& s, Account& a, const QString& heard, const QString& target) {
    studySeed(s, a);
    const Json glossary = s.content(QStringLiteral("speech/meanings"));
    const std::string better = target.toStdString();
    Json item = Json::object();
    const std::string id = nextId(a);
    item["id"] = id;
    item["kind"] = "pronunciation";
    item["where"] = "Speaking practice";
    item["date"] = QLocale::c().toString(standInToday(), QStringLiteral("d MMM")).toStdString();
    item["said"] = heard.toStdString();
    item["better"] = better;
    item["meaning"] = glossary.is_object() && glossary.contains(better) && glossary[better].is_string() ? glossary[better] : Json("");
    item["why"] = "Listen to the sentence, then say it again slowly, one word after the other.";
    Json& items = notebookOf(a)["items"];
    items.insert(items.begin(), item);
    reviewAdd(a, "mistake/" + id, item["better"], item["meaning"], item["where"]);
}

// Runs once per account: the flag is set before the email check, so accounts that do not match
// also return at once on later calls, and the demo notebook and review plan are never added twice.
void studySeed(DevServer& s, Account& a) {
    if (a.state.value("study_seeded", false)) return;
    a.state["study_seeded"] = true;
    if (a.email.compare(QLatin1String("demo@parlemontier.test"), Qt::CaseInsensitive) != 0) return;
    const QDate today = standInToday();
    const Json book = s.content(QStringLiteral("notebook/demo"));
    if (book.is_object() && book.contains("items") && book["items"].is_array()) {
        for (Json item : book["items"]) {
            // due_in defaults to 1 and is erased so that it is not stored on the item. It becomes
            // the card's due date, in ISO form: today plus 3 days for due_in 3.
            const qint64 dueIn = item.value("due_in", 1LL);
            item.erase("due_in");
            // Dated back from the stand-in's day, like the demo's journal.
            if (item.contains("days_ago")) {
                item["date"] = QLocale::c().toString(today.addDays(-item.value("days_ago", 0LL)), QStringLiteral("d MMM")).toStdString();
                item.erase("days_ago");
            }
            const std::string id = nextId(a);
            Json shown = Json::object();
            shown["id"] = id;
            // The id is written first and the file's keys are copied after it, so a key "id" in
            // the file would replace the generated one.
            for (auto it = item.begin(); it != item.end(); ++it) shown[it.key()] = it.value();
            // Looked up each time: adding to review may move the learner's state.
            notebookOf(a)["items"].push_back(shown);
            reviewAdd(a, "mistake/" + id, shown.value("better", Json("")), shown.value("meaning", Json("")), shown.value("where", Json("")));
            // The due date is set on the last card in the review list, read after reviewAdd has
            // run.
            Json& card = a.state["review"]["cards"].back();
            card["due"] = today.addDays(dueIn).toString(Qt::ISODate).toStdString();
        }
    }
    const Json plan = s.content(QStringLiteral("review/demo"));
    if (plan.is_object() && plan.contains("lessons") && plan["lessons"].is_array()) {
        for (const Json& entry : plan["lessons"]) {
            const Json lesson = lessonById(s, entry.value("level", std::string()), entry.value("id", std::string()));
            // Counting the cards before and after marks the ones this lesson added, however many
            // there are, so only those get the entry's due date.
            const size_t before = a.state["review"]["cards"].size();
            reviewAddLesson(a, lesson);
            Json& cards = a.state["review"]["cards"];
            const QDate due = today.addDays(entry.value("due_in", 1LL));
            for (size_t i = before; i < cards.size(); ++i) cards[i]["due"] = due.toString(Qt::ISODate).toStdString();
        }
    }
}
