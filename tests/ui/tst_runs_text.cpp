// The coloured runs text: a run's own weight, and the line limit that ends the last line
// shown in an ellipsis while keeping each run's colour.

#include "app/ui/runs_text.h"
#include "app/ui/theme.h"
#include "tests/support/harness.h"

#include <QTest>

class TestRunsText : public QObject {
    Q_OBJECT

    static QString joined(const RunsText& t) { return t.plainText(); }

private slots:
    void initTestCase() { harness::installFakes(); }

    // A heavy run lays out wider than the same run at the style's weight.
    void aRunMayBeHeavierThanTheStyle() {
        RunsText plain(Pm::text(13, {.weight = 500}), Qt::AlignLeft);
        RunsText heavy(Pm::text(13, {.weight = 500}), Qt::AlignLeft);
        plain.setRuns({{QStringLiteral("Blue words, all of them"), Pm::ink}});
        heavy.setRuns({{.text = QStringLiteral("Blue words, all of them"), .color = Pm::ink, .weight = 800}});
        // At a width where the plain run just fits one line, the heavy one takes two.
        int w = 40;
        while (plain.heightForWidth(w) > plain.heightForWidth(2000)) ++w;
        QCOMPARE(plain.heightForWidth(w), plain.heightForWidth(2000));
        QVERIFY(heavy.heightForWidth(w) > heavy.heightForWidth(2000));
    }

    void lineLimit_data() {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("no limit") << 0 << 90 << false;
        QTest::newRow("fits in two") << 2 << 2000 << false;
        QTest::newRow("cut at two") << 2 << 90 << true;
        QTest::newRow("cut at one") << 1 << 90 << true;
    }
    void lineLimit() {
        QFETCH(int, maxLines);
        QFETCH(int, width);
        QFETCH(bool, cut);
        const Pm::TextStyle style = Pm::display(17, {.weight = 700});
        RunsText t(style, Qt::AlignLeft);
        t.setRuns({{QStringLiteral("la "), Pm::red}, {QStringLiteral("machine à laver la vaisselle du restaurant"), Pm::ink}});
        t.setMaxLines(maxLines);
        const int oneLine = int(std::ceil(style.lineHeight()));
        const int h = t.heightForWidth(width);
        if (maxLines > 0) QVERIFY2(h <= maxLines * oneLine + 1, qPrintable(QString::number(h)));
        RunsText unlimited(style, Qt::AlignLeft);
        unlimited.setRuns(t.runs());
        QCOMPARE(h < unlimited.heightForWidth(width), cut);
        // What is shown: the runs as given, or cut with an ellipsis, each part in its run's colour.
        const QString full = QStringLiteral("la machine à laver la vaisselle du restaurant");
        QCOMPARE(joined(t), full);
        const QVector<RunsText::Run> shown = t.shownRuns(width);
        QString text;
        for (const auto& r : shown) text += r.text;
        QCOMPARE(text.endsWith(QChar(0x2026)), cut);
        QVERIFY(full.startsWith(cut ? text.chopped(1) : text));
        QCOMPARE(shown.front().color, QColor(Pm::red));
        if (shown.size() > 1) QCOMPARE(shown.back().color, QColor(Pm::ink));
    }
};

PM_TEST_MAIN(TestRunsText)
#include "tst_runs_text.moc"
