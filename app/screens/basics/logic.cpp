/*
 * Pure helpers behind the basics tools: a clock tests can freeze, the tile grid's sizing, the say
 * round and the quiz drawn from a topic's items, the number keypad, and calendar and clock
 * arithmetic. The only shared state is the fixed time in fixedNow, written by setNowForTests and
 * read by now(). Functions that shuffle take the caller's generator, so a seeded one gives the
 * same round each time.
 */
#include "app/screens/basics/logic.h"

#include "app/session/french.h"
#include "app/speech/voice.h"
#include "app/ui/kit/draws.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace basics {

namespace {
std::optional<QDateTime>& fixedNow() {
    static std::optional<QDateTime> n;
    return n;
}
}  // namespace

QDateTime now() { return fixedNow() ? *fixedNow() : QDateTime::currentDateTime(); }
void setNowForTests(std::optional<QDateTime> fixed) { fixedNow() = std::move(fixed); }

// Example: speed 1.0 gives 0.8; speed 0.6 gives 0.4, raised to the floor of 0.5.
double slowRate(double speed) { return std::max(speed - 0.2, 0.5); }
double slowRate() { return slowRate(Voice::I().speed()); }

// Example: width 400 gives ⌊408 / 72⌋ = 5 columns and tiles of (400 − 32) / 5 = 73.6 px; width 200
// gives 2, raised to 4, so tiles of (200 − 24) / 4 = 44 px.
int gridColumns(double width) { return std::max(4, int(std::floor((width + 8) / 72))); }
double tileSide(double width) {
    const int c = gridColumns(width);
    return (width - 8.0 * (c - 1)) / c;
}

bool isBig(const QString& kind) { return kind == QLatin1String("letters") || kind == QLatin1String("numbers"); }

QString itemText(const Json& item, const char* key) {
    const Json& v = field(item, key);
    return v.is_null() ? QString() : qs(textForm(v));
}

std::optional<QString> audioOf(const Json& item, const char* key) {
    const Json& v = field(item, key);
    if (!v.is_string()) return std::nullopt;
    return qs(v.get<std::string>());
}

// Items are shuffled before the cut to eight, so a topic with more items gives a random eight
// rather than its first eight.
QVector<SayRecord> sayRecords(const std::vector<Json>& items, const QString& kind, QRandomGenerator& rng) {
    QVector<SayRecord> out;
    const bool examples = kind == QLatin1String("letters") || kind == QLatin1String("sounds");
    for (const Json& item : items) {
        SayRecord r;
        if (examples) {
            r.fr = itemText(item, "example");
            // For letters and sounds an item with no example word is left out of the round.
            if (r.fr.isEmpty()) continue;
            // The item's own audio is used only when example_audio is missing or null; an
            // example_audio that is present but not a text gives no audio.
            r.audio = field(item, "example_audio").is_null() ? audioOf(item, "audio") : audioOf(item, "example_audio");
            r.label = itemText(item, "show");
            r.sound = kind == QLatin1String("sounds") ? itemText(item, "sound") : QString();
            r.tip = itemText(item, "tip");
        } else {
            r.audio = audioOf(item, "audio");
            r.fr = itemText(item, "say");
            const QString show = itemText(item, "show");
            r.label = show == r.fr ? QString() : show;
            r.meaning = itemText(item, "meaning");
            r.sound = itemText(item, "sound");
            r.tip = itemText(item, "tip");
        }
        out.push_back(r);
    }
    pmShuffle(out, rng);
    if (out.size() > 8) out.resize(8);
    return out;
}

QVector<Question> quizQuestions(const std::vector<Json>& items, const QString& kind, QRandomGenerator& rng) {
    const int n = int(items.size());
    QVector<int> order(n);
    for (int k = 0; k < n; ++k) order[k] = k;
    // Taking the first min(n, 8) of a shuffled order of indices keeps any item from being asked
    // twice.
    pmShuffle(order, rng);
    const bool allHear = kind == QLatin1String("letters") || kind == QLatin1String("sounds");
    QVector<Question> qs;
    for (int a = 0; a < std::min(n, 8); ++a) {
        Question q;
        q.i = order[a];
        // Questions at even positions (first, third, …) are listening ones; for letters and sounds
        // every one is.
        q.hear = a % 2 == 0 || allHear;
        q.key = q.hear ? QStringLiteral("show") : QStringLiteral("meaning");
        const QByteArray key = q.key.toLatin1();
        // The answer's own text seeds the seen set, so no distractor reads like the answer or
        // another distractor; with few distinct texts a question can have fewer than four options.
        QSet<QString> seen{itemText(items[size_t(q.i)], key.constData())};
        QVector<int> pool(n);
        for (int k = 0; k < n; ++k) pool[k] = k;
        pmShuffle(pool, rng);
        QVector<int> distractors;
        for (int c : pool) {
            if (distractors.size() == 3) break;
            if (c == q.i) continue;
            const QString t = itemText(items[size_t(c)], key.constData());
            if (seen.contains(t)) continue;
            seen.insert(t);
            distractors.push_back(c);
        }
        q.opts = QVector<int>{q.i} + distractors;
        pmShuffle(q.opts, rng);
        qs.push_back(q);
    }
    return qs;
}

// Example: 1234567 has seven digits, so spaces go before the digits with 6 and 3 digits after
// them: "1 234 567".
QString grouped(qint64 n) {
    const QString digits = QString::number(n);
    QString out;
    for (int k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) out += QLatin1Char(' ');
        out += digits[k];
    }
    return out;
}

qint64 valueOf(const QString& typed) { return typed.isEmpty() ? 0 : typed.toLongLong(); }

QString press(const QString& typed, const QString& key, QRandomGenerator& rng) {
    if (key == QStringLiteral("⌫")) return typed.left(std::max<qsizetype>(0, typed.size() - 1));
    if (key == QStringLiteral("🎲")) {
        // The dice picks one of three ranges with equal chance: 0–99, 0–999 or a year 1900–2029.
        const int small = int(rng.bounded(100));
        const int middle = int(rng.bounded(1000));
        const int year = 1900 + int(rng.bounded(130));
        const int pick = int(rng.bounded(3));
        return QString::number(pick == 0 ? small : pick == 1 ? middle : year);
    }
    if (key.size() != 1 || !key[0].isDigit()) return typed;
    // A lone "0" is replaced rather than extended, so "0" then "5" gives "5"; once six characters
    // are typed, further digits are ignored.
    const QString base = typed == QLatin1String("0") ? QString() : typed;
    return base.size() < 6 ? base + key : typed;
}

int daysInMonth(const QDate& d) { return QDate(d.year(), d.month(), 1).daysInMonth(); }
// dayOfWeek runs 1 (Monday) to 7 (Sunday); the two modulos map Monday to 0 and Sunday to 6, so a
// month starting on Wednesday gives 2 empty cells.
int leadCells(const QDate& d) { return (QDate(d.year(), d.month(), 1).dayOfWeek() % 7 + 6) % 7; }

QString calendarLine(const QDate& d, const QDate& today) {
    QString line = dateFr(d);
    if (d != today) line.replace(line.indexOf(QStringLiteral("Nous sommes le")), 14, QStringLiteral("C'est le"));
    return line;
}

// Stepping from the first of the month keeps the day from being clamped: from 31 March it gives 1
// February.
QDate monthBefore(const QDate& d) { return QDate(d.year(), d.month(), 1).addMonths(-1); }
QDate monthAfter(const QDate& d) { return QDate(d.year(), d.month(), 1).addMonths(1); }

// The second modulo folds negative steps back into the day: 00:05 less 10 minutes gives −5, then
// 1435, which is 23:55.
int stepped(int hour, int minute, int minutes) { return ((hour * 60 + minute + minutes) % 1440 + 1440) % 1440; }

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString clockNote(int hour, int minute, bool twentyFour) {
    return two(hour) + QStringLiteral(" h ") + two(minute) + QStringLiteral(" · ") +
           (twentyFour ? QStringLiteral("the 24-hour way: timetables, appointments, work") : QStringLiteral("the everyday way, with friends"));
}

QString clockLine(int hour, int minute, bool twentyFour) {
    const auto [everyday, formal] = timeFr(hour, minute);
    return twentyFour ? formal : everyday;
}

double hourTurns(double value) { return value / 720.0; }
double minuteTurns(double value) { return value / 60.0; }

}  // namespace basics
