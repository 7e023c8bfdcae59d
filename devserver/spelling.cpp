#include "devserver/spelling.h"

#include <QFile>
#include <QHash>

#include <hunspell.hxx>

#include <algorithm>
#include <limits>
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
    // Of the spellings the dictionary knows, those that add the fewest accents: « coute » is
    // « coûte » rather than « coûté ».
    QString found;
    int seen = 0;
    int fewest = std::numeric_limits<int>::max();
    QString candidate = word;
    // Odometer over the letters that can carry an accent; index 0 is the letter as typed.
    std::vector<int> choice(places.size(), 0);
    for (qint64 n = 0; n < combinations; ++n) {
        if (n > 0) {
            for (size_t k = 0; k < places.size(); ++k) {
                const QChar typed = word.at(places[k]);
                const QString& marks = kAccented[typed.toLower()];
                choice[k] = (choice[k] + 1) % int(marks.size() + 1);
                const QChar c = choice[k] == 0 ? typed : marks.at(choice[k] - 1);
                candidate[places[k]] = typed.isUpper() ? c.toUpper() : c;
                if (choice[k] != 0) break;
            }
            if (dictionary()->spell(candidate.toStdString())) {
                const int added = int(std::count_if(choice.begin(), choice.end(), [](int c) { return c != 0; }));
                if (added < fewest) {
                    fewest = added;
                    seen = 0;
                }
                if (added > fewest) continue;
                // Two ways to accent it alike (« pres »: « près » or « prés »): the context
                // would have to choose, so the word is left as it is.
                ++seen;
                found = candidate;
            }
        }
    }
    return seen == 1 ? found : QString();
}

}  // namespace spelling
