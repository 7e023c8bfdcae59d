// The arithmetic of the basics: the tile grid, the keypad and its dice, the calendar on
// a fixed day, the clock's steps and hands, the quiz and the sentences to say, seeded.

#include "app/screens/basics/hub.h"
#include "app/screens/basics/logic.h"
#include "app/ui/kit/draws.h"

#include <QSet>
#include <QTest>

#include <cmath>

namespace {

// Builds n items where show is "0" to "n-1", say is "dit i", and meaning is "meaning i", or "same"
// for every item when sameMeaning is set. Only even i get an example, so half the items lack one,
// and the quiz and say tests rely on both kinds.
std::vector<Json> items(int n, bool sameMeaning = false) {
    std::vector<Json> out;
    for (int i = 0; i < n; ++i) {
        Json it = Json::object();
        it["show"] = std::to_string(i);
        it["say"] = "dit " + std::to_string(i);
        it["meaning"] = sameMeaning ? std::string("same") : "meaning " + std::to_string(i);
        if (i % 2 == 0) it["example"] = "exemple " + std::to_string(i);
        out.push_back(it);
    }
    return out;
}

}  // namespace

class TestBasicsLogic : public QObject {
    Q_OBJECT
private slots:
    // A hub card's corner: a count as a whole number, never a wrapped or real one.
    void cornerText_data() {
        QTest::addColumn<QByteArray>("n");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12") << QByteArray("12") << QStringLiteral("12");
        QTest::newRow("0") << QByteArray("0") << QStringLiteral("0");
        // Both 12.0 and 11.5 show 12, so a real count is rounded to a whole number. From 2^64-1
        // up, huge reals and any negative value show nothing, while 2^63-1, the largest signed
        // 64-bit value, is still shown in full.
        QTest::newRow("12.0") << QByteArray("12.0") << QStringLiteral("12");
        QTest::newRow("11.5") << QByteArray("11.5") << QStringLiteral("12");
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << QString();
        QTest::newRow("2^64-1") << QByteArray("18446744073709551615") << QString();
        QTest::newRow("1e308") << QByteArray("1e308") << QString();
        QTest::newRow("-1e308") << QByteArray("-1e308") << QString();
        QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << QString();
        QTest::newRow("-3") << QByteArray("-3") << QString();
        QTest::newRow("2^63-1") << QByteArray("9223372036854775807") << QStringLiteral("9223372036854775807");
        // A JSON string is shown as its text without the quotes, and null shows nothing.
        QTest::newRow("a text") << QByteArray("\"26 lettres\"") << QStringLiteral("26 lettres");
        QTest::newRow("missing") << QByteArray("null") << QString();
    }
    void cornerText() {
        QFETCH(QByteArray, n);
        QFETCH(QString, shown);
        // Each row is parsed as JSON first, so "12.0" arrives as a real and "\"26 lettres\""
        // arrives as a string.
        QCOMPARE(BasicsHubScreen::cornerText(Json::parse(n.toStdString())), shown);
    }

    void grid_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("side");
        // Widths 280 and 568 both give 64-unit tiles, in 4 and 8 columns. At 200 the grid keeps 4
        // columns and shrinks the side to 44 instead.
        QTest::newRow("280") << 280.0 << 4 << 64.0;
        QTest::newRow("568") << 568.0 << 8 << 64.0;
        QTest::newRow("200") << 200.0 << 4 << 44.0;
    }
    void grid() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, side);
        QCOMPARE(basics::gridColumns(width), columns);
        QCOMPARE(basics::tileSide(width), side);
    }

    void slowRate_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("slow");
        // The rows fit speed minus 0.2 with a floor of 0.5: 0.75 gives 0.55 and 1.0 gives 0.8,
        // while 0.6 and 0.7 both land on 0.5.
        QTest::newRow("0.75") << 0.75 << 0.55;
        QTest::newRow("0.6") << 0.6 << 0.5;
        QTest::newRow("1.0") << 1.0 << 0.8;
        QTest::newRow("0.7") << 0.7 << 0.5;
    }
    void slowRate() {
        QFETCH(double, speed);
        QFETCH(double, slow);
        // A tolerance is used instead of an exact compare, because results such as 0.75 - 0.2 are
        // not exact in binary floating point.
        QVERIFY(std::abs(basics::slowRate(speed) - slow) < 1e-9);
    }

    void percent_data() {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("score");
        // Halves round up: 5 of 8 is 62.5 and shows 63, 7 of 8 is 87.5 and shows 88, and 1 of 6 is
        // 16.67 and shows 17.
        QTest::newRow("5 of 8") << 5 << 8 << 63;
        QTest::newRow("7 of 8") << 7 << 8 << 88;
        QTest::newRow("1 of 3") << 1 << 3 << 33;
        QTest::newRow("2 of 3") << 2 << 3 << 67;
        QTest::newRow("4 of 6") << 4 << 6 << 67;
        QTest::newRow("1 of 6") << 1 << 6 << 17;
        QTest::newRow("3 of 6") << 3 << 6 << 50;
        // Zero questions gives 0 rather than a division by zero.
        QTest::newRow("none") << 0 << 0 << 0;
    }
    void percent() {
        QFETCH(int, right);
        QFETCH(int, count);
        QFETCH(int, score);
        QCOMPARE(pmPercent(right, count), score);
    }

    void grouped_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("7") << qint64(7) << "7";
        // From 1000 on, thousands are split off by a space; 100 and 999999 check both sides of a
        // group boundary.
        QTest::newRow("1000") << qint64(1000) << "1 000";
        QTest::newRow("25000") << qint64(25000) << "25 000";
        QTest::newRow("999999") << qint64(999999) << "999 999";
        QTest::newRow("100") << qint64(100) << "100";
    }
    void grouped() {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(basics::grouped(n), text);
    }

    void keypad_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("typed");
        // "⌫" removes the last digit, and on an empty entry it does nothing.
        QTest::newRow("delete all") << "21" << QStringList{"⌫", "⌫"} << "";
        QTest::newRow("delete on empty") << "" << QStringList{"⌫"} << "";
        // A typed digit replaces a lone leading 0, so "0" then "5" gives "5", while a second 0
        // leaves "0".
        QTest::newRow("0 then 5") << "" << QStringList{"0", "5"} << "5";
        QTest::newRow("0 then 0") << "" << QStringList{"0", "0"} << "0";
        // Entry stops at six digits: a seventh key is ignored until a digit is deleted.
        QTest::newRow("seventh digit") << "123456" << QStringList{"7"} << "123456";
        QTest::newRow("delete at six") << "123456" << QStringList{"⌫", "9"} << "123459";
    }
    void keypad() {
        QFETCH(QString, from);
        QFETCH(QStringList, keys);
        QFETCH(QString, typed);
        // The generator only matters for the dice key; the fixed seed keeps every row repeatable.
        QRandomGenerator rng(1);
        QString t = from;
        for (const QString& k : keys) t = basics::press(t, k, rng);
        QCOMPARE(t, typed);
        // An empty entry reads as 0.
        QCOMPARE(basics::valueOf(QString()), qint64(0));
    }

    // Three kinds, each about a third of the time, from a seeded generator.
    void dice() {
        QRandomGenerator rng(42);
        int small = 0, middle = 0, years = 0;
        for (int k = 0; k < 3000; ++k) {
            // Each roll starts from "5", so the result depends only on the dice, and valueOf reads
            // it back as a number.
            const qint64 n = basics::valueOf(basics::press(QStringLiteral("5"), QStringLiteral("🎲"), rng));
            // Every roll lands in 0..2029. At or above 1900 counts as a year, below 100 as small,
            // and anything else as middle. With 3000 rolls each kind expects about 1000, and the
            // check asks for more than 800.
            QVERIFY(n >= 0 && n <= 2029);
            if (n >= 1900) ++years;
            else if (n < 100) ++small;
            else ++middle;
        }
        // Numbers below 100 can also come from the middle draw; each kind is still near a third.
        QVERIFY2(small > 800 && middle > 800 && years > 800, qPrintable(QStringLiteral("%1 %2 %3").arg(small).arg(middle).arg(years)));
        QRandomGenerator a(7), b(7);
        // Two generators seeded with 7 give the same roll, so the dice draw only from the
        // generator they are given.
        QCOMPARE(basics::press(QString(), QStringLiteral("🎲"), a), basics::press(QString(), QStringLiteral("🎲"), b));
    }

    void calendar() {
        const QDate today(2026, 9, 8);  // a Tuesday
        // The chosen day equal to today is told with "Nous sommes le", any other day with "C'est
        // le", and the first of a month is said as "premier".
        QVERIFY(basics::calendarLine(today, today).startsWith(QStringLiteral("Nous sommes le mardi")));
        QCOMPARE(basics::calendarLine(QDate(2026, 9, 1), today), QStringLiteral("C'est le mardi premier septembre."));
        QVERIFY(basics::calendarLine(QDate(2026, 9, 9), today).startsWith(QStringLiteral("C'est le mercredi")));
        // leadCells counts the blank cells before the first of the month in a week that starts on
        // Monday: a Sunday start gives 6 and a Monday start gives 0.
        QCOMPARE(basics::leadCells(QDate(2026, 2, 14)), 6);  // 1 February 2026 is a Sunday
        QCOMPARE(basics::leadCells(QDate(2026, 6, 30)), 0);  // 1 June 2026 is a Monday
        // The later year is a leap year, so its February has 29 days against 28 in the year
        // before.
        QCOMPARE(basics::daysInMonth(QDate(2028, 2, 10)), 29);
        QCOMPARE(basics::daysInMonth(QDate(2027, 2, 10)), 28);
        // Both steps return the first of the neighbouring month and cross year ends: mid-January
        // goes back to 1 December of the year before, and 31 December goes forward to 1 January.
        QCOMPARE(basics::monthBefore(QDate(2026, 1, 17)), QDate(2025, 12, 1));
        QCOMPARE(basics::monthAfter(QDate(2026, 12, 31)), QDate(2027, 1, 1));
    }

    void clock_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("everyday");
        // stepped wraps around the day: 00:00 minus 5 becomes 23:55, read as "minuit moins cinq",
        // and 23:30 plus 60 becomes 00:30.
        QTest::newRow("00:00 - 5") << 0 << 0 << -5 << "Il est minuit moins cinq.";
        QTest::newRow("23:55 + 5") << 23 << 55 << 5 << "Il est minuit.";
        QTest::newRow("23:30 + 60") << 23 << 30 << 60 << "Il est minuit et demi.";
        QTest::newRow("15:15") << 15 << 15 << 0 << "Il est trois heures et quart de l'après-midi.";
        QTest::newRow("21:45") << 21 << 45 << 0 << "Il est dix heures moins le quart du soir.";
        // Past the half hour the everyday line counts down to the next hour, in 12-hour form with
        // the part of the day: 14:37 is three o'clock less 60 - 37 = 23 minutes, in the afternoon.
        QTest::newRow("14:37") << 14 << 37 << 0 << "Il est trois heures moins vingt-trois de l'après-midi.";
    }
    void clock() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, step);
        QFETCH(QString, everyday);
        const int t = basics::stepped(hour, minute, step);
        // stepped returns minutes since midnight, split back here into hour and minute; false
        // selects the everyday way.
        QCOMPARE(basics::clockLine(t / 60, t % 60, false), everyday);
    }

    void clockTwentyFour() {
        // With true the hour and minutes are read out as plain numbers, with "vingt et une" for
        // 21.
        QCOMPARE(basics::clockLine(15, 15, true), QStringLiteral("Il est quinze heures quinze."));
        QCOMPARE(basics::clockLine(21, 45, true), QStringLiteral("Il est vingt et une heures quarante-cinq."));
        // The note shows hours and minutes with two digits each and names which way of telling
        // time is in use.
        QCOMPARE(basics::clockNote(8, 5, false), QStringLiteral("08 h 05 · the everyday way, with friends"));
        QCOMPARE(basics::clockNote(15, 15, true), QStringLiteral("15 h 15 · the 24-hour way: timetables, appointments, work"));
        // Stepping back a full hour from midnight wraps to 23:00, which is 1380 minutes.
        QCOMPARE(basics::stepped(0, 0, -60), 23 * 60);
    }

    void hands() {
        // 12:00: both straight up (720 is one whole turn of the hour hand).
        QCOMPARE(std::fmod(basics::hourTurns(720), 1.0), 0.0);
        QCOMPARE(std::fmod(basics::minuteTurns(720), 1.0), 0.0);
        // 15:15: the minute hand on 3, the hour hand a quarter of the way from 3 to 4.
        QCOMPARE(std::fmod(basics::minuteTurns(15 * 60 + 15), 1.0), 0.25);
        // 15:15 is 915 minutes. 915 less one 720-minute turn leaves 195/720, which equals 3.25/12:
        // a quarter of the way from 3 to 4 on a 12-hour dial.
        QCOMPARE(std::fmod(basics::hourTurns(15 * 60 + 15), 1.0), (3.25) / 12.0);
    }

    void quiz_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("questions");
        // At most 8 questions are drawn: 20 items give 8, 5 items give 5, and no items give none.
        QTest::newRow("20 numbers") << 20 << "numbers" << 8;
        QTest::newRow("5 words") << 5 << "words" << 5;
        QTest::newRow("20 letters") << 20 << "letters" << 8;
        QTest::newRow("none") << 0 << "words" << 0;
    }
    void quiz() {
        QFETCH(int, n);
        QFETCH(QString, kind);
        QFETCH(int, questions);
        QRandomGenerator rng(3);
        // Built without sameMeaning, so every show and every meaning is distinct.
        const auto all = items(n);
        const auto qs = basics::quizQuestions(all, kind, rng);
        QCOMPARE(qs.size(), questions);
        QSet<int> asked;
        for (int a = 0; a < qs.size(); ++a) {
            const auto& q = qs[a];
            // No item is asked twice within one round.
            QVERIFY(!asked.contains(q.i));
            asked.insert(q.i);
            // Even-numbered questions are heard and odd ones are read, except for letters and
            // sounds, which are always heard. A heard question offers shows and a read one offers
            // meanings.
            const bool hear = a % 2 == 0 || kind == QLatin1String("letters") || kind == QLatin1String("sounds");
            QCOMPARE(q.hear, hear);
            QCOMPARE(q.key, hear ? QStringLiteral("show") : QStringLiteral("meaning"));
            // The right item appears among the options exactly once, and there are min(n, 4)
            // options in all.
            QCOMPARE(q.opts.count(q.i), 1);
            QVERIFY(q.opts.size() <= 4 && q.opts.size() == std::min(n, 4));
            QSet<QString> texts;
            for (int c : q.opts) texts.insert(basics::itemText(all[size_t(c)], q.key.toLatin1().constData()));
            // No two options have the same text for the question's key.
            QCOMPARE(texts.size(), q.opts.size());
        }
        // The same seed draws the same quiz.
        QRandomGenerator again(3);
        const auto twice = basics::quizQuestions(all, kind, again);
        // Only the options are compared against the second draw with seed 3.
        for (int a = 0; a < qs.size(); ++a) QCOMPARE(twice[a].opts, qs[a].opts);
    }

    // Items that share one meaning: the reading questions have a single option.
    void loneOption() {
        QRandomGenerator rng(9);
        // All six items share one meaning. Read question 1 is left with only its own option, since
        // the options of a read question differ in meaning text, while heard question 0 still gets
        // four distinct shows.
        const auto qs = basics::quizQuestions(items(6, true), QStringLiteral("words"), rng);
        QCOMPARE(qs[1].hear, false);
        QCOMPARE(qs[1].opts.size(), 1);
        QCOMPARE(qs[0].opts.size(), 4);
    }

    void sayRecords() {
        QRandomGenerator rng(5);
        const auto all = items(20);
        // Of 20 items only the 10 even ones carry an example, and the letters list keeps 8 of
        // them.
        const auto letters = basics::sayRecords(all, QStringLiteral("letters"), rng);
        QCOMPARE(letters.size(), 8);
        for (const auto& r : letters) {
            // For letters the sentence is the example "exemple i"; mid(8) drops the 8-character
            // prefix "exemple " and leaves the label.
            QVERIFY(r.fr.startsWith(QStringLiteral("exemple")));
            QCOMPARE(r.fr.mid(8), r.label);  // the letter above its example
            QVERIFY(r.meaning.isEmpty());
        }
        // For words the sentence is the say text and the meaning comes with it; all three items
        // give a record, with or without an example.
        const auto words = basics::sayRecords(items(3), QStringLiteral("words"), rng);
        QCOMPARE(words.size(), 3);
        for (const auto& r : words) QVERIFY(r.fr.startsWith(QStringLiteral("dit")) && !r.meaning.isEmpty());
        // An item without "say" gives an empty sentence, never a failure.
        Json bare = Json::object();
        bare["show"] = "x";
        const auto one = basics::sayRecords({bare}, QStringLiteral("words"), rng);
        QCOMPARE(one.size(), 1);
        QCOMPARE(one[0].fr, QString());
        // The label still comes from show even though the sentence is empty.
        QCOMPARE(one[0].label, QStringLiteral("x"));
        // Letters without examples say nothing.
        QVERIFY(basics::sayRecords({bare}, QStringLiteral("letters"), rng).isEmpty());
    }
};

PM_TEST_GUILESS_MAIN(TestBasicsLogic)
#include "tst_basics_logic.moc"
