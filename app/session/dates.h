#pragma once
// Dates as the screens show them and key them: "15 March" (with the year when it is not
// the current one) and the server's day keys. Pure functions; a value that does not
// parse gives an empty text.

#include "app/base/json.h"

#include <QDate>
#include <QString>

// The value (a date or an ISO 8601 date-time) on the local calendar as "15 March", or
// "15 March 2027" when its year is not today's; "" when missing or unparsable.
QString niceDate(const Json& value, const QDate& today);
QString niceDate(const Json& value);

// The day a value stands for, as YYYY-MM-DD: a date text unchanged; a date-time taken in
// UTC plus 12 hours (so a late evening west of Greenwich is the next morning's date); "" otherwise.
QString dayKey(const Json& value);

// A YYYY-MM-DD text as "15 March", with the year when it is not today's; "" when it is not a date.
QString niceDay(const QString& day, const QDate& today);

// "15 March 2027": day, English month name and year.
QString longDay(const QDate& date);

// The English month name, 1 = "January".
QString monthName(int month);
