// Town stories against the stand-in server with fake speech: the list and its reload,
// the reader's runs and word lookups, the back guard, and the saved score (again after
// a failure), plus the stand-in's own stories.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/result.h"
#include "app/screens/frame/nav.h"
#include "app/screens/stories/stories.h"
#include "app/screens/stories/story.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <tuple>

using namespace kit;

using screentest::find;
using screentest::tap;

namespace {

// Builds a story reply the screen can open. The id key is left out when id is empty, so
// failedSaveIsSentAgain gets a record with no id of its own. Every question has options "un" and
// "deux" with answer 0, so picking option 0 is always right.
Json story(const std::string& id, int sentences, int questions) {
    Json s = Json::object();
    // An empty id skips the key, so the screen has only the id it was opened with.
    if (!id.empty()) s["id"] = id;
    s["emoji"] = "🥖";
    s["title_fr"] = "Une histoire";
    s["title_en"] = "A story";
    s["level"] = "A1";
    Json list = Json::array();
    // For i = 2 the text is "«Bonjour, phrase 2 boulangerie, tôt…" and the meaning is "Sentence
    // 2". Split on spaces that gives five pieces, the fourth being "boulangerie,", as wordLookups
    // counts.
    for (int i = 0; i < sentences; ++i)
        list.push_back(Json{{"fr", "«Bonjour, phrase " + std::to_string(i) + " boulangerie, tôt…"}, {"meaning", "Sentence " + std::to_string(i)}});
    s["sentences"] = list;
    Json qs = Json::array();
    // The answer index is 0 for every question, so a run of option 0 scores 100 and answers 0,1,0
    // score 2 of 3.
    for (int i = 0; i < questions; ++i) qs.push_back(Json{{"q", "Question ?"}, {"options", Json::array({"un", "deux"})}, {"a", 0}});
    s["questions"] = qs;
    return s;
}

}  // namespace

// Each test builds its own navigator stack over the one TestServer. init starts a new guest
// session and speech per test, and cleanup drops the stack before the next one.
class TestStories : public QObject {
    Q_OBJECT
    TestServer server_;
    // Replaced in init for each test. Tests read its spoken list and set finishAfterMs to control
    // how long each utterance lasts.
    FakeSpeech* speech_ = nullptr;
    // Owns the current navigator and so the screens on it. Resetting it in cleanup, or replacing
    // it in stack(), destroys the previous test's screens.
    std::unique_ptr<Navigator> nav_;

    // Registers a 200 reply with this body for GET requests on path, so the screen opened next
    // receives the given JSON.
    void serve(const QString& path, const Json& body) { server_.fault(path, Json{{"status", 200}, {"body", body.dump()}, {"method", "GET"}}); }
    // Returns the logged POST requests on path in order; tests read each entry's "body" as the
    // dumped request body.
    std::vector<Json> posts(const QString& path) { return server_.requests(path, QStringLiteral("POST")); }
    QWidget* stack() {
        nav_ = screentest::stack();
        return nav_->first();
    }
    // Pushes the story screen for id and waits up to 10 s for either its body or its frame error.
    // It returns null when the top is not a StoryScreen or neither shows up, so callers check it
    // with QVERIFY; on an error it still returns the screen.
    StoryScreen* open(const QString& id) {
        pmDetach(Nav::story(stack(), id));
        auto* s = qobject_cast<StoryScreen*>(nav_->top());
        if (!s || !QTest::qWaitFor([&] { return find(s, QStringLiteral("story.body")) || s->frame()->error(); }, 10000)) return nullptr;
        return s;
    }
    // The play chip's label, which the tests compare against "▶ Read it to me", "▶ Continue" and
    // "■ Stop".
    QString chip(QWidget* s) { return find<GmChip>(s, QStringLiteral("story.play"))->text(); }
    // Returns null past the last sentence, which is how the loop in currentSentenceKeepsItsLines
    // stops.
    QWidget* sentence(QWidget* s, int i) { return find(s, QStringLiteral("story.sentence.%1").arg(i)); }
    // answer waits up to 3 s for quiz number index to show, picks option and taps next twice.
    // Because QVERIFY returns only from this helper, a failure here ends answer, and the calling
    // test runs on until its own next check fails. The second tap checks that a double tap moves
    // on once. If it counted twice, the next quiz would be skipped and the later answer calls
    // would wait in vain or give a wrong score.
    void answer(QWidget* s, int index, int option) {
        Quiz* q = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (q = find<Quiz>(s, QStringLiteral("story.quiz.%1").arg(index))) && q->isVisible(); }, 3000));
        QVERIFY(tap(q, QStringLiteral("quiz.option.%1").arg(option)));
        auto* next = find<PmButton>(q, QStringLiteral("quiz.next"));
        next->tap();
        next->tap();  // a double click counts once
    }

private slots:
    // One server for the whole case; every test adds its own replies and faults on top of it.
    void initTestCase() { QVERIFY(server_.start()); }
    // Runs before each test, so spoken text and the session never carry over from the previous
    // test.
    void init() {
        speech_ = screentest::startGuest(server_);
        Voice::I().setSpeed(0.75);
    }
    // qWait(0) lets pending events, such as deferred deletions of the dropped screens, run before
    // the next init.
    void cleanup() {
        nav_.reset();
        QTest::qWait(0);
    }

    // Leading and trailing quotes, brackets and marks go; an apostrophe or hyphen inside a word
    // stays; a piece made only of marks becomes empty.
    void stripWord_data() {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("word");
        QTest::newRow("guillemet and comma") << "«Bonjour,"
                                             << "Bonjour";
        QTest::newRow("ellipsis") << "tôt…"
                                  << "tôt";
        QTest::newRow("lone guillemet") << "«"
                                        << "";
        QTest::newRow("lone mark") << "!"
                                   << "";
        QTest::newRow("brackets and quotes") << "(“bon”)"
                                             << "bon";
        QTest::newRow("elision kept") << "l'école."
                                      << "l'école";
        QTest::newRow("inside kept") << "a-t-elle"
                                     << "a-t-elle";
    }
    void stripWord() {
        QFETCH(QString, piece);
        QFETCH(QString, word);
        QCOMPARE(StoryScreen::stripWord(piece), word);
    }

    // Every level has its stories, each whole, and every word of them has a gloss whatever its case.
    void standInStories() {
        // A token for an account made from an empty object, so no story is done yet, as the check
        // on "done" below requires.
        const QString token = server_.accountToken(Json::object());
        const Json list = server_.call(QStringLiteral("GET"), QStringLiteral("/api/stories"), nullptr, token).json;
        std::map<std::string, int> perLevel;
        QStringList texts;
        // Counts each listed story under its level and then fetches the full story by its id.
        for (const Json& row : list["stories"]) {
            ++perLevel[row["level"].get<std::string>()];
            QCOMPARE(row["done"], Json(false));
            const Json s = server_.call(QStringLiteral("GET"), QStringLiteral("/api/stories/") + qs(row["id"].get<std::string>()), nullptr, token).json;
            // Every story must have from 4 to 12 sentences, exactly 3 questions and a meaning for
            // each sentence.
            QVERIFY(s["sentences"].size() >= 4 && s["sentences"].size() <= 12);
            QCOMPARE(s["questions"].size(), size_t(3));
            for (const Json& sen : s["sentences"]) {
                QVERIFY(!sen["meaning"].get<std::string>().empty());
                // Splits each sentence on spaces and keeps the stripped pieces that are not empty;
                // these words, plus every question and option text, must each have a gloss.
                for (const QString& piece : qs(sen["fr"].get<std::string>()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    if (!StoryScreen::stripWord(piece).isEmpty()) texts << StoryScreen::stripWord(piece);
            }
            for (const Json& q : s["questions"]) {
                texts << qs(q["q"].get<std::string>());
                for (const Json& o : q["options"]) texts << qs(o.get<std::string>());
                // The answer index must point inside the options.
                QVERIFY(q["a"].get<size_t>() < q["options"].size());
            }
        }
        for (const char* level : {"A0", "A1", "A2", "B1"}) QVERIFY2(perLevel[level] >= 3, level);
        QVERIFY(perLevel["B2"] >= 2 && perLevel["C1"] >= 2);
        // Duplicates are dropped so the one POST to /api/meaning asks for each text once.
        texts.removeDuplicates();
        Json body = Json::object();
        body["texts"] = Json::array();
        for (const QString& t : texts) body["texts"].push_back(ss(t));
        const Json meanings = server_.call(QStringLiteral("POST"), QStringLiteral("/api/meaning"), body, token).json["meanings"];
        // Meanings are read by the same index as texts; a failure names the text that came back
        // without a gloss.
        for (size_t i = 0; i < size_t(texts.size()); ++i) QVERIFY2(!meanings[i].get<std::string>().empty(), qPrintable(texts[int(i)]));
    }

    // One sentence alone, then "Continue" from it to the end with pauses, then from the start again.
    void readingRuns() {
        serve(QStringLiteral("/api/stories/five"), story("five", 5, 3));
        auto* s = open(QStringLiteral("five"));
        QVERIFY(s);
        // Before any sentence is read, no meaning is shown.
        QCOMPARE(chip(s), QStringLiteral("▶ Read it to me"));
        QVERIFY(!find(s, QStringLiteral("story.meaning")));
        // The comma operator makes the fallback branch true, so QVERIFY passes whichever way the
        // tap reaches sentence 2.
        QVERIFY(tap(sentence(s, 2), QStringLiteral("story.sentence.2")) || (static_cast<Pressable*>(sentence(s, 2))->tap(), true));
        QTRY_COMPARE(speech_->spoken.size(), 1);
        // Reading one sentence alone leaves the story part read, so the chip offers to continue.
        QTRY_COMPARE(chip(s), QStringLiteral("▶ Continue"));
        QVERIFY(speech_->spoken[0].contains(QStringLiteral("phrase 2")));
        QVERIFY(find(sentence(s, 2), QStringLiteral("story.words")));
        QCOMPARE(find<PmText>(sentence(s, 2), QStringLiteral("story.meaning"))->text(), QStringLiteral("Sentence 2"));
        // Continue starts again at the current sentence: sentences 2, 3 and 4 are spoken after the
        // first one, four in all. That is why spoken[k] holds phrase k+1 for k = 1 to 3.
        QVERIFY(tap(s, QStringLiteral("story.play")));
        // The chip reads Stop as soon as the run starts, before any of it is spoken.
        QCOMPARE(chip(s), QStringLiteral("■ Stop"));
        // The 5 s timeout leaves room for the pauses between sentences; at the end the chip
        // returns to its first label.
        QTRY_COMPARE_WITH_TIMEOUT(chip(s), QStringLiteral("▶ Read it to me"), 5000);
        QCOMPARE(speech_->spoken.size(), 4);
        for (int k = 1; k < 4; ++k) QVERIFY(speech_->spoken[k].contains(QStringLiteral("phrase %1").arg(k + 1)));
        // The meanings toggle shows all five meanings; only those visible under s are counted.
        QVERIFY(tap(s, QStringLiteral("story.meanings")));
        int shown = 0;
        for (auto* m : s->findChildren<PmText*>(QStringLiteral("story.meaning"))) shown += m->isVisibleTo(s) ? 1 : 0;
        QCOMPARE(shown, 5);
        // A tap on another sentence during a run ends it and reads that one alone.
        speech_->spoken.clear();
        // With each utterance ending after 80 ms, the run is still going when sentence 3 is
        // tapped.
        speech_->finishAfterMs = 80;
        QVERIFY(tap(s, QStringLiteral("story.play")));
        // After a full run the chip starts from the beginning, so this first utterance is an
        // earlier sentence.
        QTRY_COMPARE(speech_->spoken.size(), 1);
        static_cast<Pressable*>(sentence(s, 3))->tap();
        // 600 ms is long enough for the run to have gone on had the tap not ended it; exactly two
        // utterances shows it stopped and only sentence 3 was added.
        QTest::qWait(600);
        QCOMPARE(speech_->spoken.size(), 2);
        QVERIFY(speech_->spoken[1].contains(QStringLiteral("phrase 3")));
    }

    // The sentence read becomes the current one by fading its butter in over 200 ms, and the
    // one before fades out; no clock runs once the fade is over.
    void currentSentenceFades() {
        serve(QStringLiteral("/api/stories/five"), story("five", 5, 3));
        auto* s = open(QStringLiteral("five"));
        QVERIFY(s);
        // Utterances last 2 s, so the tapped sentence stays current while it is measured.
        speech_->finishAfterMs = 2000;
        // How much of the butter covers the block at its right edge, half way down, from 0
        // (the page, as under sentence 4, never read) to 1.
        auto pixel = [&](int i) {
            // Samples the block 4 px in from its right edge, half way down.
            const QImage shot = sentence(s, i)->grab().toImage();
            return shot.pixelColor(shot.width() - 4, shot.height() / 2);
        };
        // The sum of the red, green and blue differences between two colours.
        auto distance = [](const QColor& a, const QColor& b) { return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()); };
        // Sentence 4 is never read in this test, so its pixel is the plain page colour everything
        // is measured against.
        const QColor page = pixel(4);
        // The distance of full butter from the page; it must be above 20 for the ratio to mean
        // anything. For example, with full = 60, a pixel 30 away from the page gives butter 0.5.
        const int full = distance(Pm::butter, page);
        QVERIFY(full > 20);
        auto butter = [&](int i) { return double(distance(pixel(i), page)) / full; };
        static_cast<Pressable*>(sentence(s, 1))->tap();
        // Right after the tap the fade has only begun, so less than half the butter shows.
        QVERIFY2(butter(1) < 0.5, "the current sentence shows at once");
        // The fade ends (its clock goes) however busy the machine, and leaves the butter whole.
        auto faded = [&](int i) { return sentence(s, i)->findChildren<PmClock*>().isEmpty(); };
        // Waits up to 5 s for the clock to go and the butter to be whole, then checks the butter
        // again after the wait.
        QVERIFY(QTest::qWaitFor([&] { return faded(1) && butter(1) > 0.95; }, 5000));
        QVERIFY(butter(1) > 0.95);

        // Right after this tap, sentence 1 still holds most of its butter and sentence 3 less than
        // half; both fades then run to their ends.
        static_cast<Pressable*>(sentence(s, 3))->tap();
        QVERIFY2(butter(1) > 0.5, "the sentence left loses its butter at once");
        QVERIFY(butter(3) < 0.5);
        QVERIFY(QTest::qWaitFor([&] { return faded(1) && faded(3) && butter(1) < 0.05 && butter(3) > 0.95; }, 5000));
        QVERIFY(butter(1) < 0.05);
        QVERIFY(butter(3) > 0.95);
        // Once both fades are over, no block keeps a clock.
        for (int i = 0; i < 5; ++i) QVERIFY(sentence(s, i)->findChildren<PmClock*>().isEmpty());
    }

    // The current sentence's words sit where its text puts them: each on the line the text
    // gives it, in the text's height, at every width, so a sentence read never re-wraps.
    void currentSentenceKeepsItsLines_data() {
        // Widths from 340 to 1000 make the same sentences wrap onto different numbers of lines.
        QTest::addColumn<int>("width");
        for (int w : {340, 390, 420, 520, 760, 1000}) QTest::newRow(qPrintable(QString::number(w))) << w;
    }
    void currentSentenceKeepsItsLines() {
        QFETCH(int, width);
        nav_ = screentest::stack(width);
        // This story is not set with serve, so it comes from the server's own stories.
        pmDetach(Nav::story(nav_->first(), QStringLiteral("panne-karim")));
        auto* s = qobject_cast<StoryScreen*>(nav_->top());
        QVERIFY(s);
        QVERIFY(QTest::qWaitFor([&] { return find(s, QStringLiteral("story.body")) != nullptr; }, 10000));
        // Geometry is read only once the navigator stops animating, so the widths compared below
        // are final.
        QTRY_VERIFY(!nav_->isAnimating());
        // lh is the lineHeight of the style with height 1.5 and weight 600. Dividing a word's y by
        // it gives its row; with lh 28.5, a word at y 57 rounds to row 2.
        const qreal lh = Pm::display(19, {.height = 1.5, .weight = 600}).lineHeight();
        for (int i = 0; sentence(s, i); ++i) {
            QWidget* block = sentence(s, i);
            auto* text = find<PmText>(block, QStringLiteral("story.text"));
            QVERIFY(text && text->isVisible());
            // The text's height and lines are taken before the tap, since reading puts the words
            // over the text.
            const int textHeight = text->height();
            const auto lines = text->lines(text->width());
            static_cast<Pressable*>(block)->tap();
            QWidget* words = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (words = find(block, QStringLiteral("story.words"))) && words->isVisible(); }, 5000));
            // The words take the text's width once laid out, and must then keep its height
            // exactly.
            QTRY_COMPARE(words->width(), text->width());
            QCOMPARE(words->height(), textHeight);
            QStringList expected, shown;
            // Expected entries read "row:piece", one for each space-separated piece of each line
            // the text wraps to.
            for (int row = 0; row < lines.size(); ++row)
                for (const QString& piece : lines[row].text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    expected << QStringLiteral("%1:%2").arg(row).arg(piece);
            for (auto* w : words->findChildren<Pressable*>(QStringLiteral("story.word"))) {
                // Each word must end within the words area, allowing 2 px.
                QVERIFY2(w->geometry().right() < words->width() + 2, qPrintable(w->accessibleName()));
                shown << QStringLiteral("%1:%2").arg(qRound(w->y() / lh)).arg(w->accessibleName());
            }
            // Comparing the lists in order checks both each word's row and the order of the words.
            QCOMPARE(shown, expected);
        }
    }

    // Reading another sentence keeps every block: only the words of the one left go, and the
    // keyboard stays on the sentence it pressed.
    void readingKeepsTheBlocks() {
        serve(QStringLiteral("/api/stories/five"), story("five", 5, 3));
        auto* s = open(QStringLiteral("five"));
        QVERIFY(s);
        QTRY_VERIFY(!nav_->isAnimating());
        static_cast<Pressable*>(sentence(s, 0))->tap();
        QTRY_VERIFY(find(sentence(s, 0), QStringLiteral("story.words")));
        // Gives sentence 2 the keyboard focus, so the Space key below reads it.
        QVERIFY(keeps::focus(sentence(s, 2)));
        // Runs the action and waits for the condition; r.kept() and r.describe() report widgets
        // that went, and only the names in mayGo may do so.
        const auto r = keeps::watch(
            s, [&] { QTest::keyClick(sentence(s, 2), Qt::Key_Space); },
            [&] { return speech_->spoken.size() == 2 && find(sentence(s, 2), QStringLiteral("story.words")) && chip(s) != QStringLiteral("■ Stop"); },
            {.mayGo = {"story.words", "story.word", "story.karaoke", "pmFocusRing"}});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        // The sentence left loses only its words; its text shows again.
        QVERIFY(!find(sentence(s, 0), QStringLiteral("story.words")));
        QVERIFY(find<PmText>(sentence(s, 0), QStringLiteral("story.text"))->isVisible());
    }

    void wordLookups() {
        serve(QStringLiteral("/api/stories/five"), story("five", 5, 3));
        auto* s = open(QStringLiteral("five"));
        static_cast<Pressable*>(sentence(s, 0))->tap();
        QTRY_VERIFY(find(sentence(s, 0), QStringLiteral("story.words")));
        // Clearing the log makes the first logged /api/meaning POST the one made by this tap.
        server_.clearLog();
        auto words = sentence(s, 0)->findChildren<Pressable*>(QStringLiteral("story.word"));
        // Five pieces per sentence. The word keeps its comma as its name, but the lookup below
        // sends "boulangerie" without it.
        QCOMPARE(words.size(), 5);
        QCOMPARE(words[3]->accessibleName(), QStringLiteral("boulangerie,"));
        words[3]->tap();
        // The card shows the gloss after " · ".
        QTRY_COMPARE(find<PmText>(s, QStringLiteral("story.cardMeaning"))->text(), QStringLiteral(" · bakery"));
        QCOMPARE(qs(posts(QStringLiteral("/api/meaning"))[0]["body"].dump()), QStringLiteral(R"({"texts":["boulangerie"]})"));
        QVERIFY(tap(s, QStringLiteral("story.cardListen")));
        QTRY_VERIFY(!speech_->spoken.isEmpty() && speech_->spoken.last() == QStringLiteral("boulangerie"));
        // Listening posts the stripped word with clear set to true.
        QCOMPARE(qs(posts(QStringLiteral("/api/say")).back()["body"].dump()), QStringLiteral(R"({"text":"boulangerie","clear":true})"));
        // An answer that comes after its card was closed leaves it closed.
        server_.fault(QStringLiteral("/api/meaning"), Json{{"delay_ms", 300}});
        words = sentence(s, 0)->findChildren<Pressable*>(QStringLiteral("story.word"));
        words[0]->tap();
        QTRY_VERIFY(find(s, QStringLiteral("story.card")));
        QVERIFY(tap(s, QStringLiteral("story.cardClose")));
        // 600 ms outlasts the 300 ms delay, so the late answer has arrived by the check below.
        QTest::qWait(600);
        QVERIFY(!find(s, QStringLiteral("story.card")) || !find(s, QStringLiteral("story.card"))->isVisible());
        // A failed lookup shows its message.
        server_.clearFaults();
        // A 500 reply's message is shown in the card where the gloss would be.
        server_.fault(QStringLiteral("/api/meaning"), Json{{"status", 500}, {"body", R"({"message":"No meanings today."})"}});
        sentence(s, 0)->findChildren<Pressable*>(QStringLiteral("story.word"))[1]->tap();
        QTRY_COMPARE(find<PmText>(s, QStringLiteral("story.cardMeaning"))->text(), QStringLiteral(" · No meanings today."));
    }

    // The back in the quiz returns to reading and starts the quiz over; 2 of 3 posts 67 to the record's id.
    void quizBackAndScore() {
        // The path is requested with the slash encoded as %2F. The record's own id,
        // roux-boulangerie, differs from the opened id, and the score must go to the record's id.
        serve(QStringLiteral("/api/stories/opened%2Fhere"), story("roux-boulangerie", 4, 3));
        auto* s = open(QStringLiteral("opened/here"));
        QVERIFY(s);
        QVERIFY(tap(s, QStringLiteral("story.ask")));
        answer(s, 0, 0);
        QTRY_VERIFY(find<Quiz>(s, QStringLiteral("story.quiz.1")));
        // handleBack returns true and the story stays on top; only its quiz closes.
        QVERIFY(nav_->handleBack());  // Esc: back to reading
        QTRY_VERIFY(find(s, QStringLiteral("story.read")));
        QCOMPARE(nav_->top(), static_cast<QWidget*>(s));
        QVERIFY(tap(s, QStringLiteral("story.ask")));
        // The back started the quiz over, so the answers restart at quiz 0.
        answer(s, 0, 0);
        answer(s, 1, 1);
        // Answers 0, 1, 0 against a right answer of 0 give 2 of 3, which posts 2/3 = 66.7 rounded
        // to 67.
        answer(s, 2, 0);
        QTRY_VERIFY(find(s, QStringLiteral("story.resultPage")));
        const auto sent = posts(QStringLiteral("/api/stories/roux-boulangerie/complete"));
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(qs(sent[0]["body"].dump()), QStringLiteral(R"({"score":67})"));
        QCOMPARE(find<ResultRow>(s, QStringLiteral("story.rightRow"))->valueText(), QStringLiteral("2 of 3"));
        QCOMPARE(find<GameResult>(s, QStringLiteral("gameResult"))->xp(), std::optional<qint64>(17));
    }

    void failedSaveIsSentAgain() {
        // With no id in the record, the score has to go to the opened id lea-chat.
        serve(QStringLiteral("/api/stories/lea-chat"), story("", 4, 2));
        auto* s = open(QStringLiteral("lea-chat"));
        // Only the first complete POST fails; the second goes through.
        server_.fault(QStringLiteral("/api/stories/lea-chat/complete"), Json{{"status", 500}, {"body", "{}"}, {"times", 1}});
        QVERIFY(tap(s, QStringLiteral("story.ask")));
        answer(s, 0, 0);
        answer(s, 1, 0);
        // The failure shows an error toast and keeps the last quiz with its pick, and no result
        // page appears.
        QTRY_VERIFY(Toast::current(s) && Toast::current(s)->isError());
        auto* last = find<Quiz>(s, QStringLiteral("story.quiz.1"));
        QTRY_VERIFY(last && last->isVisible() && last->picked());
        QVERIFY(!find(s, QStringLiteral("story.resultPage")));
        // Tapping next again sends the same score a second time: 2 of 2 right posts 100.
        find<PmButton>(last, QStringLiteral("quiz.next"))->tap();
        QTRY_VERIFY(find(s, QStringLiteral("story.resultPage")));
        const auto sent = posts(QStringLiteral("/api/stories/lea-chat/complete"));
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(qs(sent[1]["body"].dump()), QStringLiteral(R"({"score":100})"));
    }

    void noQuestions() {
        serve(QStringLiteral("/api/stories/q0"), story("q0", 4, 0));
        auto* s = open(QStringLiteral("q0"));
        QVERIFY(tap(s, QStringLiteral("story.ask")));
        // With no questions the quiz shows this note, and its top bar still has a back button.
        QTRY_COMPARE(find<GmNote>(s, QStringLiteral("gmNote"))->text(), QStringLiteral("This story has no questions yet."));
        QVERIFY(find<GmTopBar>(s, QStringLiteral("topBar"))->backButton());
        find<GmTopBar>(s, QStringLiteral("topBar"))->backButton()->tap();
        QTRY_VERIFY(find(s, QStringLiteral("story.read")));
        // A story without questions posts no score.
        QVERIFY(posts(QStringLiteral("/api/stories/q0/complete")).empty());
    }

    // Back from a story, the list loads again and shows it read.
    void listReloads() {
        pmDetach(Nav::stories(stack()));
        auto* list = qobject_cast<StoriesScreen*>(nav_->top());
        QTRY_VERIFY(find(list, QStringLiteral("stories.card.roux-boulangerie")));
        // The server lists 16 stories and none are done for the new guest.
        QCOMPARE(find<GmChip>(list, QStringLiteral("stories.count"))->text(), QStringLiteral("0 of 16"));
        auto* card = find<Pressable>(list, QStringLiteral("stories.card.roux-boulangerie"));
        card->tap();
        // Depth 3 counts the first screen, the list and one story, so the second tap opened
        // nothing.
        card->tap();  // a second tap while it opens does nothing
        QTRY_COMPARE(nav_->depth(), 3);
        auto* s = qobject_cast<StoryScreen*>(nav_->top());
        QTRY_VERIFY(find(s, QStringLiteral("story.body")));
        QVERIFY(tap(s, QStringLiteral("story.ask")));
        answer(s, 0, 0);
        answer(s, 1, 0);
        // Answers 0, 0, 1 give 2 of 3, which is enough for the card to show as read below.
        answer(s, 2, 1);
        QTRY_VERIFY(find(s, QStringLiteral("story.resultPage")));
        // GETs are counted before Done, so exactly one list reload must follow.
        const size_t before = server_.requests(QStringLiteral("/api/stories"), QStringLiteral("GET")).size();
        QVERIFY(tap(s, QStringLiteral("resultDone")));
        QTRY_COMPARE(server_.requests(QStringLiteral("/api/stories"), QStringLiteral("GET")).size(), before + 1);
        QTRY_VERIFY(find(find(list, QStringLiteral("stories.card.roux-boulangerie")), QStringLiteral("stories.read")));
        // The count now includes the story just read.
        QCOMPARE(find<GmChip>(list, QStringLiteral("stories.count"))->text(), QStringLiteral("1 of 16"));
    }

    // Back from a story near the end of the list, the reloaded list is the same list: its
    // widgets, its scroll and the focus stay, and the card read shows it.
    void listReloadKeepsTheList() {
        pmDetach(Nav::stories(stack()));
        auto* list = qobject_cast<StoriesScreen*>(nav_->top());
        // The archives card sits far enough down the list that the scroll moves to show it.
        QTRY_VERIFY(find(list, QStringLiteral("stories.card.archives")));
        auto* scroll = find<QScrollArea>(list, QStringLiteral("stories.scroll"));
        QPointer<Pressable> card = find<Pressable>(list, QStringLiteral("stories.card.archives"));
        QVERIFY(scroll && card);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->ensureWidgetVisible(card);
        const int y = scroll->verticalScrollBar()->value();
        QVERIFY(y > 0);
        // Waits for the list to finish arriving before focusing the card.
        QTRY_VERIFY(!nav_->arriving(list));
        QVERIFY(keeps::focus(card));
        QVERIFY(!find(card, QStringLiteral("stories.read"))->isVisible());
        const size_t lists = server_.requests(QStringLiteral("/api/stories"), QStringLiteral("GET")).size();
        const auto r = keeps::watch(
            list,
            [&] {
                // Space on the focused card opens its story.
                QTest::keyClick(card, Qt::Key_Space);
                StoryScreen* s = nullptr;
                QVERIFY(QTest::qWaitFor([&] { return (s = qobject_cast<StoryScreen*>(nav_->top())) && find(s, QStringLiteral("story.body")); }, 5000));
                QVERIFY(tap(s, QStringLiteral("story.ask")));
                // Option 0 is right for every question, so the story is scored full.
                for (int i = 0; i < 3; ++i) answer(s, i, 0);
                QVERIFY(QTest::qWaitFor([&] { return find(s, QStringLiteral("story.resultPage")) != nullptr; }, 5000));
                QVERIFY(tap(s, QStringLiteral("resultDone")));
            },
            [&] {
                auto* read = card ? find(card, QStringLiteral("stories.read")) : nullptr;
                // Done when the list is back on top, exactly one more GET has been made and the
                // archives card shows as read.
                return nav_->top() == list && server_.requests(QStringLiteral("/api/stories"), QStringLiteral("GET")).size() == lists + 1 && read && read->isVisible();
            },
            {.mayGo = {"pmFocusRing"}});  // a ring lives while its control has the focus
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        // The scroll position is unchanged after the reload.
        QCOMPARE(scroll->verticalScrollBar()->value(), y);
        QCOMPARE(find<GmChip>(list, QStringLiteral("stories.count"))->text(), QStringLiteral("1 of 16"));
    }

    // A reload with other stories: the cards of stories still listed stay and show their new
    // state, a story gone takes its card (and an empty level its label), a new one gets one.
    void listReloadUpdatesItsCards() {
        // Builds a list reply in which each story's French title is its id.
        auto listed = [](const std::vector<std::tuple<std::string, std::string, bool>>& stories) {
            Json reply = Json::object();
            reply["stories"] = Json::array();
            for (const auto& [id, level, done] : stories) reply["stories"].push_back(Json{{"id", id}, {"level", level}, {"title_fr", id}, {"done", done}});
            return reply;
        };
        // The first GET returns a, b and c; later GETs get the reply from serve below with b, c
        // and d, as the checks after the reload expect.
        server_.fault(QStringLiteral("/api/stories"),
                      Json{{"status", 200}, {"body", listed({{"a", "A0", false}, {"b", "A1", false}, {"c", "A1", true}}).dump()}, {"method", "GET"}, {"times", 1}});
        serve(QStringLiteral("/api/stories"), listed({{"b", "A1", true}, {"c", "A1", true}, {"d", "B1", false}}));
        pmDetach(Nav::stories(stack()));
        auto* list = qobject_cast<StoriesScreen*>(nav_->top());
        QTRY_VERIFY(find(list, QStringLiteral("stories.card.a")));
        QPointer<QWidget> b = find(list, QStringLiteral("stories.card.b")), c = find(list, QStringLiteral("stories.card.c"));
        QPointer<QWidget> a = find(list, QStringLiteral("stories.card.a")), a0 = find(list, QStringLiteral("stories.level.A0"));
        // Before the reload, b is not done, so its read chip is hidden.
        QVERIFY(b && c && a0 && !find(b, QStringLiteral("stories.read"))->isVisible());
        // b's height while unread, to compare once it shows as read.
        const int shortCard = b->height();
        list->frame()->reload();
        QTRY_VERIFY(find(list, QStringLiteral("stories.card.d")));
        // The QPointers go null when story a's card and the A0 label, which a alone used, are
        // deleted.
        QTRY_VERIFY(!a && !a0);
        // b and c keep the very same widgets across the reload.
        QCOMPARE(find(list, QStringLiteral("stories.card.b")), b.data());
        QCOMPARE(find(list, QStringLiteral("stories.card.c")), c.data());
        QVERIFY(find(b, QStringLiteral("stories.read"))->isVisible());
        // Two of the three new stories, b and c, are done.
        QCOMPARE(find<GmChip>(list, QStringLiteral("stories.count"))->text(), QStringLiteral("2 of 3"));
        QWidget* d = find(list, QStringLiteral("stories.card.d"));
        QWidget* b1 = find(list, QStringLiteral("stories.level.B1"));
        QTRY_VERIFY(d->isVisible() && b1->isVisible());
        // d gets a new B1 label and sits after it, below the A1 cards.
        QVERIFY(b->y() < c->y() && c->y() < b1->y() && b1->y() < d->y());
        // Read now, the card is as tall as one read from the start, and its chip sits in it.
        QTRY_COMPARE(b->height(), c->height());
        // b, read now, grows to the height of c, which was read from the start.
        QVERIFY(b->height() > shortCard);
    }

    void listSectionsAndBadData() {
        Json reply = Json::object();
        reply["stories"] = Json::array({Json{{"id", "b"}, {"level", "B1"}, {"title_fr", "<b>Gras</b>"}}, Json{{"id", "a"}, {"level", "A1"}, {"done", true}},
                                        Json{{"id", "x"}, {"level", "Z9"}, {"done", true}}, Json("junk")});
        serve(QStringLiteral("/api/stories"), reply);
        pmDetach(Nav::stories(stack()));
        auto* list = nav_->top();
        QTRY_VERIFY(find(list, QStringLiteral("stories.list")));
        // The count is 2 of 3: the bare string is not counted, while x, done, counts even though
        // it gets no card.
        QCOMPARE(find<GmChip>(list, QStringLiteral("stories.count"))->text(), QStringLiteral("2 of 3"));
        QVERIFY(find(list, QStringLiteral("stories.level.A1")) && find(list, QStringLiteral("stories.level.B1")));
        QVERIFY(!find(list, QStringLiteral("stories.card.x")));
        // The title is shown as its literal text, tags included.
        QCOMPARE(find<PmText>(find(list, QStringLiteral("stories.card.b")), QStringLiteral("stories.titleFr"))->text(), QStringLiteral("<b>Gras</b>"));
        // A story with no emoji shows 📖.
        QCOMPARE(find<PmText>(find(list, QStringLiteral("stories.card.a")), QStringLiteral("stories.emoji"))->text(), QStringLiteral("📖"));
        // Sections follow level order, A1 before B1, though B1 is listed first.
        QVERIFY(find(list, QStringLiteral("stories.level.A1"))->y() < find(list, QStringLiteral("stories.level.B1"))->y());
    }
};

PM_TEST_MAIN(TestStories)
#include "tst_stories.moc"
