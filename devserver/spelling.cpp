#include "devserver/spelling.h"

#include <QFile>
#include <QHash>

#include <hunspell.hxx>

#include <algorithm>
#include <memory>
#include <vector>

namespace spelling {
namespace {

Hunspell* dictionary() {
    static const std::unique_ptr<Hunspell> h = []() -> std::unique_ptr<Hunspell> {
        for (const char* base : {"/usr/share/hunspell/fr_FR", "/usr/share/hunspell/fr", "/usr/share/myspell/dicts/fr_FR"}) {
            const QString aff = QString::fromLatin1(base) + QStringLiteral(".aff");
            const QString dic = QString::fromLatin1(base) + QStringLiteral(".dic");
            if (QFile::exists(aff) && QFile::exists(dic)) return std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        }
        return nullptr;
    }();
    return h.get();
}

// The dictionary is UTF-8; anything else would need converting on every call.
bool usable() {
    Hunspell* h = dictionary();
    return h && QByteArray(h->get_dict_encoding().c_str()).toUpper() == "UTF-8";
}

// How often each accented word is met in French text (content/spelling/frequency.txt: a
// word, a tab, a count, a line each).
const QHash<QString, int>& frequencies() {
    static const QHash<QString, int> table = [] {
        QHash<QString, int> out;
        QFile f(QStringLiteral(":/content/spelling/frequency.txt"));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            if (tab > 0) out.insert(QString::fromUtf8(line.left(tab)), line.mid(tab + 1).toInt());
        }
        return out;
    }();
    return table;
}

// Of several spellings, the one met far more often than any other; none when it is not clear.
QString commonest(const QStringList& spellings) {
    if (spellings.size() == 1) return spellings.first();
    QString best;
    int first = 0;
    int second = 0;
    for (const QString& s : spellings) {
        const int n = frequencies().value(s.toLower(), 0);
        if (n > first) {
            second = first;
            first = n;
            best = s;
        } else if (n > second) {
            second = n;
        }
    }
    // Met a few times at least, and four times as often as the next: « après » (not
    // « âpres »), « récréation » (not « recréation »). « pécher » or « pêcher » stays unsaid.
    return first >= 2 && first >= 4 * second ? best : QString();
}

}  // namespace

bool available() {
    static const bool ok = usable();
    return ok;
}

bool known(const QString& word) { return !available() || dictionary()->spell(word.toStdString()); }

QStringList readings(const QString& word) {
    QStringList out;
    if (!available()) return out;
    static QHash<QString, QStringList> cache;
    if (const auto it = cache.constFind(word); it != cache.constEnd()) return *it;
    for (const std::string& r : dictionary()->analyze(word.toStdString())) out << QString::fromStdString(r).trimmed();
    if (cache.size() > 20000) cache.clear();
    cache.insert(word, out);
    return out;
}

QString folded(const QString& word) {
    QString out;
    for (const QChar c : word.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out.toLower();
}

QString withAccents(const QString& word) {
    if (!available() || word.size() > 24 || known(word)) return {};
    // Every way to accent the word's letters, each checked against the dictionary: far
    // cheaper than the dictionary's own suggestions, and only accents can differ.
    static const QHash<QChar, QString> kAccented = {{u'a', QStringLiteral("àâ")}, {u'e', QStringLiteral("éèêë")}, {u'i', QStringLiteral("îï")},
                                                    {u'o', QStringLiteral("ô")},  {u'u', QStringLiteral("ùûü")},  {u'c', QStringLiteral("ç")},
                                                    {u'y', QStringLiteral("ÿ")}};
    std::vector<qsizetype> places;
    qint64 combinations = 1;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const auto it = kAccented.constFind(word.at(i).toLower());
        if (it == kAccented.constEnd()) continue;
        places.push_back(i);
        combinations *= it->size() + 1;
        if (combinations > 5000) return {};
    }
    // Every spelling the dictionary knows, then the one a reader expects by how common it is.
    QStringList found;
    QString candidate = word;
    // Odometer over the letters that can carry an accent; index 0 is the letter as typed.
    std::vector<int> choice(places.size(), 0);
    for (qint64 n = 1; n < combinations; ++n) {
        for (size_t k = 0; k < places.size(); ++k) {
            const QChar typed = word.at(places[k]);
            const QString& marks = kAccented[typed.toLower()];
            choice[k] = (choice[k] + 1) % int(marks.size() + 1);
            const QChar c = choice[k] == 0 ? typed : marks.at(choice[k] - 1);
            candidate[places[k]] = typed.isUpper() ? c.toUpper() : c;
            if (choice[k] != 0) break;
        }
        if (dictionary()->spell(candidate.toStdString())) found << candidate;
    }
    return commonest(found);
}

}  // namespace spelling
