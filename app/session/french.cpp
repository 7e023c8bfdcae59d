/*
 * Spells whole numbers, ordinals, clock times and dates in French, using only constant word
 * tables. numberFr covers 0 to 999 999 by joining a thousands part and a remainder, both from
 * under1000, which relies on under100 and the unit and tens tables. ordinalFr reshapes the last
 * word that numberFr gives. timeFr builds its sentences from hourWords, partOfDay and hour24, and
 * dateFr joins the weekday and month tables with numberFr.
 */
#include "app/session/french.h"

#include <algorithm>

const std::array<QString, 7> weekdaysFr = {
    QStringLiteral("dimanche"), QStringLiteral("lundi"),    QStringLiteral("mardi"),  QStringLiteral("mercredi"),
    QStringLiteral("jeudi"),    QStringLiteral("vendredi"), QStringLiteral("samedi"),
};

const std::array<QString, 12> monthsFr = {
    QStringLiteral("janvier"), QStringLiteral("février"), QStringLiteral("mars"),      QStringLiteral("avril"),   QStringLiteral("mai"),      QStringLiteral("juin"),
    QStringLiteral("juillet"), QStringLiteral("août"),    QStringLiteral("septembre"), QStringLiteral("octobre"), QStringLiteral("novembre"), QStringLiteral("décembre"),
};

namespace {

const std::array<const char*, 20> kUnits = {
    "zéro", "un",   "deux",  "trois",  "quatre",   "cinq",   "six",   "sept",     "huit",     "neuf",
    "dix",  "onze", "douze", "treize", "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf",
};

// Seventy and above are built from soixante and quatre-vingt.
const std::array<const char*, 7> kTens = {"", "", "vingt", "trente", "quarante", "cinquante", "soixante"};

// n must be 0 to 19, the range of kUnits.
QString unit(int n) { return QString::fromUtf8(kUnits[size_t(n)]); }

QString under100(int n) {
    if (n < 20) return unit(n);
    if (n < 80) {
        // 70 to 79 are soixante plus 10 to 19: 77 gives "soixante-dix-sept", and 71 alone takes
        // "et".
        if (n >= 70) return n == 71 ? QStringLiteral("soixante et onze") : QStringLiteral("soixante-") + unit(n - 60);
        QString tens = QString::fromLatin1(kTens[size_t(n / 10)]);
        const int u = n % 10;
        if (u == 0) return tens;
        if (u == 1) return tens + QStringLiteral(" et un");
        return tens + QLatin1Char('-') + unit(u);
    }
    if (n == 80) return QStringLiteral("quatre-vingts");
    // 81 to 99 add the unit of n − 80 with no "et": 81 gives "quatre-vingt-un" and 91 gives
    // "quatre-vingt-onze".
    return QStringLiteral("quatre-vingt-") + unit(n - 80);
}

// plural is false where "mille" follows: then cents and quatre-vingts lose their s.
QString under1000(int n, bool plural = true) {
    // Only the thousands count is called with plural false, so 80 000 reads "quatre-vingt mille".
    if (n < 100) return !plural && n == 80 ? QStringLiteral("quatre-vingt") : under100(n);
    const int h = n / 100;
    const int r = n % 100;
    const QString head = h == 1 ? QStringLiteral("cent") : unit(h) + QStringLiteral(" cent");
    if (r != 0) return head + QLatin1Char(' ') + (!plural && r == 80 ? QStringLiteral("quatre-vingt") : under100(r));
    // 200 gives "deux cents", 200 000 gives "deux cent mille", and 100 stays "cent".
    return h > 1 && plural ? head + QLatin1Char('s') : head;
}

// Negative hours wrap as well: −1 gives 23 and 25 gives 1.
int mod24(int hour) { return ((hour % 24) + 24) % 24; }

QString hourWords(int x) {
    if (x == 0) return QStringLiteral("minuit");
    if (x == 12) return QStringLiteral("midi");
    const int k = x % 12;
    // Afternoon hours use the twelve-hour count: 13 gives "une heure" and 15 gives "trois heures".
    return k == 1 ? QStringLiteral("une heure") : numberFr(k) + QStringLiteral(" heures");
}

QString partOfDay(int x) {
    if (x == 0 || x == 12) return {};
    if (x < 12) return QStringLiteral(" du matin");
    if (x < 18) return QStringLiteral(" de l'après-midi");
    return QStringLiteral(" du soir");
}

// Heure is feminine: 1 h and 21 h read "une", never "un".
QString hour24(int h) {
    if (h == 0) return QStringLiteral("zéro heure");
    if (h == 1) return QStringLiteral("une heure");
    // Without this case, numberFr would give "vingt et un heures".
    if (h == 21) return QStringLiteral("vingt et une heures");
    return numberFr(h) + QStringLiteral(" heures");
}

}  // namespace

QString numberFr(int n) {
    // Out-of-range input is clamped, not rejected: −5 reads "zéro".
    n = std::clamp(n, 0, 999999);
    if (n < 1000) return under1000(n);
    const int t = n / 1000;
    const int r = n % 1000;
    // Mille takes no "un": 1000 gives "mille", and 2000 gives "deux mille".
    const QString head = t == 1 ? QStringLiteral("mille") : under1000(t, false) + QStringLiteral(" mille");
    return r == 0 ? head : head + QLatin1Char(' ') + under1000(r);
}

QString ordinalFr(int n, bool feminine) {
    n = std::clamp(n, 1, 999999);
    if (n == 1) return feminine ? QStringLiteral("première") : QStringLiteral("premier");
    QString w = numberFr(n);
    // The last word takes the ending: cinq and neuf change their last letter, a final
    // mute e goes, and the plural s of vingts and cents is dropped.
    if (w.endsWith(QLatin1String("cinq"))) return w + QStringLiteral("uième");
    // Traced: 21 gives "vingt et un" + "ième" = "vingt et unième", 9 gives "neuvième", 5 gives
    // "cinquième", 80 gives "quatre-vingtième", and 1000 gives "mille", then "millième".
    if (w.endsWith(QLatin1String("neuf"))) return w.chopped(1) + QStringLiteral("vième");
    if (w.endsWith(QLatin1String("vingts")) || w.endsWith(QLatin1String("cents"))) w.chop(1);
    if (w.endsWith(QLatin1Char('e'))) w.chop(1);
    return w + QStringLiteral("ième");
}

std::pair<QString, QString> timeFr(int hour, int minute) {
    const int h = mod24(hour);
    const int next = mod24(h + 1);
    // The minute is used as given; only the hour is wrapped.
    const int m = minute;
    QString middle;
    // A quarter to the hour and any minute past 30 count back from the next hour, with its part of
    // the day: 8:50 gives "neuf heures moins dix du matin" and 11:45 gives "midi moins le quart".
    // After midi and minuit, half past is "demi"; after other hours it is "demie".
    if (m == 0) middle = hourWords(h) + partOfDay(h);
    else if (m == 15) middle = hourWords(h) + QStringLiteral(" et quart") + partOfDay(h);
    else if (m == 30) middle = hourWords(h) + QStringLiteral(" et ") + (h % 12 == 0 ? QStringLiteral("demi") : QStringLiteral("demie")) + partOfDay(h);
    else if (m == 45) middle = hourWords(next) + QStringLiteral(" moins le quart") + partOfDay(next);
    else if (m <= 30) middle = hourWords(h) + QLatin1Char(' ') + numberFr(m) + partOfDay(h);
    else middle = hourWords(next) + QStringLiteral(" moins ") + numberFr(60 - m) + partOfDay(next);

    const QString everyday = QStringLiteral("Il est ") + middle + QLatin1Char('.');
    // The 24-hour sentence adds the minute as a plain number: 14:05 gives "Il est quatorze heures
    // cinq.", and 0:00 gives "Il est zéro heure.".
    const QString full = QStringLiteral("Il est ") + hour24(h) + (m == 0 ? QString() : QLatin1Char(' ') + numberFr(m)) + QLatin1Char('.');
    return {everyday, full};
}

QString dateFr(const QDate& date) {
    if (!date.isValid()) return {};
    const int day = date.day();
    // Qt numbers weekdays from 1 (Monday) to 7 (Sunday), so % 7 turns Sunday into index 0 of
    // weekdaysFr. The first day of a month reads "premier".
    return QStringLiteral("Nous sommes le ") + weekdaysFr[size_t(date.dayOfWeek() % 7)] + QLatin1Char(' ') + (day == 1 ? QStringLiteral("premier") : numberFr(day)) +
           QLatin1Char(' ') + monthsFr[size_t(date.month() - 1)] + QLatin1Char('.');
}
