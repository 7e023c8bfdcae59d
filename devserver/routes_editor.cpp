// The town newspaper's editor: a deterministic corrector over a table of frequent learner
// slips, shared by the newsroom game and the exam's writing part.

#include "devserver/server.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

struct Slip {
    const char* from;  // a whole-word pattern, matched without regard to case
    const char* to;
    const char* why;
};

// Each correction is right wherever its pattern stands as whole words.
const Slip kSlips[] = {
    {"je ai", "j'ai", "Before a vowel, « je » becomes « j' »."},
    {"je aime", "j'aime", "Before a vowel, « je » becomes « j' »."},
    {"je habite", "j'habite", "Before a silent h, « je » becomes « j' »."},
    {"si il", "s'il", "« si » becomes « s' » before « il » and « ils »."},
    {"si ils", "s'ils", "« si » becomes « s' » before « il » and « ils »."},
    {"parce que il", "parce qu'il", "« que » becomes « qu' » before a vowel."},
    {"à le", "au", "« à » and « le » join to make « au »."},
    {"à les", "aux", "« à » and « les » join to make « aux »."},
    {"de les", "des", "« de » and « les » join to make « des »."},
    {"les gens est", "les gens sont", "« les gens » is plural: the verb is « sont »."},
    {"les gens a", "les gens ont", "« les gens » is plural: the verb is « ont »."},
    {"tres", "très", "« très » takes a grave accent."},
    {"ca", "ça", "« ça » takes a cedilla."},
    {"deja", "déjà", "« déjà » takes two accents."},
    {"apres", "après", "« après » takes a grave accent."},
    {"probleme", "problème", "« problème » takes a grave accent."},
    {"francais", "français", "« français » takes a cedilla."},
    {"ecole", "école", "« école » takes an acute accent."},
    {"etre", "être", "« être » takes a circumflex."},
    {"a cause de", "à cause de", "The preposition is « à », with an accent."},
};

const char* const kConnectors[] = {"parce que", "parce qu'", "donc", "mais", "ensuite", "d'abord",
                                   "enfin", "par exemple", "cependant", "en effet", "pourtant", "alors",
                                   "de plus", "à mon avis", "selon moi", "en conclusion"};

int countWords(const QString& text) {
    static const QRegularExpression gaps(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression edges(QStringLiteral("^\\s+|\\s+$"), QRegularExpression::UseUnicodePropertiesOption);
    QString t = text;
    t.remove(edges);
    return t.isEmpty() ? 0 : int(t.split(gaps, Qt::SkipEmptyParts).size());
}

QRegularExpression wholeWords(const QString& words) {
    // Letters on either side would make it part of another word.
    return QRegularExpression(QStringLiteral("(?<![\\p{L}])") + QRegularExpression::escape(words) +
                                  QStringLiteral("(?![\\p{L}'’])"),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// Keeps a capital where the learner wrote one.
QString matchCase(const QString& found, const QString& to) {
    if (!found.isEmpty() && found.at(0).isUpper() && !to.isEmpty()) return to.at(0).toUpper() + to.mid(1);
    return to;
}

std::string ss(const QString& s) { return s.toStdString(); }

double half(double v) { return std::clamp(std::round(v * 2.0) / 2.0, 0.0, 5.0); }

Json correct(const QString& text, const Json& minWordsIn) {
    QString corrected = text;
    Json changes = Json::array();
    for (const Slip& slip : kSlips) {
        const QRegularExpression re = wholeWords(QString::fromUtf8(slip.from));
        QRegularExpressionMatch m = re.match(corrected);
        bool listed = false;
        while (m.hasMatch()) {
            const QString found = m.captured(0);
            const QString to = matchCase(found, QString::fromUtf8(slip.to));
            if (!listed) {
                changes.push_back(Json{{"from", ss(found)}, {"to", ss(to)}, {"why", slip.why}});
                listed = true;
            }
            corrected.replace(m.capturedStart(0), m.capturedLength(0), to);
            m = re.match(corrected, m.capturedStart(0) + int(to.size()));
        }
    }
    // A sentence begins with a capital letter.
    static const QRegularExpression starts(QStringLiteral("(^|[.!?]\\s+)(\\p{Ll})"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    bool capitalised = false;
    for (auto m = starts.match(corrected); m.hasMatch(); m = starts.match(corrected, m.capturedEnd(0))) {
        const QString lower = m.captured(2);
        corrected.replace(m.capturedStart(2), 1, lower.toUpper());
        if (!capitalised) {
            changes.push_back(Json{{"from", ss(lower)}, {"to", ss(lower.toUpper())},
                                   {"why", "A sentence starts with a capital letter."}});
            capitalised = true;
        }
    }

    const int words = countWords(text);
    const QString lower = text.toLower();
    int connectors = 0;
    for (const char* c : kConnectors)
        if (wholeWords(QString::fromUtf8(c)).match(lower).hasMatch()) ++connectors;
    const int slips = int(changes.size());
    const qint64 target = minWordsIn.is_number() ? std::max<qint64>(1, qint64(minWordsIn.get<double>())) : 0;
    const double lengthShare = target ? std::min(1.0, double(words) / double(target)) : std::min(1.0, words / 120.0);

    QSet<QString> distinct;
    for (const QString& w : lower.split(QRegularExpression(QStringLiteral("[^\\p{L}'’]+"),
                                                           QRegularExpression::UseUnicodePropertiesOption),
                                        Qt::SkipEmptyParts))
        distinct.insert(w);
    const double variety = words ? double(distinct.size()) / double(words) : 0.0;

    Json scores = Json::object();
    scores["task"] = half(5.0 * lengthShare);
    scores["coherence"] = half(words ? 1.5 + 0.75 * connectors : 0.0);
    scores["vocabulary"] = half(words ? 1.0 + 5.0 * variety * std::min(1.0, words / 40.0) : 0.0);
    scores["grammar"] = half(words ? 5.0 - 0.5 * slips : 0.0);

    // Length, linking words and accuracy, as a rough benchmark level.
    int nclc = 3;
    if (words >= 40) ++nclc;
    if (words >= 80) ++nclc;
    if (words >= 120) ++nclc;
    if (words >= 180) ++nclc;
    if (connectors >= 2) ++nclc;
    if (connectors >= 4) ++nclc;
    if (slips >= 3) --nclc;
    if (slips >= 6) --nclc;
    nclc = std::clamp(nclc, words ? 3 : 1, 10);

    QString comment;
    if (!words) comment = QStringLiteral("There is nothing to correct yet. Write a few sentences in French.");
    else if (slips == 0) comment = QStringLiteral("Très bien ! Your text reads clearly and I found no slips.");
    else comment = QStringLiteral("Bon travail ! Your ideas come across. I corrected %1 small slip%2: read the notes below.")
                       .arg(slips).arg(slips == 1 ? "" : "s");
    if (words && connectors < 2)
        comment += QStringLiteral(" Link your ideas with words like « parce que », « donc » or « par exemple ».");
    if (target && words < target)
        comment += QStringLiteral(" The task asks for at least %1 words: a longer answer scores higher.").arg(target);

    Json reply = Json::object();
    reply["corrected"] = ss(corrected);
    reply["comment"] = ss(comment);
    reply["changes"] = changes;
    reply["scores"] = scores;
    reply["nclc"] = nclc;
    reply["words"] = words;
    if (minWordsIn.is_number()) reply["min_words"] = minWordsIn;
    return reply;
}

Routes editor([](DevServer& s) {
    s.authed(QStringLiteral("POST"), QStringLiteral("/api/games/newsroom/correct"), [](Request& r) {
        if (!r.json.is_object() || !r.json.contains("text") || !r.json["text"].is_string())
            return Reply::error(422, QStringLiteral("Please send the text to correct."));
        if (!r.json.contains("task_id") || r.json["task_id"].is_null())
            return Reply::error(422, QStringLiteral("Please say which task the text answers."));
        const QString text = QString::fromStdString(r.json["text"].get<std::string>());
        if (text.size() > 20000) return Reply::error(422, QStringLiteral("That text is too long for the editor."));
        return Reply::json(correct(text, r.json.value("min_words", Json())));
    });
});

}  // namespace
