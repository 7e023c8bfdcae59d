/*
 * Gives learners whose help language is Hindi or Punjabi the translated help text. The content's
 * English is swapped for the matching entries of "<name>.<lang>" help files. Every conversation,
 * lesson, topic and theme is translated all or nothing: when any piece that needs help lacks it,
 * the English original is returned unchanged. helpLanguage picks the language, helpFile loads the
 * help, and lineHelp finds a spoken line's help by its French. meaningIn searches all help files
 * for one French text.
 */
#include "devserver/help_language.h"

#include <QDirIterator>

namespace {

// True only for an object whose member at key is a string.
bool isText(const Json& j, const char* key) { return j.is_object() && j.contains(key) && j[key].is_string(); }

// A content member replaced by its help when the help has it; false when it has not.
bool replaceText(Json& target, const char* key, const Json& help) {
    // On failure, target is left untouched, so callers can give up and return their unchanged
    // original.
    if (!isText(help, key)) return false;
    target[key] = help[key];
    return true;
}

// A line {"fr", "en", …} with its English replaced by the help for its French.
bool translateLine(Json& line, const Json& lines) {
    // Returns true when there is no line or it has no French, so missing lines never block a
    // translation.
    if (!line.is_object() || !line.contains("fr")) return true;  // no line, nothing to say
    const auto help = lineHelp(lines, line["fr"]);
    if (!help) return false;
    line["en"] = *help;
    return true;
}

}  // namespace

// Only "hi" and "pa" are kept. Any other or missing "lang" means "en".
std::string helpLanguage(const Account& learner) {
    const Json& lang = learner.user.contains("lang") ? learner.user["lang"] : Json();
    if (lang.is_string() && (lang.get<std::string>() == "hi" || lang.get<std::string>() == "pa")) return lang.get<std::string>();
    return "en";
}

Json helpFile(DevServer& s, const QString& name, const std::string& lang) {
    // English has no help file, so callers can treat an empty object as "no help here".
    if (lang == "en") return Json::object();
    const Json j = s.content(name + QLatin1Char('.') + QString::fromStdString(lang));
    return j.is_object() ? j : Json::object();
}

// A French string is looked up directly. A line given per register tries its "vous" form, then its
// "tu" form, and the first one with help wins.
std::optional<std::string> lineHelp(const Json& lines, const Json& fr) {
    if (!lines.is_object()) return std::nullopt;
    if (fr.is_string()) {
        if (isText(lines, fr.get<std::string>().c_str())) return lines[fr.get<std::string>()].get<std::string>();
        return std::nullopt;
    }
    if (fr.is_object())
        for (const char* reg : {"vous", "tu"})
            if (isText(fr, reg) && isText(lines, fr[reg].get<std::string>().c_str())) return lines[fr[reg].get<std::string>()].get<std::string>();
    return std::nullopt;
}

// lang is the language the conversation actually settled on. When that fell back to "en", other
// languages are dropped, leaving only the English goal.
Json goalForLearner(const Json& goal, const Account& learner, const std::string& lang) {
    if (!goal.is_object() || !goal.contains("en") || helpLanguage(learner) == "en") return goal;
    if (lang != "en" && goal.contains(lang)) return Json{{"en", goal["en"]}, {lang, goal[lang]}};
    return Json{{"en", goal["en"]}};
}

// Sets lang to the learner's language only when every piece was translated. Otherwise it returns
// level unchanged with lang left as "en".
Json conversationForLearner(DevServer& s, const Account& learner, const std::string& placeId, const Json& level, std::string& lang) {
    lang = "en";
    const std::string wanted = helpLanguage(learner);
    // An empty placeId means the tutor conversation. Any other id is a place in the town file.
    const Json file = helpFile(s, placeId.empty() ? QStringLiteral("talk/tutor") : QStringLiteral("town/town"), wanted);
    if (file.empty() || !level.is_object()) return level;
    // Help is keyed by the level number as a string, with "1" when level has no number.
    const std::string number = std::to_string(level.value("level", 1));
    // For the tutor the levels come from "levels"; for a place they come from "places"[placeId].
    // In both cases they are indexed by the same number.
    const Json& levels = placeId.empty() ? file.value("levels", Json::object()) : file.value("places", Json::object()).value(placeId, Json::object());
    const Json help = levels.value(number, Json::object());
    const Json lines = file.value("lines", Json::object());
    const Json hints = help.value("hints", Json::array());
    Json out = level;
    // The twist must have help, and there must be exactly one hint per goal, matched by position.
    if (!replaceText(out, "twist", help) || !out.contains("goals") || !out["goals"].is_array() || hints.size() != out["goals"].size()) return level;
    if (!translateLine(out["open"], lines) || !translateLine(out["bye"], lines)) return level;
    for (size_t i = 0; i < out["goals"].size(); ++i) {
        Json& g = out["goals"][i];
        // Each goal also needs its hint as a string and its own "goal" text already written in the
        // learner's language.
        if (!hints[i].is_string() || !g.is_object() || !g.contains("goal") || !g["goal"].is_object() || !g["goal"].contains(wanted)) return level;
        g["hint"] = hints[i];
        for (const char* key : {"reply", "ask", "start"})
            if (g.contains(key) && !translateLine(g[key], lines)) return level;
        if (g.contains("ideas") && g["ideas"].is_array())
            for (Json& idea : g["ideas"])
                if (!translateLine(idea, lines)) return level;
    }
    // Reached only when nothing failed, so callers can tell from lang whether the level was
    // translated.
    lang = wanted;
    return out;
}

Json conversationMetaIn(DevServer& s, const std::string& placeId, const Json& meta, const std::string& lang) {
    // lang is the one conversationForLearner returned. With "en", the heading stays English to
    // match the level.
    if (lang == "en" || !meta.is_object()) return meta;
    Json out = meta;
    if (!placeId.empty()) {
        const Json place = helpFile(s, QStringLiteral("town/town"), lang).value("places", Json::object()).value(placeId, Json::object());
        // A place title without help keeps its English; unlike the level itself, this does not
        // undo anything.
        replaceText(out, "title", place);
        return out;
    }
    // The tutor's heading names the tutor: "{name}" stands for the name.
    const Json help = helpFile(s, QStringLiteral("talk/tutor"), lang).value("meta", Json::object());
    for (const char* key : {"title", "place"}) {
        if (!isText(help, key)) continue;
        std::string text = help[key].get<std::string>();
        // Only the first "{name}" is replaced, with the meta's "character" or with an empty string
        // when that is absent.
        if (const size_t at = text.find("{name}"); at != std::string::npos) text.replace(at, 6, meta.value("character", std::string()));
        out[key] = text;
    }
    return out;
}

namespace {

// The help of one lesson by its id, from its level's file.
Json lessonHelp(DevServer& s, const std::string& lang, const Json& lesson) {
    // The level is lowercased to name the file: a lesson at level "A1" reads
    // "lessons/lessons_a1.<lang>".
    const std::string level = QString::fromStdString(lesson.value("level", std::string())).toLower().toStdString();
    const Json file = helpFile(s, QStringLiteral("lessons/lessons_") + QString::fromStdString(level), lang);
    return file.value(lesson.value("id", std::string()), Json::object());
}

}  // namespace

// Each title field present needs help. So does each phrase's meaning, each non-empty phrase
// English or tip, and each quiz question. A single gap returns the lesson unchanged.
Json lessonForLearner(DevServer& s, const Account& learner, const Json& lesson) {
    const std::string lang = helpLanguage(learner);
    if (lang == "en" || !lesson.is_object()) return lesson;
    const Json help = lessonHelp(s, lang, lesson);
    Json out = lesson;
    // A row of the list holds its titles alone; a whole lesson all it explains.
    for (const char* key : {"title_en", "objective_en", "explain"})
        if (out.contains(key) && !replaceText(out, key, help)) return lesson;
    if (out.contains("phrases") && out["phrases"].is_array()) {
        const Json phrases = help.value("phrases", Json::object());
        for (Json& p : out["phrases"]) {
            if (!p.is_object()) continue;
            const Json h = isText(p, "fr") ? phrases.value(p["fr"].get<std::string>(), Json()) : Json();
            // The meaning is required for every phrase object, even one that had no "meaning" of
            // its own. The help's text is added to it.
            if (!replaceText(p, "meaning", h)) return lesson;
            for (const char* key : {"en", "tip"})
                if (isText(p, key) && !p[key].get<std::string>().empty() && !replaceText(p, key, h)) return lesson;
        }
    }
    if (out.contains("quiz") && out["quiz"].is_array()) {
        const Json quiz = help.value("quiz", Json::array());
        // Quiz help must have exactly as many entries as the lesson has questions, matched by
        // position.
        if (!quiz.is_array() || quiz.size() != out["quiz"].size()) return lesson;
        for (size_t i = 0; i < quiz.size(); ++i) {
            Json& q = out["quiz"][i];
            if (!replaceText(q, "q", quiz[i])) return lesson;
            // The options in English have their translation; the French ones are null and stay.
            const Json options = quiz[i].value("options", Json());
            // Null options mean every option of that question is French, so the original options
            // are kept.
            if (options.is_null()) continue;
            if (!options.is_array() || !q.contains("options") || options.size() != q["options"].size()) return lesson;
            for (size_t k = 0; k < options.size(); ++k)
                if (options[k].is_string()) q["options"][k] = options[k];
        }
    }
    return out;
}

Json topicForLearner(DevServer& s, const Account& learner, const Json& topic) {
    const std::string lang = helpLanguage(learner);
    const Json file = helpFile(s, QStringLiteral("basics/topics"), lang);
    if (file.empty() || !topic.is_object()) return topic;
    const Json help = file.value(topic.value("id", std::string()), Json::object());
    Json out = topic;
    for (const char* key : {"title", "about", "intro"})
        if (out.contains(key) && !replaceText(out, key, help)) return topic;
    // Each item's meaning, tip and sound, keyed by what it shows in French.
    const Json items = help.value("items", Json::object());
    if (out.contains("items") && out["items"].is_array()) {
        for (Json& item : out["items"]) {
            if (!item.is_object()) continue;
            // Items are matched to help by their French "show" text. Empty fields are skipped, and
            // any other field without help abandons the topic.
            const Json h = isText(item, "show") ? items.value(item["show"].get<std::string>(), Json()) : Json();
            for (const char* field : {"meaning", "tip", "sound"})
                if (isText(item, field) && !item[field].get<std::string>().empty() && !replaceText(item, field, h)) return topic;
        }
    }
    return out;
}

Json themeForLearner(DevServer& s, const Account& learner, const Json& theme) {
    const std::string lang = helpLanguage(learner);
    const Json file = helpFile(s, QStringLiteral("dictionary/dictionary"), lang);
    if (file.empty() || !theme.is_object()) return theme;
    const Json names = file.value("themes", Json::object());
    const Json words = file.value("words", Json::object());
    Json out = theme;
    // A theme that has a name needs a translated name under its id in "themes". Otherwise the
    // theme is left in English.
    if (out.contains("name") && !isText(names, theme.value("id", std::string()).c_str())) return theme;
    if (out.contains("name")) out["name"] = names[theme.value("id", std::string())];
    if (out.contains("words") && out["words"].is_array())
        for (Json& w : out["words"]) {
            const Json h = w.is_object() ? words.value(w.value("id", std::string()), Json()) : Json();
            for (const char* key : {"en", "meaning", "example_en"})
                if (isText(w, key) && !replaceText(w, key, h)) return theme;
        }
    return out;
}

// Searches in a fixed order: lesson phrases, basics topic items, the basics meanings file,
// dictionary words and their examples, then town and tutor lines. The first match wins, and "en"
// always gives none.
std::optional<std::string> meaningIn(DevServer& s, const std::string& lang, const std::string& fr) {
    if (lang == "en") return std::nullopt;
    const QString suffix = QStringLiteral(".%1.json").arg(QString::fromStdString(lang));
    // Lessons: each phrase's meaning.
    QDirIterator it(QStringLiteral(":/content/lessons"), {QStringLiteral("*") + suffix}, QDir::Files);
    while (it.hasNext()) {
        QString name = it.next().mid(QStringLiteral(":/content/").size());
        name.chop(suffix.size());
        const Json file = helpFile(s, name, lang);
        // Iterates the values of the file's object, each one a lesson's help keyed by id.
        for (const Json& lesson : file)
            if (lesson.is_object() && lesson.contains("phrases") && lesson["phrases"].is_object()) {
                const Json h = lesson["phrases"].value(fr, Json());
                if (isText(h, "meaning")) return h["meaning"].get<std::string>();
            }
    }
    // Basics: its items by what they show, and the words of its examples.
    for (const Json& topic : helpFile(s, QStringLiteral("basics/topics"), lang)) {
        const Json h = topic.is_object() ? topic.value("items", Json::object()).value(fr, Json()) : Json();
        if (isText(h, "meaning")) return h["meaning"].get<std::string>();
    }
    const Json basics = helpFile(s, QStringLiteral("basics/meanings"), lang);
    if (isText(basics, fr.c_str())) return basics[fr].get<std::string>();
    // The dictionary: a word, alone or with its article, and its example.
    const Json words = helpFile(s, QStringLiteral("dictionary/dictionary"), lang).value("words", Json::object());
    // The words come from the French dictionary content, while their meanings come from the help
    // file through the word's id.
    for (const Json& theme : s.content(QStringLiteral("dictionary/dictionary")).value("themes", Json::array()))
        for (const Json& w : theme.value("words", Json::array())) {
            if (!w.is_object()) continue;
            const Json h = words.value(w.value("id", std::string()), Json::object());
            const std::string word = w.value("fr", std::string());
            const std::string article = w.value("article", std::string());
            // An article ending in an apostrophe joins without a space: "l'" and "eau" give
            // "l'eau", while "le" and "pain" give "le pain".
            const std::string withArticle = article.empty() ? word : article + (article.back() == '\'' ? "" : " ") + word;
            if ((fr == word || fr == withArticle) && isText(h, "meaning")) return h["meaning"].get<std::string>();
            if (fr == w.value("example", std::string()) && isText(h, "example_en")) return h["example_en"].get<std::string>();
        }
    // The conversations' lines.
    for (const QString& name : {QStringLiteral("town/town"), QStringLiteral("talk/tutor")})
        if (const auto line = lineHelp(helpFile(s, name, lang).value("lines", Json::object()), Json(fr))) return line;
    return std::nullopt;
}
