#include "app/speech/match.h"

#include "app/session/french.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The folding table, looked up after lower-casing.
QString fold(char32_t c) {
    switch (c) {
    case 0x00E0:
    case 0x00E2:
    case 0x00E4:
    case 0x00E1:
    case 0x00E3:
    case 0x00E5:
        return QStringLiteral("a");
    case 0x00E7:
        return QStringLiteral("c");
    case 0x00E9:
    case 0x00E8:
    case 0x00EA:
    case 0x00EB:
        return QStringLiteral("e");
    case 0x00EE:
    case 0x00EF:
    case 0x00ED:
    case 0x00EC:
        return QStringLiteral("i");
    case 0x00F4:
    case 0x00F6:
    case 0x00F3:
    case 0x00F2:
    case 0x00F5:
        return QStringLiteral("o");
    case 0x00F9:
    case 0x00FB:
    case 0x00FC:
    case 0x00FA:
        return QStringLiteral("u");
    case 0x00FF:
        return QStringLiteral("y");
    case 0x00F1:
        return QStringLiteral("n");
    case 0x0153:
        return QStringLiteral("oe");
    case 0x00E6:
        return QStringLiteral("ae");
    // Apostrophes as keyboards, fonts and transcribers write them.
    case 0x2019:
    case 0x2018:
    case 0x02BC:
    case 0x0060:
    case 0x00B4:
    case 0x2032:
        return QStringLiteral("'");
    // Typographic hyphens.
    case 0x2010:
    case 0x2011:
        return QStringLiteral("-");
    default:
        return {};
    }
}

bool kept(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '\'' || u == ' ' || u == '-';
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isWordLetter(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('\''); }

// Lower case, accents folded, but punctuation kept: the scanner below still needs the
// comma of a decimal and the currency signs.
QString foldOnly(const QString& text) {
    const QString lower = text.toLower();
    QString folded;
    folded.reserve(lower.size());
    for (char32_t c : lower.toUcs4()) {
        if (c >= 0x0300 && c <= 0x036F) continue;
        const QString f = fold(c);
        if (!f.isEmpty()) folded += f;
        else folded += QString::fromUcs4(&c, 1);
    }
    return folded;
}

// Words split on every Unicode space (no-break and narrow spaces included).
QStringList splitWords(const QString& text) {
    QStringList out;
    QString current;
    for (QChar c : text) {
        if (c.isSpace()) {
            if (!current.isEmpty()) out << std::exchange(current, {});
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) out << current;
    return out;
}

// A piece of one written word: a run of letters, a run of digits (with the decimals of
// "3,5"), a currency sign, or the sign of a unit (%, °). glued: nothing stood between it
// and the piece before.
struct Piece {
    enum Kind { letters, number, currency, sign } kind = letters;
    QString text;      // the letters, the whole part's digits, "euro"/"dollar", or the sign ("%", "°", "°c")
    QString decimals;  // digits after the comma
    int word = 0;      // index of the written word
    bool glued = false;
    bool first = false;     // first piece of its written word
    bool last = false;      // last piece of its written word
    bool negative = false;  // a number written with a minus before it: "-5"
    bool colon = false;     // a number right after "digits:", the minutes of "7:15"
};

// Forms of address as transcribers abbreviate them; the "M." of monsieur needs its capital
// and its full stop, a lone "m" being a metre as often as not.
QString addressWord(const QString& raw) {
    static const QRegularExpression around(QStringLiteral("^[«\"“(\\[]*(.*?)[,;:!?»\"”)\\]]*$"));
    const QString core = around.match(raw).captured(1);
    if (core == QLatin1String("M.")) return QStringLiteral("monsieur");
    QString k = core.toLower();
    if (k.endsWith(QLatin1Char('.'))) k.chop(1);
    if (k == QLatin1String("mme")) return QStringLiteral("madame");
    if (k == QLatin1String("mlle")) return QStringLiteral("mademoiselle");
    if (k == QLatin1String("dr")) return QStringLiteral("docteur");
    return {};
}

void scan(const QString& raw, int index, std::vector<Piece>& out) {
    if (const QString w = addressWord(raw); !w.isEmpty()) {
        out.push_back({Piece::letters, w, {}, index, false, true, true});
        return;
    }
    const QString s = foldOnly(raw);
    const size_t begin = out.size();
    bool glued = false;
    bool negative = false, colon = false;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        const bool digitNext = i + 1 < s.size() && isAsciiDigit(s[i + 1]);
        if (isAsciiDigit(c)) {
            qsizetype j = i;
            while (j < s.size() && isAsciiDigit(s[j])) ++j;
            Piece p{Piece::number, s.mid(i, j - i), {}, index, glued};
            p.negative = std::exchange(negative, false);
            p.colon = std::exchange(colon, false);
            if (j + 1 < s.size() && s[j] == QLatin1Char(',') && isAsciiDigit(s[j + 1])) {
                qsizetype k = j + 1;
                while (k < s.size() && isAsciiDigit(s[k])) ++k;
                p.decimals = s.mid(j + 1, k - j - 1);
                j = k;
            }
            out.push_back(p);
            glued = true;
            i = j;
        } else if (isWordLetter(c)) {
            qsizetype j = i;
            while (j < s.size() && isWordLetter(s[j])) ++j;
            out.push_back({Piece::letters, s.mid(i, j - i), {}, index, glued});
            glued = true;
            i = j;
        } else if (c == QChar(0x20AC) || c == QLatin1Char('$')) {
            out.push_back({Piece::currency, c == QLatin1Char('$') ? QStringLiteral("dollar") : QStringLiteral("euro"), {}, index, glued});
            glued = true;
            ++i;
        } else if (c == QLatin1Char('%') || c == QChar(0x00B0) || c == QChar(0x2103)) {
            // "°C" and "℃" are degrees Celsius; a "c" that begins a word ("°ce") is not.
            const bool celsius = c == QChar(0x2103) ||
                                 (c == QChar(0x00B0) && i + 1 < s.size() && s[i + 1] == QLatin1Char('c') && !(i + 2 < s.size() && isWordLetter(s[i + 2])));
            const QString sign = c == QLatin1Char('%') ? QStringLiteral("%") : celsius ? QStringLiteral("°c") : QStringLiteral("°");
            out.push_back({Piece::sign, sign, {}, index, glued});
            glued = true;
            i += c == QChar(0x00B0) && celsius ? 2 : 1;
        } else if ((c == QLatin1Char('-') || c == QChar(0x2212)) && !glued && digitNext) {
            // A minus that opens a number ("-5", "(-5"); between pieces it is a hyphen.
            negative = true;
            ++i;
        } else if (c == QLatin1Char(':') && glued && out.size() > begin && out.back().kind == Piece::number && out.back().decimals.isEmpty() && digitNext) {
            // "7:15": the minutes follow the hour, glued to it.
            colon = true;
            ++i;
        } else {
            // A hyphen joins the pieces of a compound, which are compared one by one, so
            // "est-ce" and "est ce" agree; any other sign is a break.
            glued = c == QLatin1Char('-') && glued;
            ++i;
        }
    }
    if (out.size() > begin) {
        out[begin].first = true;
        out.back().last = true;
    }
}

// One unit of comparison, and the written words it stands for.
struct Atom {
    QString text;
    int from = 0, to = 0;   // written words covered, inclusive
    bool digits = false;    // came from a number written in digits
    QStringList others;     // other words said for the same thing ("kilos", "kilogrammes")
    bool optional = false;  // may be left unsaid ("celsius" after "degrés")
};

// The plural s of vingts and cents is not heard: « quatre-vingt » is « quatre-vingts ».
QString said(const QString& word) {
    if (word == QLatin1String("vingts") || word == QLatin1String("cents")) return word.chopped(1);
    return word;
}

void addWords(const QString& words, int from, int to, bool digits, std::vector<Atom>& out) {
    static const QRegularExpression apart(QStringLiteral("[ -]"));
    for (const QString& w : norm(words).split(apart, Qt::SkipEmptyParts)) out.push_back({said(w), from, to, digits});
}

// What a unit written after a number is said as: the word after 0 and 1, the word after 2
// and more (each with the other words said for it), and a word that may follow or not.
struct UnitWords {
    QStringList one, many;
    QString tail;
};

const UnitWords* unitWords(const Piece& p) {
    static const QHash<QString, UnitWords> signs = {
        {QStringLiteral("%"), {{QStringLiteral("pour cent")}, {QStringLiteral("pour cent")}, {}}},
        {QStringLiteral("°"), {{QStringLiteral("degre")}, {QStringLiteral("degres")}, {}}},
        {QStringLiteral("°c"), {{QStringLiteral("degre")}, {QStringLiteral("degres")}, QStringLiteral("celsius")}},
    };
    static const QHash<QString, UnitWords> letters = {
        {QStringLiteral("km"), {{QStringLiteral("kilometre")}, {QStringLiteral("kilometres")}, {}}},
        {QStringLiteral("m"), {{QStringLiteral("metre")}, {QStringLiteral("metres")}, {}}},
        {QStringLiteral("cm"), {{QStringLiteral("centimetre")}, {QStringLiteral("centimetres")}, {}}},
        {QStringLiteral("mm"), {{QStringLiteral("millimetre")}, {QStringLiteral("millimetres")}, {}}},
        {QStringLiteral("kg"), {{QStringLiteral("kilo"), QStringLiteral("kilogramme")}, {QStringLiteral("kilos"), QStringLiteral("kilogrammes")}, {}}},
        {QStringLiteral("g"), {{QStringLiteral("gramme")}, {QStringLiteral("grammes")}, {}}},
        {QStringLiteral("l"), {{QStringLiteral("litre")}, {QStringLiteral("litres")}, {}}},
        {QStringLiteral("cl"), {{QStringLiteral("centilitre")}, {QStringLiteral("centilitres")}, {}}},
        {QStringLiteral("ml"), {{QStringLiteral("millilitre")}, {QStringLiteral("millilitres")}, {}}},
        {QStringLiteral("min"), {{QStringLiteral("minute")}, {QStringLiteral("minutes")}, {}}},
    };
    if (p.kind != Piece::sign && p.kind != Piece::letters) return nullptr;
    const auto& table = p.kind == Piece::sign ? signs : letters;
    const auto it = table.constFind(p.text);
    return it == table.constEnd() ? nullptr : &*it;
}

// The unit that follows the number ending at pieces[at], when one does: glued to it
// ("5kg", "50%") or the whole next written word ("5 kg", "20 °C").
const UnitWords* unitAfter(const std::vector<Piece>& pieces, size_t at) {
    if (at + 1 >= pieces.size()) return nullptr;
    const Piece& n = pieces[at];
    const Piece& u = pieces[at + 1];
    const bool glued = u.glued && u.word == n.word;
    const bool apart = n.last && u.first && u.word == n.word + 1;
    if (!(glued || apart) || (u.kind == Piece::letters && !u.last)) return nullptr;
    return unitWords(u);
}

void addUnit(const UnitWords& unit, int value, bool decimals, int word, std::vector<Atom>& out) {
    // From 2 the unit is plural; below 2 a decimal is heard either way.
    QStringList forms = value >= 2 ? unit.many : unit.one;
    if (decimals && value < 2) forms += unit.many;
    if (unit.many.size() == 1 && unit.one == unit.many) {
        addWords(forms.first(), word, word, false, out);
    } else {
        Atom a{forms.first(), word, word, false};
        for (qsizetype k = 1; k < forms.size(); ++k) a.others << forms[k];
        out.push_back(a);
    }
    if (!unit.tail.isEmpty()) {
        Atom tail{unit.tail, word, word, false};
        tail.optional = true;
        out.push_back(tail);
    }
}

bool wholeNumber(const QString& digits, int limit, int* value) {
    if (digits.size() > 6) return false;
    const int v = digits.toInt();
    if (v > limit) return false;
    *value = v;
    return true;
}

// The decimals as they are said: leading zeros one by one, then the rest as a number.
QString decimalsFr(const QString& d) {
    QString out;
    qsizetype i = 0;
    while (i < d.size() - 1 && d[i] == QLatin1Char('0')) {
        out += numberFr(0) + QLatin1Char(' ');
        ++i;
    }
    int v = 0;
    return wholeNumber(d.mid(i), 999999, &v) ? out + numberFr(v) : out + d.mid(i);
}

bool isOrdinalEnding(const QString& s, bool* feminine) {
    *feminine = s == QLatin1String("re") || s == QLatin1String("ere");
    return s == QLatin1String("er") || *feminine || s == QLatin1String("e") || s == QLatin1String("eme") || s == QLatin1String("ieme");
}

// After an hour, "et demie" and "trente", "et quart" and "quinze" are the same time.
void sayHoursAlike(std::vector<Atom>& atoms) {
    static const QStringList units = {QStringLiteral("et"),    QStringLiteral("un"),     QStringLiteral("une"),  QStringLiteral("deux"),
                                      QStringLiteral("trois"), QStringLiteral("quatre"), QStringLiteral("cinq"), QStringLiteral("six"),
                                      QStringLiteral("sept"),  QStringLiteral("huit"),   QStringLiteral("neuf")};
    for (size_t i = 1; i < atoms.size(); ++i) {
        const QString& before = atoms[i - 1].text;
        if (before != QLatin1String("heure") && before != QLatin1String("heures")) continue;
        Atom& a = atoms[i];
        const bool more = i + 1 < atoms.size() && units.contains(atoms[i + 1].text);
        if (a.text == QLatin1String("et") && i + 1 < atoms.size() && atoms[i + 1].text == QLatin1String("demi")) {
            atoms[i + 1].text = QStringLiteral("demie");
        } else if ((a.text == QLatin1String("trente") || a.text == QLatin1String("quinze")) && !more) {
            Atom second = a;
            second.text = a.text == QLatin1String("trente") ? QStringLiteral("demie") : QStringLiteral("quart");
            a.text = QStringLiteral("et");
            atoms.insert(atoms.begin() + qsizetype(i) + 1, second);
        }
    }
}

std::vector<Atom> atomsOf(const QStringList& written) {
    std::vector<Piece> pieces;
    for (int i = 0; i < written.size(); ++i) scan(written[i], i, pieces);

    std::vector<Atom> atoms;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        const Piece* next = i + 1 < pieces.size() ? &pieces[i + 1] : nullptr;
        if (p.kind == Piece::letters) {
            addWords(p.text, p.word, p.word, false, atoms);
            continue;
        }
        if (p.kind == Piece::currency || p.kind == Piece::sign) continue;  // a sign with no amount before it is not said
        int n = 0;
        const bool whole = p.decimals.isEmpty() && wholeNumber(p.text, 999999, &n);
        // "1er", "2e", "21e": glued endings make an ordinal.
        bool feminine = false;
        if (whole && !p.negative && n >= 1 && next && next->kind == Piece::letters && next->glued && isOrdinalEnding(next->text, &feminine)) {
            addWords(ordinalFr(n, feminine), p.word, p.word, true, atoms);
            ++i;
            continue;
        }
        // "8 h", "8h12", "10 h 30": the hour, "heure(s)", then the minutes if any.
        // "7:15", "08:30": the same, the minutes written with two digits.
        int m = 0;
        if (whole && !p.negative && n <= 24 && next && next->kind == Piece::number && next->colon && next->decimals.isEmpty() && next->text.size() == 2 &&
            wholeNumber(next->text, 59, &m)) {
            addWords(numberFr(n), p.word, p.word, true, atoms);
            addWords(n <= 1 ? QStringLiteral("heure") : QStringLiteral("heures"), p.word, p.word, false, atoms);
            if (m > 0) addWords(numberFr(m), next->word, next->word, true, atoms);
            ++i;
            continue;
        }
        if (whole && !p.negative && n <= 24 && next && next->kind == Piece::letters && next->text == QLatin1String("h")) {
            addWords(numberFr(n), p.word, p.word, true, atoms);
            addWords(n <= 1 ? QStringLiteral("heure") : QStringLiteral("heures"), next->word, next->word, false, atoms);
            ++i;
            if (i + 1 < pieces.size() && pieces[i + 1].kind == Piece::number && pieces[i + 1].decimals.isEmpty() && pieces[i + 1].text.size() == 2 &&
                wholeNumber(pieces[i + 1].text, 59, &m)) {
                ++i;
                const int to = pieces[i].word;
                if (m > 0) addWords(numberFr(m), to, to, true, atoms);
            }
            continue;
        }
        // "2 000": groups of three digits written apart belong to one number.
        QString digits = p.text;
        int to = p.word;
        while (p.decimals.isEmpty() && digits.size() <= 3 && i + 1 < pieces.size()) {
            const Piece& g = pieces[i + 1];
            if (!(pieces[i].last && g.first && g.word == pieces[i].word + 1 && g.kind == Piece::number && g.text.size() == 3 && g.decimals.isEmpty() &&
                  digits.size() + 3 <= 6))
                break;
            digits += g.text;
            to = g.word;
            ++i;
        }
        next = i + 1 < pieces.size() ? &pieces[i + 1] : nullptr;
        const bool amount = next && next->kind == Piece::currency;
        if (p.negative) addWords(QStringLiteral("moins"), p.word, to, true, atoms);
        int value = 0;
        if (!wholeNumber(digits, 999999, &value)) {
            atoms.push_back({digits, p.word, to, true});  // beyond the wording of numbers: compared as written
        } else if (amount && !p.decimals.isEmpty() && p.decimals.size() == 2) {
            // "3,50 €" is said "trois euros cinquante".
            addWords(numberFr(value), p.word, to, true, atoms);
            addWords(next->text + (value >= 2 ? QStringLiteral("s") : QString()), next->word, next->word, false, atoms);
            if (p.decimals != QLatin1String("00")) addWords(decimalsFr(p.decimals), next->word, next->word, true, atoms);
            ++i;
            continue;
        } else {
            addWords(numberFr(value), p.word, to, true, atoms);
            if (!p.decimals.isEmpty()) {
                addWords(QStringLiteral("virgule"), p.word, to, true, atoms);
                addWords(decimalsFr(p.decimals), p.word, to, true, atoms);
            }
        }
        if (amount) {
            const bool plural = value >= 2 || !p.decimals.isEmpty();
            addWords(next->text + (plural ? QStringLiteral("s") : QString()), next->word, next->word, false, atoms);
            ++i;
        } else if (const UnitWords* unit = unitAfter(pieces, i)) {
            // "2 km", "50 %", "-5 °C": the unit in words after the number.
            addUnit(*unit, digits.size() > 6 ? 2 : value, !p.decimals.isEmpty(), pieces[i + 1].word, atoms);
            ++i;
        }
    }

    sayHoursAlike(atoms);
    return atoms;
}

// The "1" of a number written in digits is "un" or "une" as the sentence needs; a unit
// said in another word ("kilos" for "kilogrammes") is the same unit.
bool same(const Atom& a, const Atom& b) {
    if (a.text == b.text) return true;
    const auto one = [](const Atom& x, const Atom& y) { return x.digits && x.text == QLatin1String("un") && y.text == QLatin1String("une"); };
    if (one(a, b) || one(b, a)) return true;
    if (a.others.isEmpty() && b.others.isEmpty()) return false;
    const auto either = [](const Atom& x, const QString& w) { return x.text == w || x.others.contains(w); };
    if (either(a, b.text) || either(b, a.text)) return true;
    for (const QString& w : b.others)
        if (either(a, w)) return true;
    return false;
}

// The words numbers are said with, by what may follow them in one number.
enum class NumberKind { none, zero, unit, dix, teen, ten, cent, mille, big };

NumberKind numberKind(const QString& w) {
    static const QHash<QString, NumberKind> kinds = [] {
        QHash<QString, NumberKind> k;
        k.insert(QStringLiteral("zero"), NumberKind::zero);
        for (const char* u : {"un", "une", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"}) k.insert(QString::fromLatin1(u), NumberKind::unit);
        k.insert(QStringLiteral("dix"), NumberKind::dix);
        for (const char* t : {"onze", "douze", "treize", "quatorze", "quinze", "seize"}) k.insert(QString::fromLatin1(t), NumberKind::teen);
        for (const char* t : {"vingt", "trente", "quarante", "cinquante", "soixante"}) k.insert(QString::fromLatin1(t), NumberKind::ten);
        k.insert(QStringLiteral("cent"), NumberKind::cent);
        k.insert(QStringLiteral("mille"), NumberKind::mille);
        for (const char* b : {"million", "millions", "milliard", "milliards"}) k.insert(QString::fromLatin1(b), NumberKind::big);
        return k;
    }();
    return kinds.value(w, NumberKind::none);
}

// Which number each unit belongs to: the number words that make one number together (« deux
// mille cinq cent », « soixante et onze », « trois virgule cinq ») get one id, each other
// unit -1. « un deux trois » are three numbers.
std::vector<int> numberRuns(const std::vector<Atom>& atoms) {
    using K = NumberKind;
    std::vector<int> run(atoms.size(), -1);
    int id = -1;
    const auto text = [&](size_t i) { return i < atoms.size() ? atoms[i].text : QString(); };
    K last = K::none;            // the kind of the number's last word so far
    QString lastWord;            // and the word
    bool unitAfterTen = false;   // that last unit ends a compound (« vingt-deux »): nothing but mille or million follows
    bool teensAfterTen = false;  // after soixante and quatre-vingt come dix to dix-neuf
    bool decimals = false;       // after « virgule »: zeros one by one, then a number
    for (size_t i = 0; i < atoms.size(); ++i) {
        const QString& t = atoms[i].text;
        const K k = numberKind(t);
        const bool open = i > 0 && run[i - 1] >= 0;
        if (open && t == QLatin1String("et") && last == K::ten) {
            const QString n = text(i + 1);
            if (n == QLatin1String("un") || n == QLatin1String("une") || n == QLatin1String("onze")) {
                run[i] = id;
                continue;
            }
        }
        if (open && t == QLatin1String("virgule") && numberKind(text(i + 1)) != K::none) {
            run[i] = id;
            last = K::none;
            decimals = true;
            continue;
        }
        if (k == K::none) {
            last = K::none;
            decimals = false;
            continue;
        }
        bool follows = false;
        if (open) {
            const bool afterEt = atoms[i - 1].text == QLatin1String("et");
            switch (last) {
            case K::none:  // right after « virgule »
                follows = true;
                break;
            case K::zero:
                follows = decimals;
                break;
            case K::unit:
                follows = k == K::mille || k == K::big || (!unitAfterTen && (k == K::cent || (lastWord == QLatin1String("quatre") && t == QLatin1String("vingt"))));
                break;
            case K::dix:
                follows = k == K::mille || k == K::big || (k == K::unit && (t == QLatin1String("sept") || t == QLatin1String("huit") || t == QLatin1String("neuf")));
                break;
            case K::teen:
                follows = k == K::mille || k == K::big;
                break;
            case K::ten:
                follows = afterEt ? k == K::unit || k == K::teen : k == K::unit || k == K::mille || k == K::big || (teensAfterTen && (k == K::dix || k == K::teen));
                break;
            case K::cent:
                follows = k != K::cent && k != K::zero;
                break;
            case K::mille:
                follows = k != K::mille && k != K::big && k != K::zero;
                break;
            case K::big:
                follows = k != K::big && k != K::zero;
                break;
            }
        }
        if (!follows) {
            ++id;
            decimals = false;
        }
        unitAfterTen = k == K::unit && follows && (last == K::ten || last == K::dix);
        if (k == K::ten) teensAfterTen = t == QLatin1String("soixante") || (t == QLatin1String("vingt") && follows && lastWord == QLatin1String("quatre"));
        last = k;
        lastWord = t;
        run[i] = id;
    }
    return run;
}

// A number said as another number is a mistake, even when its words are all in what was
// said (« quatre-vingts » heard as « quatre-vingt-dix »): each number of the target whose
// words were matched must be matched whole, to one number said with exactly those words.
void wholeNumbersOnly(const std::vector<Atom>& keys, const std::vector<Atom>& words, const std::vector<int>& pairOf, std::vector<bool>& keyMatched,
                      std::vector<bool>& heardMatched) {
    const std::vector<int> keyRun = numberRuns(keys), heardRun = numberRuns(words);
    for (size_t i = 0; i < keys.size();) {
        if (keyRun[i] < 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < keys.size() && keyRun[end] == keyRun[i]) ++end;
        int said = -1;
        bool any = false, whole = true;
        for (size_t k = i; k < end; ++k) {
            if (!keyMatched[k]) continue;
            const int h = heardRun[size_t(pairOf[k])];
            whole = whole && h >= 0 && (!any || h == said);
            said = h;
            any = true;
        }
        if (any && whole) {
            std::vector<size_t> spoken;
            for (size_t j = 0; j < words.size(); ++j)
                if (heardRun[j] == said) spoken.push_back(j);
            whole = spoken.size() == end - i;
            for (size_t t = 0; whole && t < spoken.size(); ++t) whole = same(keys[i + t], words[spoken[t]]);
        }
        if (any && !whole)
            for (size_t k = i; k < end; ++k) {
                if (keyMatched[k]) heardMatched[size_t(pairOf[k])] = false;
                keyMatched[k] = false;
            }
        i = end;
    }
}

}  // namespace

QString norm(const QString& text) {
    QString folded = foldOnly(text);
    for (QChar& c : folded)
        if (!kept(c)) c = QLatin1Char(' ');
    return folded.simplified();
}

WordMatch compareWords(const QString& target, const QString& heard) {
    WordMatch result;
    const QStringList display = splitWords(target);
    const std::vector<Atom> keys = atomsOf(display);
    const std::vector<Atom> words = atomsOf(splitWords(heard));
    const size_t nk = keys.size(), nh = words.size();

    std::vector<int> table((nk + 1) * (nh + 1), 0);
    auto L = [&](size_t i, size_t j) -> int& { return table[i * (nh + 1) + j]; };
    for (size_t i = nk; i-- > 0;)
        for (size_t j = nh; j-- > 0;) L(i, j) = same(keys[i], words[j]) ? L(i + 1, j + 1) + 1 : std::max(L(i + 1, j), L(i, j + 1));

    std::vector<bool> keyMatched(nk, false), heardMatched(nh, false);
    std::vector<int> pairOf(nk, -1);  // the heard unit each target unit was matched to
    for (size_t i = 0, j = 0; i < nk && j < nh;) {
        if (same(keys[i], words[j])) {
            keyMatched[i] = heardMatched[j] = true;
            pairOf[i] = int(j);
            ++i;
            ++j;
        } else if (L(i + 1, j) < L(i, j + 1)) {
            ++j;
        } else {
            ++i;
        }
    }
    wholeNumbersOnly(keys, words, pairOf, keyMatched, heardMatched);

    // A written word is heard when every unit it stands for was; one with none (a lone
    // "?", "—" or "-") takes no part and is marked heard.
    result.marks.reserve(display.size());
    for (const QString& w : display) result.marks.push_back({w, true, 0});
    std::vector<bool> takesPart(size_t(display.size()), false);
    for (size_t i = 0; i < nk; ++i) {
        for (int d = keys[i].from; d <= keys[i].to; ++d) {
            takesPart[size_t(d)] = true;
            if (!keyMatched[i] && !keys[i].optional) result.marks[d].ok = false;
        }
    }
    int parts = 0, matched = 0;
    for (qsizetype d = 0; d < display.size(); ++d) {
        if (!takesPart[size_t(d)]) continue;
        ++parts;
        matched += result.marks[d].ok ? 1 : 0;
    }

    // The letters already said of the first word not heard, against the last heard unit.
    qsizetype first = -1;
    for (qsizetype d = 0; d < display.size() && first < 0; ++d)
        if (takesPart[size_t(d)] && !result.marks[d].ok) first = d;
    if (first >= 0 && nh > 0 && !heardMatched[nh - 1]) {
        const QString key = norm(display[first]);
        const QString& last = words[nh - 1].text;
        int n = 0;
        while (n < key.size() && n < last.size() && key[n] == last[n]) ++n;
        result.marks[first].partial = n;
    }

    result.score = parts == 0 ? 0 : int(std::lround(double(matched) * 100.0 / double(parts)));
    return result;
}
