/*
 * Turns a French text into an English gloss, for a DevServer's content. Phrase lookups come first:
 * every meanings file is read once into two static tables, one keyed as written and one keyed in
 * lowercase, and both are kept for the life of the process. When no phrase matches, rules take
 * over in a fixed order: number words, then clock times, then dates, then a few sentence frames
 * whose noun phrases are glossed from the same tables. frenchNumber and englishNumber do the
 * counting for all of these rules.
 */
#include "devserver/glossary.h"

#include "devserver/server.h"

#include <QDirIterator>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Indexed by value from 0 to 19. The same table gives the hundreds digit in under1000 and the hour
// names from 1 to 12.
const char* const kOnes[] = {"zero", "one",    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",    "nine",
                             "ten",  "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// Indexed by the tens digit. The first two slots stay empty because every value below 20 comes
// from kOnes.
const char* const kTensEn[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// Expects n from 0 to 999. For 342: "three hundred", then n becomes 42, and the result is "three
// hundred forty-two".
std::string under1000(long n) {
    std::string out;
    if (n >= 100) {
        out = std::string(kOnes[n / 100]) + " hundred";
        n %= 100;
        // An exact hundred stops here, which keeps 300 from becoming "three hundred zero".
        if (n == 0) return out;
        out += " ";
    }
    // Only reached with no hundreds does n == 0 give "zero".
    if (n < 20) return out + kOnes[n];
    out += kTensEn[n / 10];
    if (n % 10) out += std::string("-") + kOnes[n % 10];
    return out;
}

// Holds only the words that add their value. "cent", "mille", "et" and the "quatre-vingt" case are
// handled in frenchNumber. Keys are lowercase, and lookups are case-sensitive.
const QHash<QString, long>& frenchWords() {
    static const QHash<QString, long> w = {
        {"zéro", 0},    {"un", 1},     {"une", 1},    {"deux", 2},    {"trois", 3},   {"quatre", 4},    {"cinq", 5},       {"six", 6},
        {"sept", 7},    {"huit", 8},   {"neuf", 9},   {"dix", 10},    {"onze", 11},   {"douze", 12},    {"treize", 13},    {"quatorze", 14},
        {"quinze", 15}, {"seize", 16}, {"vingt", 20}, {"vingts", 20}, {"trente", 30}, {"quarante", 40}, {"cinquante", 50}, {"soixante", 60},
    };
    return w;
}

// Every area's phrases, merged once: later files add, never replace.
const QHash<QString, std::string>& phrases(const DevServer& s, bool folded) {
    // Both tables are static and shared by every call. "lower" is keyed by the lowercased French.
    static QHash<QString, std::string> exact, lower;
    static bool loaded = false;
    if (!loaded) {
        // The flag is set before reading, so the tables are built from the first server passed in.
        // Later calls ignore s.
        loaded = true;
        // "speech/meanings" is read first, so its entries win over any other file that has the
        // same key.
        QStringList names{QStringLiteral("speech/meanings")};
        QDirIterator it(QStringLiteral(":/content"), {QStringLiteral("meanings.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Turns a resource path into a content name: ":/content/town/meanings.json" becomes
            // "town/meanings", and the chop removes ".json".
            QString name = it.next().mid(QStringLiteral(":/content/").size());
            name.chop(5);
            if (!names.contains(name)) names << name;
        }
        for (const QString& name : names) {
            const Json j = s.content(name);
            if (!j.is_object()) continue;
            for (auto e = j.begin(); e != j.end(); ++e) {
                if (!e.value().is_string()) continue;
                const QString key = QString::fromStdString(e.key());
                // The first file to hold a key keeps it. In "lower", "Bonjour" and "bonjour" fold
                // into whichever value is seen first.
                if (!exact.contains(key)) exact.insert(key, e.value().get<std::string>());
                if (!lower.contains(key.toLower())) lower.insert(key.toLower(), e.value().get<std::string>());
            }
        }
    }
    return folded ? lower : exact;
}

QString cap(const QString& s) { return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1); }

const QStringList kWeekdays{"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
const QStringList kWeekdaysEn{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const QStringList kMonths{"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre", "décembre"};
const QStringList kMonthsEn{"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"};

// Example: "Nous sommes le lundi trois mars." gives "Today is Monday, March 3.", and "C'est …"
// gives "It is …". Weekday and month must be lowercase, exactly as in the tables.
std::optional<std::string> dateGloss(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(Nous sommes|C'est) le (\\S+) (.+) (\\S+)\\.$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int w = int(kWeekdays.indexOf(m.captured(2)));
    const int mo = int(kMonths.indexOf(m.captured(4)));
    const QString dayWords = m.captured(3);
    // The day is "premier" or number words only. Digits give no day, so the date gives no gloss.
    const std::optional<long> day = dayWords == QLatin1String("premier") ? std::optional<long>(1) : frenchNumber(dayWords.toStdString());
    if (w < 0 || mo < 0 || !day) return std::nullopt;
    const QString lead = m.captured(1) == QLatin1String("Nous sommes") ? QStringLiteral("Today is ") : QStringLiteral("It is ");
    return (lead + kWeekdaysEn[w] + QStringLiteral(", ") + kMonthsEn[mo] + QLatin1Char(' ') + QString::number(*day) + QLatin1Char('.')).toStdString();
}

// Takes hours from 0 to 23. For example, 15 gives "three o'clock", because h % 12 == 0 maps to
// twelve.
std::string hourEn(long h) {
    if (h == 0) return "midnight";
    if (h == 12) return "noon";
    return std::string(kOnes[h % 12 == 0 ? 12 : h % 12]) + " o'clock";
}
// Gives the bare hour name used after "past" and "to". h % 24 lets 24 count as midnight.
std::string hourName(long h) {
    if (h % 24 == 0) return "midnight";
    if (h % 24 == 12) return "noon";
    return kOnes[h % 12 == 0 ? 12 : h % 12];
}

// Reads "Il est …." sentences. The optional time of day is stripped from the end first, then the
// hour ("minuit", "midi" or "<words> heure(s)"), and what is left is the minutes.
std::optional<std::string> timeGloss(QString text) {
    if (!text.startsWith(QLatin1String("Il est ")) || !text.endsWith(QLatin1Char('.'))) return std::nullopt;
    text = text.mid(7);
    text.chop(1);
    std::string part;
    static const std::pair<const char*, const char*> kParts[] = {
        {" du matin", " in the morning"}, {" de l'après-midi", " in the afternoon"}, {" du soir", " in the evening"}};
    for (auto [fr, en] : kParts)
        if (text.endsWith(QString::fromUtf8(fr))) {
            text.chop(QString::fromUtf8(fr).size());
            part = en;
        }
    long hour = -1;
    QString rest;
    if (text.startsWith(QLatin1String("minuit"))) hour = 0, rest = text.mid(6);
    else if (text.startsWith(QLatin1String("midi"))) hour = 12, rest = text.mid(4);
    else {
        // The words before " heure" are the hour. In "trois heures et quart", the hour is "trois"
        // and rest becomes "et quart" once the plural "s" is dropped.
        const int at = int(text.indexOf(QLatin1String(" heure")));
        if (at < 0) return std::nullopt;
        const auto h = text.left(at) == QStringLiteral("zéro") ? std::optional<long>(0) : frenchNumber(text.left(at).toStdString());
        if (!h || *h > 23) return std::nullopt;
        hour = *h;
        rest = text.mid(at + 6);
        if (rest.startsWith(QLatin1Char('s'))) rest = rest.mid(1);
    }
    rest = rest.trimmed();
    // A time of day, midnight or noon means the spoken 12-hour form. Anything else is read as
    // 24-hour time.
    const bool everyday = !part.empty() || hour == 0 || hour == 12;
    if (!everyday) {
        // The 24-hour way: "quinze heures quinze".
        const auto m = rest.isEmpty() ? std::optional<long>(0) : frenchNumber(rest.toStdString());
        if (!m || *m > 59) return std::nullopt;
        return "It is " + QStringLiteral("%1:%2").arg(hour).arg(*m, 2, 10, QLatin1Char('0')).toStdString() + ".";
    }
    std::string phrase;
    // Examples: "Il est trois heures et quart de l'après-midi." gives "It is a quarter past three
    // in the afternoon.", and "Il est midi." gives "It is noon.".
    if (rest.isEmpty()) phrase = hourEn(hour);
    else if (rest == QLatin1String("et quart")) phrase = "a quarter past " + hourName(hour);
    else if (rest == QLatin1String("et demie") || rest == QLatin1String("et demi")) phrase = "half past " + hourName(hour);
    else if (rest == QLatin1String("moins le quart")) phrase = "a quarter to " + hourName(hour);
    else if (rest.startsWith(QLatin1String("moins "))) {
        const auto m = frenchNumber(rest.mid(6).toStdString());
        if (!m) return std::nullopt;
        phrase = englishNumber(*m) + " to " + hourName(hour);
    } else {
        const auto m = frenchNumber(rest.toStdString());
        if (!m) return std::nullopt;
        phrase = englishNumber(*m) + " past " + hourName(hour);
    }
    return "It is " + phrase + part + ".";
}

// A noun's English word from the phrases ("pain" or "le pain"), its first sense only.
std::optional<QString> nounGloss(const DevServer& s, const QString& noun) {
    // Tries the bare noun, then with "le", "la" and "les", in the lowercase table. The first key
    // whose gloss is non-empty wins.
    const auto& lower = phrases(s, true);
    for (const QString& key : {noun, QStringLiteral("le ") + noun, QStringLiteral("la ") + noun, QStringLiteral("les ") + noun}) {
        const auto it = lower.constFind(key.toLower());
        if (it == lower.constEnd()) continue;
        // Keeps only the first sense and drops a leading "the ", so a caller can add its own
        // article. For example, "the bread, a loaf" gives "bread".
        QString en = QString::fromStdString(*it).section(QLatin1Char(','), 0, 0).trimmed();
        if (en.startsWith(QLatin1String("the "))) en = en.mid(4);
        if (!en.isEmpty()) return en;
    }
    return std::nullopt;
}

// "du pain" → "some bread", "une baguette" → "a baguette", "le marché" → "the market".
std::optional<QString> nounPhraseGloss(const DevServer& s, const QString& phrase) {
    // In the alternation, longer articles come before their prefixes ("de la" before "de l'",
    // "une" before "un", "les" before "le"). The \s* lets "l'eau" match with no space.
    static const QRegularExpression re(QStringLiteral("^(de la|de l'|du|des|une|un|les|le|la|l')\\s*(\\p{L}[\\p{L}\\- ]*)$"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(phrase.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const auto noun = nounGloss(s, m.captured(2));
    if (!noun) return std::nullopt;
    const QString article = m.captured(1).toLower();
    if (article == QLatin1String("un") || article == QLatin1String("une"))
        return (QStringLiteral("aeiou").contains(noun->at(0).toLower()) ? QStringLiteral("an ") : QStringLiteral("a ")) + *noun;
    // Only the partitive and plural forms ("de la", "de l'", "du", "des") start with d, and they
    // become "some".
    if (article.startsWith(QLatin1String("d"))) return QStringLiteral("some ") + *noun;
    return QStringLiteral("the ") + *noun;
}

// The few frames a corrected turn of a conversation takes ("Je voudrais du pain, s'il vous
// plaît.", "J'ai trente ans."), each glossed only when every word of it is known.
std::optional<std::string> frameGloss(const DevServer& s, QString text) {
    QString end;
    // Trailing punctuation is prepended character by character, so "?!" keeps its order and is put
    // back at the end.
    while (!text.isEmpty() && QStringLiteral(".!?").contains(text.back())) {
        end.prepend(text.back());
        text.chop(1);
    }
    text = text.trimmed();
    QString please;
    // Matches an optional comma and either "plaît" or "plait". It becomes ", please" before the
    // final punctuation.
    static const QRegularExpression polite(QStringLiteral(",?\\s*s'il vous pla[iî]t$"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = polite.match(text); m.hasMatch()) {
        text = text.left(m.capturedStart()).trimmed();
        please = QStringLiteral(", please");
    }
    struct Frame {
        const char* fr;
        const char* en;
    };
    // Frames are tried in this order, so "je vais à la gare" takes the "je vais à " frame before
    // the bare "je vais ".
    static const Frame kFrames[] = {{"je voudrais ", "I would like "}, {"je veux ", "I want "}, {"je vais à ", "I am going to "}, {"je vais ", "I am going to "}};
    static const QRegularExpression age(QStringLiteral("^j'ai (.+) ans$"), QRegularExpression::CaseInsensitiveOption);
    std::optional<QString> en;
    if (const auto m = age.match(text); m.hasMatch()) {
        bool digits = false;
        const long written = m.captured(1).toLong(&digits);
        const auto n = digits ? std::optional<long>(written) : frenchNumber(m.captured(1).toStdString());
        if (n) en = QStringLiteral("I am %1 years old").arg(QString::fromStdString(englishNumber(*n)));
    } else {
        for (const Frame& f : kFrames) {
            const QString fr = QString::fromUtf8(f.fr);
            if (!text.startsWith(fr, Qt::CaseInsensitive)) continue;
            QString rest = text.mid(fr.size());
            // « je vais au marché »: « au » and « aux » hold the article.
            if (rest.startsWith(QLatin1String("au "))) rest = QStringLiteral("le ") + rest.mid(3);
            else if (rest.startsWith(QLatin1String("aux "))) rest = QStringLiteral("les ") + rest.mid(4);
            if (const auto np = nounPhraseGloss(s, rest)) en = QString::fromUtf8(f.en) + *np;
            // The first frame whose prefix matches ends the search, even when its noun phrase has
            // no gloss. In that case the whole result is none.
            break;
        }
    }
    if (!en) return std::nullopt;
    return (*en + please + (end.isEmpty() ? QStringLiteral(".") : end)).toStdString();
}

}  // namespace

// Values outside 0 to 999999 come back as digits. 1200 gives "one thousand two hundred", and 21
// gives "twenty-one".
std::string englishNumber(long n) {
    if (n < 0 || n > 999999) return std::to_string(n);
    if (n < 1000) return under1000(n);
    std::string out = under1000(n / 1000) + " thousand";
    if (n % 1000) out += " " + under1000(n % 1000);
    return out;
}

// Splits on spaces and hyphens. "current" builds the group below a thousand, and "mille" moves it
// into "total". Any unknown token, digits or capitalised words included, means no value.
std::optional<long> frenchNumber(const std::string& words) {
    const QStringList tokens = QString::fromStdString(words).split(QRegularExpression(QStringLiteral("[ -]")), Qt::SkipEmptyParts);
    if (tokens.isEmpty()) return std::nullopt;
    long total = 0, current = 0;
    QString previous;
    for (const QString& t : tokens) {
        // Skips "et" as in "vingt et un" or "soixante et onze".
        if (t == QLatin1String("et")) continue;
        // "cent" multiplies the group: "cent" alone is 100, and "deux cents trois" is 2 × 100 + 3
        // = 203.
        if (t == QLatin1String("cent") || t == QLatin1String("cents")) current = (current == 0 ? 1 : current) * 100;
        else if (t == QLatin1String("mille")) {
            // "mille" alone adds 1000. "trois cent mille" adds 300 × 1000.
            total += (current == 0 ? 1 : current) * 1000;
            current = 0;
        } else if ((t == QLatin1String("vingt") || t == QLatin1String("vingts")) && previous == QLatin1String("quatre")) {
            // "quatre" has already added 4, so adding 76 makes 80. "quatre-vingt-dix-sept" goes 4,
            // 80, 90, 97.
            current += 80 - 4;
        } else if (frenchWords().contains(t)) {
            current += frenchWords().value(t);
        } else {
            return std::nullopt;
        }
        previous = t;
    }
    // Example: "deux mille trois cent quatre-vingt-dix" gives total 2000 and current 390, so 2390.
    return total + current;
}

// Tries, in order: the phrase as written, the phrase in lowercase, number words, clock time, date,
// then sentence frames. The first that answers wins.
std::optional<std::string> glossOf(const DevServer& s, const std::string& raw) {
    const QString text = QString::fromStdString(raw).trimmed();
    if (const auto it = phrases(s, false).constFind(text); it != phrases(s, false).constEnd()) return *it;
    if (const auto it = phrases(s, true).constFind(text.toLower()); it != phrases(s, true).constEnd()) return *it;
    // A number gloss is capitalised: "vingt et un" gives "Twenty-one".
    if (const auto n = frenchNumber(text.toStdString())) return cap(QString::fromStdString(englishNumber(*n))).toStdString();
    if (auto t = timeGloss(text)) return t;
    if (auto d = dateGloss(text)) return d;
    if (auto f = frameGloss(s, text)) return f;
    return std::nullopt;
}
