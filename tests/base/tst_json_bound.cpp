// Decoding with a bound on nesting, and whole numbers read from any number a reply holds.

#include "app/base/json.h"

#include <QTest>

#include <limits>
#include <string>

namespace {

// n lists, one inside the other, around a 1 when inner is set.
std::string lists(int n, bool inner = false) { return std::string(size_t(n), '[') + (inner ? "1" : "") + std::string(size_t(n), ']'); }

// n maps, each holding the next under "k".
std::string maps(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "{\"k\":";
    s += "null";
    // There is one closing brace per opening, so maps(2) is {"k":{"k":null}}.
    s += std::string(size_t(n), '}');
    return s;
}

// Follows the first element of each container downward. Each non-empty level counts one, and an
// empty container at the bottom counts one more. So [[1]] gives 2 (the loop stops on the 1), and
// [[]] also gives 2 (the loop stops on the empty list, then adds one).
int depthOf(const Json& v) {
    int d = 0;
    const Json* at = &v;
    while (at->is_structured() && !at->empty()) {
        ++d;
        at = at->is_array() ? &(*at)[0] : &at->begin().value();
    }
    return at->is_structured() ? d + 1 : d;
}

}  // namespace

class TestJsonBound : public QObject {
    Q_OBJECT
private slots:
    void depthBound_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("decodes");
        // The rows straddle the bound: b levels decode and b+1 are refused, for lists and maps
        // alike, while far deeper text is refused outright.
        const int b = kMaxJsonDepth;
        QTest::newRow("lists at the bound") << QByteArray::fromStdString(lists(b, true)) << true;
        QTest::newRow("empty lists at the bound") << QByteArray::fromStdString(lists(b)) << true;
        QTest::newRow("lists one past") << QByteArray::fromStdString(lists(b + 1, true)) << false;
        QTest::newRow("maps at the bound") << QByteArray::fromStdString(maps(b)) << true;
        QTest::newRow("maps one past") << QByteArray::fromStdString(maps(b + 1)) << false;
        QTest::newRow("100 000 deep") << QByteArray::fromStdString(lists(100000)) << false;
        // Deep anywhere refuses the whole body, not only the deep member.
        QTest::newRow("deep member beside good ones") << QByteArray::fromStdString(R"({"user":{"name":"Léa"},"steps":[],"junk":)" + lists(48000) + "}") << false;
        // The text is both unclosed and deep. It must come back empty whichever problem the
        // decoder meets first.
        QTest::newRow("deep and cut short") << QByteArray::fromStdString(std::string(100000, '[')) << false;
        // Ten thousand sibling lists, all at depth two, show that the bound limits nesting, not
        // the number of values.
        std::string wide = "[";
        for (int i = 0; i < 10000; ++i) wide += "[1],";
        QTest::newRow("wide but shallow") << QByteArray::fromStdString(wide + "[1]]") << true;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
        QTest::newRow("bad UTF-8") << QByteArray("\"\xff\"") << false;
    }
    // Only the accepted list rows start with three brackets. The wide row starts "[[1". For those
    // rows, the decoded value must keep all kMaxJsonDepth levels, not a truncated tree.
    void depthBound() {
        QFETCH(QByteArray, text);
        QFETCH(bool, decodes);
        const std::optional<Json> v = parseJson(std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(v.has_value(), decodes);
        if (v && text.startsWith("[[[")) QCOMPARE(depthOf(*v), kMaxJsonDepth);
    }

    // The second argument replaces the default bound. [[[]]] has three levels, so it is accepted
    // at 3 and refused at 2. A bare number has depth 0, while even an empty map counts as one
    // level.
    void boundIsAParameter() {
        QVERIFY(parseJson("[[[]]]", 3).has_value());
        QVERIFY(!parseJson("[[[]]]", 2).has_value());
        QVERIFY(parseJson("7", 0).has_value());
        QVERIFY(!parseJson("{}", 0).has_value());
        // A decoded value keeps everything at and above the bound.
        const auto v = parseJson(R"({"a":[1,{"b":2}],"c":"d"})", 3);
        QVERIFY(v.has_value());
        // dump writes compact text with keys in their read order, so the round trip must match the
        // input exactly.
        QCOMPARE(v->dump(), std::string(R"({"a":[1,{"b":2}],"c":"d"})"));
    }

    // asWhole truncates toward zero and asRounded rounds half away from zero: 5.7 gives 5 and 6,
    // -2.5 gives -2 and -3. Any value outside qint64, whether integer, real or text, gives the
    // fallback for both. Both ends of the range are read exactly.
    void wholeNumbers_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<qint64>("rounded");
        const qint64 f = -7;  // the fallback
        QTest::newRow("7") << QByteArray("7") << qint64(7) << qint64(7);
        QTest::newRow("5.7") << QByteArray("5.7") << qint64(5) << qint64(6);
        QTest::newRow("-2.5") << QByteArray("-2.5") << qint64(-2) << qint64(-3);
        QTest::newRow("text 12.5") << QByteArray("\" 12.5 \"") << qint64(12) << qint64(13);
        QTest::newRow("1e308") << QByteArray("1e308") << f << f;
        QTest::newRow("-1e308") << QByteArray("-1e308") << f << f;
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << f << f;
        QTest::newRow("2^63 unsigned") << QByteArray("9223372036854775808") << f << f;
        // As a double this equals 2^63, one past qint64's maximum, so the conversion must be
        // refused, not wrapped.
        QTest::newRow("2^63 as a real") << QByteArray("9.223372036854775808e18") << f << f;
        QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::min();
        QTest::newRow("2^63-1") << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max();
        QTest::newRow("text 1e308") << QByteArray("\"1e308\"") << f << f;
        QTest::newRow("text 1e999") << QByteArray("\"1e999\"") << f << f;
        QTest::newRow("true") << QByteArray("true") << f << f;
        QTest::newRow("null") << QByteArray("null") << f << f;
        QTest::newRow("list") << QByteArray("[1]") << f << f;
    }
    void wholeNumbers() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, whole);
        QFETCH(qint64, rounded);
        const auto v = parseJson(std::string_view(json.constData(), size_t(json.size())));
        // Every row is valid JSON, so a failure here points at the readers rather than the
        // decoder.
        QVERIFY(v.has_value());
        QCOMPARE(asWhole(*v, -7), whole);
        QCOMPARE(asRounded(*v, -7), rounded);
    }
};

PM_TEST_GUILESS_MAIN(TestJsonBound)
#include "tst_json_bound.moc"
