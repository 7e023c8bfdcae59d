// The lenient readers: every shape a decoder can produce reads without failing.

#include "app/base/json.h"

#include <QTest>

// TestJson feeds each lenient reader shapes it does not expect and checks that it gives an empty
// result or the fallback instead of failing.
class TestJson : public QObject {
    Q_OBJECT
private slots:
    // A list, text or null gives an empty map. A map is copied, so adding "c" to the copy leaves
    // the source at two keys. The copy's first key is still "b", the order the value was built in,
    // not sorted order.
    void asMapCopiesOnlyMaps() {
        QVERIFY(asMap(Json::array({1})).empty());
        QVERIFY(asMap(Json("x")).empty());
        QVERIFY(asMap(Json()).empty());
        Json m{{"b", 1}, {"a", 2}};
        Json copy = asMap(m);
        copy["c"] = 3;
        QCOMPARE(m.size(), size_t(2));
        QCOMPARE(copy.begin().key(), std::string("b"));  // server order kept
    }

    // asMaps keeps only the map elements of a list, in their order, so two of these five survive.
    // A lone map, given where a list is expected, yields nothing.
    void asMapsSkipsNonMaps() {
        const auto maps = asMaps(Json::parse(R"([{"a":1},2,"x",null,{"b":2}])"));
        QCOMPARE(maps.size(), size_t(2));
        QCOMPARE(maps[0].value("a", 0), 1);
        QCOMPARE(maps[1].value("b", 0), 2);
        QVERIFY(asMaps(Json{{"a", 1}}).empty());
    }

    // Reals round half away from zero: 3.5 gives 4, -3.5 gives -4, 2.5 gives 3. Text is trimmed
    // and read as decimal, so "010" is ten, or as 0x hex. Null, empty text, a list and digits past
    // the 64-bit range give the fallback. In the rows whose fallback is 0, the fallback cannot be
    // told apart from a read 0.
    void asInt_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("fallback");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("real half up") << "3.5" << qint64(0) << qint64(4);
        QTest::newRow("real half down") << "-3.5" << qint64(0) << qint64(-4);
        QTest::newRow("2.5") << "2.5" << qint64(0) << qint64(3);
        QTest::newRow("integer") << "7" << qint64(0) << qint64(7);
        QTest::newRow("digits") << "\"42\"" << qint64(0) << qint64(42);
        QTest::newRow("digits spaced") << "\"  42 \"" << qint64(0) << qint64(42);
        QTest::newRow("hex") << "\"0x1F\"" << qint64(0) << qint64(31);
        QTest::newRow("leading zeros are decimal") << "\"010\"" << qint64(0) << qint64(10);
        QTest::newRow("signed") << "\"-12\"" << qint64(0) << qint64(-12);
        QTest::newRow("decimal text") << "\"4.2\"" << qint64(0) << qint64(0);
        QTest::newRow("true") << "true" << qint64(0) << qint64(0);
        QTest::newRow("null fallback") << "null" << qint64(-1) << qint64(-1);
        QTest::newRow("empty text fallback") << "\"\"" << qint64(5) << qint64(5);
        QTest::newRow("too big") << "\"99999999999999999999\"" << qint64(3) << qint64(3);
        QTest::newRow("list") << "[1]" << qint64(2) << qint64(2);
    }
    // The global-scope qualifier calls the free asInt, not this slot of the same name.
    void asInt() {
        QFETCH(QString, json);
        QFETCH(qint64, fallback);
        QFETCH(qint64, expected);
        QCOMPARE(::asInt(Json::parse(json.toStdString()), fallback), expected);
    }

    // asStrings turns each list element into text, null and true included, and gives nothing for a
    // non-list. str returns the fallback only for null, so empty text stays empty. Reals keep
    // their point (2.0), and maps print as key: value in insertion order.
    void textForms() {
        QCOMPARE(asStrings(Json::parse(R"(["a",1,2.5,null,true])")), (QStringList{"a", "1", "2.5", "null", "true"}));
        QVERIFY(asStrings(Json("abc")).isEmpty());
        QCOMPARE(str(Json()), QString());
        QCOMPARE(str(Json(), "Lesson"), QStringLiteral("Lesson"));
        QCOMPARE(str(Json(""), "Lesson"), QString());
        QCOMPARE(str(Json(7)), QStringLiteral("7"));
        QCOMPARE(str(Json(2.0)), QStringLiteral("2.0"));
        QCOMPARE(str(Json(0.1)), QStringLiteral("0.1"));
        QCOMPARE(str(Json::parse(R"({"k":[1,"x"],"b":false})")), QStringLiteral("{k: [1, x], b: false}"));
    }

    // asNumber reads numeric text as well as numbers, and gives no value for non-numeric text or
    // null.
    void numbersFromText() {
        QCOMPARE(asNumber(Json("0.9")).value_or(-1), 0.9);
        QCOMPARE(asNumber(Json(1)).value_or(-1), 1.0);
        QVERIFY(!asNumber(Json("fast")));
        QVERIFY(!asNumber(Json()));
    }
};

PM_TEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
