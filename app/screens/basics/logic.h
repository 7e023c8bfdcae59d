#pragma once
// The arithmetic of the basics topic and its tools, apart from the widgets: the tile
// grid, the quiz and the sentences to say, the keypad, the calendar and the clock.

#include "app/base/json.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QVector>

#include <optional>
#include <vector>

namespace basics {

// "Today" and "Now" of the calendar and the clock; tests may fix it.
QDateTime now();
void setNowForTests(std::optional<QDateTime> fixed);

// The slow rate: the learner's speed less 0.2, never under 0.5.
double slowRate(double speed);
// The slow rate for the learner's current speed.
double slowRate();

// Tiles of big topics: max(4, ⌊(W + 8) / 72⌋) columns, squares 8 px apart.
int gridColumns(double width);
double tileSide(double width);

// Letters and numbers are shown as tiles with a large focus title.
bool isBig(const QString& kind);

struct SayRecord {
    std::optional<QString> audio;
    QString fr, label, meaning, sound, tip;
};
// At most eight, shuffled: example words for letters and sounds, the items otherwise.
QVector<SayRecord> sayRecords(const std::vector<Json>& items, const QString& kind, QRandomGenerator& rng);

struct Question {
    bool hear = false;
    int i = 0;
    QString key;  // "show" or "meaning"
    QVector<int> opts;
};
// At most eight questions, no item asked twice, every option a different text.
QVector<Question> quizQuestions(const std::vector<Json>& items, const QString& kind, QRandomGenerator& rng);

// An item's text under a key: its text form, "" when missing.
QString itemText(const Json& item, const char* key);
// An audio path: a text, or none.
std::optional<QString> audioOf(const Json& item, const char* key);

// Numbers tool.
QString grouped(qint64 n);
// typed after one keypad key ("0"–"9", "⌫", "🎲").
QString press(const QString& typed, const QString& key, QRandomGenerator& rng);
qint64 valueOf(const QString& typed);

// Calendar tool.
int daysInMonth(const QDate& d);
int leadCells(const QDate& d);  // empty cells before the 1st, Monday first
QString calendarLine(const QDate& d, const QDate& today);
QDate monthBefore(const QDate& d);
QDate monthAfter(const QDate& d);

// Clock tool.
int stepped(int hour, int minute, int minutes);  // minutes since midnight, wrapped
QString two(int n);
QString clockNote(int hour, int minute, bool twentyFour);
QString clockLine(int hour, int minute, bool twentyFour);
// Turns of the hands (0 = straight up) for a time in minutes.
double hourTurns(double value);
double minuteTurns(double value);

}  // namespace basics
