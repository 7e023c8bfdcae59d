// The reading road, end to end against the stand-in server with the fake speech engine:
// from Today's link grid a story is read aloud, a word looked up and the questions
// answered, the list then shows it read; a verb is played and tested and its card shows
// the score; the dictionary finds "chat" and says "le chat".

#include "app/base/api.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/result.h"
#include "app/screens/frame/shell.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/road.h"

#include <QLineEdit>
#include <QTest>

using namespace kit;

using road::find;
using screentest::tapWhenShown;

class TestReadingRoad : public QObject {
    Q_OBJECT
    Road road_;
    // Declared after road_, so road_ is already constructed when this reference binds to its
    // server.
    TestServer& server_ = road_.server();
    // Taken from road_ in initTestCase; it records everything the app speaks.
    FakeSpeech* speech_ = nullptr;

private slots:
    void initTestCase() {
        // Nothing here is spoken: the fixture recorder, without the virtual microphone.
        QVERIFY2(road_.startServer() && road_.startGuest({.speechFinishMs = 10, .microphone = false}), qPrintable(road_.error()));
        speech_ = road_.speech();
        // A fixed seed keeps question order and options the same on every run.
        pmSetRandomSeedForTests(8);
    }
    void cleanupTestCase() { pmSetRandomSeedForTests(std::nullopt); }

    void storyVerbAndWord() {
        const auto owned = road_.openShell();
        QVERIFY(owned);
        Shell& shell = *owned;
        Navigator* nav = shell.navigator();
        // The guest's token, used below to fetch the story straight from the server.
        const QString token = *Api::I().token();

        // A story of level A1 read aloud, every sentence in order.
        QVERIFY(tapWhenShown(&shell, QStringLiteral("link_stories"), 10000));
        QVERIFY(tapWhenShown(nav, QStringLiteral("stories.card.marche-samedi"), 10000));
        QWidget* story = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (story = nav->top()) && find(story, "story.body"); }, 10000));
        // The server's own copy of the story's sentences and answers is what the app is checked
        // against.
        const Json content = server_.call(QStringLiteral("GET"), QStringLiteral("/api/stories/marche-samedi"), nullptr, token).json;
        // Clears earlier speech so that indexes match sentence numbers.
        speech_->spoken.clear();
        QVERIFY(tapWhenShown(story, QStringLiteral("story.play"), 10000));
        // Done when every sentence has been spoken and the play chip shows its idle label again.
        QVERIFY(QTest::qWaitFor(
            [&] { return speech_->spoken.size() == int(content["sentences"].size()) && find<GmChip>(story, "story.play")->text() == QStringLiteral("▶ Read it to me"); },
            20000));
        for (size_t i = 0; i < content["sentences"].size(); ++i) QCOMPARE(speech_->spoken[int(i)], qs(content["sentences"][i]["fr"].get<std::string>()));
        // The last sentence stays current: its words can be looked up.
        Pressable* word = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                auto words = story->findChildren<Pressable*>(QStringLiteral("story.word"));
                for (auto* w : words)
                    if (w->accessibleName() == QStringLiteral("maison.")) word = w;
                return word != nullptr;
            },
            3000));
        word->tap();
        QTRY_COMPARE(find<PmText>(story, QStringLiteral("story.cardMeaning"))->text(), QStringLiteral(" · house"));
        QVERIFY(tapWhenShown(story, QStringLiteral("story.ask"), 10000));
        for (size_t k = 0; k < content["questions"].size(); ++k) {
            Quiz* q = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (q = find<Quiz>(story, QStringLiteral("story.quiz.%1").arg(k))) && q->isVisible(); }, 3000));
            // Field "a" of each question gives the index of the correct option, so every answer is
            // right.
            find<Pressable>(q, QStringLiteral("quiz.option.%1").arg(content["questions"][k]["a"].get<int>()))->tap();
            find<PmButton>(q, QStringLiteral("quiz.next"))->tap();
        }
        QVERIFY(QTest::qWaitFor([&] { return find(story, "story.resultPage") != nullptr; }, 10000));
        // Answering every question correctly earns 20 XP.
        QCOMPARE(find<GameResult>(story, QStringLiteral("gameResult"))->xp(), std::optional<qint64>(20));
        find<PmButton>(story, QStringLiteral("resultDone"))->tap();
        // Back on the list, the story's card now carries the read mark.
        QVERIFY(QTest::qWaitFor([&] { return find(find(nav->top(), "stories.card.marche-samedi"), "stories.read") != nullptr; }, 10000));
        nav->pop();

        // First verbs: play "aller", take its quiz, see the score on its card.
        QVERIFY(tapWhenShown(&shell, QStringLiteral("link_verbs"), 10000));
        QVERIFY(tapWhenShown(nav, QStringLiteral("verbs.card.aller"), 10000));
        QWidget* verbs = nav->top();
        speech_->spoken.clear();
        QVERIFY(tapWhenShown(verbs, QStringLiteral("verbs.playAll"), 10000));
        // Playing all forms speaks one per person, six in all, starting with "je vais".
        QTRY_COMPARE_WITH_TIMEOUT(speech_->spoken.size(), 6, 10000);
        QCOMPARE(speech_->spoken.first(), QStringLiteral("je vais"));
        QVERIFY(tapWhenShown(verbs, QStringLiteral("verbs.test"), 10000));
        static const QHash<QString, QString> aller{{"je", "vais"}, {"tu", "vas"}, {"il/elle", "va"}, {"nous", "allons"}, {"vous", "allez"}, {"ils/elles", "vont"}};
        for (int k = 0; k < 6; ++k) {
            QWidget* page = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (page = find(verbs, QStringLiteral("verbs.question.%1").arg(k))) && page->isVisible(); }, 3000));
            // The question text before " ___" is the pronoun, which is the key into the answer
            // table.
            const QString who = find<PmText>(page, QStringLiteral("quiz.question"))->text().section(QStringLiteral(" ___"), 0, 0);
            for (int o = 0; o < 4; ++o) {
                auto* opt = find<Pressable>(page, QStringLiteral("quiz.option.%1").arg(o));
                // The first three characters of the option's name are skipped before it is
                // compared with the right form.
                if (opt && opt->accessibleName().mid(3) == aller.value(who)) opt->tap();
            }
            find<PmButton>(page, QStringLiteral("quiz.next"))->tap();
        }
        QVERIFY(QTest::qWaitFor([&] { return find(verbs, "verbs.result") != nullptr; }, 10000));
        // Going back leaves the result for the verb list, where the card must then show a best
        // score of 100.
        QVERIFY(nav->handleBack());
        QVERIFY(QTest::qWaitFor(
            [&] {
                auto* star = find<GmChip>(find(verbs, "verbs.card.aller"), "verbs.best");
                return star && star->text() == QStringLiteral("★ 100");
            },
            10000));
        nav->pop();

        // The dictionary: "chat", opened and heard with its article.
        QVERIFY(tapWhenShown(&shell, QStringLiteral("link_dictionary"), 10000));
        QLineEdit* field = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (field = find<QLineEdit>(nav->top(), "dictionary.search")) != nullptr; }, 10000));
        // Typing "chat" narrows the tiles so the animals-1 tile can be tapped.
        QTest::keyClicks(field, QStringLiteral("chat"));
        QVERIFY(tapWhenShown(nav->top(), QStringLiteral("dictionary.tile.animals-1"), 10000));
        // Opening the tile speaks the noun with its article.
        QTRY_VERIFY(!speech_->spoken.isEmpty() && speech_->spoken.last() == QStringLiteral("le chat"));
    }
};

PM_TEST_MAIN(TestReadingRoad)
#include "tst_reading_road.moc"
