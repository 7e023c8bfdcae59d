// The rehearsal's arithmetic: speaking and writing scores, the paper parts' percentage,
// the levels against the target and the marker.

#include "app/screens/exam/rules.h"

#include <QTest>

using namespace exam;

// Checks the pure exam helpers against fixed JSON inputs, with no server or widget involved;
// throughout, -1 stands for an empty optional through value_or(-1).
class TestExamRules : public QObject {
    Q_OBJECT

private slots:
    // The expected values fit score × (0.35 + 0.65 × goals done / goals listed), rounded half up.
    // For example, 80 with two of three gives 80 × 0.783 = 62.7, so 63. With no goals, or no
    // goals_done member, only the 0.35 share is left: 28. Only JSON true counts as done, so "true"
    // and 1 leave one of three: 45.
    void speakingScores_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("expected");  // -1: none
        QTest::newRow("80, two of three") << R"({"score":80,"goals_done":[true,false,true]})" << 63;
        QTest::newRow("80, no goals") << R"({"score":80,"goals_done":[]})" << 28;
        QTest::newRow("90, all") << R"({"score":90,"goals_done":[true,true,true,true]})" << 90;
        QTest::newRow("100, half: 67.5 rounds up") << R"({"score":100,"goals_done":[true,false]})" << 68;
        QTest::newRow("72, one of four") << R"({"score":72,"goals_done":[true,false,false,false]})" << 37;
        QTest::newRow("no goals_done") << R"({"score":80})" << 28;
        QTest::newRow("entries that are not exactly true") << R"({"score":80,"goals_done":["true",1,true]})" << 45;
        // The score must be a JSON number; "80" as text gives no result rather than being read.
        QTest::newRow("score as text") << R"({"score":"80","goals_done":[true]})" << -1;
        QTest::newRow("no score") << R"({"goals_done":[true]})" << -1;
        QTest::newRow("not a map") << R"([1,2])" << -1;
    }
    void speakingScores() {
        QFETCH(QString, record);
        QFETCH(int, expected);
        const auto got = speakingScore(Json::parse(record.toStdString()));
        QCOMPARE(got.value_or(-1), expected);
    }

    // A number is rounded to the nearest level, 6.5 to 7; text, a missing member or a value too
    // large for an int gives no level.
    void writingLevels_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("expected");
        QTest::newRow("6.5 rounds to 7") << R"({"nclc":6.5})" << 7;
        QTest::newRow("whole") << R"({"nclc":8})" << 8;
        QTest::newRow("text") << R"({"nclc":"6"})" << -1;
        QTest::newRow("missing") << R"({})" << -1;
        QTest::newRow("huge") << R"({"nclc":1e308})" << -1;
    }
    void writingLevels() {
        QFETCH(QString, reply);
        QFETCH(int, expected);
        QCOMPARE(writingLevel(Json::parse(reply.toStdString())).value_or(-1), expected);
    }

    void papersArithmetic() {
        // Weights 2 and 1 with 3 and 2 questions: a maximum of 8.
        const std::vector<Json> items{Json::parse(R"({"weight":2,"questions":[{},{},{}]})"), Json::parse(R"({"weight":1,"questions":[{},{}]})")};
        // 2 × 3 + 1 × 2 = 8: each item adds its weight once per question.
        QCOMPARE(papersMaximum(items), 8.0);
        // Rounded to the nearest whole percent: 1/3 is 33.3, so 33, and 2/3 is 66.7, so 67. A
        // maximum of 0 gives no percent instead of a division.
        QCOMPARE(*papersPercent(6, 8), 75);
        QCOMPARE(*papersPercent(1, 3), 33);
        QCOMPARE(*papersPercent(2, 3), 67);
        QVERIFY(!papersPercent(0, 0));
        // A weight given as text counts 1; an item without questions adds nothing.
        QCOMPARE(itemWeight(Json::parse(R"({"weight":"2"})")), 1.0);
        QCOMPARE(papersMaximum({Json::parse(R"({"weight":5})")}), 0.0);
    }

    // Columns: the reply, the learner's target, the expected title and sign, and the expected
    // listening level, whose comparison with the target also decides meets(0).
    void levels_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<int>("listening");
        // Listening 6.5 rounds to 7, equal to the target, with four parts: the trophy title. The
        // next row keeps these levels with three parts and falls back to the plain title, so the
        // part count matters as well.
        QTest::newRow("at target") << R"({"nclc":{"listening":6.5,"reading":8,"writing":7,"speaking":9},"lowest":6.5,"parts":4,"xp":40})" << 7 << "You are at your target"
                                   << "🏆" << 7;
        QTest::newRow("three parts") << R"({"nclc":{"listening":6.5,"reading":8,"writing":7,"speaking":9},"lowest":6.5,"parts":3,"xp":40})" << 7
                                     << "Here is where you stand"
                                     << "🎓" << 7;
        QTest::newRow("no parts") << R"({"nclc":{"listening":6},"lowest":6})" << 7 << "Nothing to score yet"
                                  << "🎓" << 6;
        QTest::newRow("below") << R"({"nclc":{"listening":5},"lowest":5,"parts":4})" << 7 << "Here is where you stand"
                               << "🎓" << 5;
    }
    void levels() {
        QFETCH(QString, reply);
        QFETCH(int, target);
        QFETCH(QString, title);
        QFETCH(QString, sign);
        QFETCH(int, listening);
        const Levels l = levelsOf(Json::parse(reply.toStdString()), target);
        QCOMPARE(l.title(), title);
        QCOMPARE(l.sign(), sign);
        QCOMPARE(l.skill[0].value_or(-1), listening);
        QCOMPARE(l.meets(0), listening >= target);
    }

    void targetAndMarker() {
        // Unlike the speaking score, a target given as text is read as a number; text that is not
        // a number, or a missing member, falls back to 7, and 8.5 rounds to 9.
        QCOMPARE(targetOf(Json::parse(R"({"target_nclc":"8"})")), 8);
        QCOMPARE(targetOf(Json::parse(R"({"target_nclc":"x"})")), 7);
        QCOMPARE(targetOf(Json::parse(R"({})")), 7);
        QCOMPARE(targetOf(Json::parse(R"({"target_nclc":8.5})")), 9);
        QCOMPARE(markerLeft(7, 200), 139);
        QCOMPARE(markerLeft(12, 200), 198);  // clamped to the right edge
        QCOMPARE(markerLeft(0, 200), 0);
    }

    void wordsLine() {
        // Only exactly one takes the singular; zero reads as plural.
        QCOMPARE(wordsText(0), QStringLiteral("0 words"));
        QCOMPARE(wordsText(1), QStringLiteral("1 word"));
        QCOMPARE(wordsText(9), QStringLiteral("9 words"));
    }

    void scoresKeepTheirOrder() {
        // The expected text is not in alphabetical order, so it matches only while the Json object
        // keeps members in the order they were set; every score starts null.
        QCOMPARE(QString::fromStdString(emptyScores().dump()), QStringLiteral(R"({"listening_pct":null,"reading_pct":null,"writing_nclc":null,"speaking_score":null})"));
    }
};

PM_TEST_MAIN(TestExamRules)
#include "tst_exam_rules.moc"
