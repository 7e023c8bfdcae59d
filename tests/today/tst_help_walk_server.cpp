// One help language a screen, on every route: a Hindi or a Punjabi learner and an English one
// with the same record walk the stand-in's routes side by side. A piece of help shown in the
// learner's language on one line of a reply is in it on every line of that kind: no list
// glosses one number in Hindi and the next in English, no town shows one place in Punjabi
// and the next in English. And a screen is in one language throughout: where one line of
// help is in the learner's language, none is left in English (no place sheet with its title
// in Hindi and its twist in English, no sound described in English under a Hindi gloss).

#include "tests/support/devserver.h"

#include <QRegularExpression>
#include <QTest>

#include <map>
#include <set>

namespace {

// The lines of a reply by kind: where they stand with the index of their own list left out,
// so that the lines of one list are of one kind ("districts[0].places.title").
using Lines = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;  // kind → (path, text)

void linesOf(const Json& v, const std::string& path, Lines& out, const std::string& kind = {}) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) linesOf(it.value(), path + "." + it.key(), out, path + "." + it.key());
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) {
            const std::string at = path + "[" + std::to_string(i) + "]";
            // Below an element its own index stands in the kind; the list's own lines share one.
            if (v[i].is_string()) out[path].emplace_back(at, v[i].get<std::string>());
            else linesOf(v[i], at, out, kind);
        }
    } else if (v.is_string()) {
        out[kind.empty() ? path : kind].emplace_back(path, v.get<std::string>());
    }
}

// English, not French: one of the little words English has and French has not.
bool isEnglish(const std::string& text) {
    static const std::set<QString> words{QStringLiteral("the"), QStringLiteral("you"),  QStringLiteral("your"), QStringLiteral("is"),
                                         QStringLiteral("and"), QStringLiteral("of"),   QStringLiteral("to"),   QStringLiteral("with"),
                                         QStringLiteral("for"), QStringLiteral("this"), QStringLiteral("what"), QStringLiteral("how"),
                                         QStringLiteral("are"), QStringLiteral("it"),   QStringLiteral("my"),   QStringLiteral("at")};
    static const QRegularExpression letters(QStringLiteral("[A-Za-z]+"));
    for (auto it = letters.globalMatch(qs(text)); it.hasNext();)
        if (words.count(it.next().captured().toLower())) return true;
    return false;
}

bool hasLatinLetters(const std::string& text) {
    for (const QChar c : qs(text))
        if (c.isLetter() && c.unicode() < 0x250) return true;
    return false;
}

// Written in Devanagari or Gurmukhi: the learner's language.
bool inIndicScript(const std::string& text) {
    for (const QChar c : qs(text))
        if (c.unicode() >= 0x0900 && c.unicode() < 0x0A80) return true;
    return false;
}

// A goal of several languages ({"en": …, "hi": …}) as the screen shows it: the entry of the
// learner's language, else the English one.
Json asShown(const Json& v, const std::string& lang) {
    if (v.is_object()) {
        if (v.contains("en") && v["en"].is_string() && v.size() <= 3) {
            bool languages = true;
            for (auto it = v.begin(); it != v.end(); ++it) languages = languages && it.value().is_string() && it.key().size() == 2;
            if (languages) return v.contains(lang) ? v[lang] : v["en"];
        }
        Json out = Json::object();
        for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = asShown(it.value(), lang);
        return out;
    }
    if (v.is_array()) {
        Json out = Json::array();
        for (const Json& e : v) out.push_back(asShown(e, lang));
        return out;
    }
    return v;
}

std::string lastKey(const std::string& kind) {
    const size_t dot = kind.rfind('.');
    std::string last = dot == std::string::npos ? kind : kind.substr(dot + 1);
    if (const size_t bracket = last.find('['); bracket != std::string::npos) last = last.substr(0, bracket);
    return last;
}

// Kinds of line that hold help (never French) by the name of their key.
bool helpKind(const std::string& kind) {
    static const std::set<std::string> names{"meaning", "meanings", "tip", "hint", "twist", "en", "objective_en", "about", "intro", "start_meaning", "why"};
    return names.count(lastKey(kind)) > 0;
}

// A sound is a respelling ("bohn-ZHOOR"), or described in words of the help's language ("a
// nasal “oh”, lips rounded").
bool describedInEnglish(const std::string& text) {
    static const std::set<QString> words{QStringLiteral("the"),     QStringLiteral("with"),    QStringLiteral("as"),      QStringLiteral("like"),
                                         QStringLiteral("nasal"),   QStringLiteral("lips"),    QStringLiteral("rounded"), QStringLiteral("silent"),
                                         QStringLiteral("through"), QStringLiteral("nose"),    QStringLiteral("throaty"), QStringLiteral("open"),
                                         QStringLiteral("closed"),  QStringLiteral("short"),   QStringLiteral("then"),    QStringLiteral("said"),
                                         QStringLiteral("mouth"),   QStringLiteral("usually"), QStringLiteral("without"), QStringLiteral("is")};
    static const QRegularExpression letters(QStringLiteral("[A-Za-z]+"));
    for (auto it = letters.globalMatch(qs(text)); it.hasNext();)
        if (words.count(it.next().captured().toLower())) return true;
    return false;
}

// Whether a line of a kind reads as English: help by the name of its key has no Latin letters
// in the learner's language; a sound's description and any other line have English words.
bool readsEnglish(const std::string& kind, const std::string& text) {
    if (helpKind(kind)) return hasLatinLetters(text);
    if (lastKey(kind) == "sound") return describedInEnglish(text);
    return isEnglish(text);
}

// Kinds a screen shows beside its help, in the learner's language where the help is: the
// headings and the goals.
bool headingKind(const std::string& kind) {
    static const std::set<std::string> names{"title", "title_en", "role", "goals", "name"};
    return names.count(lastKey(kind)) > 0;
}

}  // namespace

class TestHelpWalkServer : public QObject {
    Q_OBJECT
    TestServer server_;

    Json get(const QString& path, const QString& token) { return server_.call(QStringLiteral("GET"), path, nullptr, token).json; }
    Json post(const QString& path, const Json& body, const QString& token) { return server_.call(QStringLiteral("POST"), path, body, token).json; }

    static std::string idOf(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

    // A conversation as its screens read it: the start, a hint, the ideas, a typed turn (a
    // slip, for the replay) and the finish record.
    void talk(std::vector<std::pair<QString, Json>>& out, const QString& token, const Json& kind, const Json& ref, int level) {
        const QString name = QStringLiteral("/api/sessions %1 %2 %3").arg(qs(kind.get<std::string>()), qs(idOf(ref))).arg(level);
        const Json started = post(QStringLiteral("/api/sessions"), Json{{"kind", kind}, {"ref", ref}, {"level", level}}, token);
        out.emplace_back(name, started);
        if (!started.contains("id") || !started["id"].is_number_integer()) return;
        const QString at = QStringLiteral("/api/sessions/%1/").arg(started["id"].get<qint64>());
        for (const char* step : {"hint", "suggest"})
            out.emplace_back(name + QLatin1Char(' ') + QLatin1String(step), post(at + QLatin1String(step), Json::object(), token));
        out.emplace_back(name + QStringLiteral(" turn"), post(at + QStringLiteral("turn"), Json{{"text", "Bonjour, je suis trente ans."}}, token));
        out.emplace_back(name + QStringLiteral(" finish"), post(at + QStringLiteral("finish"), Json::object(), token));
    }

    // Every reply a learner's screens read, from the same calls for each learner.
    std::vector<std::pair<QString, Json>> walk(const QString& token) {
        std::vector<std::pair<QString, Json>> out;
        for (const char* path : {"/api/me",
                                 "/api/class",
                                 "/api/public/tutors",
                                 "/api/games/sniper",
                                 "/api/games/reading",
                                 "/api/games/dictation",
                                 "/api/games/builder",
                                 "/api/home",
                                 "/api/town",
                                 "/api/basics",
                                 "/api/lessons",
                                 "/api/dictionary",
                                 "/api/games",
                                 "/api/games/debates",
                                 "/api/games/detective",
                                 "/api/games/listening",
                                 "/api/games/newsroom",
                                 "/api/games/runner",
                                 "/api/games/taxi",
                                 "/api/stories",
                                 "/api/verbs",
                                 "/api/review",
                                 "/api/notebook",
                                 "/api/progress",
                                 "/api/exam",
                                 "/api/placement",
                                 "/api/schedule"})
            out.emplace_back(QString::fromLatin1(path), get(QString::fromLatin1(path), token));
        // The pages behind the lists, every one of them.
        const std::pair<const char*, const char*> lists[] = {{"/api/basics", "topics"}, {"/api/lessons", "lessons"}, {"/api/stories", "stories"}};
        for (const auto& [list, key] : lists) {
            const Json rows = get(QString::fromLatin1(list), token).value(key, Json::array());
            for (const Json& row : rows) {
                if (!row.is_object() || !row.contains("id")) continue;
                const QString path = QString::fromLatin1(list) + QLatin1Char('/') + qs(idOf(row["id"]));
                out.emplace_back(path, get(path, token));
            }
        }
        // The meanings of a screen's lines, numbers and words together.
        out.emplace_back(QStringLiteral("/api/meaning"),
                         post(QStringLiteral("/api/meaning"), Json{{"texts", {"17", "1980", "Bonjour", "Merci", "Je voudrais une baguette."}}}, token));
        // Every conversation: the tutor and each place of the town at each level, each debate
        // and the rehearsal's, a detective's interview.
        for (int level = 1; level <= 3; ++level) talk(out, token, "tutor", nullptr, level);
        for (const Json& d : get(QStringLiteral("/api/town"), token).value("districts", Json::array()))
            for (const Json& p : d.value("places", Json::array()))
                for (const Json& l : p.value("levels", Json::array())) talk(out, token, "scene", p["id"], l.value("level", 1));
        for (const Json& d : get(QStringLiteral("/api/games/debates"), token).value("debates", Json::array())) talk(out, token, "debate", d["id"], 2);
        talk(out, token, "debate", get(QStringLiteral("/api/exam"), token).value("speaking", Json::object()).value("id", Json()), 2);
        const Json cases = get(QStringLiteral("/api/games/detective"), token).value("cases", Json::array());
        if (!cases.empty()) talk(out, token, "detective", Json(idOf(cases[0]["id"]) + ":0"), 1);
        // What the finished lessons, talks and slips left behind.
        out.emplace_back(QStringLiteral("/api/lessons/a0-bonjour/complete"),
                         post(QStringLiteral("/api/lessons/a0-bonjour/complete"), Json{{"quiz_correct", 3}, {"speak_score", 90}}, token));
        // The cards come due the next day.
        post(QStringLiteral("/_dev/day"), Json{{"days", 1}}, {});
        for (const char* path : {"/api/review", "/api/notebook", "/api/progress", "/api/home", "/api/town"})
            out.emplace_back(QString::fromLatin1(path) + QStringLiteral(" after"), get(QString::fromLatin1(path), token));
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void everyReplyKeepsOneLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("Hindi") << "hi";
        QTest::newRow("Punjabi") << "pa";
    }
    void everyReplyKeepsOneLanguage() {
        QFETCH(QString, lang);
        const QString english = server_.accountToken(Json{{"lang", "en"}, {"start_level", "A1"}});
        const QString learner = server_.accountToken(Json{{"lang", ss(lang)}, {"start_level", "A1"}});
        const auto inEnglish = walk(english);
        const auto inLanguage = walk(learner);
        QCOMPARE(inLanguage.size(), inEnglish.size());
        QStringList mixed;
        int translated = 0;
        int wholeScreens = 0;
        for (size_t r = 0; r < inEnglish.size(); ++r) {
            QCOMPARE(inLanguage[r].first, inEnglish[r].first);
            Lines en, own;
            linesOf(asShown(inEnglish[r].second, "en"), {}, en);
            linesOf(asShown(inLanguage[r].second, ss(lang)), {}, own);
            // The screen: where any of its help or headings is in the learner's language, none
            // of them is left in English.
            std::map<std::string, std::string> englishAt;
            for (const auto& [kind, lines] : en)
                for (const auto& [path, text] : lines) englishAt[path] = text;
            bool ownLanguage = false;
            QStringList leftInEnglish;
            for (const auto& [kind, lines] : own) {
                if (!helpKind(kind) && !headingKind(kind) && lastKey(kind) != "sound") continue;
                for (const auto& [path, text] : lines) {
                    ownLanguage = ownLanguage || inIndicScript(text);
                    const auto it = englishAt.find(path);
                    const bool unchanged = it != englishAt.end() && it->second == text;
                    if (unchanged && !inIndicScript(text) && readsEnglish(kind, text))
                        leftInEnglish << inEnglish[r].first + QStringLiteral(" ") + qs(path) + QStringLiteral(": ") + qs(text);
                }
            }
            if (ownLanguage) {
                ++wholeScreens;
                mixed << leftInEnglish;
            }
            for (const auto& [kind, lines] : own) {
                const auto it = en.find(kind);
                if (it == en.end() || it->second.size() != lines.size()) continue;
                // A kind of line given in the learner's language somewhere in the reply…
                std::vector<bool> changed(lines.size());
                bool any = false;
                for (size_t i = 0; i < lines.size(); ++i) {
                    changed[i] = lines[i].second != it->second[i].second;
                    any = any || changed[i];
                }
                if (!any) continue;
                ++translated;
                // …is in it wherever the English reply has English of that kind.
                for (size_t i = 0; i < lines.size(); ++i)
                    if (!changed[i] && readsEnglish(kind, lines[i].second))
                        mixed << inEnglish[r].first + QStringLiteral(" ") + qs(lines[i].first) + QStringLiteral(": ") + qs(lines[i].second);
            }
        }
        QVERIFY2(translated > 0, "no help in the learner's language was met");
        QVERIFY2(wholeScreens > 20, qPrintable(QString::number(wholeScreens)));
        QVERIFY2(mixed.isEmpty(), qPrintable(mixed.join(QLatin1Char('\n'))));
    }
};

PM_TEST_MAIN(TestHelpWalkServer)
#include "tst_help_walk_server.moc"
