#pragma once
// French words for whole numbers, clock times and calendar dates, as the basics tools
// show and speak them. Pure functions: no state, no failure.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <utility>

// Indexed 0 (Sunday) to 6 (Saturday); lower case.
extern const std::array<QString, 7> weekdaysFr;
// Indexed 0 (January) to 11 (December); lower case.
extern const std::array<QString, 12> monthsFr;

// n is clamped to 0 … 999 999.
QString numberFr(int n);
// The ordinal adjective of n (n ≥ 1, clamped like numberFr): "premier" (or "première"),
// "deuxième", "vingt et unième", "quatre-vingtième", "centième", "millième".
QString ordinalFr(int n, bool feminine = false);
// First the everyday (twelve-hour) sentence, then the 24-hour one. hour is taken
// modulo 24; minute is 0 … 59.
std::pair<QString, QString> timeFr(int hour, int minute);
// "Nous sommes le <weekday> <day> <month>." (the year is not said); empty for an invalid date.
QString dateFr(const QDate& date);
inline QString dateFr(const QDateTime& date) { return dateFr(date.date()); }
