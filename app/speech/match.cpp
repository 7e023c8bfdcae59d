#include "app/speech/match.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The folding table, looked up after lower-casing.
QString fold(char32_t c) {
    switch (c) {
    case 0x00E0: case 0x00E2: case 0x00E4: case 0x00E1: case 0x00E3: case 0x00E5: return QStringLiteral("a");
    case 0x00E7: return QStringLiteral("c");
    case 0x00E9: case 0x00E8: case 0x00EA: case 0x00EB: return QStringLiteral("e");
    case 0x00EE: case 0x00EF: case 0x00ED: case 0x00EC: return QStringLiteral("i");
    case 0x00F4: case 0x00F6: case 0x00F3: case 0x00F2: case 0x00F5: return QStringLiteral("o");
    case 0x00F9: case 0x00FB: case 0x00FC: case 0x00FA: return QStringLiteral("u");
    case 0x00FF: return QStringLiteral("y");
    case 0x00F1: return QStringLiteral("n");
    case 0x0153: return QStringLiteral("oe");
    case 0x00E6: return QStringLiteral("ae");
    case 0x2019: case 0x2018: return QStringLiteral("'");
    default: return {};
    }
}

bool kept(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '\'' || u == ' ' || u == '-';
}

}  // namespace

QString norm(const QString& text) {
    const QString lower = text.toLower();
    QString folded;
    folded.reserve(lower.size());
    for (char32_t c : lower.toUcs4()) {
        if (c >= 0x0300 && c <= 0x036F) continue;
        const QString f = fold(c);
        if (!f.isEmpty()) folded += f;
        else folded += QString::fromUcs4(&c, 1);
    }
    for (QChar& c : folded)
        if (!kept(c)) c = QLatin1Char(' ');
    return folded.simplified();
}

WordMatch compareWords(const QString& target, const QString& heard) {
    WordMatch result;
    const QStringList display = target.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::vector<int> positions;  // display index of each key
    QStringList keys;
    for (int i = 0; i < display.size(); ++i) {
        const QString k = norm(display[i]);
        if (k.isEmpty()) continue;
        positions.push_back(i);
        keys << k;
    }
    const QStringList words = norm(heard).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const size_t nk = size_t(keys.size()), nh = size_t(words.size());

    std::vector<int> table((nk + 1) * (nh + 1), 0);
    auto L = [&](size_t i, size_t j) -> int& { return table[i * (nh + 1) + j]; };
    for (size_t i = nk; i-- > 0;)
        for (size_t j = nh; j-- > 0;)
            L(i, j) = keys[qsizetype(i)] == words[qsizetype(j)] ? L(i + 1, j + 1) + 1 : std::max(L(i + 1, j), L(i, j + 1));

    std::vector<bool> keyMatched(nk, false), heardMatched(nh, false);
    for (size_t i = 0, j = 0; i < nk && j < nh;) {
        if (keys[qsizetype(i)] == words[qsizetype(j)]) {
            keyMatched[i] = heardMatched[j] = true;
            ++i;
            ++j;
        } else if (L(i + 1, j) < L(i, j + 1)) {
            ++j;
        } else {
            ++i;
        }
    }

    result.marks.reserve(display.size());
    for (const QString& w : display) result.marks.push_back({w, true, 0});
    int matched = 0;
    for (size_t i = 0; i < nk; ++i) {
        result.marks[positions[i]].ok = keyMatched[i];
        matched += keyMatched[i] ? 1 : 0;
    }

    const auto first = std::find(keyMatched.begin(), keyMatched.end(), false);
    if (first != keyMatched.end() && nh > 0 && !heardMatched[nh - 1]) {
        const size_t f = size_t(first - keyMatched.begin());
        const QString& key = keys[qsizetype(f)];
        const QString& last = words[qsizetype(nh - 1)];
        int n = 0;
        while (n < key.size() && n < last.size() && key[n] == last[n]) ++n;
        result.marks[positions[f]].partial = n;
    }

    result.score = nk == 0 ? 0 : int(std::lround(double(matched) * 100.0 / double(nk)));
    return result;
}
