// Spell it: tidying, accent folding and the verdicts; points and their display; the
// automatic play and its cancelling; the slow rate; accent keys over a selection; audio
// that is not a text.

#include "app/screens/games/dictation/dictation.h"
#include "app/screens/games/play_timer.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/runs_text.h"
#include "tests/games/game_driver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

using namespace kit;

using namespace gametest;

namespace {

// Builds one dictation item as a JSON map: "fr" is the sentence and "meaning" is a fixed gloss.
// "audio" is set only when a non-null value is passed, so items made with the default carry no
// audio key at all. The automatic-play tests rely on that to hear the sentence spoken by the
// voice.
Json dictationItem(const std::string& fr, Json audio = Json()) {
    Json i = Json::object();
    i["fr"] = fr;
    i["meaning"] = "gloss";
    if (!audio.is_null()) i["audio"] = std::move(audio);
    return i;
}

}  // namespace

// Each test opens a fresh DictationPlay. init starts a new session and resets the voice speed, and
// cleanup drops the navigator that shows the page.
class TestDictation : public QObject {
    Q_OBJECT
    TestServer server_;
    // The fakes that startSession hands back. Tests read the spoken sentences from fakes_.speech,
    // and the made players with their rates and sources from fakes_.players.
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;
    // A QPointer, so that once the navigator is dropped the test can see that the play went with
    // it instead of holding a dangling pointer.
    QPointer<DictationPlay> play_;

    // Wraps the play in a plain page with a vertical layout and an empty finish callback, then
    // shows it through show(). Assigning nav_ releases the navigator of any earlier open in the
    // same test, as fourSentences does with its repeated opens.
    DictationPlay* open(std::vector<Json> items) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        play_ = new DictationPlay(std::move(items), [] {});
        l->addWidget(play_);
        nav_ = show(page);
        return play_;
    }
    // Sets the text directly, with no key events, then taps the main button. While no verdict is
    // shown, that tap checks the answer.
    void type(const QString& text) {
        play_->answerField()->setText(text);
        play_->mainButton()->tap();
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        fakes_ = startSession(server_);
        // Reset before every test because slowly sets other speeds per row; without this, the rows
        // after it would run at whatever speed the last row left.
        Voice::I().setSpeed(0.75);
    }
    void cleanup() { nav_.reset(); }

    // tidy lowercases the text and folds the curly apostrophes and the backtick to a straight
    // apostrophe. It drops punctuation such as guillemets, ellipsis, quotes, "?", "." and ";",
    // expands œ and æ to two letters, and collapses every kind of blank to one space, trimmed.
    // bare does the same and also strips the accents: "ÿ" becomes "y" and "où" becomes "ou".
    void tidyAndBare_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tidy");
        QTest::addColumn<QString>("bare");
        QTest::newRow("question") << "Où est la gare ?"
                                  << "où est la gare"
                                  << "ou est la gare";
        QTest::newRow("curly apostrophes") << "C’est l’été."
                                           << "c'est l'été"
                                           << "c'est l'ete";
        QTest::newRow("backtick") << "J`ai"
                                  << "j'ai"
                                  << "j'ai";
        QTest::newRow("guillemets, ellipsis, quotes") << "« Bon… » dit-il, \"oui\" !"
                                                      << "bon dit-il oui"
                                                      << "bon dit-il oui";
        // The left single quotation mark is not one of the folded apostrophes, so it survives both
        // forms unchanged.
        QTest::newRow("left single quote kept") << "l‘eau"
                                                << "l‘eau"
                                                << "l‘eau";
        // "Œuvre" is lowercased and expanded to "oeuvre", and the comma after "cœur" is dropped.
        QTest::newRow("œ and æ are their two letters") << "Le cœur, l'ex æquo, Œuvre"
                                                       << "le coeur l'ex aequo oeuvre"
                                                       << "le coeur l'ex aequo oeuvre";
        QTest::newRow("ÿ and the rest") << "L'Haÿ-les-Roses, ça, où, île, hôte, Noël"
                                        << "l'haÿ-les-roses ça où île hôte noël"
                                        << "l'hay-les-roses ca ou ile hote noel";
        // The tab and the runs of spaces become single spaces, the lone ";" goes, and the ends are
        // trimmed.
        QTest::newRow("blanks") << "  Il   fait\tbeau ;  "
                                << "il fait beau"
                                << "il fait beau";
        // French typography: no-break spaces before "?", "!", ":" and inside guillemets.
        QTest::newRow("narrow no-break space") << QStringLiteral("Où est la gare\u202F?") << "où est la gare"
                                               << "ou est la gare";
        QTest::newRow("no-break space") << QStringLiteral("Bonjour\u00A0: ça\u00A0va") << "bonjour ça va"
                                        << "bonjour ca va";
        // Thin (U+2009), em (U+2003) and ideographic (U+3000) spaces all count as blanks; the
        // guillemets around them go.
        QTest::newRow("thin and other spaces") << QStringLiteral("«\u2009oui\u2009»\u2003non\u3000si") << "oui non si"
                                               << "oui non si";
    }
    void tidyAndBare() {
        QFETCH(QString, text);
        QFETCH(QString, tidy);
        QFETCH(QString, bare);
        QCOMPARE(DictationPlay::tidy(text), tidy);
        QCOMPARE(DictationPlay::bare(text), bare);
    }

    // Note the argument order in verdicts: verdictFor takes the answer first, then the model. The
    // rows bear out three outcomes. Equal tidy forms give "perfect", for example "le coeur"
    // against "Le cœur". Equal forms only once accents are stripped give "accents", for example
    // "ou" against "Où". Anything else gives "wrong".
    void verdicts_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("où without accent") << "Où est la gare ?"
                                           << "ou est la gare"
                                           << "accents";
        QTest::newRow("straight apostrophes") << "C’est l’été."
                                              << "c'est l'été"
                                              << "perfect";
        QTest::newRow("coeur is cœur") << "Le cœur"
                                       << "le coeur"
                                       << "perfect";
        QTest::newRow("cœur is coeur") << "Le coeur"
                                       << "le cœur"
                                       << "perfect";
        QTest::newRow("ex aequo") << "Ex æquo"
                                  << "ex aequo"
                                  << "perfect";
        // "soeur" matches "sœur" through the œ folding, but "la" for "là" is an accent slip, so
        // the verdict is "accents" rather than "perfect".
        QTest::newRow("soeur without its accent elsewhere") << "Ma sœur est là."
                                                            << "ma soeur est la"
                                                            << "accents";
        QTest::newRow("no-break space before ?") << QStringLiteral("Où est la gare\u202F?") << "Où est la gare ?"
                                                 << "perfect";
        QTest::newRow("typed no-break space") << "Ça va ?" << QStringLiteral("ça\u00A0va") << "perfect";
        // Even with accents stripped, "le ceur" differs from "le coeur", so this is a real
        // misspelling.
        QTest::newRow("ceur") << "Le cœur"
                              << "le ceur"
                              << "wrong";
        // tidy keeps the hyphen, so a space in its place changes the text itself, not only its
        // accents.
        QTest::newRow("hyphen stays") << "Est-ce que"
                                      << "est ce que"
                                      << "wrong";
        QTest::newRow("case and spaces") << "Aujourd’hui, il fait beau."
                                         << "AUJOURD'HUI  il fait beau"
                                         << "perfect";
        QTest::newRow("ça") << "Ça va."
                            << "ca va"
                            << "accents";
    }
    void verdicts() {
        QFETCH(QString, model);
        QFETCH(QString, answer);
        QFETCH(QString, verdict);
        QCOMPARE(DictationPlay::verdictFor(answer, model), verdict);
    }

    // Position by position: one letter missing turns the rest red.
    void letterComparison() {
        // letters(answer, model) gives one flag per character of the tidied model, compared at the
        // same position. "La gare" has 7 characters; the answer's missing final "e" leaves the
        // last flag false. For "Le cœur", tidied to "le coeur" (8 characters), "le cur" matches
        // "le c". Its "u" then meets "o" and "r" meets "e", and the last two have nothing
        // opposite, so four flags come out false.
        QCOMPARE(DictationPlay::letters("la gar", "La gare"), (QVector<bool>{true, true, true, true, true, true, false}));
        QCOMPARE(DictationPlay::letters("le cur", "Le cœur"), (QVector<bool>{true, true, true, true, false, false, false, false}));
        // "soeur" for "sœur" lines up letter for letter: only the real slip is red.
        QCOMPARE(DictationPlay::letters("ma soeur est la", "Ma sœur est là."),
                 (QVector<bool>{true, true, true, true, true, true, true, true, true, true, true, true, true, true, false}));
        // After a check with an accent slip, the comparison shows the model in its tidied form,
        // cut into runs of the same colour.
        open({dictationItem("Où est la gare ?")});
        type("ou est la gare");
        auto* compare = shown<RunsText>(play_, "comparison");
        QVERIFY(compare);
        QCOMPARE(compare->plainText(), QStringLiteral("où est la gare"));
        // The three runs are "o", then "ù" marked red because the answer had "u", then " est la
        // gare".
        QCOMPARE(compare->runs().size(), 3);  // "o" right, "ù" wrong, the rest right
        QCOMPARE(compare->runs()[1].text, QStringLiteral("ù"));
        QCOMPARE(compare->runs()[1].color, Pm::red);
        QCOMPARE(textOf(play_, "headline"), QStringLiteral("👍 Right letters. Watch the accents."));
    }

    // Whole numbers show with no decimals and the half point keeps one decimal.
    void points() {
        QCOMPARE(DictationPlay::pointsText(3), QStringLiteral("3"));
        QCOMPARE(DictationPlay::pointsText(2.5), QStringLiteral("2.5"));
        QCOMPARE(DictationPlay::pointsText(0), QStringLiteral("0"));
    }

    // An accents verdict is worth half a point. In the first row the answers give perfect,
    // accents, wrong and perfect: 1 + 0.5 + 0 + 1 = 2.5 of 4. That is 62.5 percent, posted as 63.
    // Four perfect answers post 100. The two rows also expect different result emoji.
    void fourSentences_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("emoji");
        QTest::newRow("perfect, accents, wrong, perfect") << QStringList{"Ma sœur a un chat.", "ou est la gare", "xyz", "c'est l'été"} << 63 << "2.5 of 4"
                                                          << "👏";
        QTest::newRow("four perfect") << QStringList{"ma sœur a un chat", "où est la gare ?", "Il fait beau", "C'est l'été !"} << 100 << "4 of 4"
                                      << "✏️";
    }
    void fourSentences() {
        QFETCH(QStringList, answers);
        QFETCH(int, score);
        QFETCH(QString, row);
        QFETCH(QString, emoji);
        open({dictationItem("Ma sœur a un chat."), dictationItem("Où est la gare ?"), dictationItem("Il fait beau."), dictationItem("C’est l’été.")});
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(play_->mainButton()->label(), QStringLiteral("Check"));
            // With a blank field the main button has no tap, and check() called directly does
            // nothing, whether the field is empty or holds only spaces.
            QVERIFY(!play_->mainButton()->hasTap());  // a blank answer cannot be checked
            play_->check();
            QVERIFY(!play_->verdict());
            play_->answerField()->setText(QStringLiteral("   "));
            play_->check();
            QVERIFY(!play_->verdict());
            type(answers[i]);
            QVERIFY(play_->verdict());
            // Once checked, the field is disabled and the main button turns into "Next", or "See
            // my score" on the last sentence.
            QVERIFY(!play_->answerField()->isEnabled());
            QCOMPARE(play_->mainButton()->label(), i < 3 ? QStringLiteral("Next") : QStringLiteral("See my score"));
            const double before = play_->points();
            // The check is guarded per sentence: calling it again must not add the points twice.
            play_->check();  // a second check of the same sentence does nothing
            QCOMPARE(play_->points(), before);
            // This tap moves on to the next sentence, or after the fourth it ends the play.
            play_->mainButton()->tap();
        }
        QVERIFY(play_->isOver());
        // The score is posted asynchronously, so the test waits for it. Exactly one post is
        // expected for the whole play.
        QVERIFY(QTest::qWaitFor([&] { return posted(server_, "dictation").size() == 1; }, 5000));
        QCOMPARE(posted(server_, "dictation").front(), qint64(score));
        QCOMPARE(rowValue(play_, QStringLiteral("✏️  Points")), row);
        QCOMPARE(resultEmoji(play_), emoji);
    }

    // The automatic play starts 350 ms after opening and after each "Next"; closing cancels it.
    void automaticPlay() {
        // The automatic play is armed as soon as the play opens, with the interval kAutoPlayMs.
        // fire() runs it at once so the test does not wait for the interval.
        open({dictationItem("Je vais à la boulangerie."), dictationItem("Où est la gare ?")});
        QVERIFY(play_->playTimer()->pending());
        QCOMPARE(play_->playTimer()->interval(), DictationPlay::kAutoPlayMs);
        play_->playTimer()->fire();
        QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->spoken.size() == 1; }, 2000));
        QCOMPARE(fakes_.speech->spoken.first(), QStringLiteral("Je vais à la boulangerie."));
        // Any answer gives a verdict, so the tap that follows is "Next", which arms the timer
        // again for the second sentence.
        type("je vais");
        play_->mainButton()->tap();  // Next
        QVERIFY(play_->playTimer()->pending());
        QPointer<PlayTimer> timer = play_->playTimer();
        // Dropping the navigator destroys the play and its armed timer, as the null QPointer
        // shows. Fifty milliseconds later the second sentence has still not been spoken.
        nav_.reset();
        QVERIFY(!timer);
        QTest::qWait(50);
        QCOMPARE(fakes_.speech->spoken.size(), 1);
    }

    void slowly_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("rate");
        // The three rows fix slowRate's mapping from the learner's speed to the player's rate at
        // these points; the test then checks that the same rate reaches a real player.
        QTest::newRow("0.75") << 0.75 << 0.55;
        QTest::newRow("0.6") << 0.6 << 0.5;
        QTest::newRow("1.2") << 1.2 << 1.0;
    }
    void slowly() {
        QFETCH(double, speed);
        QFETCH(double, rate);
        QCOMPARE(DictationPlay::slowRate(speed), rate);
        // Through the button, with server audio: the player gets the slow rate.
        Voice::I().setSpeed(speed);
        open({dictationItem("Ma sœur a un chat.", "/audio/x.mp3")});
        // The automatic play is cancelled so that the only audio request comes from the "slowly"
        // button. The wait then looks for the last made player to have received a rate.
        play_->playTimer()->cancel();
        QVERIFY(tap(play_, "slowly"));
        QVERIFY(QTest::qWaitFor([&] { return !fakes_.players->made.isEmpty() && fakes_.players->made.last() && !fakes_.players->made.last()->rates.isEmpty(); }, 2000));
        QCOMPARE(fakes_.players->made.last()->rates.last(), rate);
    }

    // An "audio" that is not a text is no audio: the French voice says the sentence.
    void nonTextAudioIsSpoken_data() {
        // Each row is JSON text that the test parses and stores as "audio": a number, a map, a
        // list, a boolean and null. None of them is a text.
        QTest::addColumn<QString>("audio");
        QTest::newRow("number") << "5";
        QTest::newRow("map") << "{}";
        QTest::newRow("list") << "[\"/a.mp3\"]";
        QTest::newRow("true") << "true";
        QTest::newRow("null") << "null";
    }
    void nonTextAudioIsSpoken() {
        QFETCH(QString, audio);
        Json i = dictationItem("Le garçon mange une pomme.");
        i["audio"] = Json::parse(audio.toStdString());
        open({i});
        play_->playTimer()->fire();
        QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->spoken.size() == 1; }, 2000));
        QCOMPARE(fakes_.speech->spoken.first(), QStringLiteral("Le garçon mange une pomme."));
        // Either no player was made, or the last one was given no source. The sentence went to the
        // voice instead.
        QVERIFY(fakes_.players->made.isEmpty() || fakes_.players->made.last()->sources.isEmpty());
    }

    // An accent key replaces the selection and leaves the caret after the letter.
    void accentKeyOverSelection() {
        // setSelection(1, 3) selects "XXX". addLetter replaces it with "ù", so the text becomes
        // "où est" and the caret sits at 2, just after the new letter. The apostrophe is then
        // inserted at that caret. The last check counts the accent chips on the keyboard row:
        // twelve.
        open({dictationItem("Où est la gare ?")});
        QLineEdit* f = play_->answerField();
        f->setText(QStringLiteral("oXXX est"));
        f->setSelection(1, 3);
        play_->addLetter(QStringLiteral("ù"));
        QCOMPARE(f->text(), QStringLiteral("où est"));
        QCOMPARE(f->cursorPosition(), 2);
        play_->addLetter(QStringLiteral("'"));
        QCOMPARE(f->text(), QStringLiteral("où' est"));
        QCOMPARE(play_->findChildren<GmChip*>("accent").size(), 12);
    }

    // Return in the field checks the answer just like the main button. A perfect verdict shows the
    // celebration headline and no letter comparison.
    void returnChecks() {
        open({dictationItem("Où est la gare ?")});
        play_->answerField()->setText(QStringLiteral("où est la gare"));
        QTest::keyClick(play_->answerField(), Qt::Key_Return);
        QCOMPARE(*play_->verdict(), QStringLiteral("perfect"));
        QCOMPARE(textOf(play_, "headline"), QStringLiteral("🎉 Parfait !"));
        QVERIFY(!shown(play_, "comparison"));
    }

    // Each sentence opens with the field focused; Return checks, Return again goes on, and
    // the next sentence has the field again.
    void returnChecksThenGoesOn() {
        // The window must be active for focus to land. The first Return checks the answer
        // ("accents") and keeps the play on sentence 0. The second Return, sent to whatever widget
        // now holds the focus, moves on to sentence 1 with no verdict and the field focused again.
        // The last Return after the final check ends the play.
        open({dictationItem("Où est la gare ?"), dictationItem("Il fait beau.")});
        nav_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(nav_.get()));
        QLineEdit* field = play_->answerField();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ou est la gare"));
        QCOMPARE(field->text(), QStringLiteral("ou est la gare"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(*play_->verdict(), QStringLiteral("accents"));
        QCOMPARE(play_->at(), 0);
        // The field is disabled after the check, so the test only requires that some widget still
        // holds the focus to receive the next Return.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(play_->at(), 1);
        QVERIFY(!play_->verdict());
        QVERIFY(field->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("il fait beau"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(*play_->verdict(), QStringLiteral("perfect"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(play_->isOver());
    }

    // An empty list shows the kEmpty note. After a short wait nothing was posted and nothing was
    // spoken, so no score and no automatic play come from an empty dictation.
    void nothingToSpell() {
        open({});
        QCOMPARE(shown<GmNote>(play_)->text(), DictationPlay::kEmpty);
        QTest::qWait(100);
        QVERIFY(posted(server_, "dictation").empty());
        QVERIFY(fakes_.speech->spoken.isEmpty());
    }
};

PM_TEST_MAIN(TestDictation)
#include "tst_dictation.moc"
