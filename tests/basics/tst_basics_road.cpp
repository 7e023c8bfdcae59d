// The basics road, end to end against the stand-in server: Today's grid opens the basics,
// the hero's topic is played through, each sentence of "🎤 Say it" is spoken by espeak-ng
// into a virtual microphone (a recorder fed from a PCM fixture stands in without one),
// the quiz is answered right, the result shows its experience, and the hub then shows the
// topic done and proposes the next; last, the numbers tool says "mille".

#include "app/base/api.h"
#include "app/screens/activity/result.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/basics/explore.h"
#include "app/screens/basics/hub.h"
#include "app/screens/basics/practice.h"
#include "app/screens/basics/topic.h"
#include "app/screens/frame/shell.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/road.h"

#include <QPointer>
#include <QTest>

using namespace kit;

using road::find;

class TestBasicsRoad : public QObject {
    Q_OBJECT
    Road road_;
    FakeSpeech* speech_ = nullptr;

private slots:
    void initTestCase() {
        // The seed is fixed so that the quiz drawn later is the same on each run; cleanupTestCase
        // clears it.
        QVERIFY2(road_.start({.speechFinishMs = 10}), qPrintable(road_.error()));
        speech_ = road_.speech();
        pmSetRandomSeedForTests(21);
    }

    void cleanupTestCase() {
        road_.stop();
        pmSetRandomSeedForTests(std::nullopt);
    }

    void topicFromTodayToDone() {
        const auto shell = road_.openShell();
        QVERIFY(shell);
        Navigator* nav = shell->navigator();
        Pressable* link = nullptr;
        // The Today link to the basics is tapped only once it is shown.
        QVERIFY(QTest::qWaitFor([&] { return (link = road::shown<Pressable>(shell.get(), QStringLiteral("link_basics"))) != nullptr; }, 10000));
        link->tap();
        QPointer<BasicsHubScreen> hub;
        QVERIFY(QTest::qWaitFor([&] { return (hub = qobject_cast<BasicsHubScreen*>(nav->top())) && find(hub, "basics.heroButton"); }, 10000));
        auto* hero = find<PmButton>(hub, QStringLiteral("basics.heroButton"));
        // A new learner has done nothing yet, so the hero proposes the first topic.
        QCOMPARE(hero->label(), QStringLiteral("Begin: 🔤 The alphabet"));
        hero->tap();
        QPointer<BasicsTopicScreen> topic;
        QVERIFY(QTest::qWaitFor([&] { return (topic = qobject_cast<BasicsTopicScreen*>(nav->top())) && find(topic, "basics.explore"); }, 10000));

        // Play all: every letter heard.
        auto* explore = find<basics::Explore>(topic, QStringLiteral("basics.explore"));
        find<GmChip>(explore, QStringLiteral("basics.playAll"))->tap();
        // The whole alphabet gets up to a minute; afterwards all 26 letters are counted as heard,
        // and speech ran from "a" to "zède".
        QVERIFY(QTest::qWaitFor([&] { return !explore->playing(); }, 60000));
        QCOMPARE(explore->heard().size(), 26);
        QCOMPARE(speech_->spoken.first(), QStringLiteral("a"));
        QCOMPARE(speech_->spoken.last(), QStringLiteral("zède"));

        // Say it: each example word aloud through the microphone.
        find<PmButton>(explore, QStringLiteral("basics.toSay"))->tap();
        basics::SayTab* say = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (say = find<basics::SayTab>(topic, QStringLiteral("basics.say"))) != nullptr; }, 3000));
        const auto records = say->records();
        // Say it lists 8 sentences for the alphabet.
        QCOMPARE(records.size(), 8);
        for (int i = 0; i < records.size(); ++i) {
            const QString fr = records[i].fr;
            // The expected sentence goes to road_ before its practice is found and spoken into.
            // Each attempt must be checked within 15 s, reach the speech side and score 100 before
            // Next moves on to the following sentence.
            road_.script(fr);
            QPointer<SayPractice> practice;
            QVERIFY(QTest::qWaitFor([&] { return (practice = find<SayPractice>(topic, QStringLiteral("basics.sayPractice.%1").arg(i))) && practice->isVisible(); }, 3000));
            QVERIFY2(road_.sayInto(practice, fr), qPrintable(road_.error()));
            QVERIFY2(QTest::qWaitFor([&] { return bool(practice->check()); }, 15000), qPrintable(fr));
            QVERIFY2(road_.heardSpeech(), qPrintable(fr + QStringLiteral(": ") + road_.error()));
            QCOMPARE(practice->check()->score, 100);
            find<PmButton>(practice, QStringLiteral("sayPractice.next"))->tap();
        }

        // The quiz, every answer right.
        basics::QuizRound* quiz = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (quiz = find<basics::QuizRound>(topic, QStringLiteral("basics.quiz"))) != nullptr; }, 3000));
        for (int k = 0; k < quiz->questions().size(); ++k) {
            const int right = quiz->questions()[k].i;
            // indexOf gives the position of the right item among the options, and that position
            // names the "basics.option.N" pressable to tap.
            find<Pressable>(quiz, QStringLiteral("basics.option.%1").arg(quiz->questions()[k].opts.indexOf(right)))->tap();
            find<PmButton>(quiz, QStringLiteral("basics.quizNext"))->tap();
        }
        QVERIFY(QTest::qWaitFor([&] { return find(topic, QStringLiteral("basics.resultPage")) != nullptr; }, 10000));
        auto* result = find<GameResult>(topic, QStringLiteral("gameResult"));
        QCOMPARE(result->score(), 100);
        // Answering everything right gives score 100 and 15 experience, and the count-up must
        // finally show 15.
        QCOMPARE(result->xp(), std::optional<qint64>(15));
        QTRY_COMPARE(find<CountUp>(result, QStringLiteral("resultXpValue"))->value(), 15);

        // Done: the hub loads again, the alphabet done with its best, the next topic proposed.
        find<PmButton>(result, QStringLiteral("resultDone"))->tap();
        // Done returns to the same hub, which has to reload before the alphabet card reports done.
        QVERIFY(QTest::qWaitFor([&] { return nav->top() == hub && find(hub, "basics.card.alphabet") && find(hub, "basics.card.alphabet")->property("done").toBool(); },
                                10000));
        // Once the topic is done, the corner shows ✓ instead of a count, the best chip shows the
        // score, and the hero moves on to the next topic.
        QCOMPARE(find<PmText>(find(hub, QStringLiteral("basics.card.alphabet")), QStringLiteral("basics.corner"))->text(), QStringLiteral("✓"));
        QCOMPARE(find<GmChip>(find(hub, QStringLiteral("basics.card.alphabet")), QStringLiteral("basics.best"))->text(), QStringLiteral("★ 100"));
        QCOMPARE(find<PmButton>(hub, QStringLiteral("basics.heroButton"))->label(), QStringLiteral("Continue: 👄 French sounds"));

        // The numbers tool: the chip 1000, then "🔊 Listen".
        find<Pressable>(hub, QStringLiteral("basics.card.numbers_0_20"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return (topic = qobject_cast<BasicsTopicScreen*>(nav->top())) && find(topic, "basics.tab.3"); }, 10000));
        find<Pressable>(topic, QStringLiteral("basics.tab.3"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return find(topic, "basics.number.1000") != nullptr; }, 3000));
        find<Pressable>(topic, QStringLiteral("basics.number.1000"))->tap();
        // The log is cleared just before Listen so that exactly one /api/say POST is counted,
        // carrying "mille" with clear set to true.
        road_.server().clearLog();
        find<Pressable>(topic, QStringLiteral("basics.listen"))->tap();
        QTRY_COMPARE(road_.server().requests(QStringLiteral("/api/say"), QStringLiteral("POST")).size(), size_t(1));
        QCOMPARE(qs(road_.server().requests(QStringLiteral("/api/say"))[0]["body"].dump()), QStringLiteral(R"({"text":"mille","clear":true})"));
        // QTRY is needed because the spoken line is recorded only after the request has gone out.
        QTRY_COMPARE(speech_->spoken.last(), QStringLiteral("mille"));
    }
};

PM_TEST_MAIN(TestBasicsRoad)
#include "tst_basics_road.moc"
