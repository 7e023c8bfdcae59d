// The town newspaper's editor, shared by the newsroom game and the exam's writing part:
// the corrector (editor_rules.cpp, with the grammar checker where it runs) and scores for the task the text answers.

#include "devserver/editor_rules.h"
#include "devserver/server.h"
#include "devserver/spelling.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Each linking word counts at most once toward coherence and the level, however often it appears.
const char* const kConnectors[] = {"parce que", "parce qu'", "donc",     "mais",  "ensuite", "d'abord",    "enfin",     "par exemple",
                                   "cependant", "en effet",  "pourtant", "alors", "de plus", "à mon avis", "selon moi", "en conclusion"};

// Words of four letters or more that say nothing of a task's subject.
const char* const kPlainWords[] = {
    "avec",     "dans",     "pour",   "mais",   "comme",    "sont",     "être",      "avoir",    "fait",    "plus",   "tout",  "tous",   "toute",
    "toutes",   "très",     "cette",  "votre",  "vous",     "nous",     "leur",      "leurs",    "elle",    "elles",  "quand", "aussi",  "même",
    "madame",   "monsieur", "pense",  "pensez", "trouve",   "trouvent", "deux",      "quelques", "heures",  "avez",   "était", "sera",   "sans",
    "chez",     "entre",    "encore", "faut",   "faudrait", "devrait",  "devraient", "doivent",  "veut",    "peut",   "moins", "enfin",  "personnellement",
    "vraiment", "selon",    "hier",   "matin",  "soir",     "depuis",   "ceux",      "celle",    "cela",    "ceci",   "quoi",  "alors",  "donc",
    "parce",    "avons",    "ont",    "ainsi",  "autre",    "autres",   "beaucoup",  "jamais",   "partout", "quelle", "quel",  "accord", "idée",
    "bonne",    "trop",     "plus",   "décidé", "désormais"};

// Trims the text, then splits it on runs of whitespace, so "  Je suis  là " gives 3 and blank text
// gives 0.
int countWords(const QString& text) {
    static const QRegularExpression gaps(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression edges(QStringLiteral("^\\s+|\\s+$"), QRegularExpression::UseUnicodePropertiesOption);
    QString t = text;
    t.remove(edges);
    return t.isEmpty() ? 0 : int(t.split(gaps, Qt::SkipEmptyParts).size());
}

// Matches the phrase in any case, with no letter just before it and no letter or apostrophe just
// after, so "mais" is not found inside "maison".
QRegularExpression wholeWords(const QString& words) {
    return QRegularExpression(QStringLiteral("(?<![\\p{L}])") + QRegularExpression::escape(words) + QStringLiteral("(?![\\p{L}'’])"),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// Lower-cases the text and splits it on runs of anything but letters and apostrophes: "L'école,
// c'est" gives "l'école" and "c'est".
QStringList lettersOf(const QString& text) {
    static const QRegularExpression notLetters(QStringLiteral("[^\\p{L}'’]+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.toLower().split(notLetters, Qt::SkipEmptyParts);
}

std::string ss(const QString& s) { return s.toStdString(); }

double half(double v) { return std::clamp(std::round(v * 2.0) / 2.0, 0.0, 5.0); }

// Words are compared on their first five letters without accents, so « touristes » meets
// « tourisme » and « téléphone » meets « telephones ».
QString stem(const QString& word) { return spelling::folded(word).left(5); }

// What the editor knows of the task a text answers: its word target and the words of its subject.
struct Task {
    qint64 minWords = 0;    // 0: none known
    // Filled only by addSubject, so each entry is at most five accent-free letters.
    QSet<QString> subject;  // stems
};

// Adds the subject stems of one task text; values that are not strings are ignored.
void addSubject(Task& t, const Json& text) {
    if (!text.is_string()) return;
    // The stop list is built once. It is checked against the lower-cased word before stemming.
    static const QSet<QString> plain = [] {
        QSet<QString> s;
        for (const char* w : kPlainWords) s.insert(QString::fromUtf8(w));
        return s;
    }();
    for (QString w : lettersOf(QString::fromStdString(text.get<std::string>()))) {
        const qsizetype apostrophe = std::max(w.lastIndexOf(QLatin1Char('\'')), w.lastIndexOf(QChar(0x2019)));
        if (apostrophe >= 0) w = w.mid(apostrophe + 1);  // « l'école » → « école »
        // Words shorter than four letters and stop words are dropped; the rest are kept as stems.
        if (w.size() >= 4 && !plain.contains(w)) t.subject.insert(stem(w));
    }
}

// A null id gives an empty Task, with no target and no subject.
Task taskFor(const DevServer& s, const Json& id) {
    Task t;
    if (id.is_null()) return t;
    const auto fill = [&t](const Json& task) {
        // A negative min_words becomes 0 and a fractional one is truncated, so 120.7 gives 120.
        if (task.contains("min_words") && task["min_words"].is_number()) t.minWords = std::max<qint64>(0, qint64(task["min_words"].get<double>()));
        for (const char* key : {"title", "start_fr", "statement_fr"})
            if (task.contains(key)) addSubject(t, task[key]);
    };
    const Json tasks = s.content(QStringLiteral("games/newsroom")).value("tasks", Json::array());
    // Both newsroom tasks and exam writing parts are searched, and each match fills the same Task:
    // subjects add up, and a later min_words replaces an earlier one.
    for (const Json& task : tasks)
        if (task.is_object() && task.value("id", Json()) == id) fill(task);
    const Json papers = s.content(QStringLiteral("exam/papers")).value("papers", Json::array());
    for (const Json& paper : papers) {
        if (!paper.is_object() || !paper.contains("writing") || !paper["writing"].is_object()) continue;
        if (paper["writing"].value("id", Json()) == id) fill(paper["writing"]);
    }
    return t;
}

// Scores a text against its task. The reply's "corrected" and "changes" come from correctFrench;
// everything else comes from counts made here.
Json review(const DevServer& s, const QString& text, const Json& taskId, const Json& minWordsIn) {
    const Correction c = correctFrench(text);
    const Task task = taskFor(s, taskId);

    // These counts drive every score below. For length, a target sent in the request is raised to
    // at least 1, so 45 words against 90 give a share of 0.5; with no target known, 8 words or
    // more give the full share.
    const int words = countWords(text);
    const QString lower = text.toLower();
    int connectors = 0;
    for (const char* k : kConnectors)
        if (wholeWords(QString::fromUtf8(k)).match(lower).hasMatch()) ++connectors;
    // A slip the checker found but could not mend for sure counts as one all the same.
    const int slips = int(c.changes.size() + c.unfixed.size());
    // The target the learner was shown: the one sent, else the task's own.
    const qint64 target = minWordsIn.is_number() ? std::max<qint64>(1, qint64(minWordsIn.get<double>())) : task.minWords;
    // With no target known, eight words (what the editor takes) meet the length.
    const double lengthShare = words ? std::min(1.0, double(words) / double(target ? target : 8)) : 0.0;

    // distinct keeps each lower-cased token once for the variety ratio, and met stops a subject
    // stem from counting twice.
    QSet<QString> distinct;
    int onSubject = 0;
    QSet<QString> met;
    for (const QString& w : lettersOf(text)) {
        distinct.insert(w);
        QString bare = w;
        const qsizetype apostrophe = std::max(w.lastIndexOf(QLatin1Char('\'')), w.lastIndexOf(QChar(0x2019)));
        if (apostrophe >= 0) bare = w.mid(apostrophe + 1);
        // Apostrophe prefixes are stripped the same way addSubject strips them, so text words and
        // task words compare alike.
        if (bare.size() >= 4 && task.subject.contains(stem(bare)) && !met.contains(stem(bare))) {
            met.insert(stem(bare));
            ++onSubject;
        }
    }
    // Three different words of the task's subject show the text answers it.
    const double subjectShare = task.subject.isEmpty() ? 1.0 : std::min(1.0, onSubject / std::min(3.0, double(task.subject.size())));
    // Distinct tokens divided by the word count: 30 different tokens among 50 words give 0.6.
    const double variety = words ? double(distinct.size()) / double(words) : 0.0;

    Json scores = Json::object();
    // With a length share of 0.5 and 2 stems met out of a subject of at least 3 (0.667), the task
    // score is 5 × (0.3 + 0.267) ≈ 2.83, which rounds to 3.0. An empty text scores 0 on all four.
    scores["task"] = half(words ? 5.0 * (0.6 * lengthShare + 0.4 * subjectShare) : 0.0);
    // Each connector adds 0.75 to a base of 1.5: three give 3.75, which rounds to 4.0, and five or
    // more reach the cap of 5.
    scores["coherence"] = half(words ? 1.5 + 0.75 * connectors : 0.0);
    // Variety is scaled down for texts under 40 words: 20 words with 0.8 variety give 1 + 5 × 0.8
    // × 0.5 = 3.0.
    scores["vocabulary"] = half(words ? 1.0 + 5.0 * variety * std::min(1.0, words / 40.0) : 0.0);
    // Each slip costs half a point, so ten or more slips bring grammar to 0.
    scores["grammar"] = half(words ? 5.0 - 0.5 * slips : 0.0);

    // Length, linking words and accuracy, as a rough benchmark level.
    int nclc = 3;
    // Example: 130 words, 3 connectors and 4 slips give 3 + 3 + 1 − 1 = 6.
    if (words >= 40) ++nclc;
    if (words >= 80) ++nclc;
    if (words >= 120) ++nclc;
    if (words >= 180) ++nclc;
    if (connectors >= 2) ++nclc;
    if (connectors >= 4) ++nclc;
    if (slips >= 3) --nclc;
    if (slips >= 6) --nclc;
    // A text with words never goes below level 3; the floor drops to 1 only for an empty text.
    nclc = std::clamp(nclc, words ? 3 : 1, 10);

    // The opening sentence follows the first case that applies: empty text, no slips, a count of
    // the slips corrected, or only unmended slips.
    QString comment;
    if (!words) comment = QStringLiteral("There is nothing to correct yet. Write a few sentences in French.");
    else if (slips == 0) comment = QStringLiteral("Très bien ! Your text reads clearly and I found no slips.");
    else if (!c.changes.empty())
        comment = QStringLiteral("Bon travail ! Your ideas come across. I corrected %1 small slip%2: read the notes below.")
                      .arg(c.changes.size())
                      .arg(c.changes.size() == 1 ? "" : "s");
    else comment = QStringLiteral("Bon travail ! Your ideas come across.");
    // Up to five unmended passages are quoted in French quotation marks.
    if (words && !c.unfixed.isEmpty()) {
        QStringList quoted;
        for (const QString& w : c.unfixed.mid(0, 5)) quoted << QStringLiteral("« ") + w + QStringLiteral(" »");
        comment += QStringLiteral(" Read %1 again: something there is not right yet.").arg(quoted.join(QStringLiteral(", ")));
    }
    if (words && connectors < 2) comment += QStringLiteral(" Link your ideas with words like « parce que », « donc » or « par exemple ».");
    if (words && subjectShare < 1.0) comment += QStringLiteral(" Keep to the subject of the task: answer what it asks.");
    // This note is also added to an empty text whenever a target is known.
    if (target && words < target) comment += QStringLiteral(" The task asks for at least %1 words: a longer answer scores higher.").arg(target);

    Json reply = Json::object();
    reply["corrected"] = ss(c.text);
    reply["comment"] = ss(comment);
    reply["changes"] = c.changes;
    reply["scores"] = scores;
    reply["nclc"] = nclc;
    reply["words"] = words;
    // A sent min_words is echoed as sent, before it was raised to 1. Otherwise the task's target
    // is returned, but only when it is not 0.
    if (minWordsIn.is_number()) reply["min_words"] = minWordsIn;
    else if (task.minWords) reply["min_words"] = task.minWords;
    return reply;
}

Routes editor([](DevServer& s) {
    s.authed(QStringLiteral("POST"), QStringLiteral("/api/games/newsroom/correct"), [&s](Request& r) {
        // The text must be a string and task_id must be present and not null; min_words is
        // optional.
        if (!r.json.is_object() || !r.json.contains("text") || !r.json["text"].is_string()) return Reply::error(422, QStringLiteral("Please send the text to correct."));
        if (!r.json.contains("task_id") || r.json["task_id"].is_null()) return Reply::error(422, QStringLiteral("Please say which task the text answers."));
        const QString text = QString::fromStdString(r.json["text"].get<std::string>());
        // The length is measured in UTF-16 units, before any correction work starts.
        if (text.size() > 20000) return Reply::error(422, QStringLiteral("That text is too long for the editor."));
        // value() gives null when min_words is absent, so review falls back to the task's own
        // target.
        return Reply::json(review(s, text, r.json["task_id"], r.json.value("min_words", Json())));
    });
});

}  // namespace
