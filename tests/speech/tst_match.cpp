// Word matching: folding and the word-by-word score with partial letters.

#include "app/speech/match.h"

#include <QTest>

class TestMatch : public QObject {
    Q_OBJECT
private slots:
    void norm_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("accents punctuation apostrophe") << QStringLiteral("L’École, c'est ça !") << QStringLiteral("l'ecole c'est ca");
        QTest::newRow("hyphen kept") << QStringLiteral("Qu'est-ce") << QStringLiteral("qu'est-ce");
        QTest::newRow("ligatures") << QStringLiteral("Œuvre ÆTHER") << QStringLiteral("oeuvre aether");
        QTest::newRow("combining marks") << QStringLiteral("e\u0301te\u0301") << QStringLiteral("ete");
        QTest::newRow("numbers with comma") << QStringLiteral("3,5") << QStringLiteral("3 5");
        QTest::newRow("guillemets and dashes") << QStringLiteral("« Oui » — non…") << QStringLiteral("oui non");
        QTest::newRow("emoji surrogate") << QStringLiteral("ça 🎉 va") << QStringLiteral("ca va");
        QTest::newRow("blank") << QStringLiteral("  \t ") << QString();
    }
    void norm() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(::norm(in), out);
    }

    void compare_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("oks");       // one letter per word: y heard, n not
        QTest::addColumn<QList<int>>("partials");
        QTest::newRow("worked example") << "Je voudrais un croissant." << "je voudrais un crois" << 75 << "yyyn" << QList<int>{0, 0, 0, 5};
        QTest::newRow("empty target") << "   " << "bonjour" << 0 << "" << QList<int>{};
        QTest::newRow("only punctuation") << "? — «" << "oui" << 0 << "yyy" << QList<int>{0, 0, 0};
        QTest::newRow("nothing heard") << "Bonjour madame" << "" << 0 << "nn" << QList<int>{0, 0};
        QTest::newRow("accents and case") << "Très bien" << "tres BIEN" << 100 << "yy" << QList<int>{0, 0};
        QTest::newRow("extra heard words") << "Bonjour" << "euh bonjour madame" << 100 << "y" << QList<int>{0};
        QTest::newRow("order matters") << "un deux trois" << "trois deux un" << 33 << "nny" << QList<int>{2, 0, 0};
        QTest::newRow("one of eight") << "a b c d e f g h" << "a" << 13 << "ynnnnnnn" << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("repeated word") << "non non" << "non" << 50 << "yn" << QList<int>{0, 0};
        QTest::newRow("no partial after a match") << "bonjour madame" << "bonjour" << 50 << "yn" << QList<int>{0, 0};
        QTest::newRow("partial") << "bonjour madame" << "bonjour ma" << 50 << "yn" << QList<int>{0, 2};
        QTest::newRow("comma inside a number") << "3,5 euros" << "3 5 euros" << 50 << "ny" << QList<int>{0, 0};
        QTest::newRow("curly apostrophe") << "C’est l’heure" << "c'est l'heure" << 100 << "yy" << QList<int>{0, 0};
        QTest::newRow("punctuation word between") << "Oui — merci" << "oui merci" << 100 << "yyy" << QList<int>{0, 0, 0};
    }
    void compare() {
        QFETCH(QString, target);
        QFETCH(QString, heard);
        QFETCH(int, score);
        QFETCH(QString, oks);
        QFETCH(QList<int>, partials);
        const WordMatch m = compareWords(target, heard);
        QCOMPARE(m.score, score);
        QCOMPARE(m.marks.size(), oks.size());
        for (qsizetype i = 0; i < m.marks.size(); ++i) {
            QCOMPARE(m.marks[i].ok, oks[i] == QLatin1Char('y'));
            QCOMPARE(m.marks[i].partial, partials[i]);
        }
    }

    void marksKeepTheWrittenWord() {
        const WordMatch m = compareWords(QStringLiteral("  Je  voudrais\tun croissant. "), QStringLiteral("je"));
        QCOMPARE(m.marks.size(), 4);
        QCOMPARE(m.marks[3].text, QStringLiteral("croissant."));
    }
};

PM_TEST_GUILESS_MAIN(TestMatch)
#include "tst_match.moc"
