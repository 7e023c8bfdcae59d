// Glosses: batched and cached requests to the stand-in server, the gloss view, and the
// live word colouring.

#include "app/base/api.h"
#include "app/ui/kit/text.h"
#include "app/ui/speech/meaning.h"
#include "app/session/french.h"
#include "app/session/state.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"

#include <QTest>
#include <QVBoxLayout>

// Tests run against a local TestServer: requests go through the Meanings cache and batching, the
// Meaning view and LiveWords, and the server's request log is read to count what was sent.
class TestMeanings : public QObject {
    Q_OBJECT
    TestServer server;
    // The token of one account created in initTestCase, set on the Api again before each test.
    QString token;
    // Incremented by init before each test, so fresh gives every test texts of its own.
    int round = 0;

    // Maps each name passed to fresh to its id within the round recorded in freshRound.
    QHash<QString, int> freshIds;
    int freshRound = 0;

    // Texts never asked before in this run, so the process-wide cache holds none of them:
    // French numbers, which the stand-in glosses by rule, one per name and round.
    QString fresh(const QString& name) {
        // On the first call of a new round, ids start again from zero.
        if (freshRound != round) {
            freshIds.clear();
            freshRound = round;
        }
        const auto it = freshIds.constFind(name);
        // A known name keeps its id, so calling fresh again with the same name in the same test
        // returns the same text; a new name gets the next id, its map size.
        const int id = it != freshIds.constEnd() ? *it : int(freshIds.size());
        freshIds.insert(name, id);
        // For example, the third new name in round 3 has id 2 and gives numberFr(103002); texts
        // stay apart between rounds as long as a round uses fewer than 1000 names.
        return numberFr(100000 + round * 1000 + id);
    }
    // The stand-in's gloss of a text, asked apart (after the log has been read).
    QString standInGloss(const QString& text) {
        // This request is logged like any other, which is why callers read batches() before
        // calling it.
        const auto a = server.call(QStringLiteral("POST"), QStringLiteral("/api/meaning"), Json{{"texts", Json::array({ss(text)})}}, token);
        return qs(a.json["meanings"][0].get<std::string>());
    }
    std::vector<Json> batches() {
        std::vector<Json> out;
        // In log order, the texts array of each POST to /api/meaning, one entry per batch sent.
        for (const Json& r : server.requests(QStringLiteral("/api/meaning"), QStringLiteral("POST"))) out.push_back(r["body"]["texts"]);
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        // Created once for the whole run; init sets it on the Api before every test.
        token = server.accountToken(Json::object());
    }
    void init() {
        // A new round gives this test fresh texts the cache has never seen.
        ++round;
        harness::installFakes();
        Api::I().setBase(server.origin());
        harness::run(Api::I().setToken(token));
        // Every test starts with English as the user's language, which keyFor puts in each key.
        App::I().setUser(Json{{"lang", "en"}});
        server.clearFaults();
        // Faults and the log are cleared so each test sees only its own requests.
        server.clearLog();
    }

    // Rows show the key as language, "|" and trimmed text, with "en" when the user has no
    // language.
    void keys_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("english") << "en"
                                 << "Bonjour"
                                 << "en|Bonjour";
        QTest::newRow("trimmed") << "en"
                                 << "  Bonjour \n"
                                 << "en|Bonjour";
        QTest::newRow("other language") << "es"
                                        << "Bonjour"
                                        << "es|Bonjour";
        QTest::newRow("no language") << ""
                                     << "Merci"
                                     << "en|Merci";
    }
    void keys() {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QString, key);
        // An empty language in the row means a user object with no "lang" at all.
        App::I().setUser(lang.isEmpty() ? Json::object() : Json{{"lang", ss(lang)}});
        QCOMPARE(Meanings::keyFor(text), key);
    }

    void batchesOfFortyThirtyMsApart() {
        // Answers are stored by ask order, so each reply can be checked against the gloss of its
        // own text.
        QStringList answers(100);
        int answered = 0;
        for (int i = 0; i < 100; ++i) {
            const QString t = fresh(QStringLiteral("phrase %1").arg(i));
            Meanings::ask(Meanings::keyFor(t), t, [&answers, &answered, i](const QString& g) {
                answers[i] = g;
                ++answered;
            });
        }
        // QTRY_COMPARE keeps the event loop running until all 100 callbacks have run or its
        // timeout ends.
        QTRY_COMPARE(answered, 100);
        const auto sent = batches();
        // One hundred asks go out as batches of 40, 40 and 20.
        QCOMPARE(sent.size(), size_t(3));
        QCOMPARE(sent[0].size(), size_t(40));
        QCOMPARE(sent[1].size(), size_t(40));
        QCOMPARE(sent[2].size(), size_t(20));
        QCOMPARE(qs(sent[0][0].get<std::string>()), fresh(QStringLiteral("phrase 0")));
        // Texts keep their ask order: the last batch starts at 80, so its entry 19 is phrase 99.
        QCOMPARE(qs(sent[2][19].get<std::string>()), fresh(QStringLiteral("phrase 99")));
        const QString gloss41 = standInGloss(fresh(QStringLiteral("phrase 41")));
        QVERIFY(!gloss41.isEmpty());
        // Phrase 41 is the second text of the second batch, and its callback receives that text's
        // gloss and no other.
        QCOMPARE(answers[41], gloss41);  // the stand-in's gloss
        // Once answered, the gloss is held in the cache under the text's key.
        QCOMPARE(Meanings::cached(Meanings::keyFor(fresh(QStringLiteral("phrase 99")))), std::optional<QString>(standInGloss(fresh(QStringLiteral("phrase 99")))));
    }

    void oneKeyOneRequest() {
        const QString t = fresh(QStringLiteral("Merci"));
        QStringList got;
        // Three asks for one key before any answer arrives.
        for (int i = 0; i < 3; ++i) Meanings::ask(Meanings::keyFor(t), t, [&got](const QString& g) { got << g; });
        QTRY_COMPARE(got.size(), 3);
        const auto sent = batches();
        QCOMPARE(sent.size(), size_t(1));
        // They share one batch holding the text once, yet all three callbacks get the gloss.
        QCOMPARE(sent[0].size(), size_t(1));
        QCOMPARE(got, QStringList(3, standInGloss(t)));
        QVERIFY(!got[0].isEmpty());
    }

    void theLanguageIsInTheKeyOnly() {
        const QString t = fresh(QStringLiteral("Salut"));
        int answered = 0;
        Meanings::ask(Meanings::keyFor(t), t, [&answered](const QString&) { ++answered; });
        QTRY_COMPARE(answered, 1);
        // Switching the user's language changes keyFor's result, so the same text misses the
        // cache.
        App::I().setUser(Json{{"lang", "es"}});
        QVERIFY(!Meanings::cached(Meanings::keyFor(t)));
        Meanings::ask(Meanings::keyFor(t), t, [&answered](const QString&) { ++answered; });
        QTRY_COMPARE(answered, 2);
        const auto sent = batches();
        QCOMPARE(sent.size(), size_t(2));
        // The second request has the same body as the first would; only the cache key differs by
        // language.
        QCOMPARE(sent[1].dump(), Json::array({ss(t)}).dump());  // the request carries only the texts
        QVERIFY(Meanings::cached(QStringLiteral("en|") + t));
        // Both keys now hold a gloss, one per language.
        QVERIFY(Meanings::cached(QStringLiteral("es|") + t));
    }

    void badReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("glosses");
        // When fewer glosses come back than texts sent, the texts left over get an empty gloss.
        QTest::newRow("fewer glosses") << 200 << R"({"meanings":["un"]})" << QStringList{"un", "", ""};
        // A number is turned into its text and null becomes empty, by position.
        QTest::newRow("text forms") << 200 << R"({"meanings":[7,null,"trois"]})" << QStringList{"7", "", "trois"};
        // A body that is not an object holding a list of meanings, or a failing status, gives
        // every text an empty gloss.
        QTest::newRow("not a list") << 200 << R"({"meanings":"un"})" << QStringList{"", "", ""};
        QTest::newRow("not an object") << 200 << R"(["un","deux","trois"])" << QStringList{"", "", ""};
        QTest::newRow("server failure") << 500 << R"({"message":"no"})" << QStringList{"", "", ""};
    }
    void badReplies() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QStringList, glosses);
        // The fault replaces the next request's reply only, with the given status and body.
        server.fault(QStringLiteral("/api/meaning"), Json{{"status", status}, {"body", ss(body)}, {"times", 1}});
        QStringList got(3);
        int answered = 0;
        QStringList keys;
        for (int i = 0; i < 3; ++i) {
            const QString t = fresh(QStringLiteral("mot %1").arg(i));
            keys << Meanings::keyFor(t);
            Meanings::ask(keys.last(), t, [&got, &answered, i](const QString& g) {
                got[i] = g;
                ++answered;
            });
        }
        // Every callback still runs, even when the reply is unusable.
        QTRY_COMPARE(answered, 3);
        QCOMPARE(got, glosses);
        // Only non-empty glosses are kept; an empty one is asked again next time.
        for (int i = 0; i < 3; ++i) QCOMPARE(Meanings::cached(keys[i]).has_value(), !glosses[i].isEmpty());
        // Within this round, fresh returns the same text for "mot 2", so this is the third text
        // again.
        const QString again = fresh(QStringLiteral("mot 2"));
        Meanings::ask(keys[2], again, [&answered](const QString&) { ++answered; });
        QTRY_COMPARE(answered, 4);
        QCOMPARE(batches().size(), size_t(2));
    }

    // ---- the gloss view ----

    void blankTextShowsAndAsksNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << " \t ";
    }
    void blankTextShowsAndAsksNothing() {
        QFETCH(QString, text);
        QWidget host;
        Meaning m({.text = text}, &host);
        // The wait leaves time for any request to be sent before the log is checked.
        QTest::qWait(100);
        QVERIFY(m.isHidden());
        QCOMPARE(m.shown(), QString());
        QVERIFY(batches().empty());
    }

    // The stand-in gives no gloss for a text it cannot gloss: the view shows nothing, takes
    // no space, and the text is asked again next time.
    void anUnglossedTextShowsNothing() {
        // The round number makes this text new to the cache in every test.
        const QString t = QStringLiteral("Zorglub %1 qwx").arg(round);
        QWidget host;
        Meaning m({.text = t}, &host);
        QTRY_COMPARE(batches().size(), size_t(1));
        // After the request is logged, the short wait lets its reply reach the view.
        QTest::qWait(60);
        QVERIFY(m.isHidden());
        QCOMPARE(m.shown(), QString());
        QVERIFY(!Meanings::cached(Meanings::keyFor(t)));
    }

    void givenGlossWinsOverTheCache() {
        // A view with no parent fetches the gloss of "Bonjour" and fills the cache; QTRY_COMPARE
        // waits until it shows.
        Meaning first({.text = QStringLiteral("Bonjour")});
        QTRY_COMPARE(first.shown(), QStringLiteral("Hello"));
        // Clearing the log here means the final check sees only requests made by the later views.
        server.clearLog();
        QWidget host;
        Meaning m({.text = QStringLiteral("Bonjour"), .meaning = QStringLiteral("Good day")}, &host);
        QCOMPARE(m.shown(), QStringLiteral("Good day"));
        // isHidden is false even though host is never shown: the view was not hidden on purpose,
        // as it is for a blank text.
        QVERIFY(!m.isHidden());
        Meaning cachedView({.text = QStringLiteral(" Bonjour ")});
        // keyFor trims the spaces, so this view hits the same cache entry as the first.
        QCOMPARE(cachedView.shown(), QStringLiteral("Hello"));  // from the cache, at once
        QTest::qWait(60);
        // Neither the given gloss nor the cached one sends a request.
        QVERIFY(batches().empty());
    }

    // A gloss known when the view is made (given, or in the cache) before it is put in its
    // page opens no window of its own: it shows with the page.
    void aKnownGlossWaitsForItsPage() {
        Meaning first({.text = QStringLiteral("Bonjour")});
        QTRY_COMPARE(first.shown(), QStringLiteral("Hello"));
        // First with no given gloss, so the cached one shows, then with a gloss given.
        for (const QString& given : {QString(), QStringLiteral("Good day")}) {
            QWidget page;
            auto* m = new Meaning({.text = QStringLiteral("Bonjour"), .meaning = given});
            QCOMPARE(m->shown(), given.isEmpty() ? QStringLiteral("Hello") : given);
            QVERIFY(!m->isVisible());
            // No native window was created for the parentless view while its gloss was set.
            QVERIFY(!m->windowHandle());
            auto* l = new QVBoxLayout(&page);
            // The layout makes the view a child of page, which deletes it when page goes out of
            // scope at the end of the pass.
            l->addWidget(m);
            page.show();
            QVERIFY(m->isVisible());
        }
    }

    void twoViewsShareOneRequest() {
        const QString t = fresh(QStringLiteral("Bonne nuit"));
        // Both views ask for the same new text before either answer arrives.
        Meaning a({.text = t});
        Meaning b({.text = t});
        QTRY_VERIFY(!a.shown().isEmpty());
        QTRY_VERIFY(!b.shown().isEmpty());
        const auto sent = batches();
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].size(), size_t(1));
        QCOMPARE(a.shown(), standInGloss(t));
        QCOMPARE(b.shown(), a.shown());
    }

    void aChangedTextIgnoresTheOldAnswer() {
        const QString old = fresh(QStringLiteral("Ancien"));
        const QString now = fresh(QStringLiteral("Nouveau"));
        // The next reply is delayed by 300 ms, for one request only.
        server.fault(QStringLiteral("/api/meaning"), Json{{"delay_ms", 300}, {"times", 1}});
        const size_t asked = batches().size();
        Meaning m({.text = old});
        // The text is changed only after the old request has been logged.
        QTRY_VERIFY(batches().size() > asked);  // the old text is on its way
        // The request for the new text gets no delay, since the fault was used up.
        m.setText(now);
        const QString nowGloss = standInGloss(now);
        const QString oldGloss = standInGloss(old);
        // The two glosses must differ, or the test could not tell which answer is shown.
        QVERIFY(!nowGloss.isEmpty() && nowGloss != oldGloss);
        QTRY_COMPARE(m.shown(), nowGloss);
        // 400 ms is past the 300 ms delay, so the old answer has arrived by the next check.
        QTest::qWait(400);  // the old answer arrives and is ignored
        QCOMPARE(m.shown(), nowGloss);
    }

    // The conversation sets a line, then the gloss it came with: the lookup the line started
    // must not replace that gloss when it answers later.
    void aGlossGivenAfterTheTextWinsOverTheLateAnswer() {
        const QString t = fresh(QStringLiteral("Je voudrais un croissant"));
        server.fault(QStringLiteral("/api/meaning"), Json{{"delay_ms", 300}, {"times", 1}});
        const size_t asked = batches().size();
        Meaning m({.text = t});
        QTRY_VERIFY(batches().size() > asked);  // the lookup is on its way
        // The gloss is given while the lookup started by the text is still delayed.
        m.setMeaning(QStringLiteral("I would like a croissant"));
        QCOMPARE(m.shown(), QStringLiteral("I would like a croissant"));
        // The 400 ms wait outlasts the 300 ms delay, so the late answer has been handled.
        QTest::qWait(400);  // the lookup answers
        QCOMPARE(m.shown(), QStringLiteral("I would like a croissant"));
    }

    void glossesArePlainText() {
        // The reply's gloss holds markup and an entity.
        server.fault(QStringLiteral("/api/meaning"), Json{{"status", 200}, {"body", R"({"meanings":["<b>bold</b> &amp;"]})"}, {"times", 1}});
        Meaning m({.text = fresh(QStringLiteral("Gras"))});
        QTRY_COMPARE(m.shown(), QStringLiteral("<b>bold</b> &amp;"));
        // The inner PmText named meaningText holds the same literal characters, neither rendered
        // nor decoded.
        QCOMPARE(m.findChild<PmText*>(QStringLiteral("meaningText"))->text(), QStringLiteral("<b>bold</b> &amp;"));
    }

    // ---- live word colouring ----

    void liveWords_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QStringList>("runs");  // "text|colour" with g(reen), a(mber), f(aint)
        // Spaces stay with the run before them, and the letters a partial has not reached yet form
        // a run of their own.
        QTest::newRow("cut short") << "Je voudrais un croissant."
                                   << "je voudrais un crois" << QStringList{"Je |g", "voudrais |g", "un |g", "crois|a", "sant.|f"};
        QTest::newRow("nothing yet") << "Bonjour madame"
                                     << "" << QStringList{"Bonjour |f", "madame|f"};
        // The leading « is lit along with the three letters "bon".
        QTest::newRow("quotation mark") << "«Bonjour» madame"
                                        << "bon" << QStringList{"«Bon|a", "jour» |f", "madame|f"};
        // "no" lights two letters of "non" and leaves the last one faint.
        QTest::newRow("whole word lit") << "oui non"
                                        << "oui no" << QStringList{"oui |g", "no|a", "n|f"};
        // The angle brackets are kept as text in the run.
        QTest::newRow("markup is text") << "<oui>"
                                        << "oui" << QStringList{"<oui>|g"};
    }
    void liveWords() {
        QFETCH(QString, target);
        QFETCH(QString, heard);
        QFETCH(QStringList, runs);
        QStringList got;
        for (const auto& r : LiveWords::runs(target, heard)) {
            // A colour other than the three expected gives "?", which matches no expected run, so
            // the comparison fails.
            const QChar c = r.color == Pm::green            ? QLatin1Char('g')
                            : r.color == Pm::amber          ? QLatin1Char('a')
                            : r.color.rgba() == 0x521B1437u ? QLatin1Char('f')
                                                            : QLatin1Char('?');
            got << r.text + QLatin1Char('|') + c;
        }
        QCOMPARE(got, runs);
        LiveWords view(target, heard, 22, Qt::AlignHCenter);
        // The view's plain text is the target with its whitespace collapsed, so no run drops or
        // adds characters.
        QCOMPARE(view.plainText(), target.simplified());
    }

    void litPart_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("p");
        QTest::addColumn<QString>("lit");
        // Three letters of "«Bonjour" include the leading « before them.
        QTest::newRow("three of Bonjour") << "«Bonjour" << 3 << "«Bon";
        // Asking for more letters than the word holds returns the whole word, punctuation
        // included.
        QTest::newRow("more than it holds") << "oui." << 9 << "oui.";
        // Each e and its combining acute count as one letter, so two letters end after the t.
        QTest::newRow("accent as one character") << QStringLiteral("e\u0301te\u0301") << 2 << QStringLiteral("e\u0301t");
        // The digits 3 and 5 are counted and the comma between them is kept.
        QTest::newRow("digits count") << "3,5" << 2 << "3,5";
    }
    void litPart() {
        QFETCH(QString, word);
        QFETCH(int, p);
        QFETCH(QString, lit);
        QCOMPARE(LiveWords::litPart(word, p), lit);
    }
};

PM_TEST_MAIN(TestMeanings)
#include "tst_meanings.moc"
