// Renders the reading and word areas, narrow and wide: the stories list, a story while it
// is read with a word card, its quiz and result; the verbs list, a verb's page and quiz;
// the dictionary with picture and emoji tiles, a search and a word's detail. With
// PM_SHOTS_DIR set, the pictures are written there as PNG files:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_reading_pictures

#include "app/base/async.h"
#include "app/base/services.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/frame/nav.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/pressable.h"
#include "app/speech/voice.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace kit;

using screentest::find;
using screentest::tap;

class TestReadingPictures : public QObject {
    Q_OBJECT
    TestServer server_;
    // The speech engine returned by startGuest; its finish time controls how long reading lasts.
    FakeSpeech* speech_ = nullptr;
    // Reset in cleanup, so one data row's screens are gone before the next row starts.
    std::unique_ptr<Navigator> nav_;

    void shoot(const QString& name) { pictures::shoot(nav_.get(), name); }
    // Polls the top screen for up to 10 s until a widget with this object name appears.
    bool wait(const QString& name) {
        return QTest::qWaitFor([&] { return find(nav_->top(), name) != nullptr; }, 10000);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        speech_ = screentest::startGuest(server_);
        // A fixed random seed keeps shuffled content the same on every run, so the pictures stay
        // comparable.
        pmSetRandomSeedForTests(2);
    }
    void cleanup() {
        nav_.reset();
        // Clears the seed again so other tests are not tied to it.
        pmSetRandomSeedForTests(std::nullopt);
    }

    void everyScreen_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1280;
    }
    void everyScreen() {
        QFETCH(int, width);
        // Picture names start with the data tag, for example narrow-stories.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('-');
        nav_ = screentest::stack(width);

        // pmDetach starts the navigation without awaiting it; the wait below polls for the result.
        pmDetach(Nav::stories(nav_->first()));
        QVERIFY(wait(QStringLiteral("stories.list")));
        shoot(tag + "stories");
        QVERIFY(tap(nav_->top(), QStringLiteral("stories.card.roux-cles")));
        QVERIFY(wait(QStringLiteral("story.body")));
        QWidget* s = nav_->top();
        speech_->finishAfterMs = 4000;  // still reading when the picture is taken
        static_cast<Pressable*>(find(s, QStringLiteral("story.sentence.1")))->tap();
        // 600 ms in, the sentence is still being read, and the picture shows that state.
        QTest::qWait(600);
        shoot(tag + "story-reading");
        // A short finish time and an explicit stop end the reading before the words are tapped.
        speech_->finishAfterMs = 5;
        pmDetach(Voice::I().stop());
        (void)QTest::qWaitFor([&] { return find(s, QStringLiteral("story.words")) != nullptr; }, 5000);
        auto words = find(s, QStringLiteral("story.words"))->findChildren<Pressable*>(QStringLiteral("story.word"));
        QVERIFY(!words.isEmpty());
        // The third word of the current sentence opens the word card.
        words[2]->tap();
        (void)QTest::qWaitFor([&] { return find(s, QStringLiteral("story.cardMeaning")) != nullptr; }, 3000);
        shoot(tag + "story-word");
        QVERIFY(tap(s, QStringLiteral("story.ask")));
        QVERIFY(wait(QStringLiteral("story.quiz.0")));
        tap(find(s, QStringLiteral("story.quiz.0")), QStringLiteral("quiz.option.0"));
        shoot(tag + "story-quiz");
        // Answers each of the three questions with option 1 and moves on, which reaches the result
        // page.
        for (int k = 0; k < 3; ++k) {
            (void)QTest::qWaitFor([&] { return find(s, QStringLiteral("story.quiz.%1").arg(k)) != nullptr; }, 3000);
            auto* q = find(s, QStringLiteral("story.quiz.%1").arg(k));
            tap(q, QStringLiteral("quiz.option.1"));
            find<PmButton>(q, QStringLiteral("quiz.next"))->tap();
        }
        QVERIFY(wait(QStringLiteral("story.resultPage")));
        shoot(tag + "story-result");
        // Two pops leave the story and its list, back to the first screen.
        nav_->pop();
        nav_->pop();

        pmDetach(Nav::verbs(nav_->first()));
        QVERIFY(wait(QStringLiteral("verbs.list")));
        shoot(tag + "verbs");
        QVERIFY(tap(nav_->top(), QStringLiteral("verbs.card.avoir")));
        QVERIFY(wait(QStringLiteral("verbs.page")));
        shoot(tag + "verb-page");
        QVERIFY(tap(nav_->top(), QStringLiteral("verbs.test")));
        QVERIFY(wait(QStringLiteral("verbs.question.0")));
        tap(find(nav_->top(), QStringLiteral("verbs.question.0")), QStringLiteral("quiz.option.0"));
        shoot(tag + "verb-quiz");
        nav_->pop();

        pmDetach(Nav::dictionary(nav_->first()));
        QVERIFY(wait(QStringLiteral("dictionary.body")));
        QTest::qWait(300);  // the pictures arrive
        shoot(tag + "dictionary-colours");
        // The animals theme shows emoji tiles instead of pictures.
        QVERIFY(tap(nav_->top(), QStringLiteral("dictionary.theme.animals")));
        QTest::qWait(50);
        shoot(tag + "dictionary-emoji");
        // Typing "eau" filters the tiles before the search picture is taken.
        find<QLineEdit>(nav_->top(), QStringLiteral("dictionary.search"))->setText(QStringLiteral("eau"));
        QTest::qWait(50);
        shoot(tag + "dictionary-search");
        // Opens one tile's detail for the last picture.
        QVERIFY(tap(nav_->top(), QStringLiteral("dictionary.tile.food-5")));
        shoot(tag + "dictionary-detail");
    }
};

PM_TEST_MAIN(TestReadingPictures)
#include "tst_reading_pictures.moc"
