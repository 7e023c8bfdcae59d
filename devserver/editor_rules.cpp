#include "devserver/editor_rules.h"

#include "devserver/grammar.h"
#include "devserver/spelling.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

struct Slip {
    const char* from;  // a whole-word pattern, matched without regard to case
    const char* to;
    const char* why;
};

// Each correction is right wherever its pattern stands as whole words. Elision before a
// vowel, the contractions of « à » and « de » and missing accents are handled apart: they
// depend on the word that follows and on the dictionary.
const Slip kSlips[] = {
    {"je habite", "j'habite", "Before a silent h, « je » becomes « j' »."},
    {"si il", "s'il", "« si » becomes « s' » before « il » and « ils »."},
    {"si ils", "s'ils", "« si » becomes « s' » before « il » and « ils »."},
    {"les gens est", "les gens sont", "« les gens » is plural: the verb is « sont »."},
    {"les gens a", "les gens ont", "« les gens » is plural: the verb is « ont »."},
    {"ca est", "c'est", "« ce » + « est » is written « c'est »."},
    {"ça est", "c'est", "« ce » + « est » is written « c'est »."},
    {"ca", "ça", "« ça » takes a cedilla."},
    {"a cause de", "à cause de", "The preposition is « à », with an accent."},
    {"a mon avis", "à mon avis", "The preposition is « à », with an accent."},
    {"a midi", "à midi", "The preposition is « à », with an accent."},
    {"a minuit", "à minuit", "The preposition is « à », with an accent."},
};

QString u(const char* s) { return QString::fromUtf8(s); }

QRegularExpression wholeWords(const QString& words) {
    // Letters on either side would make it part of another word.
    return QRegularExpression(QStringLiteral("(?<![\\p{L}])") + QRegularExpression::escape(words) + QStringLiteral("(?![\\p{L}'’])"),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// Keeps a capital where the learner wrote one.
QString matchCase(const QString& found, const QString& to) {
    if (!found.isEmpty() && found.at(0).isUpper() && !to.isEmpty()) return to.at(0).toUpper() + to.mid(1);
    return to;
}

struct Word {
    qsizetype at = 0;
    qsizetype len = 0;
    QString text;  // as written
    QString lower;
    qsizetype end() const { return at + len; }
};

std::vector<Word> wordsOf(const QString& text) {
    static const QRegularExpression letters(QStringLiteral("\\p{L}+"), QRegularExpression::UseUnicodePropertiesOption);
    std::vector<Word> out;
    for (auto it = letters.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.capturedStart(), m.capturedLength(), m.captured(), m.captured().toLower()});
    }
    return out;
}

bool isSpace(QChar c) { return c.isSpace(); }
bool isApostrophe(QChar c) { return c == QLatin1Char('\'') || c == QChar(0x2019); }

// Only white space between two words: no punctuation, no hyphen.
bool spaced(const QString& text, const Word& a, const Word& b) {
    if (b.at <= a.end()) return false;
    for (qsizetype i = a.end(); i < b.at; ++i)
        if (!isSpace(text.at(i))) return false;
    return true;
}

// White space or one apostrophe between them: « j'ai », « l'a ».
bool joined(const QString& text, const Word& a, const Word& b) {
    if (b.at <= a.end()) return false;
    int apostrophes = 0;
    for (qsizetype i = a.end(); i < b.at; ++i) {
        const QChar c = text.at(i);
        if (isApostrophe(c)) ++apostrophes;
        else if (!isSpace(c)) return false;
    }
    return apostrophes <= 1;
}

QChar after(const QString& text, const Word& w) { return w.end() < text.size() ? text.at(w.end()) : QChar(); }

// Where each letter of the text being corrected came from: the span of the learner's text it
// stands for, and the own rules' edits by the spans they changed. The grammar checker's
// findings are placed against these spans.
struct Tracker {
    std::vector<std::pair<qsizetype, qsizetype>> from;  // a letter of the current text → its span in the original
    struct Made {
        qsizetype start;  // in the original
        qsizetype end;
        int note;
    };
    std::vector<Made> made;
    explicit Tracker(qsizetype size) {
        for (qsizetype i = 0; i < size; ++i) from.emplace_back(i, i + 1);
    }
    void replaced(qsizetype at, qsizetype len, qsizetype newLen, int note) {
        const qsizetype start = at < qsizetype(from.size()) ? from[size_t(at)].first : (from.empty() ? 0 : from.back().second);
        qsizetype end = start;
        for (qsizetype i = at; i < at + len; ++i) end = std::max(end, from[size_t(i)].second);
        from.erase(from.begin() + at, from.begin() + at + len);
        from.insert(from.begin() + at, size_t(newLen), {start, end});
        made.push_back({start, end, note});
    }
};
Tracker* tracking = nullptr;  // set while correctFrench runs its own rules

// Every change of the text goes through here, so that the tracker follows it.
void replaceTracked(QString& text, qsizetype at, qsizetype len, const QString& to, int note) {
    if (text.mid(at, len) == to) return;
    if (tracking) tracking->replaced(at, len, to.size(), note);
    text.replace(at, len, to);
}

struct Edit {
    qsizetype at;
    qsizetype len;
    QString to;
    int note = -1;  // the note that explains it
};

void apply(QString& text, std::vector<Edit> edits) {
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    qsizetype limit = text.size() + 1;
    for (const Edit& e : edits) {
        if (e.at + e.len > limit) continue;  // overlaps one already made
        replaceTracked(text, e.at, e.len, e.to, e.note);
        limit = e.at;
    }
}

// The changes, each kind (the same words changed the same way) listed once.
class Notes {
public:
    explicit Notes(Json& changes) : changes_(changes) {}
    // The note's place in the list.
    int add(const QString& from, const QString& to, const QString& why) {
        const QString key = from.toLower() + QChar(0) + to.toLower();
        if (const auto it = seen_.constFind(key); it != seen_.constEnd()) return *it;
        seen_.insert(key, int(changes_.size()));
        changes_.push_back(Json{{"from", from.toStdString()}, {"to", to.toStdString()}, {"why", why.toStdString()}});
        return int(changes_.size()) - 1;
    }

private:
    Json& changes_;
    QHash<QString, int> seen_;
};

bool startsWithVowel(const QString& w) {
    static const QString vowels = u("aeiouyàâäéèêëîïôöûüù");
    return !w.isEmpty() && vowels.contains(w.at(0).toLower());
}

bool hasReading(const QString& word, const char* tag) {
    for (const QString& r : spelling::readings(word))
        if (r.contains(QLatin1String(tag))) return true;
    return false;
}

const QSet<QString>& subjects();
const QSet<QString>& objects();
bool clauseStart(const QString& text, const std::vector<Word>& w, size_t i);
bool nounReading(const QString& word, bool plural, std::optional<bool>* feminine);
std::optional<std::optional<bool>> nameGender(const Word& w);

// Without the dictionary, an ending that infinitives have will do.
bool infinitive(const Word& w) {
    if (spelling::available()) return hasReading(w.text, "po:infi");
    static const QRegularExpression ending(QStringLiteral("(er|ir|re|oir)$"));
    return ending.match(w.lower).hasMatch();
}

template <size_t N>
void table(QString& text, Notes& notes, const Slip (&slips)[N]) {
    for (const Slip& slip : slips) {
        const QRegularExpression re = wholeWords(u(slip.from));
        for (QRegularExpressionMatch m = re.match(text); m.hasMatch();) {
            const QString found = m.captured(0);
            const QString to = matchCase(found, u(slip.to));
            replaceTracked(text, m.capturedStart(0), m.capturedLength(0), to, notes.add(found, to, u(slip.why)));
            m = re.match(text, m.capturedStart(0) + to.size());
        }
    }
}

// « je » before a vowel: « je ai » → « j'ai ». Not « puis-je », where « je » follows a hyphen.
void elision(QString& text, Notes& notes) {
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        if (w[i].lower != QLatin1String("je") || !spaced(text, w[i], w[i + 1]) || !startsWithVowel(w[i + 1].text)) continue;
        if (w[i].at > 0 && text.at(w[i].at - 1) == QLatin1Char('-')) continue;
        const QString from = text.mid(w[i].at, w[i + 1].end() - w[i].at);
        const QString to = matchCase(from, QStringLiteral("j'") + w[i + 1].text);
        edits.push_back({w[i].at, from.size(), to, notes.add(from, to, QStringLiteral("Before a vowel, « je » becomes « j' »."))});
    }
    apply(text, edits);
}

// An elided word typed with a space instead of its apostrophe: « a l hopital » → « à
// l'hôpital », « j ai », « c est », « qu il ». Not after a figure, where a letter is a unit
// (« 2 l de lait », « 3 m »).
void spacedApostrophe(QString& text, Notes& notes) {
    static const QSet<QString> elided{u("l"), u("j"), u("d"), u("c"), u("n"), u("m"), u("t"), u("s"), u("qu"), u("jusqu"), u("lorsqu"), u("puisqu")};
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        const Word& little = w[i];
        const Word& next = w[i + 1];
        if (!elided.contains(little.lower) || !spaced(text, little, next)) continue;
        if (!startsWithVowel(next.text) && !next.lower.startsWith(QLatin1Char('h'))) continue;
        // A capital within a sentence is a letter of its own: « la vitamine C est », « un D en maths ».
        if (little.text.at(0).isUpper() && !clauseStart(text, w, i)) continue;
        // « s » stands only before « il » and « ils ».
        if (little.lower == QLatin1String("s") && next.lower != QLatin1String("il") && next.lower != QLatin1String("ils")) continue;
        qsizetype back = little.at - 1;
        while (back >= 0 && text.at(back).isSpace()) --back;
        if (back >= 0 && text.at(back).isDigit()) continue;
        // The word after it, with the accents it lacks when the dictionary is sure of them.
        const QString accented = spelling::withAccents(next.text);
        const QString word = accented.isEmpty() ? next.text : accented;
        const QString from = text.mid(little.at, next.end() - little.at);
        const QString to = little.text + QLatin1Char('\'') + word;
        edits.push_back({little.end(), next.end() - little.end(), QLatin1Char('\'') + word,
                         notes.add(from, to, QStringLiteral("« %1' » is joined to the next word by an apostrophe: « %2 ».").arg(little.lower, to.toLower()))});
    }
    apply(text, edits);
}

// « que » before a vowel: « parce que ils » → « parce qu'ils », « ce que elle » → « ce qu'elle ».
// Not before the few words that refuse it (« que oui », « que onze »).
void elideQue(QString& text, Notes& notes) {
    static const QSet<QString> refuse{u("oui"), u("onze"), u("onzième"), u("ouate")};
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        const Word& next = w[i + 1];
        if (w[i].lower != QLatin1String("que") || !spaced(text, w[i], next) || !startsWithVowel(next.text)) continue;
        if (next.lower.startsWith(QLatin1Char('y')) || refuse.contains(next.lower)) continue;
        if (w[i].at > 0 && (text.at(w[i].at - 1).isLetter() || text.at(w[i].at - 1) == QLatin1Char('-'))) continue;
        const QString from = text.mid(w[i].at, next.end() - w[i].at);
        const QString to = matchCase(from, QStringLiteral("qu'") + next.text);
        edits.push_back({w[i].at, next.end() - w[i].at, to, notes.add(from, to, QStringLiteral("« que » becomes « qu' » before a vowel."))});
    }
    apply(text, edits);
}

// A noun with its determiner just before it: « Mon fils », « le vendeur », « une maison ».
// Before « a », that is the subject, and « a » the verb: « Mon fils a 20 dollars ».
bool nounAfterDeterminer(const QString& text, const std::vector<Word>& w, size_t k) {
    static const QSet<QString> determiners{u("le"),  u("la"),    u("l"),     u("un"),    u("une"), u("mon"), u("ton"),   u("son"),    u("ma"),  u("ta"),
                                           u("sa"),  u("notre"), u("votre"), u("leur"),  u("ce"),  u("cet"), u("cette"), u("chaque"), u("mes"), u("tes"),
                                           u("ses"), u("nos"),   u("vos"),   u("leurs"), u("les"), u("des"), u("ces"),   u("du"),     u("au"),  u("aux")};
    if (k == 0 || !joined(text, w[k - 1], w[k]) || !determiners.contains(w[k - 1].lower) || !hasReading(w[k].text, "po:nom")) return false;
    // At the start of its clause, or the complement of such a noun: « Le fils du voisin ».
    if (clauseStart(text, w, k - 1)) return true;
    static const QSet<QString> of{u("du"), u("des"), u("la"), u("l")};
    if (!of.contains(w[k - 1].lower) || k < 3) return false;
    size_t noun = k - 2;
    if ((w[k - 1].lower == QLatin1String("la") || w[k - 1].lower == QLatin1String("l")) && w[k - 2].lower == QLatin1String("de")) noun = k - 3;
    if (noun == k - 2 && w[k - 1].lower != QLatin1String("du") && w[k - 1].lower != QLatin1String("des")) return false;
    return noun >= 1 && noun + 1 < k && nounAfterDeterminer(text, w, noun);
}

// Words after which « a » is the verb: a subject pronoun, a name, a noun subject, « il y ».
bool aAfterSubject(const QString& text, const std::vector<Word>& w, size_t i) {
    static const QSet<QString> before{u("il"), u("elle"), u("on"), u("y"),   u("qui"),  u("ça"),   u("cela"),   u("n"),    u("ne"),   u("en"),
                                      u("l"),  u("m"),    u("t"),  u("lui"), u("leur"), u("tout"), u("chacun"), u("ceci"), u("rien"), u("personne")};
    if (i == 0 || !joined(text, w[i - 1], w[i])) return false;
    return before.contains(w[i - 1].lower) || subjects().contains(w[i - 1].lower) || w[i - 1].text.at(0).isUpper() || nounAfterDeterminer(text, w, i - 1);
}

// « à » that lost its accent where « a » (the verb) cannot stand. The verb follows its
// subject (« il a », « qui a », « Omar a », « il y a »); the preposition comes at the start
// of a sentence (« A midi » → « À midi »; « A-t-il » keeps its hyphen), before an hour
// (« a six heures »), a price (« a 5 dollars »), a city (« a Montréal »), a place (« a
// l'école ») and, after a verb or an adjective, an infinitive (« apprendre a utiliser »).
// After a noun, an infinitive may follow the verb's object (« une maison a vendre »): left.
void accentOfA(QString& text, Notes& notes) {
    static const QSet<QString> numbers{u("une"),  u("deux"), u("trois"), u("quatre"), u("cinq"),  u("six"),    u("sept"),
                                       u("huit"), u("neuf"), u("dix"),   u("onze"),   u("douze"), u("quinze"), u("vingt")};
    // Nouns that after « a l' » or « a la » show the preposition: the places a learner goes to
    // or is at, and « à la fin », « à la fois ».
    static const QSet<QString> places{u("école"),   u("hôpital"),  u("maison"),    u("banque"),      u("gare"),     u("poste"),      u("mairie"),
                                      u("piscine"), u("plage"),    u("pharmacie"), u("boulangerie"), u("épicerie"), u("université"), u("bibliothèque"),
                                      u("église"),  u("aéroport"), u("clinique"),  u("station"),     u("campagne"), u("montagne"),   u("cafétéria"),
                                      u("usine"),   u("entrée"),   u("sortie"),    u("caisse"),      u("fin"),      u("fois")};
    static const QRegularExpression time(u("^\\s+(\\d{1,2}\\s*h(?!\\p{L})|\\d{1,2}\\s+heures?\\b|(\\p{L}+)\\s+heures?\\b)"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression price(u("^\\s+\\d+([,.]\\d+)?\\s*(\\$|€|dollars?\\b|euros?\\b|cents?\\b|sous\\b)"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression followedBy(u("^\\s+(de|d['’])(?!\\p{L})"), QRegularExpression::UseUnicodePropertiesOption);
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i].lower != QLatin1String("a") || i + 1 >= w.size()) continue;
        const QChar next = after(text, w[i]);
        if (!next.isSpace()) continue;
        qsizetype back = w[i].at - 1;
        while (back >= 0 && text.at(back).isSpace()) --back;
        const bool sentenceStart = back < 0 || QStringLiteral(".!?").contains(text.at(back));
        bool right = sentenceStart && w[i].text == QLatin1String("A");
        // After a name or a subject pronoun « a » is the verb: « Omar a six heures ».
        const bool joinedBefore = i > 0 && joined(text, w[i - 1], w[i]);
        const bool subjectBefore = aAfterSubject(text, w, i);
        if (!right && !subjectBefore) {
            const QStringView rest = QStringView(text).mid(w[i].end());
            const Word& following = w[i + 1];
            // A verb or an adjective before it that cannot be a noun, so no subject: « apprendre », « prête ».
            const bool verbBefore = joinedBefore && spelling::available() && !hasReading(w[i - 1].text, "po:nom") && !hasReading(w[i - 1].text, "po:prn") &&
                                    (hasReading(w[i - 1].text, "po:v") || hasReading(w[i - 1].text, "po:adj"));
            const auto m = time.match(rest);
            if (m.hasMatch() && (m.captured(2).isEmpty() || numbers.contains(m.captured(2).toLower())) &&
                !followedBy.match(QStringView(text).mid(w[i].end() + m.capturedLength(0))).hasMatch())
                right = true;
            else if (price.match(rest).hasMatch()) right = true;
            else if (spaced(text, w[i], following) && following.text.at(0).isUpper() && following.text.size() > 1 && !following.text.isUpper() &&
                     (!nameGender(following) || verbBefore))
                // A place's name (« a Montréal »), or a person's after a verb (« parlé a Léa »).
                right = true;
            else if (joinedBefore && i + 2 < w.size() && spaced(text, w[i], following) &&
                     (following.lower == QLatin1String("l") || following.lower == QLatin1String("la")) && joined(text, following, w[i + 2]) &&
                     places.contains(w[i + 2].lower))
                right = true;
            else if (verbBefore && spaced(text, w[i], following) && hasReading(following.text, "po:infi")) right = true;
        }
        if (!right) continue;
        const QString to = w[i].text == QLatin1String("A") ? u("À") : u("à");
        // The note shows an elided article with its noun: « a l'école → à l'école ».
        const Word& shown = i + 2 < w.size() && w[i + 1].lower == QLatin1String("l") && joined(text, w[i + 1], w[i + 2]) ? w[i + 2] : w[i + 1];
        edits.push_back({w[i].at, 1, to,
                         notes.add(w[i].text + text.mid(w[i].end(), shown.end() - w[i].end()), to + text.mid(w[i].end(), shown.end() - w[i].end()),
                                   QStringLiteral("Here « a » is the preposition « à », with an accent: « a » without it is the verb « avoir »."))});
    }
    apply(text, edits);
}

// « à le » → « au », « de les » → « des »… before a noun. Before an infinitive, « le » and
// « les » are object pronouns and stay: « content de les voir », « du mal à le comprendre ».
void contractions(QString& text, Notes& notes) {
    struct Join {
        const char* prep;
        const char* article;
        const char* to;
        const char* why;
    };
    static const Join kJoins[] = {
        {"à", "le", "au", "« à » and « le » join to make « au »."},
        {"à", "les", "aux", "« à » and « les » join to make « aux »."},
        {"de", "le", "du", "« de » and « le » join to make « du »."},
        {"de", "les", "des", "« de » and « les » join to make « des »."},
    };
    static const QSet<QString> pronouns{u("lui"), u("leur"), u("y"), u("en")};
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i + 2 < w.size(); ++i) {
        const Word& prep = w[i];
        const Word& article = w[i + 1];
        const Word& next = w[i + 2];
        for (const Join& j : kJoins) {
            if (prep.lower != u(j.prep) || article.lower != u(j.article)) continue;
            if (!spaced(text, prep, article) || !spaced(text, article, next)) continue;
            if (prep.at > 0 && (text.at(prep.at - 1).isLetter() || isApostrophe(text.at(prep.at - 1)))) continue;
            if (isApostrophe(after(text, next)) && next.len == 1) continue;
            if (pronouns.contains(next.lower) || infinitive(next)) continue;
            // « le » before a vowel would be « l' »: another slip, not this one.
            if (article.lower == QLatin1String("le") && (startsWithVowel(next.text) || next.lower.startsWith(QLatin1Char('h')))) continue;
            const QString from = text.mid(prep.at, article.end() - prep.at);
            const QString to = matchCase(from, u(j.to));
            edits.push_back({prep.at, from.size(), to, notes.add(from, to, u(j.why))});
        }
    }
    apply(text, edits);
}

QString accentWhy(const QString& word, const QString& right) {
    auto marks = [](const QString& s) {
        QList<ushort> out;
        for (const QChar c : s.normalized(QString::NormalizationForm_D))
            if (c.category() == QChar::Mark_NonSpacing) out << c.unicode();
        return out;
    };
    QList<ushort> added = marks(right);
    for (ushort m : marks(word)) added.removeOne(m);
    const QString quoted = QStringLiteral("« ") + right + QStringLiteral(" »");
    if (added.size() == 1) {
        switch (added[0]) {
        case 0x0301:
            return quoted + QStringLiteral(" takes an acute accent.");
        case 0x0300:
            return quoted + QStringLiteral(" takes a grave accent.");
        case 0x0302:
            return quoted + QStringLiteral(" takes a circumflex.");
        case 0x0308:
            return quoted + QStringLiteral(" takes a diaeresis.");
        case 0x0327:
            return quoted + QStringLiteral(" takes a cedilla.");
        default:
            break;
        }
    }
    if (added.size() == 2) return quoted + QStringLiteral(" takes two accents.");
    return quoted + QStringLiteral(" is written with its accents.");
}

// Words the dictionary knows only with accents: « ecran » → « écran ».
void accents(QString& text, Notes& notes) {
    static const QSet<QString> elided{u("l"), u("d"), u("j"), u("m"), u("t"), u("s"), u("n"), u("c"), u("qu"), u("jusqu"), u("lorsqu"), u("puisqu"), u("quoiqu")};
    // Words French takes as they are, that an accent would make another word: « email » (not
    // « émail », enamel).
    static const QSet<QString> keptAsTyped{u("email"), u("emails")};
    if (!spelling::available()) return;
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    int looked = 0;
    for (size_t i = 0; i < w.size() && looked < 300; ++i) {
        const Word& word = w[i];
        if (word.len < 2 || word.text == word.text.toUpper()) continue;
        // Part of a word with an apostrophe inside (« aujourd'hui »): only the elided
        // little words before an apostrophe stand alone.
        if (isApostrophe(after(text, word))) continue;
        if (i > 0 && w[i - 1].end() + 1 == word.at && isApostrophe(text.at(w[i - 1].end())) && !elided.contains(w[i - 1].lower)) continue;
        if (spelling::known(word.text) || keptAsTyped.contains(word.lower)) continue;
        ++looked;
        const QString right = spelling::withAccents(word.text);
        if (right.isEmpty()) continue;
        edits.push_back({word.at, word.len, right, notes.add(word.text, right, accentWhy(word.text, right))});
    }
    apply(text, edits);
}

const QSet<QString>& subjects() {
    static const QSet<QString> s{u("je"), u("j"), u("tu"), u("il"), u("elle"), u("on"), u("nous"), u("vous"), u("ils"), u("elles")};
    return s;
}
const QSet<QString>& avoirForms() {
    static const QSet<QString> s{u("ai"), u("as"), u("a"), u("avons"), u("avez"), u("ont")};
    return s;
}
const QSet<QString>& etreForms() {
    static const QSet<QString> s{u("suis"),   u("es"),    u("est"),     u("sommes"), u("êtes"), u("sont"),   u("étais"), u("était"),
                                 u("étions"), u("étiez"), u("étaient"), u("serai"),  u("sera"), u("serons"), u("serez"), u("seront")};
    return s;
}
// Words that may stand between the auxiliary and the participle or adjective.
const QSet<QString>& between() {
    static const QSet<QString> s{u("pas"),      u("jamais"),  u("déjà"), u("bien"), u("encore"), u("toujours"), u("tout"),  u("trop"),  u("beaucoup"),
                                 u("vraiment"), u("souvent"), u("plus"), u("rien"), u("très"),   u("si"),       u("assez"), u("aussi"), u("enfin")};
    return s;
}
// Object pronouns between the subject and the auxiliary: « elle l'a », « il m'a ».
const QSet<QString>& objects() {
    static const QSet<QString> s{u("me"),   u("m"),    u("te"),  u("t"),    u("le"), u("la"), u("l"),  u("les"),
                                 u("nous"), u("vous"), u("lui"), u("leur"), u("y"),  u("en"), u("se"), u("s")};
    return s;
}

struct Agreement {
    bool feminine;
    bool plural;
};

// A subject that is no pronoun: « Madame Roux », « Léa », « la voisine », « les rues ».
struct NounSubject {
    size_t last = 0;  // its last word
    bool plural = false;
    std::optional<Agreement> agreement;  // none: its gender is not known
    QString words;                       // as quoted in a note: « la voisine », « Madame Roux »
};

// Whether the dictionary knows word as a noun of that number; feminine is set when all
// such readings share one gender.
bool nounReading(const QString& word, bool plural, std::optional<bool>* feminine) {
    bool fem = false, mas = false, found = false;
    for (const QString& r : spelling::readings(word)) {
        if (!r.contains(QLatin1String("po:nom"))) continue;
        if (!r.contains(plural ? QLatin1String("is:pl") : QLatin1String("is:sg")) && !r.contains(QLatin1String("is:inv"))) continue;
        found = true;
        if (r.contains(QLatin1String("is:fem"))) fem = true;
        else if (r.contains(QLatin1String("is:mas"))) mas = true;
        else fem = mas = true;  // either
    }
    *feminine = fem != mas ? std::optional<bool>(fem) : std::nullopt;
    return found;
}

// A first name the dictionary knows: its gender when it gives only one (« Léa », « Omar »;
// « Camille » is either).
std::optional<std::optional<bool>> nameGender(const Word& w) {
    if (!w.text.at(0).isUpper()) return std::nullopt;
    bool fem = false, mas = false, found = false;
    for (const QString& r : spelling::readings(w.text)) {
        if (!r.contains(QLatin1String("po:prn"))) continue;
        found = true;
        if (r.contains(QLatin1String("is:fem"))) fem = true;
        else if (r.contains(QLatin1String("is:mas"))) mas = true;
        else fem = mas = true;
    }
    if (!found) return std::nullopt;
    return fem != mas ? std::optional<bool>(fem) : std::optional<bool>();
}

// Where a clause, and so perhaps its subject, begins: the start, after punctuation or
// after a word that opens a clause. After a preposition (« le chat de la voisine ») the
// noun is no subject.
bool clauseStart(const QString& text, const std::vector<Word>& w, size_t i) {
    static const QSet<QString> openers{u("que"),   u("qu"),     u("et"),      u("mais"),   u("ou"),         u("donc"),    u("quand"),   u("car"),
                                       u("comme"), u("où"),     u("lorsque"), u("lorsqu"), u("puisque"),    u("puisqu"),  u("puis"),    u("alors"),
                                       u("hier"),  u("demain"), u("ensuite"), u("enfin"),  u("maintenant"), u("soudain"), u("parfois"), u("souvent")};
    if (i == 0) return true;
    for (qsizetype k = w[i - 1].end(); k < w[i].at; ++k)
        if (u(".,;:!?«»()\"—–").contains(text.at(k))) return true;
    return joined(text, w[i - 1], w[i]) && openers.contains(w[i - 1].lower);
}

std::optional<NounSubject> nounSubjectAt(const QString& text, const std::vector<Word>& w, size_t i) {
    static const QSet<QString> titles{u("madame"), u("mme"), u("mademoiselle"), u("mlle")};
    static const QSet<QString> feminineDeterminers{u("la"), u("une"), u("cette"), u("ma"), u("ta"), u("sa")};
    static const QSet<QString> masculineDeterminers{u("le"), u("un"), u("ce"), u("cet"), u("mon"), u("ton"), u("son")};
    static const QSet<QString> pluralDeterminers{u("les"), u("des"), u("ces"),   u("mes"),       u("tes"),     u("ses"),
                                                 u("nos"), u("vos"), u("leurs"), u("plusieurs"), u("quelques")};
    if (!spelling::available() || !clauseStart(text, w, i)) return std::nullopt;
    const Word& first = w[i];
    auto span = [&](size_t last) { return text.mid(first.at, w[last].end() - first.at); };
    auto determined = [&](size_t last) { return first.text.at(0).toLower() + span(last).mid(1); };
    auto capital = [&](size_t k) { return k < w.size() && spaced(text, w[k - 1], w[k]) && w[k].text.at(0).isUpper(); };
    // A title and the name after it: « Madame Roux ».
    if (titles.contains(first.lower) && first.text.at(0).isUpper()) {
        if (!capital(i + 1)) return std::nullopt;
        const size_t last = capital(i + 2) ? i + 2 : i + 1;
        return NounSubject{last, false, Agreement{true, false}, span(last)};
    }
    if (const auto gender = nameGender(first)) {
        const size_t last = capital(i + 1) ? i + 1 : i;  // a family name may follow: « Léa Martin »
        NounSubject s{last, false, std::nullopt, span(last)};
        if (*gender) s.agreement = Agreement{**gender, false};
        return s;
    }
    if (i + 1 >= w.size() || !spaced(text, first, w[i + 1])) return std::nullopt;
    const Word& noun = w[i + 1];
    if (isApostrophe(after(text, noun)) || after(text, noun) == QLatin1Char('-')) return std::nullopt;
    std::optional<bool> feminine;
    if (feminineDeterminers.contains(first.lower)) {
        if (!nounReading(noun.text, false, &feminine) || feminine == false) return std::nullopt;
        return NounSubject{i + 1, false, Agreement{true, false}, determined(i + 1)};
    }
    if (masculineDeterminers.contains(first.lower)) {
        if (!nounReading(noun.text, false, &feminine) || feminine == true) return std::nullopt;
        return NounSubject{i + 1, false, Agreement{false, false}, determined(i + 1)};
    }
    if (pluralDeterminers.contains(first.lower)) {
        if (!nounReading(noun.text, true, &feminine)) return std::nullopt;
        NounSubject s{i + 1, true, std::nullopt, determined(i + 1)};
        if (feminine) s.agreement = Agreement{*feminine, true};
        return s;
    }
    return std::nullopt;
}

bool pluralEtre(const QString& aux) {
    static const QSet<QString> s{u("sommes"), u("êtes"), u("sont"), u("étions"), u("étiez"), u("étaient"), u("serons"), u("serez"), u("seront")};
    return s.contains(aux);
}

// A verb's code in the dictionary ("v1_it___zz"): the ninth character marks verbs that take
// « être », the ninth or tenth those that take « avoir » ("z": either).
QString verbCode(const QString& infinitive) {
    for (const QString& r : spelling::readings(infinitive)) {
        if (!r.contains(QLatin1String("po:infi"))) continue;
        static const QRegularExpression code(QStringLiteral("po:(v[0-3][^ ]{8})"));
        if (const auto m = code.match(r); m.hasMatch()) return m.captured(1);
    }
    return {};
}
bool takesEtre(const QString& code) { return code.size() >= 10 && (code.at(8) == QLatin1Char('e') || code.at(8) == QLatin1Char('z')); }
bool takesAvoir(const QString& code) { return code.size() >= 10 && (code.at(9) == QLatin1Char('a') || code.at(9) == QLatin1Char('z') || code.at(8) == QLatin1Char('z')); }

// Where a subject pronoun's verb group starts: subject, « ne », object pronouns. Returns
// the index of the auxiliary, or -1.
int auxiliaryAfter(const QString& text, const std::vector<Word>& w, size_t subject) {
    size_t k = subject + 1;
    if (k < w.size() && (w[k].lower == QLatin1String("ne") || w[k].lower == QLatin1String("n")) && joined(text, w[k - 1], w[k])) ++k;
    for (int n = 0; n < 2 && k + 1 < w.size() && objects().contains(w[k].lower) && joined(text, w[k - 1], w[k]); ++n) ++k;
    if (k >= w.size() || !joined(text, w[k - 1], w[k])) return -1;
    // A capital letter is a name or a letter (« le groupe A commence »), no verb.
    if (w[k].text.at(0).isUpper()) return -1;
    return int(k);
}

// The word after the auxiliary and the few adverbs that may follow it; -1 when punctuation
// or the end comes first.
int complementAfter(const QString& text, const std::vector<Word>& w, size_t aux) {
    size_t k = aux + 1;
    for (int n = 0; n < 3 && k < w.size() && between().contains(w[k].lower) && spaced(text, w[k - 1], w[k]); ++n) ++k;
    if (k >= w.size() || !spaced(text, w[k - 1], w[k])) return -1;
    const QChar next = after(text, w[k]);
    if (next == QLatin1Char('-') || isApostrophe(next)) return -1;
    return int(k);
}

bool agrees(const QString& reading, Agreement want) {
    const bool fem = reading.contains(QLatin1String("is:fem"));
    const bool mas = reading.contains(QLatin1String("is:mas"));
    const bool sg = reading.contains(QLatin1String("is:sg"));
    const bool pl = reading.contains(QLatin1String("is:pl"));
    const bool genderOk = want.feminine ? !mas || fem : !fem || mas;
    const bool numberOk = want.plural ? !sg || pl : !pl || sg;
    return genderOk && numberOk;
}

QStringList describing(const QString& word) {
    QStringList out;
    for (const QString& r : spelling::readings(word))
        if (r.contains(QLatin1String("po:adj")) || r.contains(QLatin1String("po:ppas"))) out << r;
    return out;
}

QString lemma(const QString& reading) {
    static const QRegularExpression st(QStringLiteral("st:(\\S+)"));
    const auto m = st.match(reading);
    return m.hasMatch() ? m.captured(1) : QString();
}

QStringList feminines(const QString& w) {
    QStringList out{w + QStringLiteral("e")};
    static const std::pair<const char*, const char*> kEndings[] = {{"eux", "euse"}, {"if", "ive"},   {"on", "onne"}, {"en", "enne"}, {"el", "elle"}, {"er", "ère"},
                                                                   {"et", "ette"},  {"eau", "elle"}, {"x", "se"},    {"f", "ve"},    {"c", "che"}};
    for (auto [from, to] : kEndings)
        if (w.endsWith(u(from))) out << w.left(w.size() - u(from).size()) + u(to);
    return out;
}
QStringList plurals(const QString& w) {
    if (w.endsWith(QLatin1Char('s')) || w.endsWith(QLatin1Char('x')) || w.endsWith(QLatin1Char('z'))) return {w};
    QStringList out{w + QStringLiteral("s")};
    if (w.endsWith(QLatin1String("eau"))) out << w + QStringLiteral("x");
    if (w.endsWith(QLatin1String("al"))) out << w.left(w.size() - 2) + QStringLiteral("aux");
    return out;
}

// The form of an adjective or participle that agrees, from its masculine singular.
QString agreeingForm(const QString& word, const QStringList& readings, Agreement want) {
    QSet<QString> lemmas;
    bool masculineSingular = false;
    for (const QString& r : readings) {
        lemmas.insert(lemma(r));
        if (agrees(r, {false, false})) masculineSingular = true;
    }
    if (!masculineSingular) return {};
    QStringList candidates;
    if (want.feminine) {
        for (const QString& f : feminines(word)) candidates << (want.plural ? plurals(f) : QStringList{f});
    } else if (want.plural) {
        candidates = plurals(word);
    }
    for (const QString& c : candidates) {
        if (c == word || !spelling::known(c)) continue;
        for (const QString& r : describing(c))
            if (agrees(r, want) && lemmas.contains(lemma(r))) return c;
    }
    return {};
}

// The past participle the dictionary gives an infinitive: « prendre » → « pris », « naître »
// → « né », « finir » → « fini ». The irregular endings come first, longest first, so that
// compounds follow them (« apprendre », « reconnaître », « découvrir »); each guess counts
// only when the dictionary knows it as that verb's participle.
QString participleOf(const QString& infinitive) {
    static const std::pair<const char*, const char*> kWhole[] = {{"être", "été"}, {"avoir", "eu"}};
    static const std::vector<std::pair<QString, QString>> kEndings = [] {
        static const std::pair<const char*, const char*> kList[] = {{"prendre", "pris"},
                                                                    {"mettre", "mis"},
                                                                    {"faire", "fait"},
                                                                    {"écrire", "écrit"},
                                                                    {"crire", "crit"},
                                                                    {"dire", "dit"},
                                                                    {"lire", "lu"},
                                                                    {"rire", "ri"},
                                                                    {"cevoir", "çu"},
                                                                    {"devoir", "dû"},
                                                                    {"pouvoir", "pu"},
                                                                    {"vouloir", "voulu"},
                                                                    {"savoir", "su"},
                                                                    {"asseoir", "assis"},
                                                                    {"pleuvoir", "plu"},
                                                                    {"voir", "vu"},
                                                                    {"connaître", "connu"},
                                                                    {"paraître", "paru"},
                                                                    {"naître", "né"},
                                                                    {"tenir", "tenu"},
                                                                    {"venir", "venu"},
                                                                    {"mourir", "mort"},
                                                                    {"courir", "couru"},
                                                                    {"vrir", "vert"},
                                                                    {"frir", "fert"},
                                                                    {"boire", "bu"},
                                                                    {"croire", "cru"},
                                                                    {"vivre", "vécu"},
                                                                    {"suivre", "suivi"},
                                                                    {"plaire", "plu"},
                                                                    {"taire", "tu"},
                                                                    {"indre", "int"},
                                                                    {"uire", "uit"},
                                                                    {"battre", "battu"},
                                                                    {"vaincre", "vaincu"},
                                                                    {"falloir", "fallu"},
                                                                    {"valoir", "valu"},
                                                                    {"clure", "clu"},
                                                                    // The regular ones: « parler » → « parlé », « finir » → « fini », « attendre » → « attendu ».
                                                                    {"er", "é"},
                                                                    {"ir", "i"},
                                                                    {"re", "u"}};
        std::vector<std::pair<QString, QString>> out;
        for (auto [from, to] : kList) out.emplace_back(u(from), u(to));
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        return out;
    }();
    const QString inf = infinitive.toLower();
    auto confirmed = [&](const QString& p) {
        for (const QString& r : spelling::readings(p))
            if (r.contains(QLatin1String("po:ppas")) && lemma(r) == inf) return true;
        return false;
    };
    for (auto [from, to] : kWhole)
        if (inf == u(from)) return confirmed(u(to)) ? u(to) : QString();
    for (const auto& [from, to] : kEndings) {
        // A bare ending is no verb: « er » alone.
        if (!inf.endsWith(from) || (inf.size() == from.size() && from.size() <= 2)) continue;
        const QString guess = inf.left(inf.size() - from.size()) + to;
        if (confirmed(guess)) return guess;
    }
    return {};
}

// A participle made regular by mistake (« prendu », « metté », « ouvri », « mouru »): the
// infinitive it was built from, when the dictionary knows one.
QString infinitiveOfRegularised(const Word& w) {
    static const QRegularExpression shape(u("^(\\p{L}{2,}?)(é|i|u)(e|s|es)?$"), QRegularExpression::UseUnicodePropertiesOption);
    if (spelling::known(w.text) || w.text.at(0).isUpper()) return {};
    const auto m = shape.match(w.lower);
    if (!m.hasMatch()) return {};
    for (const char* ending : {"re", "ir", "oir", "er"}) {
        const QString inf = m.captured(1) + u(ending);
        if (hasReading(inf, "po:infi")) return inf;
    }
    return {};
}

// What a participle after « être » agrees with; nous stands for a group, masculine unless told.
std::optional<Agreement> agreementWith(const QString& subject) {
    if (subject == QLatin1String("elle")) return Agreement{true, false};
    if (subject == QLatin1String("elles")) return Agreement{true, true};
    if (subject == QLatin1String("ils") || subject == QLatin1String("nous")) return Agreement{false, true};
    return std::nullopt;
}

// Between the subject and « être », a reflexive pronoun: « elle s'est assise ».
bool reflexive(const std::vector<Word>& w, size_t subject, size_t aux) {
    static const QSet<QString> s{u("me"), u("m"), u("te"), u("t"), u("se"), u("s"), u("nous"), u("vous")};
    for (size_t k = subject + 1; k < aux; ++k)
        if (s.contains(w[k].lower)) return true;
    return false;
}

// Who a verb group belongs to: a subject pronoun or a noun subject, its last word, and what
// a participle after « être » agrees with. Unsure: the gender of the group is not known
// (« les enfants »), so no agreement can be chosen for it.
struct Subject {
    size_t last = 0;
    bool pronoun = false;
    bool plural = false;
    bool unsure = false;
    std::optional<Agreement> agreement;  // none: the masculine singular form
    QString words;
};

std::optional<Subject> subjectAt(const QString& text, const std::vector<Word>& w, size_t i) {
    if (subjects().contains(w[i].lower)) {
        Subject s{i, true, false, false, agreementWith(w[i].lower), w[i].lower};
        s.plural = s.agreement && s.agreement->plural;
        return s;
    }
    const auto noun = nounSubjectAt(text, w, i);
    if (!noun) return std::nullopt;
    Subject s{noun->last, false, noun->plural, false, noun->agreement, noun->words};
    if (!s.agreement) s.unsure = noun->plural;
    if (s.agreement && !s.agreement->feminine && !s.agreement->plural) s.agreement.reset();
    // An epicene name (« Camille »): the participle's form cannot be chosen.
    if (!noun->plural && !noun->agreement) s.unsure = true;
    return s;
}

// The third person plural of a verb form given in the singular, of the same verb and tense:
// « était » → « étaient », « joue » → « jouent », « serait » → « seraient ».
QString pluralVerb(const QString& form) {
    static const QHash<QString, QString> kIrregular{{u("est"), u("sont")},     {u("a"), u("ont")},        {u("va"), u("vont")},      {u("fait"), u("font")},
                                                    {u("peut"), u("peuvent")}, {u("veut"), u("veulent")}, {u("doit"), u("doivent")}, {u("connaît"), u("connaissent")}};
    if (const auto it = kIrregular.constFind(form); it != kIrregular.constEnd()) return *it;
    static const QStringList kTenses{u("ipre"), u("iimp"), u("ifut"), u("cond"), u("spre"), u("ipsi")};
    QSet<QString> singular;  // "lemma tense"
    for (const QString& r : spelling::readings(form)) {
        if (!r.contains(QLatin1String("po:3sg"))) continue;
        for (const QString& t : kTenses)
            if (r.contains(QLatin1String("po:") + t)) singular.insert(lemma(r) + QLatin1Char(' ') + t);
    }
    if (singular.isEmpty()) return {};
    QStringList guesses{form + u("nt")};
    const QString stem1 = form.chopped(1);
    if (form.endsWith(QLatin1String("ait"))) guesses << form.chopped(3) + u("aient");
    if (form.endsWith(QLatin1Char('a'))) guesses << stem1 + u("ont");
    if (form.endsWith(QLatin1Char('d'))) guesses << form + u("ent") << form + u("nent");
    if (form.endsWith(QLatin1Char('t')))
        guesses << stem1 + u("ent") << form + u("tent") << stem1 + u("ssent") << stem1 + u("sent") << stem1 + u("vent") << stem1 + u("nent");
    for (const QString& g : guesses) {
        if (!spelling::known(g)) continue;
        for (const QString& r : spelling::readings(g)) {
            if (!r.contains(QLatin1String("po:3pl"))) continue;
            for (const QString& t : kTenses)
                if (r.contains(QLatin1String("po:") + t) && singular.contains(lemma(r) + QLatin1Char(' ') + t)) return g;
        }
    }
    return {};
}

// A plural noun subject with a verb in the singular: « les rues était » → « les rues
// étaient », « les enfants a joué » → « les enfants ont joué ».
void verbNumber(QString& text, Notes& notes) {
    if (!spelling::available()) return;
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i + 2 < w.size(); ++i) {
        const auto subject = nounSubjectAt(text, w, i);
        if (!subject || !subject->plural) continue;
        const int at = auxiliaryAfter(text, w, subject->last);
        if (at < 0) continue;
        // Between them only « ne » and elided pronouns (« les enfants l'ont vu »): « en » or
        // « la » standing alone may begin a complement (« les outils en ligne »).
        bool plain = true;
        for (size_t k = subject->last + 1; k < size_t(at); ++k)
            if (w[k].lower != QLatin1String("ne") && !isApostrophe(after(text, w[k]))) plain = false;
        if (!plain) continue;
        const Word& verb = w[size_t(at)];
        if (isApostrophe(after(text, verb)) || after(text, verb) == QLatin1Char('-')) continue;
        // Only a verb: no adjective, participle, adverb or preposition could be meant.
        bool onlyVerb = false;
        for (const QString& r : spelling::readings(verb.lower)) {
            if (r.contains(QLatin1String("po:nom")) && !r.contains(QLatin1String("po:adj"))) continue;
            if (!r.contains(QLatin1String("po:v"))) {
                onlyVerb = false;
                break;
            }
            if (r.contains(QLatin1String("po:ppas")) || r.contains(QLatin1String("po:3pl"))) {
                onlyVerb = false;
                break;
            }
            if (r.contains(QLatin1String("po:3sg"))) onlyVerb = true;
        }
        if (!onlyVerb) continue;
        // « a » may be « à » that lost its accent: only a participle after it shows the verb.
        if (verb.lower == QLatin1String("a")) {
            const int next = complementAfter(text, w, size_t(at));
            if (next < 0 || !hasReading(w[size_t(next)].text, "po:ppas")) continue;
        }
        const QString plural = pluralVerb(verb.lower);
        if (plural.isEmpty()) continue;
        const QString written = matchCase(verb.text, plural);
        const QString from = text.mid(w[i].at, verb.end() - w[i].at);
        const QString to = text.mid(w[i].at, verb.at - w[i].at) + written;
        edits.push_back({verb.at, verb.len, written, notes.add(from, to, QStringLiteral("« %1 » is plural: the verb is « %2 ».").arg(subject->words, plural))});
    }
    apply(text, edits);
}

// A first-group verb in the present where its participle belongs: « il a change » → « il a
// changé ». Not the nouns that follow « avoir » in set phrases (« il a envie de »), nor a word
// that may be an adjective or a preposition (« il est calme », « rien contre »).
QString infinitiveOfPresent(const Word& w) {
    static const QSet<QString> phrases{u("envie"), u("hâte"), u("peine"), u("charge"), u("garde"), u("marre"), u("affaire")};
    if (!w.lower.endsWith(QLatin1Char('e')) || phrases.contains(w.lower) || w.text.at(0).isUpper()) return {};
    const QString inf = w.lower.chopped(1) + u("er");
    bool present = false;
    for (const QString& r : spelling::readings(w.lower)) {
        if (r.contains(QLatin1String("po:nom")) && !r.contains(QLatin1String("po:adj"))) continue;
        if (lemma(r) != inf || !r.contains(QLatin1String("po:v"))) return {};
        if (r.contains(QLatin1String("po:ipre"))) present = true;
    }
    return present ? inf : QString();
}

// « avoir » where the verb takes « être »: « j'ai allé » → « je suis allé », « elle a
// venue » → « elle est venue », « ils ont parti » → « ils sont partis ». Only the verbs that
// never take an object (« aller », « venir », « arriver », « rester »…): « passer » or
// « sortir » may take « avoir » (« j'ai sorti le chien »). The words from the subject to the
// participle, rewritten, and the note's reason.
struct Rewrite {
    QString to;
    QString why;
};
std::optional<Rewrite> etreInstead(const QString& text, const std::vector<Word>& w, size_t subject, size_t aux, size_t at, const Subject& who) {
    static const QHash<QString, QString> kEtre{{u("ai"), u("suis")},      {u("as"), u("es")},     {u("a"), u("est")},
                                               {u("avons"), u("sommes")}, {u("avez"), u("êtes")}, {u("ont"), u("sont")}};
    if (!spelling::available() || w[subject].lower == QLatin1String("on")) return std::nullopt;
    // Only « ne » may stand between the subject and « avoir ».
    for (size_t k = subject + 1; k < aux; ++k)
        if (w[k].lower != QLatin1String("ne") && w[k].lower != QLatin1String("n")) return std::nullopt;
    const Word& verb = w[at];
    QString inf;
    for (const QString& r : spelling::readings(verb.lower))
        if (r.contains(QLatin1String("po:ppas"))) inf = lemma(r);
    if (inf.isEmpty()) return std::nullopt;
    const QString code = verbCode(inf);
    if (code.isEmpty() || !takesEtre(code) || takesAvoir(code)) return std::nullopt;
    QString participle = participleOf(inf);
    if (participle.isEmpty()) return std::nullopt;
    if (who.agreement) {
        const QString agreed = agreeingForm(participle, describing(participle), *who.agreement);
        if (agreed.isEmpty()) return std::nullopt;
        participle = agreed;
    }
    const QString etre = kEtre.value(w[aux].lower);
    if (etre.isEmpty()) return std::nullopt;
    // Rebuilt word by word: an elided « j' » or « n' » comes back whole before a consonant.
    QString out;
    for (size_t k = subject; k <= at; ++k) {
        QString word = k == aux ? matchCase(w[k].text, etre) : k == at ? participle : w[k].text;
        if (k == subject && w[k].lower == QLatin1String("j")) word = matchCase(w[k].text, u("je"));
        if (k < aux && w[k].lower == QLatin1String("n")) word = u("ne");
        out += word;
        if (k == at) break;
        const QString gap = text.mid(w[k].end(), w[k + 1].at - w[k].end());
        const bool elided = std::any_of(gap.begin(), gap.end(), isApostrophe);
        const QString nextWord = k + 1 == aux ? etre : w[k + 1].text;
        if ((w[k].lower == QLatin1String("j") || w[k].lower == QLatin1String("n")) && elided) {
            if (startsWithVowel(nextWord)) {
                out.chop(1);  // « je » back to « j' », « ne » to « n' »
                out += QLatin1Char('\'');
            } else {
                out += QLatin1Char(' ');
            }
        } else {
            out += gap;
        }
    }
    QString why = QStringLiteral("« %1 » takes « être » in the past: « %2 ».").arg(inf, out.at(0).toLower() + out.mid(1));
    if (!who.agreement && (w[subject].lower == QLatin1String("je") || w[subject].lower == QLatin1String("j") || w[subject].lower == QLatin1String("tu"))) {
        const QString feminine = agreeingForm(participle, describing(participle), {true, false});
        if (!feminine.isEmpty()) why += QStringLiteral(" A woman writes « %1 ».").arg(feminine);
    }
    return Rewrite{out, why};
}

// A plural subject pronoun with « avoir » or « être » in the singular: « ils a » → « ils
// ont », « elles est » → « elles sont ».
void pronounNumber(QString& text, Notes& notes) {
    static const QHash<QString, QString> kPlural{{u("a"), u("ont")}, {u("est"), u("sont")}, {u("va"), u("vont")}, {u("fait"), u("font")}};
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        if (w[i].lower != QLatin1String("ils") && w[i].lower != QLatin1String("elles")) continue;
        // « pour elles, … »: a pronoun after a preposition is no subject.
        if (!clauseStart(text, w, i)) continue;
        const int at = auxiliaryAfter(text, w, i);
        if (at < 0) continue;
        const Word& verb = w[size_t(at)];
        QString plural = kPlural.value(verb.lower);
        // Another verb after an object pronoun: « ils se lève » → « ils se lèvent ». Only a
        // form that is a verb's third person singular, never its plural nor a noun.
        if (plural.isEmpty() && size_t(at) > i + 1 && spelling::available()) {
            const QStringList all = spelling::readings(verb.lower);
            const bool singular = std::any_of(all.begin(), all.end(), [](const QString& r) { return r.contains(QLatin1String("po:3sg")); }) &&
                                  std::none_of(all.begin(), all.end(), [](const QString& r) {
                                      return !r.contains(QLatin1String("po:v")) || r.contains(QLatin1String("po:3pl")) || r.contains(QLatin1String("po:ppas"));
                                  });
            if (singular) plural = pluralVerb(verb.lower);
        }
        if (plural.isEmpty() || after(text, verb) == QLatin1Char('-')) continue;
        const QString from = text.mid(w[i].at, verb.end() - w[i].at);
        const QString to = text.mid(w[i].at, verb.at - w[i].at) + plural;
        edits.push_back({verb.at, verb.len, plural, notes.add(from, to, QStringLiteral("« %1 » is plural: the verb is « %2 ».").arg(w[i].lower, plural))});
    }
    apply(text, edits);
}

// « elle a pleurer » → « elle a pleuré »; « j'ai prendre » or « j'ai prendu » → « j'ai pris »;
// « elle est venir » → « elle est venue »; « Omar a prendu » → « Omar a pris ». After « être »
// the participle agrees with the subject. After a noun « a » may be « à » that lost its
// accent (« une maison a vendre »): an infinitive after it is left alone.
void participles(QString& text, Notes& notes) {
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i < w.size(); ++i) {
        const auto subject = subjectAt(text, w, i);
        if (!subject) continue;
        const int aux = auxiliaryAfter(text, w, subject->last);
        if (aux < 0) continue;
        const bool avoir = avoirForms().contains(w[size_t(aux)].lower);
        const bool etre = etreForms().contains(w[size_t(aux)].lower);
        if (!avoir && !etre) continue;
        if (etre && !subject->pronoun && pluralEtre(w[size_t(aux)].lower) != subject->plural) continue;
        const int at = complementAfter(text, w, size_t(aux));
        if (at < 0) continue;
        const Word& verb = w[size_t(at)];
        if (verb.len < 2) continue;
        if (avoir && subject->pronoun && size_t(aux) <= i + 2) {
            if (const auto e = etreInstead(text, w, i, size_t(aux), size_t(at), *subject)) {
                edits.push_back({w[i].at, verb.end() - w[i].at, e->to, notes.add(text.mid(w[i].at, verb.end() - w[i].at), e->to, e->why)});
                continue;
            }
        }
        QString inf;
        if (subject->pronoun && infinitive(verb) && spelling::available()) inf = verb.lower;
        if (inf.isEmpty()) inf = infinitiveOfRegularised(verb);
        if (inf.isEmpty() && spelling::available()) inf = infinitiveOfPresent(verb);
        if (inf.isEmpty()) continue;
        const QString code = verbCode(inf);
        const bool pronominal = code.size() >= 10 && (code.at(6) == QLatin1Char('q') || code.at(6) == QLatin1Char('e'));
        if (code.isEmpty() || (avoir && !takesAvoir(code)) || (etre && !takesEtre(code) && !(pronominal && reflexive(w, i, size_t(aux))))) continue;
        QString participle = participleOf(inf);
        if (participle.isEmpty()) continue;
        if (etre) {
            if (subject->unsure) continue;
            if (const auto want = subject->agreement) {
                const QString agreed = agreeingForm(participle, describing(participle), *want);
                if (agreed.isEmpty()) continue;  // no form known to agree: better nothing than a wrong one
                participle = agreed;
            }
        }
        if (participle == verb.lower) continue;
        if (verb.text.at(0).isUpper()) participle = participle.at(0).toUpper() + participle.mid(1);
        const Word& auxWord = w[size_t(aux)];
        const QString from = text.mid(auxWord.at, verb.end() - auxWord.at);
        const QString to = text.mid(auxWord.at, verb.at - auxWord.at) + participle;
        const QString why = verb.lower == inf
                                ? QStringLiteral("After « %1 », the past participle: « %2 », not the infinitive « %3 ».").arg(auxWord.lower, participle.toLower(), inf)
                                : QStringLiteral("The past participle of « %1 » is « %2 ».").arg(inf, participle.toLower());
        edits.push_back({verb.at, verb.len, participle, notes.add(from, to, why)});
    }
    apply(text, edits);
}

// « Elle est venu » → « Elle est venue »; « ils sont content » → « contents »; « Madame
// Roux est venu » → « venue ».
void agreements(QString& text, Notes& notes) {
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i < w.size(); ++i) {
        const auto subject = subjectAt(text, w, i);
        if (!subject || !subject->agreement) continue;
        const Agreement want = *subject->agreement;
        if (subject->pronoun && w[i].lower == QLatin1String("nous")) continue;  // « nous » may be women
        const int aux = auxiliaryAfter(text, w, subject->last);
        if (aux < 0 || !etreForms().contains(w[size_t(aux)].lower)) continue;
        if (!subject->pronoun && pluralEtre(w[size_t(aux)].lower) != subject->plural) continue;
        const int at = complementAfter(text, w, size_t(aux));
        if (at < 0) continue;
        const Word& word = w[size_t(at)];
        const QStringList readings = describing(word.text);
        if (readings.isEmpty()) continue;
        // A word that may be something else stays: « sur » (« La mairie est sur la place »).
        const QStringList all = spelling::readings(word.text);
        if (std::any_of(all.begin(), all.end(), [](const QString& r) {
                return r.contains(QLatin1String("po:mg")) || r.contains(QLatin1String("po:prep")) || r.contains(QLatin1String("po:adv"));
            }))
            continue;
        if (std::any_of(readings.begin(), readings.end(), [&](const QString& r) { return agrees(r, want); })) continue;
        const QString right = agreeingForm(word.text, readings, want);
        if (right.isEmpty()) continue;
        const QString from = text.mid(w[i].at, word.end() - w[i].at);
        const QString to = text.mid(w[i].at, word.at - w[i].at) + right;
        edits.push_back({word.at, word.len, right, notes.add(from, to, QStringLiteral("After « être », the word agrees with « %1 »: « %2 ».").arg(subject->words, right))});
    }
    apply(text, edits);
}

// « la pain » → « le pain », « le confiture » → « la confiture », « un pomme » → « une
// pomme »: the article before a noun the dictionary knows in one gender only and as nothing
// but a noun (« je la porte »: « porte » may be the verb, « la » its object).
void articleGender(QString& text, Notes& notes) {
    if (!spelling::available()) return;
    static const QHash<QString, QString> kOther{{u("le"), u("la")}, {u("la"), u("le")}, {u("un"), u("une")}, {u("une"), u("un")}};
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        const auto it = kOther.constFind(w[i].lower);
        if (it == kOther.constEnd() || !spaced(text, w[i], w[i + 1])) continue;
        if (w[i].at > 0 && (text.at(w[i].at - 1).isLetter() || isApostrophe(text.at(w[i].at - 1)) || text.at(w[i].at - 1) == QLatin1Char('-'))) continue;
        const Word& noun = w[i + 1];
        if (noun.text.at(0).isUpper() || isApostrophe(after(text, noun)) || after(text, noun) == QLatin1Char('-')) continue;
        // Before a vowel « le » and « la » become « l' »: another slip, not this one.
        if (w[i].lower.startsWith(QLatin1Char('l')) && (startsWithVowel(noun.text) || noun.lower.startsWith(QLatin1Char('h')))) continue;
        // After a subject or object pronoun « le » and « la » are objects: « je la porte ».
        if (i > 0 &&
            (subjects().contains(w[i - 1].lower) || objects().contains(w[i - 1].lower) || w[i - 1].lower == QLatin1String("ne") || w[i - 1].lower == QLatin1String("n")))
            continue;
        const QStringList all = spelling::readings(noun.text);
        if (!hasReading(noun.text, "po:nom") || hasReading(noun.text, "po:infi")) continue;
        // Its gender when every singular reading gives the same one.
        bool fem = false, mas = false;
        for (const QString& r : all) {
            if (!r.contains(QLatin1String("po:nom")) || r.contains(QLatin1String("is:pl"))) continue;
            if (r.contains(QLatin1String("is:fem"))) fem = true;
            else if (r.contains(QLatin1String("is:mas"))) mas = true;
            else fem = mas = true;
        }
        const std::optional<bool> feminine = fem != mas ? std::optional<bool>(fem) : std::nullopt;
        if (!feminine) continue;
        const bool feminineArticle = w[i].lower == QLatin1String("la") || w[i].lower == QLatin1String("une");
        if (*feminine == feminineArticle) continue;
        const QString to = matchCase(w[i].text, *it);
        const QString shown = to + text.mid(w[i].end(), noun.end() - w[i].end());
        const QString why = QStringLiteral("« %1 » is %2: « %3 ».").arg(noun.lower, *feminine ? u("feminine") : u("masculine"), shown.toLower());
        edits.push_back({w[i].at, w[i].len, to, notes.add(text.mid(w[i].at, noun.end() - w[i].at), shown, why)});
    }
    apply(text, edits);
}

// « Elle ce lave » → « Elle se lave »: after a subject pronoun « ce » is no determiner, and
// before a verb it is the pronoun « se ».
void ceForSe(QString& text, Notes& notes) {
    static const QSet<QString> who{u("il"), u("elle"), u("on"), u("ils"), u("elles"), u("qui")};
    if (!spelling::available()) return;
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 1; i + 1 < w.size(); ++i) {
        if (w[i].lower != QLatin1String("ce") || !who.contains(w[i - 1].lower) || !spaced(text, w[i - 1], w[i]) || !spaced(text, w[i], w[i + 1])) continue;
        const Word& verb = w[i + 1];
        const QStringList all = spelling::readings(verb.text);
        if (!std::any_of(all.begin(), all.end(), [](const QString& r) {
                return r.contains(QLatin1String("po:v")) && (r.contains(QLatin1String("po:3sg")) || r.contains(QLatin1String("po:3pl")));
            }))
            continue;
        const QString to = matchCase(w[i].text, u("se"));
        const QString why = QStringLiteral("Before a verb the pronoun is « se »: « se %1 », not « ce %1 ».").arg(verb.lower);
        edits.push_back({w[i].at, w[i].len, to, notes.add(text.mid(w[i].at, verb.end() - w[i].at), to + QLatin1Char(' ') + verb.text, why)});
    }
    apply(text, edits);
}

// « Ma mère c'est levée » → « Ma mère s'est levée »: right after its subject, « c'est » is
// the pronoun « se » with « être ».
void cestForSest(QString& text, Notes& notes) {
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 1; i + 1 < w.size(); ++i) {
        if (w[i].lower != QLatin1String("c") || w[i + 1].lower != QLatin1String("est") || w[i + 1].at != w[i].end() + 1 || !isApostrophe(text.at(w[i].end()))) continue;
        if (!spaced(text, w[i - 1], w[i])) continue;
        const bool subject = w[i - 1].lower == QLatin1String("il") || w[i - 1].lower == QLatin1String("elle") || w[i - 1].lower == QLatin1String("on") ||
                             nounAfterDeterminer(text, w, i - 1) || nameGender(w[i - 1]).has_value();
        if (!subject) continue;
        const QString to = matchCase(w[i].text, u("s"));
        const QString from = text.mid(w[i].at, w[i + 1].end() - w[i].at);
        edits.push_back({w[i].at, w[i].len, to,
                         notes.add(from, to + text.mid(w[i].end(), w[i + 1].end() - w[i].end()),
                                   QStringLiteral("After its subject this is the pronoun « se »: « s'est », not « c'est »."))});
    }
    apply(text, edits);
}

// « un kilo de pomme » → « un kilo de pommes »: after a quantity, a noun that is counted
// takes the plural. Only the things a learner buys by number (« un kilo de sucre » stays).
void quantityPlural(QString& text, Notes& notes) {
    static const QSet<QString> quantities{u("kilo"),    u("kilos"),     u("kilogramme"), u("kilogrammes"), u("livre"),   u("livres"),  u("gramme"),
                                          u("grammes"), u("sac"),       u("sacs"),       u("panier"),      u("paniers"), u("paquet"),  u("paquets"),
                                          u("boîte"),   u("boîtes"),    u("douzaine"),   u("douzaines"),   u("caisse"),  u("caisses"), u("filet"),
                                          u("filets"),  u("barquette"), u("barquettes"), u("beaucoup"),    u("peu"),     u("trop"),    u("assez"),
                                          u("combien"), u("tas"),       u("plein"),      u("moins"),       u("plus")};
    static const QHash<QString, QString> counted{{u("pomme"), u("pommes")},
                                                 {u("poire"), u("poires")},
                                                 {u("orange"), u("oranges")},
                                                 {u("banane"), u("bananes")},
                                                 {u("tomate"), u("tomates")},
                                                 {u("carotte"), u("carottes")},
                                                 {u("oignon"), u("oignons")},
                                                 {u("œuf"), u("œufs")},
                                                 {u("oeuf"), u("oeufs")},
                                                 {u("citron"), u("citrons")},
                                                 {u("fraise"), u("fraises")},
                                                 {u("cerise"), u("cerises")},
                                                 {u("pêche"), u("pêches")},
                                                 {u("prune"), u("prunes")},
                                                 {u("abricot"), u("abricots")},
                                                 {u("concombre"), u("concombres")},
                                                 {u("courgette"), u("courgettes")},
                                                 {u("poivron"), u("poivrons")},
                                                 {u("champignon"), u("champignons")},
                                                 {u("biscuit"), u("biscuits")},
                                                 {u("croissant"), u("croissants")},
                                                 {u("bonbon"), u("bonbons")},
                                                 {u("olive"), u("olives")},
                                                 {u("mangue"), u("mangues")},
                                                 {u("clémentine"), u("clémentines")},
                                                 {u("patate"), u("patates")},
                                                 {u("haricot"), u("haricots")},
                                                 {u("poireau"), u("poireaux")},
                                                 {u("gâteau"), u("gâteaux")},
                                                 {u("chou"), u("choux")},
                                                 {u("figue"), u("figues")},
                                                 {u("datte"), u("dattes")}};
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i + 2 < w.size(); ++i) {
        if (!quantities.contains(w[i].lower) || !spaced(text, w[i], w[i + 1])) continue;
        const Word& de = w[i + 1];
        const Word& noun = w[i + 2];
        const bool plainDe = de.lower == QLatin1String("de") && spaced(text, de, noun);
        const bool elided = de.lower == QLatin1String("d") && noun.at == de.end() + 1 && isApostrophe(text.at(de.end()));
        if (!plainDe && !elided) continue;
        const auto it = counted.constFind(noun.lower);
        if (it == counted.constEnd() || isApostrophe(after(text, noun)) || after(text, noun) == QLatin1Char('-')) continue;
        const QString to = matchCase(noun.text, *it);
        const QString from = text.mid(w[i].at, noun.end() - w[i].at);
        const QString shown = text.mid(w[i].at, noun.at - w[i].at) + to;
        edits.push_back(
            {noun.at, noun.len, to, notes.add(from, shown, QStringLiteral("After a quantity, a thing you count takes the plural: « %1 ».").arg(shown.toLower()))});
    }
    apply(text, edits);
}

// « Voila » → « Voilà ». Not after a subject: « il voila » is « voiler » in the past.
void voila(QString& text, Notes& notes) {
    static const QSet<QString> who{u("il"), u("elle"), u("on"), u("qui")};
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i].lower != QLatin1String("voila") || isApostrophe(after(text, w[i]))) continue;
        if (i > 0 && who.contains(w[i - 1].lower) && spaced(text, w[i - 1], w[i])) continue;
        const QString to = matchCase(w[i].text, u("voilà"));
        edits.push_back({w[i].at, w[i].len, to, notes.add(w[i].text, to, QStringLiteral("« voilà » takes a grave accent."))});
    }
    apply(text, edits);
}

// A sentence begins with a capital letter. Not after an abbreviation's stop (« etc. et »,
// « p. ex. ») nor after an ellipsis, which may go on with the same sentence (« Je pense...
// peut-être demain. »).
void capitals(QString& text, Notes& notes) {
    static const QRegularExpression starts(QStringLiteral("(^|[.!?]\\s+)(\\p{Ll})"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression goesOn(QStringLiteral("(?:\\.\\.|(?<![\\p{L}])(?:etc|ex|env|cf|p|M|av|apr|bd|tél|St|Ste)\\.)$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    int note = -1;
    for (auto m = starts.match(text); m.hasMatch(); m = starts.match(text, m.capturedEnd(0))) {
        const QString lower = m.captured(2);
        if (m.capturedStart(0) > 0 && goesOn.match(QStringView(text).left(m.capturedStart(0) + 1)).hasMatch()) continue;
        if (note < 0) note = notes.add(lower, lower.toUpper(), QStringLiteral("A sentence starts with a capital letter."));
        replaceTracked(text, m.capturedStart(2), 1, lower.toUpper(), note);
    }
}

}  // namespace

namespace {

// ---- The grammar checker's findings and the own rules' changes, put together ----

// The words a note shows for a change at [start, end): the whole words it touches, and the
// word after a short one (« la pain », « c'est marié »).
std::pair<qsizetype, qsizetype> shownSpan(const QString& text, qsizetype start, qsizetype end) {
    auto letter = [&](qsizetype i) { return i >= 0 && i < text.size() && (text.at(i).isLetter() || text.at(i) == QLatin1Char('-')); };
    while (letter(start - 1)) --start;
    while (letter(end)) ++end;
    while (end > start && text.at(end - 1).isSpace()) --end;
    // A short word with the next (« la pain »), and an elided one with its word (« a l'ecole »).
    qsizetype last = start;
    for (int more = 0; more < 2 && end - last <= 3; ++more) {
        qsizetype next = end;
        while (next < text.size() && (text.at(next).isSpace() || isApostrophe(text.at(next))) && next - end < 2) ++next;
        if (next >= text.size() || !text.at(next).isLetter()) break;
        last = next;
        end = next;
        while (letter(end)) ++end;
    }
    return {start, end};
}

QString quoted(const QString& s) { return QStringLiteral("« ") + s + QStringLiteral(" »"); }

// The checker's reason, as the editor's own notes say them.
// was: the words the checker flagged; wrong and right: the words the note shows.
QString checkerWhy(const grammar::Finding& f, const QString& was, const QString& wrong, const QString& right) {
    static const QRegularExpression named(QStringLiteral("[«“]\\s*([^»”]+?)\\s*[»”]"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression se(QStringLiteral("[«“]\\s*se\\s*[»”]"), QRegularExpression::UseUnicodePropertiesOption);
    const QString first = named.match(f.message).captured(1);
    const QString to = quoted(right);
    if (f.rule.startsWith(QLatin1String("doublon"))) return QStringLiteral("The same word twice: %1.").arg(to);
    if (f.type == QLatin1String("eleu")) return QStringLiteral("Before a vowel the little word is elided: %1.").arg(to);
    if (f.type == QLatin1String("gn")) {
        if (f.message.contains(QStringLiteral("est masculin")) && !first.isEmpty()) return QStringLiteral("« %1 » is masculine: %2.").arg(first, to);
        if (f.message.contains(QStringLiteral("est féminin")) && !first.isEmpty()) return QStringLiteral("« %1 » is feminine: %2.").arg(first, to);
        if (f.message.contains(QStringLiteral("pluriel"))) return QStringLiteral("The words of this noun group are plural: %1.").arg(to);
        return QStringLiteral("The words of a noun group agree in gender and number: %1.").arg(to);
    }
    if (f.type == QLatin1String("ppas")) {
        if (f.message.contains(QStringLiteral("sujet")) && !first.isEmpty())
            return QStringLiteral("The past participle agrees with the subject « %1 »: %2.").arg(first, to);
        return QStringLiteral("The past participle agrees here: %1.").arg(to);
    }
    if (f.type == QLatin1String("conj")) {
        if (se.match(f.message).hasMatch()) return QStringLiteral("Before a verb the pronoun is « se » (« s' » before a vowel): %1, not %2.").arg(to, quoted(wrong));
        return QStringLiteral("The verb agrees with its subject: %1.").arg(to);
    }
    if (f.type == QLatin1String("conf")) {
        if (was.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0 && right.startsWith(QStringLiteral("à"), Qt::CaseInsensitive))
            return QStringLiteral("Here « a » is the preposition « à », with an accent: « a » without it is the verb « avoir ».");
        if (f.rule.contains(QStringLiteral("auxiliaire"))) return QStringLiteral("This verb takes « être » in the past, not « avoir »: %1.").arg(to);
        if (se.match(f.message).hasMatch() || f.message.contains(QStringLiteral("se perdre")))
            return QStringLiteral("Before a verb the pronoun is « se » (« s' » before a vowel): %1, not %2.").arg(to, quoted(wrong));
        return QStringLiteral("These words sound alike; here the right one is %1.").arg(to);
    }
    if (f.type == QLatin1String("infi")) return QStringLiteral("This verb takes another form here: %1.").arg(to);
    return QStringLiteral("This is how it is written: %1.").arg(to);
}

bool overlaps(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1) { return a0 < std::max(b1, b0 + 1) && b0 < std::max(a1, a0 + 1); }

// Whether the adjective a finding is about agrees with a noun before it in its clause, a
// few words back.
bool agreesEarlier(const QString& text, const grammar::Finding& f) {
    const std::vector<Word> w = wordsOf(text);
    size_t at = w.size();
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i].at >= f.start && w[i].end() <= f.end) {
            at = i;
            break;
        }
    if (at == w.size() || at == 0) return false;
    const QStringList adjective = describing(w[at].text);
    if (adjective.isEmpty()) return false;
    for (size_t k = at - 1, n = 0; n < 6; --k, ++n) {
        const QString gap = text.mid(w[k].end(), w[k + 1].at - w[k].end());
        if (gap.contains(QRegularExpression(QStringLiteral("[,;:.!?()]")))) return false;
        if (k + 1 < at)
            for (const QString& r : spelling::readings(w[k].text)) {
                if (!r.contains(QLatin1String("po:nom"))) continue;
                const Agreement noun{r.contains(QLatin1String("is:fem")), r.contains(QLatin1String("is:pl"))};
                if (std::any_of(adjective.begin(), adjective.end(), [&](const QString& a) { return agrees(a, noun); })) return true;
            }
        if (k == 0) break;
    }
    return false;
}

// What the checker reads wrongly, left out: a name within a sentence (« Madame Roux »: not
// the colour), « Oh là là », figures said one by one (« cinq cinq cinq »).
std::vector<grammar::Finding> heeded(const QString& text, std::vector<grammar::Finding> found) {
    static const QSet<QString> doubled{u("là"),    u("zéro"),   u("un"),       u("deux"),      u("trois"),    u("quatre"), u("cinq"),     u("six"),    u("sept"),
                                       u("huit"),  u("neuf"),   u("dix"),      u("onze"),      u("douze"),    u("treize"), u("quatorze"), u("quinze"), u("seize"),
                                       u("vingt"), u("trente"), u("quarante"), u("cinquante"), u("soixante"), u("cent"),   u("bon"),      u("très")};
    static const QRegularExpression action(QStringLiteral("_a\\d+_\\d+$"));
    auto family = [](const grammar::Finding& f) { return QString(f.rule).remove(action); };
    // Two findings of one rule side by side are two ways to mend one slip: not sure.
    std::vector<bool> twoWays(found.size(), false);
    for (size_t i = 0; i < found.size(); ++i)
        for (size_t k = 0; k < found.size(); ++k)
            if (k != i && family(found[k]) == family(found[i]) && std::abs(found[k].start - found[i].start) < 40) twoWays[i] = true;
    std::vector<grammar::Finding> out;
    QSet<qsizetype> ambiguous;  // where a finding is left because another was
    for (size_t i = 0; i < found.size(); ++i) {
        grammar::Finding& f = found[i];
        const QString words = text.mid(f.start, f.end - f.start).trimmed();
        if (twoWays[i]) f.suggestions << QString();
        // An agreement across a comma or « et » is a guess (« Vos fiches de paie, parfait. »,
        // « entrée et plat »); so is an
        // adjective's with the nearest noun when an earlier one of the same clause agrees
        // (« la sortie au musée prévue »).
        if (f.type == QLatin1String("gn") && (f.rule.contains(QLatin1String("_virg")) || f.rule.contains(QLatin1String("_et_ou")))) continue;
        if (f.type == QLatin1String("gn") && agreesEarlier(text, f)) continue;
        // A capital letter within a sentence is a letter, not « a »: « le groupe A commence ».
        {
            qsizetype back = f.start - 1;
            while (back >= 0 && text.at(back).isSpace()) --back;
            if (back >= 1 && back < f.start - 1 && text.at(back).isUpper() && !text.at(back - 1).isLetter()) {
                qsizetype before = back - 1;
                while (before >= 0 && text.at(before).isSpace()) --before;
                if (before >= 0 && text.at(before).isLetter()) continue;
            }
        }
        // After « c'est » a participle agrees with nothing: the slip, if any, is « c'est » itself
        // (« Léa c'est trompée »).
        if (f.type == QLatin1String("ppas")) {
            const QString before = text.left(f.start).trimmed().toLower().replace(QChar(0x2019), QLatin1Char('\''));
            if (before.endsWith(QLatin1String("c'est"))) continue;
        }
        // « a » after its subject is the verb: « Le directeur a rendez-vous ».
        if (words.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0 && f.suggestions.contains(QStringLiteral("à"))) {
            const std::vector<Word> w = wordsOf(text);
            const auto it = std::find_if(w.begin(), w.end(), [&](const Word& x) { return x.at == f.start; });
            if (it != w.end() && aAfterSubject(text, w, size_t(it - w.begin()))) {
                // What the checker reads in the next word hangs on that « a »: left too
                // (« Une maison a vendre »: « à vendre », or the verb « a » and « vendu »?).
                if (it + 1 != w.end()) ambiguous.insert((it + 1)->at);
                continue;
            }
        }
        if (ambiguous.contains(f.start)) continue;
        if (f.rule.startsWith(QLatin1String("doublon"))) {
            const QString word = words.section(QLatin1Char(' '), 0, 0).toLower();
            if (doubled.contains(word) || (!word.isEmpty() && word.at(0).isDigit())) continue;
        }
        if (!words.isEmpty() && words.at(0).isUpper() && !words.contains(QLatin1Char(' ')) && f.start > 0) {
            qsizetype back = f.start - 1;
            while (back >= 0 && text.at(back).isSpace()) --back;
            if (back >= 0 && !QStringLiteral(".!?…:«\"\n").contains(text.at(back))) continue;
        }
        if (!text.contains(QChar(0x2019)))
            for (QString& s : f.suggestions) s.replace(QChar(0x2019), QLatin1Char('\''));
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<std::vector<grammar::Finding>> checked(const QString& text) {
    auto found = grammar::check(text);
    if (!found) return found;
    std::stable_sort(found->begin(), found->end(), [](const grammar::Finding& a, const grammar::Finding& b) { return a.start < b.start; });
    return heeded(text, std::move(*found));
}

// The words of the text where the checker still finds a slip.
QStringList stillFound(const QString& text, const std::vector<grammar::Finding>& found) {
    QStringList out;
    for (const grammar::Finding& f : found) {
        const auto [a, b] = shownSpan(text, f.start, f.end);
        const QString words = text.mid(a, b - a).trimmed();
        if (!words.isEmpty() && !out.contains(words)) out << words;
    }
    return out;
}

// The own rules' changes stand where the checker finds nothing wrong with the text they make.
// Where it still does, the change is taken back, and where the checker saw a slip there too
// the two disagree: nothing changes there. Then the checker's slips with one way to mend them
// are mended, the first of each sentence at a time (a slip often shows in two places, « Une
// maison a vendre »: mending the first mends both), and the text read again.
Correction withChecker(const QString& text, const Correction& own, const Tracker& tracker) {
    // The own changes by place in the learner's text, those that overlap taken together.
    struct Place {
        qsizetype start;
        qsizetype end;
        std::vector<int> notes;
        bool kept = true;
        qsizetype at = 0;  // where it stands in the text built
        qsizetype atEnd = 0;
    };
    // Every change of the own rules went through the tracker; should one ever not, their text
    // stands alone rather than be mixed up.
    if (tracker.from.size() != size_t(own.text.size())) return own;
    std::vector<Place> places;
    for (const Tracker::Made& m : tracker.made) places.push_back({m.start, m.end, {m.note}});
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.start < b.start; });
    std::vector<Place> merged;
    for (const Place& p : places) {
        if (!merged.empty() && p.start < merged.back().end) {
            merged.back().end = std::max(merged.back().end, p.end);
            merged.back().notes.insert(merged.back().notes.end(), p.notes.begin(), p.notes.end());
        } else {
            merged.push_back(p);
        }
    }
    auto ownText = [&](const Place& p) {
        QString out;
        for (size_t i = 0; i < tracker.from.size(); ++i)
            if (tracker.from[i].first >= p.start && tracker.from[i].first < std::max(p.end, p.start + 1)) out += own.text.at(qsizetype(i));
        return out;
    };
    auto build = [&] {
        QString out;
        qsizetype from = 0;
        for (Place& p : merged) {
            out += text.mid(from, p.start - from);
            p.at = out.size();
            out += p.kept ? ownText(p) : text.mid(p.start, p.end - p.start);
            p.atEnd = out.size();
            from = p.end;
        }
        return out + text.mid(from);
    };
    auto flagged = [](const std::vector<grammar::Finding>& found, qsizetype a, qsizetype b) {
        return std::any_of(found.begin(), found.end(), [&](const grammar::Finding& f) { return overlaps(f.start, f.end, a, b); });
    };

    QString result = build();
    auto found = checked(result);
    if (!found) return own;
    std::vector<std::pair<qsizetype, qsizetype>> blocked;  // where the two disagree, in result
    bool back = false;
    for (Place& p : merged)
        if (flagged(*found, p.at, p.atEnd)) {
            p.kept = false;
            back = true;
        }
    if (back) {
        result = build();
        found = checked(result);
        if (!found) return own;
        for (const Place& p : merged)
            if (!p.kept && flagged(*found, p.at, p.atEnd)) blocked.emplace_back(p.at, p.atEnd);
    }

    Correction c;
    Notes notes(c.changes);
    // The own rules' notes in the order the rules made them.
    std::vector<int> kept;
    for (const Place& p : merged)
        if (p.kept) kept.insert(kept.end(), p.notes.begin(), p.notes.end());
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    for (int n : kept) {
        if (n < 0 || size_t(n) >= own.changes.size()) continue;
        const Json& note = own.changes[size_t(n)];
        notes.add(QString::fromStdString(note.value("from", std::string())), QString::fromStdString(note.value("to", std::string())),
                  QString::fromStdString(note.value("why", std::string())));
    }
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?…\\n]"));
    for (int round = 0; round < 4; ++round) {
        // The first slip of each sentence that has one way to mend it and lies apart from the
        // places where the two disagree.
        std::vector<const grammar::Finding*> mend;
        qsizetype sentenceDone = -1;
        for (const grammar::Finding& f : *found) {
            if (f.start < sentenceDone) continue;
            if (f.suggestions.size() != 1 || f.suggestions.front().isEmpty() || f.end <= f.start) continue;
            if (std::any_of(blocked.begin(), blocked.end(), [&](const auto& b) { return overlaps(f.start, f.end, b.first, b.second); })) continue;
            if (!mend.empty() && f.start < mend.back()->end) continue;
            mend.push_back(&f);
            const qsizetype stop = result.indexOf(sentenceEnd, f.end);
            sentenceDone = stop < 0 ? result.size() : stop;
        }
        if (mend.empty()) break;
        QString next = result;
        for (auto it = mend.rbegin(); it != mend.rend(); ++it) {
            const grammar::Finding& f = **it;
            const QString was = result.mid(f.start, f.end - f.start);
            const QString to = f.suggestions.front();
            const auto [a, b] = shownSpan(result, f.start, f.end);
            const QString wrong = result.mid(a, b - a);
            const QString right = result.mid(a, f.start - a) + to + result.mid(f.end, b - f.end);
            notes.add(wrong, right, checkerWhy(f, was.trimmed(), wrong, right));
            next.replace(f.start, f.end - f.start, to);
            for (auto& bl : blocked)
                if (bl.first >= f.end) {
                    bl.first += to.size() - was.size();
                    bl.second += to.size() - was.size();
                }
        }
        result = next;
        found = checked(result);
        if (!found) break;
    }
    c.text = result;
    c.unfixed = found ? stillFound(result, *found) : QStringList();
    return c;
}

// The editor's own rules, the tracker following every change they make.
Correction ownRules(const QString& text, Tracker& tracker) {
    tracking = &tracker;
    Correction c;
    c.text = text;
    Notes notes(c.changes);
    table(c.text, notes, kSlips);
    voila(c.text, notes);
    spacedApostrophe(c.text, notes);
    elision(c.text, notes);
    elideQue(c.text, notes);
    ceForSe(c.text, notes);
    cestForSest(c.text, notes);
    accentOfA(c.text, notes);
    contractions(c.text, notes);
    articleGender(c.text, notes);
    accents(c.text, notes);
    quantityPlural(c.text, notes);
    verbNumber(c.text, notes);
    pronounNumber(c.text, notes);
    participles(c.text, notes);
    agreements(c.text, notes);
    capitals(c.text, notes);
    tracking = nullptr;
    return c;
}

}  // namespace

Correction correctFrench(const QString& text) {
    Tracker tracker(text.size());
    Correction own = ownRules(text, tracker);
    return withChecker(text, own, tracker);
}

Correction restoreAccents(const QString& text) {
    Correction c;
    c.text = text;
    Notes notes(c.changes);
    // « ca » could be « ça » or « çà »: the dictionary alone would not choose.
    static const Slip kCedilla[] = {{"ca", "ça", "« ça » takes a cedilla."}};
    table(c.text, notes, kCedilla);
    accents(c.text, notes);
    return c;
}
