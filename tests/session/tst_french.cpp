// French words for numbers, clock times and dates.

#include "app/session/french.h"

#include <QTest>

// Table-driven checks of numberFr, timeFr and dateFr, which turn integers, hours and minutes, and
// dates into French text. Each _data slot fills rows that Qt Test feeds one at a time to the slot
// of the same name, which fetches the columns and compares the result with the expected string.
// Two more slots sweep ranges instead of listing rows: one samples numbers for spacing and
// agreement, the other walks every minute of the day through timeFr. The rows also fix
// out-of-range handling: numbers are clamped into 0..999999 and hours wrap around 24.
class TestFrench : public QObject {
    Q_OBJECT
private slots:
    void numbers_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("words");
        // Indexed by value, so entry i is the word for i; the loop below relies on exactly 17
        // words, for 0 through 16.
        const char* units[] = {"zéro", "un",  "deux", "trois", "quatre", "cinq",     "six",    "sept", "huit",
                               "neuf", "dix", "onze", "douze", "treize", "quatorze", "quinze", "seize"};
        for (int i = 0; i <= 16; ++i) QTest::addRow("%d", i) << i << QString::fromUtf8(units[i]);
        // The rows pin the irregular parts: "et un" for 21 to 61 and "et onze" for 71 but not for
        // 81 or 91; the plural s of vingts and cents only when nothing follows, so 80 and 200 take
        // it while 81, 201, 80000 and 200000 drop it; mille without un or s. The last four rows
        // expect 1000000 to read as 999999 and any negative as zéro.
        const QList<std::pair<int, const char*>> rows = {
            {17, "dix-sept"},
            {18, "dix-huit"},
            {19, "dix-neuf"},
            {20, "vingt"},
            {30, "trente"},
            {40, "quarante"},
            {50, "cinquante"},
            {60, "soixante"},
            {21, "vingt et un"},
            {31, "trente et un"},
            {41, "quarante et un"},
            {51, "cinquante et un"},
            {61, "soixante et un"},
            {22, "vingt-deux"},
            {37, "trente-sept"},
            {69, "soixante-neuf"},
            {70, "soixante-dix"},
            {71, "soixante et onze"},
            {72, "soixante-douze"},
            {77, "soixante-dix-sept"},
            {79, "soixante-dix-neuf"},
            {80, "quatre-vingts"},
            {81, "quatre-vingt-un"},
            {85, "quatre-vingt-cinq"},
            {90, "quatre-vingt-dix"},
            {91, "quatre-vingt-onze"},
            {99, "quatre-vingt-dix-neuf"},
            {100, "cent"},
            {101, "cent un"},
            {121, "cent vingt et un"},
            {171, "cent soixante et onze"},
            {180, "cent quatre-vingts"},
            {181, "cent quatre-vingt-un"},
            {200, "deux cents"},
            {201, "deux cent un"},
            {250, "deux cent cinquante"},
            {300, "trois cents"},
            {380, "trois cent quatre-vingts"},
            {900, "neuf cents"},
            {1000, "mille"},
            {1001, "mille un"},
            {1080, "mille quatre-vingts"},
            {1200, "mille deux cents"},
            {2000, "deux mille"},
            {2026, "deux mille vingt-six"},
            {21000, "vingt et un mille"},
            {71000, "soixante et onze mille"},
            {80000, "quatre-vingt mille"},
            {80080, "quatre-vingt mille quatre-vingts"},
            {81000, "quatre-vingt-un mille"},
            {100000, "cent mille"},
            {180000, "cent quatre-vingt mille"},
            {200000, "deux cent mille"},
            {200200, "deux cent mille deux cents"},
            {280000, "deux cent quatre-vingt mille"},
            {999999, "neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf"},
            {1000000, "neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf"},
            {-5, "zéro"},
            {std::numeric_limits<int>::min(), "zéro"},
        };
        // The tag is the number itself, so a failing row is reported as, for example,
        // numbers(2026).
        for (const auto& [n, words] : rows) QTest::addRow("%d", n) << n << QString::fromUtf8(words);
    }
    void numbers() {
        QFETCH(int, n);
        QFETCH(QString, words);
        QCOMPARE(numberFr(n), words);
    }

    // Every number reads with single blanks or hyphens, never "un mille", "un cent" or "milles".
    void numbersAreWellFormed() {
        // Steps of 997 visit 1004 values, from 0 up to 999991, landing on varied mixes of
        // thousands, hundreds and tens without testing all million numbers.
        for (int n = 0; n <= 999999; n += 997) {
            const QString w = numberFr(n);
            QVERIFY2(!w.contains(QLatin1String("  ")) && w == w.trimmed() && !w.contains(QLatin1String("--")), qPrintable(w));
            QVERIFY2(!w.startsWith(QLatin1String("un mille")) && !w.startsWith(QLatin1String("un cent")), qPrintable(w));
            // A hundreds count that multiplies mille loses its s, as in deux cent mille, so "cents
            // mille" must never appear.
            QVERIFY2(!w.contains(QLatin1String("milles")) && !w.contains(QLatin1String("cents mille")), qPrintable(w));
        }
    }

    void times_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("everyday");
        QTest::addColumn<QString>("full");
        // The everyday sentence uses midi, minuit, quart and demi(e), and past 30 minutes counts
        // back from the next hour, whose period gives the suffix: 12:40 reads "une heure moins
        // vingt de l'après-midi" and 17:45 "six heures moins le quart du soir". The full sentence
        // is plain 24-hour time. The last three rows map 24 to 0, -1 to 23 and 49 to 1.
        const QList<std::tuple<int, int, const char*, const char*>> rows = {
            {0, 0, "Il est minuit.", "Il est zéro heure."},
            {0, 30, "Il est minuit et demi.", "Il est zéro heure trente."},
            {1, 0, "Il est une heure du matin.", "Il est une heure."},
            {8, 0, "Il est huit heures du matin.", "Il est huit heures."},
            {11, 45, "Il est midi moins le quart.", "Il est onze heures quarante-cinq."},
            {12, 0, "Il est midi.", "Il est douze heures."},
            {12, 30, "Il est midi et demi.", "Il est douze heures trente."},
            {12, 40, "Il est une heure moins vingt de l'après-midi.", "Il est douze heures quarante."},
            {13, 5, "Il est une heure cinq de l'après-midi.", "Il est treize heures cinq."},
            {15, 15, "Il est trois heures et quart de l'après-midi.", "Il est quinze heures quinze."},
            {17, 45, "Il est six heures moins le quart du soir.", "Il est dix-sept heures quarante-cinq."},
            {18, 30, "Il est six heures et demie du soir.", "Il est dix-huit heures trente."},
            {21, 0, "Il est neuf heures du soir.", "Il est vingt et une heures."},
            {21, 45, "Il est dix heures moins le quart du soir.", "Il est vingt et une heures quarante-cinq."},
            {23, 50, "Il est minuit moins dix.", "Il est vingt-trois heures cinquante."},
            {9, 29, "Il est neuf heures vingt-neuf du matin.", "Il est neuf heures vingt-neuf."},
            {9, 31, "Il est dix heures moins vingt-neuf du matin.", "Il est neuf heures trente et un."},
            {11, 31, "Il est midi moins vingt-neuf.", "Il est onze heures trente et un."},
            {24, 0, "Il est minuit.", "Il est zéro heure."},
            {-1, 15, "Il est onze heures et quart du soir.", "Il est vingt-trois heures quinze."},
            {49, 1, "Il est une heure un du matin.", "Il est une heure un."},
        };
        for (const auto& [h, m, everyday, full] : rows) QTest::addRow("%02d:%02d", h, m) << h << m << QString::fromUtf8(everyday) << QString::fromUtf8(full);
    }
    void times() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, everyday);
        QFETCH(QString, full);
        const auto [e, f] = timeFr(hour, minute);
        QCOMPARE(e, everyday);
        QCOMPARE(f, full);
    }

    // Only the two midnight and noon half hours end in "demi"; the 24-hour sentence
    // never uses the everyday words.
    void halfHoursAndPlainTwentyFour() {
        for (int h = 0; h < 24; ++h) {
            const QString half = timeFr(h, 30).first;
            // h % 12 is 0 only for 0 and 12, so " demie" is required for the other 22 half hours
            // and forbidden for those two.
            QCOMPARE(half.contains(QLatin1String(" demie")), h % 12 != 0);
            for (int m = 0; m < 60; ++m) {
                const QString full = timeFr(h, m).second;
                // Since "demi" is a prefix of "demie", one entry rules out both; "vingt et un
                // heures" checks that 21 takes une before heures.
                for (const char* word : {"midi", "minuit", "quart", "demi", "moins", "vingt et un heures"})
                    QVERIFY2(!full.contains(QString::fromLatin1(word)), qPrintable(full));
            }
        }
    }

    void dates_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("sentence");
        // Day 1 reads premier, other days plain numbers, 31 as trente et un; an invalid date
        // expects an empty string.
        QTest::newRow("monday") << QDate(2026, 12, 14) << QStringLiteral("Nous sommes le lundi quatorze décembre.");
        QTest::newRow("first") << QDate(2026, 9, 1) << QStringLiteral("Nous sommes le mardi premier septembre.");
        QTest::newRow("second") << QDate(2026, 9, 2) << QStringLiteral("Nous sommes le mercredi deux septembre.");
        QTest::newRow("sunday") << QDate(2026, 2, 1) << QStringLiteral("Nous sommes le dimanche premier février.");
        QTest::newRow("saturday") << QDate(2026, 8, 15) << QStringLiteral("Nous sommes le samedi quinze août.");
        QTest::newRow("thirty-one") << QDate(2026, 1, 31) << QStringLiteral("Nous sommes le samedi trente et un janvier.");
        QTest::newRow("invalid") << QDate() << QString();
    }
    void dates() {
        QFETCH(QDate, date);
        QFETCH(QString, sentence);
        QCOMPARE(dateFr(date), sentence);
        // The QDateTime overload at 23:59 must give the same sentence, so only the date part
        // counts.
        QCOMPARE(dateFr(QDateTime(date, QTime(23, 59))), sentence);
    }
};

PM_TEST_GUILESS_MAIN(TestFrench)
#include "tst_french.moc"
