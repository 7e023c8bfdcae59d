// One help language a screen, on every route: a Hindi or a Punjabi learner and an English one
// with the same record walk the stand-in's routes side by side. A piece of help shown in the
// learner's language on one line of a reply is in it on every line of that kind: no list
// glosses one number in Hindi and the next in English, no town shows one place in Punjabi
// and the next in English.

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

// Kinds of line that hold help (never French) by the name of their key.
bool helpKind(const std::string& kind) {
    static const std::set<std::string> names{"meaning", "meanings", "tip", "hint", "twist", "en", "objective_en", "about", "intro", "start_meaning", "why"};
    const size_t dot = kind.rfind('.');
    std::string last = dot == std::string::npos ? kind : kind.substr(dot + 1);
    if (const size_t bracket = last.find('['); bracket != std::string::npos) last = last.substr(0, bracket);
    return names.count(last) > 0;
}

}  // namespace

class TestHelpWalkServer : public QObject {
    Q_OBJECT
    TestServer server_;

    Json get(const QString& path, const QString& token) { return server_.call(QStringLiteral("GET"), path, nullptr, token).json; }
    Json post(const QString& path, const Json& body, const QString& token) { return server_.call(QStringLiteral("POST"), path, body, token).json; }

    // Every reply a learner's screens read, from the same calls for each learner.
    std::vector<std::pair<QString, Json>> walk(const QString& token) {
        std::vector<std::pair<QString, Json>> out;
        for (const char* path : {"/api/home",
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
        // The pages behind the lists, each list's first two.
        const std::pair<const char*, const char*> lists[] = {{"/api/basics", "topics"}, {"/api/lessons", "lessons"}, {"/api/stories", "stories"}};
        for (const auto& [list, key] : lists) {
            const Json rows = get(QString::fromLatin1(list), token).value(key, Json::array());
            for (size_t i = 0; i < rows.size() && i < 2; ++i) {
                if (!rows[i].is_object() || !rows[i].contains("id")) continue;
                const Json& id = rows[i]["id"];
                const QString path = QString::fromLatin1(list) + QLatin1Char('/') + qs(id.is_string() ? id.get<std::string>() : id.dump());
                out.emplace_back(path, get(path, token));
            }
        }
        // The meanings of a screen's lines, numbers and words together.
        out.emplace_back(QStringLiteral("/api/meaning"),
                         post(QStringLiteral("/api/meaning"), Json{{"texts", {"17", "1980", "Bonjour", "Merci", "Je voudrais une baguette."}}}, token));
        // A conversation's start, with the tutor and at a place of the town.
        out.emplace_back(QStringLiteral("/api/sessions tutor"), post(QStringLiteral("/api/sessions"), Json{{"kind", "tutor"}, {"ref", nullptr}, {"level", 1}}, token));
        out.emplace_back(QStringLiteral("/api/sessions scene"),
                         post(QStringLiteral("/api/sessions"), Json{{"kind", "scene"}, {"ref", "boulangerie"}, {"level", 1}}, token));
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
        for (size_t r = 0; r < inEnglish.size(); ++r) {
            Lines en, own;
            linesOf(inEnglish[r].second, {}, en);
            linesOf(inLanguage[r].second, {}, own);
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
                // …is in it wherever the English reply has English of that kind: any line left
                // as it was, where the kind is help by its name, else a line that reads as English.
                const bool help = helpKind(kind);
                for (size_t i = 0; i < lines.size(); ++i)
                    if (!changed[i] && (help ? hasLatinLetters(lines[i].second) : isEnglish(lines[i].second)))
                        mixed << inEnglish[r].first + QStringLiteral(" ") + qs(lines[i].first) + QStringLiteral(": ") + qs(lines[i].second);
            }
        }
        QVERIFY2(translated > 0, "no help in the learner's language was met");
        QVERIFY2(mixed.isEmpty(), qPrintable(mixed.join(QLatin1Char('\n'))));
    }
};

PM_TEST_MAIN(TestHelpWalkServer)
#include "tst_help_walk_server.moc"
