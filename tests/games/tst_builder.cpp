// The sentence builder with a seeded generator: splitting, the shuffled bank, placing and
// taking back, checks and their messages, red marks, scoring, a bank that never reflows,
// an empty sentence and audio that is not a text.

#include "app/screens/games/builder/builder.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/settle.h"
#include "tests/games/game_driver.h"
#include "tests/support/screen_keeps.h"

#include <QPointer>

#include <algorithm>

using namespace kit;

using namespace gametest;

namespace {

// Builds a sentence entry; "audio" is set only when given. For example, item("Bonjour.") gives
// {"fr":"Bonjour.","meaning":"meaning of Bonjour."}.
Json item(const std::string& fr, Json audio = Json()) {
    Json i = Json::object();
    i["fr"] = fr;
    i["meaning"] = "meaning of " + fr;
    if (!audio.is_null()) i["audio"] = std::move(audio);
    return i;
}

}  // namespace

class TestBuilder : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    // Owns the shown page. Resetting it in cleanup destroys the page and the play with it.
    std::unique_ptr<Navigator> nav_;
    // A QPointer, so it reads null once the page holding the play has been destroyed.
    QPointer<BuilderPlay> play_;

    // The finish callback does nothing, and the generator is seeded (7 by default), so the
    // shuffled bank comes out the same on every run.
    BuilderPlay* open(std::vector<Json> items, unsigned seed = 7) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        play_ = new BuilderPlay(
            std::move(items), [] {}, std::make_shared<std::mt19937>(seed));
        l->addWidget(play_);
        nav_ = show(page);
        return play_;
    }
    // Places the bank's words so that they read `words`.
    void build(const QStringList& words) {
        // For each wanted word, the first bank index with that text is placed, skipping indices
        // used in this call or already picked. With "la" at 1 and 4, build({"la", "la"}) places 1,
        // then 4. A word not in the bank is skipped silently.
        QList<int> used;
        for (const QString& w : words)
            for (int i = 0; i < play_->bank().size(); ++i)
                if (play_->bank()[i] == w && !used.contains(i) && !play_->picked().contains(i)) {
                    used << i;
                    play_->place(i);
                    break;
                }
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { fakes_ = startSession(server_); }
    void cleanup() { nav_.reset(); }

    // Any run of spaces, tabs or newlines separates words, punctuation stays on its word, and
    // empty or blank text gives no words.
    void split_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << "Je voudrais un café." << QStringList{"Je", "voudrais", "un", "café."};
        QTest::newRow("runs of blanks") << "  Merci \t beaucoup.\n" << QStringList{"Merci", "beaucoup."};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blank") << "   " << QStringList{};
    }
    void split() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(BuilderPlay::split(text), words);
    }

    // Never the sentence's own order unless six shuffles in a row gave it.
    void mixNeverKeepsTheOrder() {
        const QStringList two = {"Merci", "beaucoup."};
        int kept = 0;
        // Counts the seeds whose mix result still has the original order, then replays that seed's
        // generator to confirm six plain shuffles in a row all kept it.
        for (unsigned seed = 0; seed < 300; ++seed) {
            std::mt19937 g(seed);
            if (BuilderPlay::mix(two, g) != two) continue;
            // Kept only when each of the six shuffles gave the sentence's order.
            ++kept;
            std::mt19937 again(seed);
            for (int i = 0; i < 6; ++i) {
                QStringList copy = two;
                std::shuffle(copy.begin(), copy.end(), again);
                QCOMPARE(copy, two);
            }
        }
        // With two words a shuffle keeps the order half the time, so six in a row is 1 in 64,
        // about 5 of 300 seeds. The bound of 20 leaves room above that.
        QVERIFY(kept < 20);
        // Two equal words, or a single word, cannot come out in another order, so mix returns them
        // unchanged.
        const QStringList same = {"la", "la"};
        std::mt19937 g(1);
        QCOMPARE(BuilderPlay::mix(same, g), same);
        QCOMPARE(BuilderPlay::mix({"Bonjour."}, g), QStringList{"Bonjour."});
    }

    // Two of three right at the first check: 67; the one right at the second shows "That is it.".
    void twoOfThree() {
        // Three sentences with the first and third right at the first check give 2 of 3, which the
        // posted score shows as 67.
        open({item("Je voudrais un café."), item("Merci beaucoup."), item("Le train part à midi.")});
        QVERIFY(play_->bank() != BuilderPlay::split("Je voudrais un café."));
        build({"Je", "voudrais", "un", "café."});
        play_->check();
        QCOMPARE(play_->state(), BuilderPlay::St::right);
        QCOMPARE(play_->message(), QStringLiteral("✓ Parfait !"));
        // A right check has the sentence spoken once through the fake speech.
        QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->spoken.size() == 1; }, 2000));  // the sentence is heard
        QCOMPARE(play_->mainButton()->label(), QStringLiteral("Next"));
        play_->mainButton()->tap();
        build({"beaucoup.", "Merci"});
        play_->check();
        QCOMPARE(play_->state(), BuilderPlay::St::wrong);
        // picked()[0] is taken twice because taking one word out moves the next one to the front.
        play_->takeBack(play_->picked()[0]);
        play_->takeBack(play_->picked()[0]);
        build({"Merci", "beaucoup."});
        play_->check();
        QCOMPARE(play_->message(), QStringLiteral("✓ That is it."));
        // right() counts only sentences right at their first check, so the second sentence, right
        // at its second check, leaves it at 1.
        QCOMPARE(play_->right(), 1);
        play_->mainButton()->tap();
        build({"Le", "train", "part", "à", "midi."});
        play_->check();
        QCOMPARE(play_->mainButton()->label(), QStringLiteral("See my score"));
        play_->mainButton()->tap();
        QVERIFY(play_->isOver());
        QVERIFY(QTest::qWaitFor([&] { return posted(server_, "builder").size() == 1; }, 5000));
        QCOMPARE(posted(server_, "builder").front(), qint64(67));
        QCOMPARE(rowValue(play_, QStringLiteral("✅  Right first time")), QStringLiteral("2 of 3"));
    }

    void allRightShowsPuzzle() {
        open({item("Bonjour.")});
        QCOMPARE(play_->bank(), QStringList{"Bonjour."});
        build({"Bonjour."});
        play_->check();
        QCOMPARE(play_->message(), QStringLiteral("✓ Parfait !"));
        play_->mainButton()->tap();
        QVERIFY(QTest::qWaitFor([&] { return posted(server_, "builder").size() == 1; }, 5000));
        QCOMPARE(posted(server_, "builder").front(), qint64(100));
        QCOMPARE(resultEmoji(play_), QStringLiteral("🧩"));
    }

    // After one wrong check the message ends with "."; after two it shows the sentence.
    void messagesAndRedMarks() {
        open({item("Il fait froid ce matin.")});
        // The main button has no tap while nothing is placed, and gets one once the words are in.
        QVERIFY(!play_->mainButton()->hasTap());
        build({"fait", "Il", "froid", "ce", "matin."});
        QVERIFY(play_->mainButton()->hasTap());
        play_->check();
        QCOMPARE(play_->message(), QStringLiteral("Not quite. Tap a red word to take it out."));
        // "fait Il" swaps the first two places, so only 0 and 1 are marked; the rest match the
        // sentence.
        QCOMPARE(play_->redPlaces(), (QList<int>{0, 1}));
        QCOMPARE(play_->misses(), 1);
        // Taking back a red word clears the marks and the box's colour.
        play_->takeBack(play_->picked()[0]);
        QCOMPARE(play_->state(), BuilderPlay::St::build);
        QVERIFY(play_->redPlaces().isEmpty());
        QCOMPARE(shown(play_, "answerBox")->property("colour").value<QColor>(), Pm::white);
        // "fait" goes back at the end, giving "Il froid ce matin. fait", which is wrong again and
        // brings the second message with the model sentence.
        build({"fait"});
        play_->check();
        QCOMPARE(play_->message(), QStringLiteral("Not quite. Tap a red word to take it out, or look: Il fait froid ce matin."));
        QCOMPARE(textOf(play_, "model"), QStringLiteral("Il fait froid ce matin."));
        QCOMPARE(play_->misses(), 2);
        // Both tries and misses count checks on this sentence, and both stand at two.
        QCOMPARE(play_->tries(), 2);
        while (!play_->picked().isEmpty()) play_->takeBack(play_->picked()[0]);
        build({"Il", "fait", "froid", "ce", "matin."});
        play_->check();
        QCOMPARE(play_->state(), BuilderPlay::St::right);
        // The sentence came right only at the third check, so it does not count as right first
        // time.
        QCOMPARE(play_->right(), 0);
        // Placed words cannot be taken back once right.
        play_->takeBack(play_->picked()[0]);
        QCOMPARE(play_->picked().size(), 5);
    }

    // Either "la" may stand in either place.
    void repeatedWordsInEitherOrder() {
        open({item("la voiture et la maison")});
        QList<int> las;
        for (int i = 0; i < play_->bank().size(); ++i)
            if (play_->bank()[i] == "la") las << i;
        QCOMPARE(las.size(), 2);
        const QStringList order = {"la", "voiture", "et", "la", "maison"};
        // The second "la" in the bank is placed first, to show that either copy is accepted in
        // either place.
        play_->place(las[1]);
        for (const QString& w : {QStringLiteral("voiture"), QStringLiteral("et")}) play_->place(int(play_->bank().indexOf(w)));
        play_->place(las[0]);
        play_->place(int(play_->bank().indexOf("maison")));
        play_->check();
        QCOMPARE(play_->state(), BuilderPlay::St::right);
        QCOMPARE(play_->right(), 1);
    }

    // A placed word leaves a transparent pill of the same size where it stood.
    void bankKeepsItsGeometry() {
        open({item("Nous allons au marché samedi.")});
        // The layout is settled before the geometries are recorded, so later changes come from
        // placing words only.
        pmSettle(nav_.get());
        QList<QRect> before;
        for (int i = 0; i < play_->bank().size(); ++i) before << play_->bankPill(i)->geometry();
        play_->place(2);
        play_->place(0);
        // Gives any relayout after the two placements time to run before comparing.
        QTest::qWait(50);
        for (int i = 0; i < play_->bank().size(); ++i) {
            QCOMPARE(play_->bankPill(i)->geometry(), before[i]);
            QVERIFY(play_->bankPill(i)->isVisible());
            QCOMPARE(play_->bankPill(i)->property("gone").toBool(), i == 0 || i == 2);
        }
        play_->place(0);  // already placed: nothing
        QCOMPARE(play_->picked().count(0), 1);
    }

    // The placed words are kept by their word: placing or taking back one leaves the other
    // pills as they were, in the order picked; once right they can no longer be tapped back.
    void placedWordsStay() {
        open({item("Nous allons au marché samedi.")});
        // The visible placed-word pills, sorted left to right by their screen x position, which is
        // the order they read in the answer.
        auto pills = [&] {
            QList<Pressable*> out;
            for (auto* p : play_->findChildren<Pressable*>("placedWord"))
                if (p->isVisible()) out << p;
            std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
            return out;
        };
        const int first = int(play_->bank().indexOf("allons"));
        const int second = int(play_->bank().indexOf("Nous"));
        const int third = int(play_->bank().indexOf("au"));
        play_->place(first);
        // keeps::watch reports whether placing the second word left the already placed pill as it
        // was.
        const keeps::Report r = keeps::watch(play_, [&] { play_->place(second); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        play_->place(third);
        QTRY_COMPARE(pills().size(), 3);
        // Held by QPointer to show that taking back another word does not delete this pill.
        QPointer<Pressable> kept = pills()[2];
        QCOMPARE(kept->property("word").toString(), QStringLiteral("au"));
        play_->takeBack(second);
        QTRY_COMPARE(pills().size(), 2);
        QVERIFY(kept);
        QStringList words;
        for (auto* p : pills()) words << p->property("word").toString();
        QCOMPARE(words, (QStringList{"allons", "au"}));
        while (!play_->picked().isEmpty()) play_->takeBack(play_->picked()[0]);
        build({"Nous", "allons", "au", "marché", "samedi."});
        play_->check();
        QCOMPARE(play_->state(), BuilderPlay::St::right);
        // Once right, no placed pill answers a tap.
        for (auto* p : pills()) QVERIFY(!p->hasTap());
    }

    // An empty sentence: nothing to tap, "Check" ready and right.
    void emptySentence() {
        // A blank sentence splits to no words, so the bank is empty and Check is ready at once.
        open({item("   ")});
        QVERIFY(play_->bank().isEmpty());
        QVERIFY(play_->mainButton()->hasTap());
        play_->check();
        QCOMPARE(play_->state(), BuilderPlay::St::right);
    }

    void nonTextAudioIsSpoken() {
        // The audio is an object, not a text, so "hearIt" falls back to speaking the sentence's
        // French words.
        open({item("Merci beaucoup.", Json::object())});
        QVERIFY(tap(play_, "hearIt"));
        QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->spoken.size() == 1; }, 2000));
        QCOMPARE(fakes_.speech->spoken.first(), QStringLiteral("Merci beaucoup."));
    }

    void noSentences() {
        // With no sentences, only the kEmpty note shows, and nothing is posted even after 100 ms.
        open({});
        QCOMPARE(shown<GmNote>(play_)->text(), BuilderPlay::kEmpty);
        QTest::qWait(100);
        QVERIFY(posted(server_, "builder").empty());
    }
};

PM_TEST_MAIN(TestBuilder)
#include "tst_builder.moc"
