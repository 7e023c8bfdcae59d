// Help in Hindi and Punjabi: every entry of the stand-in's hi/pa files stands for a French
// line or an id its content still has (a French line changed without its help shows here),
// each in its own script, and a Hindi or a Punjabi learner meets that help on every route
// of the first road, one language per screen.

#include "tests/support/devserver.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <set>

namespace {

// From the suites' source folder: the compiler cache hands a file compiled alone a __FILE__
// relative to the build folder.
QString contentDir() { return QStringLiteral(QT_TESTCASE_SOURCEDIR "/../devserver/content/"); }

Json readContent(const QString& name) {
    QFile f(contentDir() + name + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly)) return Json();
    const QByteArray bytes = f.readAll();
    return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

// The script of a language: Devanagari for Hindi, Gurmukhi for Punjabi.
struct Script {
    char16_t low;
    char16_t high;
};
Script scriptOf(const std::string& lang) { return lang == "hi" ? Script{0x0900, 0x097F} : Script{0x0A00, 0x0A7F}; }

// A text in the language's script: some of its letters, none of the other one's.
bool inScript(const Json& text, const std::string& lang) {
    if (!text.is_string()) return false;
    const Script own = scriptOf(lang), other = scriptOf(lang == "hi" ? "pa" : "hi");
    bool any = false;
    for (const QChar c : qs(text.get<std::string>())) {
        // The danda and the double danda end sentences in both scripts.
        if (c.unicode() == 0x0964 || c.unicode() == 0x0965) continue;
        if (c.unicode() >= own.low && c.unicode() <= own.high) any = true;
        if (c.unicode() >= other.low && c.unicode() <= other.high) return false;
    }
    return any;
}

// Every text of a value, with where it is.
void eachText(const Json& v, const std::string& at, const std::function<void(const std::string&, const Json&)>& f) {
    if (v.is_string()) f(at, v);
    else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key() != "_about") eachText(it.value(), at + "/" + it.key(), f);
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) eachText(v[i], at + "/" + std::to_string(i), f);
    }
}

// Every French line of a content value: each "fr" member, a text or its two registers.
void frenchLines(const Json& v, std::set<std::string>& out) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() == "fr" && it.value().is_string()) out.insert(it.value().get<std::string>());
            else if (it.key() == "fr" && it.value().is_object())
                for (const Json& form : it.value())
                    if (form.is_string()) out.insert(form.get<std::string>());
            frenchLines(it.value(), out);
        }
    } else if (v.is_array()) {
        for (const Json& x : v) frenchLines(x, out);
    }
}

std::set<std::string> keysOf(const Json& v) {
    std::set<std::string> out;
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key() != "_about") out.insert(it.key());
    return out;
}

#define EXPECT(cond, what)                                \
    do {                                                  \
        if (!(cond)) faults.push_back(std::string(what)); \
    } while (false)

}  // namespace

class TestHelpServer : public QObject {
    Q_OBJECT
    TestServer server_;

    Json get(const QString& path, const QString& token) { return server_.call("GET", path, nullptr, token).json; }
    TestServer::Answer post(const QString& path, const Json& body, const QString& token) { return server_.call("POST", path, body, token); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    // Each help file names only what the content has, in the language's own script, and the
    // two languages carry the same entries.
    void everyEntryIsKeyedByWhatExists_data() {
        QTest::addColumn<QString>("file");
        for (const char* f : {"today/home", "lessons/lessons_a0", "lessons/lessons_a1", "lessons/lessons_a2", "lessons/lessons_b1", "lessons/lessons_b2",
                              "lessons/lessons_c1", "basics/topics", "basics/meanings", "dictionary/dictionary", "town/town", "talk/tutor", "talk/talk"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void everyEntryIsKeyedByWhatExists() {
        QFETCH(QString, file);
        const Json base = readContent(file);
        std::vector<std::string> faults;
        std::vector<std::set<std::string>> shapes;
        for (const std::string lang : {"hi", "pa"}) {
            const Json help = readContent(file + QStringLiteral(".") + qs(lang));
            QVERIFY2(help.is_object(), qPrintable(file + QStringLiteral(".") + qs(lang)));
            std::set<std::string> shape;
            eachText(help, "", [&](const std::string& at, const Json& text) {
                shape.insert(at);
                EXPECT(inScript(text, lang), lang + at + ": " + text.get<std::string>());
            });
            shapes.push_back(shape);
            if (file == QLatin1String("today/home")) {
                const Json town = readContent(QStringLiteral("town/town"));
                std::set<std::string> places, games;
                for (const Json& d : town["districts"])
                    for (const Json& p : d["places"]) places.insert(p["id"].get<std::string>());
                const Json list = readContent(QStringLiteral("games/list"));
                for (const Json& g : list["games"]) games.insert(g["id"].get<std::string>());
                for (const auto& id : keysOf(help["places"])) EXPECT(places.count(id), "no place " + id);
                for (const auto& id : keysOf(help["games"])) EXPECT(games.count(id), "no game " + id);
                for (const auto& fr : keysOf(help["note"])) EXPECT(fr == base["note"]["text"].get<std::string>(), "not the note: " + fr);
            } else if (file.startsWith(QLatin1String("lessons/"))) {
                for (const auto& id : keysOf(help)) {
                    const Json* lesson = nullptr;
                    for (const Json& l : base["lessons"])
                        if (l["id"] == id) lesson = &l;
                    EXPECT(lesson, "no lesson " + id);
                    if (!lesson) continue;
                    std::set<std::string> phrases;
                    for (const Json& p : (*lesson)["phrases"]) phrases.insert(p["fr"].get<std::string>());
                    for (const auto& fr : keysOf(help[id].value("phrases", Json::object()))) EXPECT(phrases.count(fr), id + ": no phrase " + fr);
                    if (!help[id].contains("quiz")) continue;
                    EXPECT(help[id]["quiz"].size() == (*lesson)["quiz"].size(), id + ": not its quiz");
                    for (size_t i = 0; i < help[id]["quiz"].size() && i < (*lesson)["quiz"].size(); ++i)
                        if (help[id]["quiz"][i].contains("options"))
                            EXPECT(help[id]["quiz"][i]["options"].size() == (*lesson)["quiz"][i]["options"].size(), id + ": not its options");
                }
            } else if (file == QLatin1String("basics/topics")) {
                for (const auto& id : keysOf(help)) {
                    const Json* topic = nullptr;
                    for (const Json& t : base["topics"])
                        if (t["id"] == id) topic = &t;
                    EXPECT(topic, "no topic " + id);
                    if (!topic) continue;
                    std::set<std::string> shows;
                    for (const Json& i : (*topic)["items"]) shows.insert(i["show"].get<std::string>());
                    for (const auto& show : keysOf(help[id]["items"])) EXPECT(shows.count(show), id + ": no item " + show);
                }
            } else if (file == QLatin1String("basics/meanings")) {
                for (const auto& fr : keysOf(help)) EXPECT(base.contains(fr), "no gloss of " + fr);
            } else if (file == QLatin1String("dictionary/dictionary")) {
                std::set<std::string> themes, words;
                for (const Json& t : base["themes"]) {
                    themes.insert(t["id"].get<std::string>());
                    for (const Json& w : t["words"]) words.insert(w["id"].get<std::string>());
                }
                for (const auto& id : keysOf(help["themes"])) EXPECT(themes.count(id), "no theme " + id);
                for (const auto& id : keysOf(help["words"])) EXPECT(words.count(id), "no word " + id);
            } else if (file == QLatin1String("town/town") || file == QLatin1String("talk/tutor")) {
                std::set<std::string> lines;
                frenchLines(base, lines);
                for (const auto& fr : keysOf(help["lines"])) EXPECT(lines.count(fr), "no line " + fr);
                // Each level named, and its hints one per goal.
                auto checkLevels = [&](const std::string& where, const Json& levels, const Json& helped) {
                    for (const auto& n : keysOf(helped)) {
                        if (n == "title" || n == "role") continue;
                        const Json* level = nullptr;
                        for (const Json& l : levels)
                            if (std::to_string(l["level"].get<int>()) == n) level = &l;
                        EXPECT(level, where + ": no level " + n);
                        if (level && helped[n].contains("hints")) EXPECT(helped[n]["hints"].size() == (*level)["goals"].size(), where + " " + n + ": a hint per goal");
                    }
                };
                if (file == QLatin1String("talk/tutor")) {
                    checkLevels("tutor", base["levels"], help["levels"]);
                } else {
                    for (const auto& id : keysOf(help["places"])) {
                        const Json* place = nullptr;
                        for (const Json& d : base["districts"])
                            for (const Json& p : d["places"])
                                if (p["id"] == id) place = &p;
                        EXPECT(place, "no place " + id);
                        if (place) checkLevels(id, (*place)["levels"], help["places"][id]);
                    }
                }
            }
        }
        QCOMPARE(shapes[0], shapes[1]);  // the same entries in both languages
        std::string all;
        for (const auto& f : faults) all += f + "\n";
        QVERIFY2(faults.empty(), all.c_str());
    }

    // A Hindi and a Punjabi learner meet their language on every route of the first road that
    // carries help; an English learner keeps English.
    void theFirstRoadSpeaksTheLearnersLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("hi") << "hi";
        QTest::newRow("pa") << "pa";
        QTest::newRow("en") << "en";
    }
    void theFirstRoadSpeaksTheLearnersLanguage() {
        QFETCH(QString, lang);
        const std::string code = ss(lang);
        const QString token = server_.accountToken(Json{{"lang", code}, {"start_level", "A1"}}, true);
        std::vector<std::string> faults;
        // In the learner's language, or, for English, in no Indic script at all.
        auto shown = [&](const Json& text, const std::string& where) {
            const bool ok = code == "en" ? text.is_string() && !inScript(text, "hi") && !inScript(text, "pa") : inScript(text, code);
            EXPECT(ok, where + ": " + text.dump());
        };

        const Json home = get("/api/home", token);
        for (const Json& s : home["steps"]) {
            if (s["kind"] != "lesson") shown(s["title"], "home step title");  // a lesson's title is French
            shown(s["sub"], "home step " + s["kind"].get<std::string>());
        }
        shown(home["note"]["meaning"], "voice note");
        shown(home["note"]["role"], "voice note's sender");

        const Json rows = get("/api/lessons", token)["lessons"];
        for (const Json& row : rows) shown(row["title_en"], "lesson row " + row["id"].get<std::string>());
        for (const char* id : {"a1-cafe", "a1-chemin", "a1-famille"}) {
            const Json l = get(QStringLiteral("/api/lessons/") + QLatin1String(id), token);
            shown(l["objective_en"], std::string(id) + " objective");
            shown(l["explain"], std::string(id) + " explain");
            for (const Json& p : l["phrases"]) shown(p["meaning"], p["fr"].get<std::string>());
            for (const Json& q : l["quiz"]) shown(q["q"], std::string(id) + " quiz");
        }
        Json texts = Json::array({"Je voudrais un croissant.", "Bonjour, madame !", "rouge"});
        const Json glosses = post("/api/meaning", Json{{"texts", texts}}, token).json["meanings"];
        QCOMPARE(glosses.size(), texts.size());
        for (const Json& m : glosses) shown(m, "gloss");

        const Json topics = get("/api/basics", token)["topics"];
        QCOMPARE(topics.size(), size_t(9));
        for (const Json& t : topics) {
            shown(t["title"], "topic " + t["id"].get<std::string>());
            shown(t["about"], "topic " + t["id"].get<std::string>());
            const Json topic = get(qs("/api/basics/" + t["id"].get<std::string>()), token);
            shown(topic["intro"], "intro " + t["id"].get<std::string>());
            for (const Json& item : topic["items"]) shown(item["meaning"], "item " + item["show"].get<std::string>());
        }
        const Json themes = get("/api/dictionary", token)["themes"];
        QVERIFY(!themes.empty());
        for (const Json& theme : themes) {
            shown(theme["name"], "theme");
            for (const Json& w : theme["words"]) shown(w["meaning"], w["fr"].get<std::string>()), shown(w["example_en"], w["fr"].get<std::string>());
        }

        const Json centre = get("/api/town", token)["districts"][0];
        for (const Json& place : centre["places"]) {
            shown(place["title"], place["id"].get<std::string>());
            for (const Json& level : place["levels"]) {
                shown(level["twist"], place["id"].get<std::string>() + " twist");
                for (const Json& goal : level["goals"]) shown(goal.value(code, goal["en"]), place["id"].get<std::string>() + " goal");
            }
        }
        // The calls of the first road: a Le Centre place and the tutor, at the first level.
        std::vector<Json> calls;
        for (const Json& place : centre["places"]) calls.push_back(Json{{"kind", "scene"}, {"ref", place["id"]}, {"level", 1}});
        calls.push_back(Json{{"kind", "tutor"}, {"ref", nullptr}, {"level", 1}});
        for (const Json& call : calls) {
            const auto open = post("/api/sessions", call, token);
            const std::string where = call.dump();
            EXPECT(open.status == 200, where);
            if (open.status != 200) continue;
            shown(open.json["meaning"], where + " opening");
            shown(open.json["meta"]["title"], where + " title");
            for (const Json& goal : open.json["goals"]) shown(goal.value(code, goal["en"]), where + " goal");
            const QString id = QString::number(open.json["id"].get<qint64>());
            const Json hint = post("/api/sessions/" + id + "/hint", Json::object(), token).json;
            shown(hint["hint"], where + " hint");
            shown(hint["start_meaning"], where + " start");
            const Json ideas = post("/api/sessions/" + id + "/suggest", Json::object(), token).json["options"];
            EXPECT(!ideas.empty(), where + " ideas");
            for (const Json& idea : ideas) shown(idea["meaning"], where + " idea");
            const Json turn = post("/api/sessions/" + id + "/turn", Json{{"text", "Bonjour !"}}, token).json;
            shown(turn["meaning"], where + " answer");
        }
        std::string all;
        for (const auto& f : faults) all += f + "\n";
        QVERIFY2(faults.empty(), all.c_str());
    }

    // Where the stand-in lacks some of a screen's help in the learner's language, the whole
    // screen stays English rather than mixing two: a B1 lesson, a call at its second level.
    // A place's sheet of Le Marché has all of its help: its title, role, twists and goals.
    void aScreenKeepsOneLanguage() {
        const QString token = server_.accountToken(Json{{"lang", "pa"}}, true);
        const Json lesson = get("/api/lessons/b1-avis", token);
        QVERIFY(!inScript(lesson["objective_en"], "pa"));
        for (const Json& p : lesson["phrases"]) QVERIFY2(!inScript(p["meaning"], "pa"), p.dump().c_str());
        const Json market = get("/api/town", token)["districts"][1]["places"][0];
        for (const char* key : {"title", "role"}) QVERIFY(inScript(market[key], "pa"));
        for (const Json& level : market["levels"]) {
            QVERIFY(inScript(level["twist"], "pa"));
            for (const Json& goal : level["goals"]) QVERIFY2(inScript(goal.value("pa", Json()), "pa"), goal.dump().c_str());
        }
        const auto call = post("/api/sessions", Json{{"kind", "scene"}, {"ref", "boulangerie"}, {"level", 2}}, token);
        QCOMPARE(call.status, 200);
        QVERIFY(!inScript(call.json["meaning"], "pa"));
        for (const Json& goal : call.json["goals"]) QVERIFY2(!goal.contains("pa"), goal.dump().c_str());
        const QString id = QString::number(call.json["id"].get<qint64>());
        QVERIFY(!inScript(post("/api/sessions/" + id + "/hint", Json::object(), token).json["hint"], "pa"));
    }

    // A lesson's sentences come back for review with their meaning in the learner's language.
    // A slip of a talk comes back with what was said, asked in the learner's language; and
    // the cards keep one language: where one lacks its prompt in it, all of them are English.
    void reviewCardsCarryTheLanguage_data() {
        QTest::addColumn<QString>("also");
        QTest::addColumn<bool>("inHindi");
        QTest::newRow("a lesson") << "" << true;
        QTest::newRow("and a slip of a talk") << "slip" << true;
        QTest::newRow("and a lesson without help") << "a2-marche" << false;
    }
    void reviewCardsCarryTheLanguage() {
        QFETCH(QString, also);
        QFETCH(bool, inHindi);
        const QString token = server_.accountToken(Json{{"lang", "hi"}}, true);
        QCOMPARE(post("/api/lessons/a1-cafe/complete", Json{{"quiz_correct", 3}}, token).status, 200);
        const std::string said = "Bonjour, je suis trente ans.";
        if (also == QLatin1String("slip")) {
            const auto open = post("/api/sessions", Json{{"kind", "scene"}, {"ref", "boulangerie"}, {"level", 1}}, token);
            const QString at = "/api/sessions/" + QString::number(open.json["id"].get<qint64>());
            post(at + "/turn", Json{{"text", said}}, token);
            QCOMPARE(post(at + "/finish", Json::object(), token).json["turns"].size(), size_t(1));
        } else if (!also.isEmpty()) {
            QCOMPARE(post("/api/lessons/" + also + "/complete", Json{{"quiz_correct", 0}}, token).status, 200);
        }
        QCOMPARE(post("/_dev/day", Json{{"days", 1}}, {}).status, 200);  // the cards come due (the last case)
        const Json items = get("/api/review", token)["items"];
        QVERIFY(items.size() > 1);
        bool slip = false;
        for (const Json& item : items) {
            QVERIFY2(inScript(item["meaning"], "hi") == inHindi, item.dump().c_str());
            QVERIFY2(!item["meaning"].get<std::string>().empty(), item.dump().c_str());
            slip = slip || item["meaning"].get<std::string>().find(said) != std::string::npos;
        }
        QCOMPARE(slip, also == QLatin1String("slip"));
    }

    // A sound hint spells the French u (« tu », « une », « sûr ») as "ü": an English "ew"
    // teaches the "you" glide the learner then says for it.
    void soundHintsSpellTheFrenchU() {
        for (const char* file : {"lessons/lessons_a0", "lessons/lessons_a1", "lessons/lessons_a2", "lessons/lessons_b1", "lessons/lessons_b2", "lessons/lessons_c1",
                                 "basics/topics", "town/town", "talk/tutor"}) {
            const Json content = readContent(QString::fromLatin1(file));
            QVERIFY2(!content.is_discarded() && !content.is_null(), file);
            eachText(content, file, [](const std::string& at, const Json& text) {
                if (!at.ends_with("/sound")) return;
                const QString hint = qs(text.get<std::string>());
                QVERIFY2(!hint.contains(QLatin1String("ew"), Qt::CaseInsensitive), (at + ": " + text.get<std::string>()).c_str());
            });
            if (QTest::currentTestFailed()) return;
        }
    }
};

PM_TEST_MAIN(TestHelpServer)
#include "tst_help_server.moc"
