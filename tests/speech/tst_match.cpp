// Word matching: folding and the word-by-word score with partial letters.

#include "app/speech/match.h"

#include <QTest>

// Data-driven Qt tests of norm and compareWords: each slot ending in _data adds named rows, and
// the slot of the same name without the suffix fetches and checks them once per row.
class TestMatch : public QObject {
    Q_OBJECT
private slots:
    // Rows fold text by lowercasing, stripping accents, expanding ligatures, dropping punctuation
    // and symbols, turning apostrophe and hyphen variants into ASCII ' and -, and collapsing
    // whitespace.
    void norm_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // The curly apostrophe becomes ', the comma and "!" vanish with the spaces around them,
        // and É and ç lose their marks.
        QTest::newRow("accents punctuation apostrophe") << QStringLiteral("L’École, c'est ça !") << QStringLiteral("l'ecole c'est ca");
        QTest::newRow("hyphen kept") << QStringLiteral("Qu'est-ce") << QStringLiteral("qu'est-ce");
        QTest::newRow("ligatures") << QStringLiteral("Œuvre ÆTHER") << QStringLiteral("oeuvre aether");
        // A plain e followed by the combining acute U+0301 loses the mark as well, so the result
        // is the same as for a precomposed é.
        QTest::newRow("combining marks") << QStringLiteral("e\u0301te\u0301") << QStringLiteral("ete");
        // A comma inside a number is not kept but becomes a word break, so "3,5" folds to the two
        // words "3 5"; the compare row "a decimal needs its comma" depends on this.
        QTest::newRow("numbers with comma") << QStringLiteral("3,5") << QStringLiteral("3 5");
        QTest::newRow("guillemets and dashes") << QStringLiteral("« Oui » — non…") << QStringLiteral("oui non");
        // The emoji, a surrogate pair in UTF-16, is dropped whole and the two spaces around it
        // collapse into one.
        QTest::newRow("emoji surrogate") << QStringLiteral("ça 🎉 va") << QStringLiteral("ca va");
        // Whitespace alone folds to nothing; QString equality treats null and empty strings as
        // equal, so an empty result passes this row.
        QTest::newRow("blank") << QStringLiteral("  \t ") << QString();
        // U+02BC, the backtick, U+00B4 and U+2032 all fold to the ASCII apostrophe.
        QTest::newRow("other apostrophes") << QStringLiteral("l\u02BCa l`b l\u00B4c l\u2032d") << QStringLiteral("l'a l'b l'c l'd");
        // U+2010 and U+2011 fold to the ASCII hyphen, which norm keeps inside a word.
        QTest::newRow("typographic hyphens") << QStringLiteral("est\u2010ce peut\u2011etre") << QStringLiteral("est-ce peut-etre");
    }
    void norm() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        // The global-scope qualifier is needed because inside this class an unqualified norm would
        // find the slot of the same name.
        QCOMPARE(::norm(in), out);
    }

    // Rows give the score (percent of target words matched, rounded), one letter per written
    // target word, and for each word the count of letters lit by an unfinished heard word.
    void compare_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("oks");  // one letter per word: y heard, n not
        QTest::addColumn<QList<int>>("partials");
        // Three of four words match, so 3/4 = 75; the heard "crois" is the first five letters of
        // "croissant", so that word gets partial 5 while staying not ok.
        QTest::newRow("worked example") << "Je voudrais un croissant."
                                        << "je voudrais un crois" << 75 << "yyyn" << QList<int>{0, 0, 0, 5};
        // A target of spaces alone gives no marks and a score of 0.
        QTest::newRow("empty target") << "   "
                                      << "bonjour" << 0 << "" << QList<int>{};
        // Three words of punctuation alone are each marked ok, yet the score is 0, so such words
        // are marked but not counted toward the score.
        QTest::newRow("only punctuation") << "? — «"
                                          << "oui" << 0 << "yyy" << QList<int>{0, 0, 0};
        // With nothing heard, every word is marked not ok, with partial 0.
        QTest::newRow("nothing heard") << "Bonjour madame"
                                       << "" << 0 << "nn" << QList<int>{0, 0};
        QTest::newRow("accents and case") << "Très bien"
                                          << "tres BIEN" << 100 << "yy" << QList<int>{0, 0};
        // Heard words before and after the target do not lower the score.
        QTest::newRow("extra heard words") << "Bonjour"
                                           << "euh bonjour madame" << 100 << "y" << QList<int>{0};
        // Only "trois" matches in order, so 1/3 gives 33; the first target word "un" still takes
        // partial 2 from the last heard word "un", which that match did not use.
        QTest::newRow("order matters") << "un deux trois"
                                       << "trois deux un" << 33 << "nny" << QList<int>{2, 0, 0};
        // One of eight is 12.5 percent, which the expected score rounds up to 13.
        QTest::newRow("one of eight") << "a b c d e f g h"
                                      << "a" << 13 << "ynnnnnnn" << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
        // Each heard word serves one target word only, so a single "non" matches the first "non"
        // and leaves the second at 50.
        QTest::newRow("repeated word") << "non non"
                                       << "non" << 50 << "yn" << QList<int>{0, 0};
        // A heard word already used by a match lights no letters of the following word.
        QTest::newRow("no partial after a match") << "bonjour madame"
                                                  << "bonjour" << 50 << "yn" << QList<int>{0, 0};
        // The unused last heard word "ma" starts "madame", so it lights two letters; partials do
        // not raise the score, which stays at 50.
        QTest::newRow("partial") << "bonjour madame"
                                 << "bonjour ma" << 50 << "yn" << QList<int>{0, 2};
        // Because norm splits "3,5" into two words, the heard "3 5" is not taken as the written
        // decimal.
        QTest::newRow("a decimal needs its comma") << "3,5 euros"
                                                   << "3 5 euros" << 50 << "ny" << QList<int>{0, 0};
        QTest::newRow("curly apostrophe") << "C’est l’heure"
                                          << "c'est l'heure" << 100 << "yy" << QList<int>{0, 0};
        // The dash is a mark of its own and is ok; the score of 100 comes from the two real words.
        QTest::newRow("punctuation word between") << "Oui — merci"
                                                  << "oui merci" << 100 << "yyy" << QList<int>{0, 0, 0};
    }
    // The mark count is compared first, so the per-index reads of oks and partials below stay in
    // range.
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
            // "y" in the row means the word must be marked ok, any other letter means not ok.
            QCOMPARE(m.marks[i].ok, oks[i] == QLatin1Char('y'));
            QCOMPARE(m.marks[i].partial, partials[i]);
        }
    }

    // Said right, written another way on one side: each of these scores 100.
    void writtenOtherwise_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("heard");
        // Rows here need only a name and the two texts; the expected result, 100 with every word
        // ok, is the same for all.
        const auto row = [](const char* name, const QString& target, const QString& heard) { QTest::newRow(name) << target << heard; };
        // A number written in words on one side and in digits on the other must match, also for
        // compounds and "et" forms.
        row("digits for a number", "seize", "16");
        row("digits for a compound", "soixante-dix", "70");
        row("compound without its hyphen", "soixante-dix", "soixante dix");
        row("digits in the target", "70", "soixante dix");
        row("soixante et onze", "soixante et onze", "71");
        row("dix-sept", "dix-sept", "17");
        row("quatre-vingt-dix-neuf", "quatre-vingt-dix-neuf", "99");
        // Digit groups split by a space or a narrow no-break space (next row) read as one number,
        // so "2 500" is deux mille cinq cents.
        row("thousands apart", "deux mille cinq cents euros", "2 500 euros");
        row("thousands with a narrow space", "mille", "1\u202F000");
        row("a year", "en mille neuf cent quatre-vingt-dix", "en 1990");
        row("one written 1 for une", "J'ai une sœur.", "J'ai 1 sœur.");
        // "h" between digits stands for heures; glued forms like "10h30" and colon forms later
        // must match too.
        row("the hour", "Il est huit heures.", "Il est 8 h.");
        row("one o'clock", "Il est une heure.", "Il est 1 h.");
        // Minutes 30 and 15 match "et demie" and "et quart" as well as "trente" and "quinze".
        row("half past", "Il est dix heures et demie.", "Il est 10 h 30.");
        row("half past, glued", "Il est dix heures et demie.", "Il est 10h30.");
        row("quarter past", "Il est six heures et quart.", "Il est 6 h 15.");
        row("thirty said as such", "Il est dix heures trente.", "Il est 10 h 30.");
        row("hour and minutes in the target", "Le train part à 8 h 12.", "Le train part à huit heures douze.");
        row("on the hour", "à neuf heures", "à 9 h 00");
        row("minutes with a compound", "à vingt heures quarante-cinq", "à 20 h 45");
        // The currency signs € and $, spaced or glued, match the spoken "euros" and "dollars".
        row("a price", "Ça coûte vingt euros.", "Ça coûte 20 €.");
        row("a price glued", "Ça coûte vingt euros.", "Ça coûte 20€.");
        row("one euro", "un euro", "1 €");
        row("dollars", "dix dollars", "10 $");
        row("euros and cents", "trois euros cinquante", "3,50 €");
        // Ordinals with the endings er, re, e and ème match the spoken ordinal, compounds
        // included.
        row("first", "C'est le premier mai.", "C'est le 1er mai.");
        row("first, feminine", "la première fois", "la 1re fois");
        row("second", "le deuxième étage", "le 2e étage");
        row("ordinal of cinq", "le cinquième", "le 5e");
        row("ordinal of neuf", "le neuvième", "le 9e");
        row("ordinal of a compound", "le vingt et unième siècle", "le 21e siècle");
        row("ordinal of quatre-vingts", "le quatre-vingtième", "le 80e");
        row("ordinal with ème", "le troisième", "le 3ème");
        // A decimal comma in digits matches "virgule"; this relies on compareWords reading
        // numbers, since norm alone splits "3,5".
        row("a decimal", "Il mesure trois virgule cinq mètres.", "Il mesure 3,5 mètres.");
        row("a decimal on both sides", "Il mesure 3,5 mètres.", "Il mesure 3,5 mètres.");
        row("a decimal with a zero", "zéro virgule zéro cinq", "0,05");
        row("hyphen dropped", "Est-ce que tu viens ?", "Est ce que tu viens ?");
        row("hyphen dropped, apostrophe kept", "Qu'est-ce que c'est ?", "qu'est ce que c'est");
        row("aller-retour", "un aller-retour", "un aller retour");
        row("typographic hyphen", "peut\u2011être", "peut-être");
        // Abbreviated titles, with or without a stop, match the full spoken word.
        row("madame", "Bonjour, Madame Roux.", "Bonjour Mme Roux.");
        row("mademoiselle", "Merci, mademoiselle.", "Merci Mlle.");
        row("monsieur", "Bonjour monsieur Roux", "Bonjour M. Roux");
        row("docteur", "le docteur Martin", "le Dr Martin");
        row("docteur with a stop", "le docteur Martin", "le Dr. Martin");
        // No-break, narrow no-break and thin spaces separate words, and a "?" attached by one of
        // them is dropped.
        row("no-break spaces in the target", "Il\u00A0est\u00A0là.", "Il est là.");
        row("narrow and thin spaces", "Tu\u202Fviens\u2009?", "tu viens");
        row("comma between words", "Bonjour,Marie !", "Bonjour Marie");
        row("comma between words heard", "Bonjour Marie", "bonjour,marie");
        row("modifier apostrophe", "Aujourd'hui il pleut", "Aujourd\u02BChui il pleut");
        row("backtick and acute apostrophes", "C'est l'heure", "C`est l\u00B4heure");
        row("prime apostrophe", "j'arrive", "j\u2032arrive");
        row("lone dashes take no part", "Oui - non – peut-être", "oui non peut-être");
        // Colon times, leading zero or not, match the spoken hour and minutes, including "et
        // quart" and "et demie".
        row("a colon time", "Il est sept heures quinze.", "Il est 7:15.");
        row("a colon time said with et quart", "Il est sept heures et quart.", "Il est 7:15.");
        row("half past with a colon", "Le train part à huit heures et demie.", "Le train part à 8:30.");
        row("thirty with a colon", "à huit heures trente", "à 8:30");
        row("a colon time on the hour", "à neuf heures", "à 9:00");
        row("a colon time with a leading zero", "à sept heures cinq", "à 07:05");
        row("one o'clock with a colon", "à une heure dix", "à 1:10");
        row("an evening time with a colon", "à vingt heures quarante-cinq", "à 20:45");
        // A percent sign, spaced, glued or after a no-break space, matches "pour cent".
        row("a percentage", "cinquante pour cent", "50 %");
        row("a percentage glued", "cinquante pour cent des élèves", "50% des élèves");
        row("a percentage after a no-break space", "cent pour cent", "100\u00A0%");
        row("a decimal percentage", "deux virgule cinq pour cent", "2,5 %");
        // Unit abbreviations match the spoken units; below two, both the singular and the plural
        // spoken unit are accepted.
        row("kilometres", "Il habite à deux kilomètres.", "Il habite à 2 km.");
        row("kilos", "cinq kilos de pommes", "5 kg de pommes");
        row("kilogrammes", "cinq kilogrammes", "5 kg");
        row("one kilo", "un kilo", "1 kg");
        row("metres", "trois mètres", "3 m");
        row("metres glued", "trois mètres", "3m");
        row("centimetres", "dix centimètres", "10 cm");
        row("grams", "deux cents grammes", "200 g");
        row("litres", "deux litres d'eau", "2 l d'eau");
        row("minutes", "dans dix minutes", "dans 10 min");
        row("a decimal below two, singular", "un virgule cinq kilomètre", "1,5 km");
        row("a decimal below two, plural", "un virgule cinq kilomètres", "1,5 km");
        // °C, ° alone and the single sign U+2103 all match "degrés", with or without "Celsius".
        row("degrees", "Il fait vingt degrés.", "Il fait 20 °C.");
        row("degrees Celsius", "Il fait vingt degrés Celsius.", "Il fait 20 °C.");
        row("degrees glued", "vingt degrés", "20°C");
        row("degrees without the C", "vingt degrés", "20°");
        row("the degree Celsius sign", "vingt degrés Celsius", "20 \u2103");
        // Both the ASCII hyphen and U+2212 before digits match "moins".
        row("a negative number", "moins cinq", "-5");
        row("a minus sign", "moins cinq", "\u22125");
        row("a negative temperature", "Il fait moins cinq degrés.", "Il fait -5 °C.");
        row("a negative decimal", "moins zéro virgule cinq", "-0,5");
        // The spoken forms without the plural s (quatre-vingt, deux cent) are accepted for the
        // forms with it.
        row("quatre-vingt for quatre-vingts", "quatre-vingts", "quatre-vingt");
        row("deux cent for deux cents", "deux cents", "deux cent");
        row("quatre-vingt in a price", "Ça coûte quatre-vingts euros.", "Ça coûte quatre-vingt euros.");
        row("deux cent for the digits", "deux cent", "200");
        row("quatre-vingt for the digits", "quatre-vingt", "80");
    }
    void writtenOtherwise() {
        QFETCH(QString, target);
        QFETCH(QString, heard);
        const WordMatch m = compareWords(target, heard);
        // Every row must score exactly 100 and every mark must be ok; the failing word's text is
        // printed when one is not.
        QCOMPARE(m.score, 100);
        for (const WordMark& w : m.marks) QVERIFY2(w.ok, qPrintable(w.text));
        // Either side may carry the other writing.
        QCOMPARE(compareWords(heard, target).score, 100);
    }

    // Real mistakes stay mistakes, whatever the writing; each written word keeps its mark.
    // back: the marks with target and heard swapped, empty where the swap is no mistake
    // (the heard side then says all of the target and more).
    void realMistakes_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("oks");
        QTest::addColumn<QString>("back");
        // Each row gives the marks expected with the sides as written and, in back, with them
        // swapped.
        const auto row = [](const char* name, const QString& target, const QString& heard, const QString& oks, const QString& back) {
            QTest::newRow(name) << target << heard << oks << back;
        };
        // Digits and words do not rescue a different number: 17 is not seize either way.
        row("the wrong number", "seize", "17", "n", "n");
        row("a neighbour number", "soixante-dix", "60", "n", "");
        row("half a compound", "soixante-dix euros", "soixante euros", "ny", "");
        // One written word "71" gets one mark; swapped, the two words "soixante dix" are each
        // marked wrong.
        row("soixante et onze is not soixante-dix", "71", "soixante dix", "n", "nn");
        row("a missing word", "Il est huit heures.", "Il est 8.", "yyyn", "");
        row("the minutes left out", "Il est dix heures et demie.", "Il est 10 h.", "yyyynn", "");
        row("the minutes left out of digits", "Le train part à 8 h 12.", "Le train part à huit heures.", "yyyyyyn", "");
        // Swapped, the target "Il est dix heures et quart." has six marks and only "quart" is
        // wrong, since "dix heures" still matches 10 h.
        row("the wrong minutes", "Il est 10 h 30.", "Il est dix heures et quart.", "yyyyn", "yyyyyn");
        row("the wrong hour", "Il est huit heures.", "Il est 9 h.", "yyny", "yyny");
        row("the wrong price", "Ça coûte vingt euros.", "Ça coûte 30 €.", "yyny", "yyny");
        row("the wrong ordinal", "C'est le premier mai.", "C'est le 2e mai.", "yyny", "yyny");
        row("a decimal without its comma", "Il mesure 3,5 mètres.", "Il mesure trois cinq mètres.", "yyny", "");
        row("half of a hyphenated word", "Est-ce que tu viens ?", "est que tu viens", "nyyyy", "");
        row("madame is not mademoiselle", "Bonjour, Madame Roux.", "Bonjour Mlle Roux.", "yny", "yny");
        row("a lone m is no monsieur", "monsieur", "m", "n", "n");
        row("English", "Il est huit heures.", "It is eight o'clock.", "nnnn", "nnnn");
        row("English numbers", "seize", "sixteen", "n", "n");
        row("une is not un in words", "une pomme", "un pomme", "ny", "ny");
        row("the wrong gender of an article", "la maison", "le maison", "ny", "ny");
        row("a dropped ne", "Je ne parle pas anglais.", "Je parle pas anglais.", "ynyyy", "");
        row("the wrong person", "Nous allons au marché.", "Nous allez au marché.", "ynyy", "ynyy");
        row("the wrong grammatical number", "Les chats dorment.", "Le chat dort.", "nnn", "nnn");
        row("the wrong count", "Il a 3 ans.", "Il a quatre ans.", "yyny", "yyny");
        row("the wrong minutes of a colon time", "Il est 7:15.", "Il est sept heures vingt.", "yyn", "yyyyn");
        // The colon time "8:30" is one written word and is wrong as a whole; swapped, only "neuf"
        // is wrong and "heures et demie" still matches the 30 minutes.
        row("the wrong hour of a colon time", "Il est 8:30.", "Il est neuf heures et demie.", "yyn", "yynyyy");
        row("the minutes left out of a colon time", "Il est 7:15.", "Il est sept heures.", "yyn", "");
        row("a percentage without its pour cent", "50 %", "cinquante", "yn", "");
        row("the wrong unit", "Il habite à 2 km.", "Il habite à deux mètres.", "yyyyn", "yyyyn");
        row("grams are not kilos", "5 kg", "cinq grammes", "yn", "yn");
        // From two upward the spoken unit must be plural, so "trois mètre" leaves "3 m" wrong.
        row("a unit in the singular from two", "3 m", "trois mètre", "yn", "yn");
        row("the minus left out", "Il fait -5 °C.", "Il fait cinq degrés.", "yyny", "");
        row("the wrong negative number", "-5", "moins six", "n", "yn");
        row("quatre-vingts is not quatre-vingt-un", "quatre-vingt-un", "quatre-vingts", "n", "");
        row("deux cents is not trois cents", "deux cents euros", "trois cents euros", "nny", "nny");
        // A number heard as a longer one, its words all inside: in digits and in words, either way.
        row("quatre-vingts heard as 90", "quatre-vingts", "90", "n", "n");
        row("quatre-vingts heard as quatre-vingt-dix", "Il a quatre-vingts ans.", "Il a quatre-vingt-dix ans.", "yyny", "yyny");
        row("80 heard as quatre-vingt-dix", "Il a 80 ans.", "Il a quatre-vingt-dix ans.", "yyny", "yyny");
        row("vingt heard as 22", "vingt euros", "22 euros", "ny", "ny");
        row("cent heard as cent dix", "Ça coûte cent dollars.", "Ça coûte 110 $.", "yyny", "yyny");
        // Swapped, "2" and "000" are marked separately and both are wrong, giving nny.
        row("deux heard as deux mille", "deux personnes", "2 000 personnes", "ny", "nny");
        row("un heard as vingt et un", "J'ai un chat.", "J'ai vingt et un chats.", "ynn", "ynnnn");
        row("soixante heard as soixante et onze", "à soixante kilomètres", "à 71 km", "yny", "yny");
        row("the hour heard as a longer one", "Il est huit heures.", "Il est dix-huit heures.", "yyny", "yyny");
        // "3,55" is one written word, so the swapped check has a single wrong mark against the
        // three spoken words.
        row("a decimal heard as a longer one", "trois virgule cinq", "3,55", "nnn", "n");
    }
    void realMistakes() {
        QFETCH(QString, target);
        QFETCH(QString, heard);
        QFETCH(QString, oks);
        QFETCH(QString, back);
        // Every row must score below 100, have one mark per expected letter, and match each
        // letter; the word's text is printed on a mismatch.
        const auto check = [](const WordMatch& m, const QString& marks) {
            QVERIFY(m.score < 100);
            QCOMPARE(m.marks.size(), marks.size());
            for (qsizetype i = 0; i < m.marks.size(); ++i) QVERIFY2(m.marks[i].ok == (marks[i] == QLatin1Char('y')), qPrintable(m.marks[i].text));
        };
        check(compareWords(target, heard), oks);
        // An empty back means the swapped comparison is not a mistake and is not checked.
        if (!back.isEmpty()) check(compareWords(heard, target), back);
    }

    // One mark per word as the learner sees it, even where a time or a number spans words.
    void marksFollowTheWrittenWords() {
        // The no-break and narrow no-break spaces split the target into six written words: Il, y,
        // a, 2, 000 and "ans.".
        const WordMatch spaced = compareWords(QStringLiteral("Il\u00A0y a 2\u202F000 ans."), QStringLiteral("il y a deux mille"));
        QCOMPARE(spaced.marks.size(), 6);
        QCOMPARE(spaced.marks[3].text, QStringLiteral("2"));
        QCOMPARE(spaced.marks[4].text, QStringLiteral("000"));
        // "deux mille" lights both written digit groups, while "ans." is not heard.
        QVERIFY(spaced.marks[3].ok && spaced.marks[4].ok && !spaced.marks[5].ok);
        // Five of six words are ok: 5/6 is 83.3, which gives 83.
        QCOMPARE(spaced.score, 83);
        // A partial still lights the letters of the word being said.
        const WordMatch live = compareWords(QStringLiteral("Il est huit heures."), QStringLiteral("il est 8 heu"));
        // The unfinished heard "heu" lights three letters of "heures." even though the earlier
        // digit 8 matched the spoken "huit".
        QCOMPARE(live.marks[3].partial, 3);
        // Three of four words are ok, so the score is 75 and the partial adds nothing.
        QCOMPARE(live.score, 75);
    }

    void marksKeepTheWrittenWord() {
        // Runs of spaces and a tab still give one mark per word, and each mark keeps its written
        // text, punctuation included.
        const WordMatch m = compareWords(QStringLiteral("  Je  voudrais\tun croissant. "), QStringLiteral("je"));
        QCOMPARE(m.marks.size(), 4);
        QCOMPARE(m.marks[3].text, QStringLiteral("croissant."));
    }
};

PM_TEST_GUILESS_MAIN(TestMatch)
#include "tst_match.moc"
