#include "devserver/editor_rules.h"

#include "devserver/spelling.h"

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
    {"parce que il", "parce qu'il", "« que » becomes « qu' » before a vowel."},
    {"les gens est", "les gens sont", "« les gens » is plural: the verb is « sont »."},
    {"les gens a", "les gens ont", "« les gens » is plural: the verb is « ont »."},
    {"ca est", "c'est", "« ce » + « est » is written « c'est »."},
    {"ça est", "c'est", "« ce » + « est » is written « c'est »."},
    {"ca", "ça", "« ça » takes a cedilla."},
    {"a cause de", "à cause de", "The preposition is « à », with an accent."},
    {"a mon avis", "à mon avis", "The preposition is « à », with an accent."},
};

QString u(const char* s) { return QString::fromUtf8(s); }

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

struct Word {
    qsizetype at = 0;
    qsizetype len = 0;
    QString text;   // as written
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

struct Edit {
    qsizetype at;
    qsizetype len;
    QString to;
};

void apply(QString& text, std::vector<Edit> edits) {
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    qsizetype limit = text.size() + 1;
    for (const Edit& e : edits) {
        if (e.at + e.len > limit) continue;  // overlaps one already made
        text.replace(e.at, e.len, e.to);
        limit = e.at;
    }
}

// The changes, each kind (the same words changed the same way) listed once.
class Notes {
public:
    explicit Notes(Json& changes) : changes_(changes) {}
    void add(const QString& from, const QString& to, const QString& why) {
        const QString key = from.toLower() + QChar(0) + to.toLower();
        if (seen_.contains(key)) return;
        seen_.insert(key);
        changes_.push_back(Json{{"from", from.toStdString()}, {"to", to.toStdString()}, {"why", why.toStdString()}});
    }

private:
    Json& changes_;
    QSet<QString> seen_;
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

// Without the dictionary, an ending that infinitives have will do.
bool infinitive(const Word& w) {
    if (spelling::available()) return hasReading(w.text, "po:infi");
    static const QRegularExpression ending(QStringLiteral("(er|ir|re|oir)$"));
    return ending.match(w.lower).hasMatch();
}

void table(QString& text, Notes& notes) {
    for (const Slip& slip : kSlips) {
        const QRegularExpression re = wholeWords(u(slip.from));
        for (QRegularExpressionMatch m = re.match(text); m.hasMatch();) {
            const QString found = m.captured(0);
            const QString to = matchCase(found, u(slip.to));
            notes.add(found, to, u(slip.why));
            text.replace(m.capturedStart(0), m.capturedLength(0), to);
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
        notes.add(from, to, QStringLiteral("Before a vowel, « je » becomes « j' »."));
        edits.push_back({w[i].at, from.size(), to});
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
            if (article.lower == QLatin1String("le") && (startsWithVowel(next.text) || next.lower.startsWith(QLatin1Char('h'))))
                continue;
            const QString from = text.mid(prep.at, article.end() - prep.at);
            const QString to = matchCase(from, u(j.to));
            notes.add(from, to, u(j.why));
            edits.push_back({prep.at, from.size(), to});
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
            case 0x0301: return quoted + QStringLiteral(" takes an acute accent.");
            case 0x0300: return quoted + QStringLiteral(" takes a grave accent.");
            case 0x0302: return quoted + QStringLiteral(" takes a circumflex.");
            case 0x0308: return quoted + QStringLiteral(" takes a diaeresis.");
            case 0x0327: return quoted + QStringLiteral(" takes a cedilla.");
            default: break;
        }
    }
    if (added.size() == 2) return quoted + QStringLiteral(" takes two accents.");
    return quoted + QStringLiteral(" is written with its accents.");
}

// Words the dictionary knows only with accents: « ecran » → « écran ».
void accents(QString& text, Notes& notes) {
    static const QSet<QString> elided{u("l"), u("d"), u("j"), u("m"), u("t"), u("s"), u("n"), u("c"), u("qu"),
                                      u("jusqu"), u("lorsqu"), u("puisqu"), u("quoiqu")};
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
        if (i > 0 && w[i - 1].end() + 1 == word.at && isApostrophe(text.at(w[i - 1].end())) && !elided.contains(w[i - 1].lower))
            continue;
        if (spelling::known(word.text)) continue;
        ++looked;
        const QString right = spelling::withAccents(word.text);
        if (right.isEmpty()) continue;
        notes.add(word.text, right, accentWhy(word.text, right));
        edits.push_back({word.at, word.len, right});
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
    static const QSet<QString> s{u("suis"), u("es"), u("est"), u("sommes"), u("êtes"), u("sont"), u("étais"), u("était"),
                                 u("étions"), u("étiez"), u("étaient"), u("serai"), u("sera"), u("serons"), u("serez"), u("seront")};
    return s;
}
// Words that may stand between the auxiliary and the participle or adjective.
const QSet<QString>& between() {
    static const QSet<QString> s{u("pas"), u("jamais"), u("déjà"), u("bien"), u("encore"), u("toujours"), u("tout"),
                                 u("trop"), u("beaucoup"), u("vraiment"), u("souvent"), u("plus"), u("rien"), u("très"),
                                 u("si"), u("assez"), u("aussi"), u("enfin")};
    return s;
}
// Object pronouns between the subject and the auxiliary: « elle l'a », « il m'a ».
const QSet<QString>& objects() {
    static const QSet<QString> s{u("me"), u("m"), u("te"), u("t"), u("le"), u("la"), u("l"), u("les"), u("nous"),
                                 u("vous"), u("lui"), u("leur"), u("y"), u("en"), u("se"), u("s")};
    return s;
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
bool takesAvoir(const QString& code) {
    return code.size() >= 10 && (code.at(9) == QLatin1Char('a') || code.at(9) == QLatin1Char('z') || code.at(8) == QLatin1Char('z'));
}

// Where a subject pronoun's verb group starts: subject, « ne », object pronouns. Returns
// the index of the auxiliary, or -1.
int auxiliaryAfter(const QString& text, const std::vector<Word>& w, size_t subject) {
    size_t k = subject + 1;
    if (k < w.size() && (w[k].lower == QLatin1String("ne") || w[k].lower == QLatin1String("n")) && joined(text, w[k - 1], w[k])) ++k;
    for (int n = 0; n < 2 && k + 1 < w.size() && objects().contains(w[k].lower) && joined(text, w[k - 1], w[k]); ++n) ++k;
    if (k >= w.size() || !joined(text, w[k - 1], w[k])) return -1;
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

struct Agreement {
    bool feminine;
    bool plural;
};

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
    static const std::pair<const char*, const char*> kEndings[] = {
        {"eux", "euse"}, {"if", "ive"}, {"on", "onne"}, {"en", "enne"}, {"el", "elle"}, {"er", "ère"},
        {"et", "ette"}, {"eau", "elle"}, {"x", "se"}, {"f", "ve"}, {"c", "che"}};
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
        static const std::pair<const char*, const char*> kList[] = {
            {"prendre", "pris"}, {"mettre", "mis"},    {"faire", "fait"},      {"écrire", "écrit"},   {"crire", "crit"},
            {"dire", "dit"},     {"lire", "lu"},       {"rire", "ri"},         {"cevoir", "çu"},      {"devoir", "dû"},
            {"pouvoir", "pu"},   {"vouloir", "voulu"}, {"savoir", "su"},       {"asseoir", "assis"},  {"pleuvoir", "plu"},
            {"voir", "vu"},      {"connaître", "connu"}, {"paraître", "paru"}, {"naître", "né"},      {"tenir", "tenu"},
            {"venir", "venu"},   {"mourir", "mort"},   {"courir", "couru"},    {"vrir", "vert"},      {"frir", "fert"},
            {"boire", "bu"},     {"croire", "cru"},    {"vivre", "vécu"},      {"suivre", "suivi"},   {"plaire", "plu"},
            {"taire", "tu"},     {"indre", "int"},     {"uire", "uit"},        {"battre", "battu"},   {"vaincre", "vaincu"},
            {"falloir", "fallu"}, {"valoir", "valu"},  {"clure", "clu"},
            // The regular ones: « parler » → « parlé », « finir » → « fini », « attendre » → « attendu ».
            {"er", "é"},         {"ir", "i"},          {"re", "u"}};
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

// « elle a pleurer » → « elle a pleuré »; « j'ai prendre » or « j'ai prendu » → « j'ai pris »;
// « elle est venir » → « elle est venue ». After « être » the participle agrees with the subject.
void participles(QString& text, Notes& notes) {
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i < w.size(); ++i) {
        if (!subjects().contains(w[i].lower)) continue;
        const int aux = auxiliaryAfter(text, w, i);
        if (aux < 0) continue;
        const bool avoir = avoirForms().contains(w[size_t(aux)].lower);
        const bool etre = etreForms().contains(w[size_t(aux)].lower);
        if (!avoir && !etre) continue;
        const int at = complementAfter(text, w, size_t(aux));
        if (at < 0) continue;
        const Word& verb = w[size_t(at)];
        if (verb.len < 2) continue;
        QString inf;
        if (infinitive(verb) && spelling::available()) inf = verb.lower;
        else inf = infinitiveOfRegularised(verb);
        if (inf.isEmpty()) continue;
        const QString code = verbCode(inf);
        const bool pronominal = code.size() >= 10 && (code.at(6) == QLatin1Char('q') || code.at(6) == QLatin1Char('e'));
        if (code.isEmpty() || (avoir && !takesAvoir(code)) ||
            (etre && !takesEtre(code) && !(pronominal && reflexive(w, i, size_t(aux)))))
            continue;
        QString participle = participleOf(inf);
        if (participle.isEmpty()) continue;
        if (etre)
            if (const auto want = agreementWith(w[i].lower))
                if (const QString agreed = agreeingForm(participle, describing(participle), *want); !agreed.isEmpty()) participle = agreed;
        if (participle == verb.lower) continue;
        if (verb.text.at(0).isUpper()) participle = participle.at(0).toUpper() + participle.mid(1);
        const Word& auxWord = w[size_t(aux)];
        const QString from = text.mid(auxWord.at, verb.end() - auxWord.at);
        const QString to = text.mid(auxWord.at, verb.at - auxWord.at) + participle;
        const QString why = verb.lower == inf
                                ? QStringLiteral("After « %1 », the past participle: « %2 », not the infinitive « %3 ».")
                                      .arg(auxWord.lower, participle.toLower(), inf)
                                : QStringLiteral("The past participle of « %1 » is « %2 ».").arg(inf, participle.toLower());
        notes.add(from, to, why);
        edits.push_back({verb.at, verb.len, participle});
    }
    apply(text, edits);
}

// « Elle est venu » → « Elle est venue »; « ils sont content » → « contents ».
void agreements(QString& text, Notes& notes) {
    const std::vector<Word> w = wordsOf(text);
    std::vector<Edit> edits;
    for (size_t i = 0; i < w.size(); ++i) {
        Agreement want{};
        if (w[i].lower == QLatin1String("elle")) want = {true, false};
        else if (w[i].lower == QLatin1String("elles")) want = {true, true};
        else if (w[i].lower == QLatin1String("ils")) want = {false, true};
        else continue;
        const int aux = auxiliaryAfter(text, w, i);
        if (aux < 0 || !etreForms().contains(w[size_t(aux)].lower)) continue;
        const int at = complementAfter(text, w, size_t(aux));
        if (at < 0) continue;
        const Word& word = w[size_t(at)];
        const QStringList readings = describing(word.text);
        if (readings.isEmpty()) continue;
        if (std::any_of(readings.begin(), readings.end(), [&](const QString& r) { return agrees(r, want); })) continue;
        const QString right = agreeingForm(word.text, readings, want);
        if (right.isEmpty()) continue;
        const QString from = text.mid(w[i].at, word.end() - w[i].at);
        const QString to = text.mid(w[i].at, word.at - w[i].at) + right;
        notes.add(from, to,
                  QStringLiteral("After « être », the word agrees with « %1 »: « %2 ».").arg(w[i].lower, right));
        edits.push_back({word.at, word.len, right});
    }
    apply(text, edits);
}

// A sentence begins with a capital letter.
void capitals(QString& text, Notes& notes) {
    static const QRegularExpression starts(QStringLiteral("(^|[.!?]\\s+)(\\p{Ll})"), QRegularExpression::UseUnicodePropertiesOption);
    bool listed = false;
    for (auto m = starts.match(text); m.hasMatch(); m = starts.match(text, m.capturedEnd(0))) {
        const QString lower = m.captured(2);
        text.replace(m.capturedStart(2), 1, lower.toUpper());
        if (!listed) {
            notes.add(lower, lower.toUpper(), QStringLiteral("A sentence starts with a capital letter."));
            listed = true;
        }
    }
}

}  // namespace

Correction correctFrench(const QString& text) {
    Correction c;
    c.text = text;
    Notes notes(c.changes);
    table(c.text, notes);
    elision(c.text, notes);
    contractions(c.text, notes);
    accents(c.text, notes);
    participles(c.text, notes);
    agreements(c.text, notes);
    capitals(c.text, notes);
    return c;
}
