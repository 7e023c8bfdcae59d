/*
 * Formats server date values for display and turns them into day keys. Texts are read as ISO
 * date-times, with milliseconds first and then without, and niceDate also accepts a bare date at
 * local midnight. Any value that does not parse gives an empty text, and dayMonth adds the year
 * only when it differs from today's.
 */
#include "app/session/dates.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

const QRegularExpression& isoDay() {
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return re;
}

QDateTime moment(const QString& text) {
    QDateTime m = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text the millisecond form rejects gets a second try in the plain ISO form.
    if (!m.isValid()) m = QDateTime::fromString(text, Qt::ISODate);
    return m;
}

QString dayMonth(const QDate& d, const QDate& today) {
    QString out = QStringLiteral("%1 %2").arg(d.day()).arg(monthName(d.month()));
    if (d.year() != today.year()) out += QStringLiteral(" %1").arg(d.year());
    return out;
}

}  // namespace

QString monthName(int month) {
    static const char* const months[] = {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(months[month - 1]) : QString();
}

QString niceDate(const Json& value, const QDate& today) {
    const QString text = value.is_null() ? QString() : str(value).trimmed();
    if (text.isEmpty()) return {};
    QDateTime m = moment(text);
    if (!m.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid()) return {};
        m = QDateTime(d, QTime(0, 0));
    }
    // The moment is moved to local time before its date is taken, so a UTC time near midnight can
    // show as the previous or next local day.
    return dayMonth(m.toLocalTime().date(), today);
}

QString niceDate(const Json& value) { return niceDate(value, QDate::currentDate()); }

QString dayKey(const Json& value) {
    QString text = value.is_null() ? QString() : str(value);
    if (text.isEmpty()) return {};
    // A text already shaped as YYYY-MM-DD is returned as it is, without parsing or the 12-hour
    // shift.
    if (isoDay().match(text).hasMatch()) return text;
    const QDateTime m = moment(text);
    if (!m.isValid()) return {};
    // The key is the date of the UTC moment plus 12 hours: 10:00 UTC on the 3rd becomes 22:00 and
    // keys the 3rd, while 13:00 UTC becomes 01:00 and keys the 4th. left(10) keeps the YYYY-MM-DD
    // part of the ISO text.
    return m.toUTC().addSecs(qint64{12} * 3600).toString(Qt::ISODate).left(10);
}

QString niceDay(const QString& day, const QDate& today) {
    const QDate d = QDate::fromString(day, Qt::ISODate);
    if (!d.isValid()) return {};
    return dayMonth(d, today);
}

QString longDay(const QDate& date) {
    if (!date.isValid()) return {};
    return QStringLiteral("%1 %2 %3").arg(date.day()).arg(monthName(date.month())).arg(date.year());
}
