// The main road, end to end against the stand-in server: Today's grid opens the lessons,
// the proposed lesson is followed sentence by sentence aloud and through its questions,
// the done page shows the experience, and the list then shows the lesson done. Each
// sentence is spoken by espeak-ng into a virtual microphone and recorded by the real
// recorder; without PulseAudio or espeak-ng a recorder fed from a PCM fixture stands in.

#include "app/base/api.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/lessons/lesson.h"
#include "app/screens/lessons/lessons.h"
#include "app/screens/frame/shell.h"
#include "tests/support/devserver.h"
#include "tests/support/road.h"

#include <QPointer>
#include <QTest>

using namespace kit;

using road::find;

class TestLessonRoad : public QObject {
    Q_OBJECT
    Road road_;

private slots:
    void initTestCase() { QVERIFY2(road_.start(), qPrintable(road_.error())); }
    void cleanupTestCase() { road_.stop(); }

    void lessonFromTodayToDone() {
        const auto shell = road_.openShell();
        QVERIFY(shell);
        Navigator* nav = shell->navigator();
        QVERIFY(nav);
        const qint64 xpBefore = asInt(field(*App::I().user(), "xp"));

        // Today → the link grid's "Lessons", once it shows (it is built after the first screenful).
        Pressable* link = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (link = road::shown<Pressable>(shell.get(), QStringLiteral("link_lessons"))) != nullptr; }, 10000));
        link->tap();
        QPointer<LessonsScreen> list;
        QVERIFY(QTest::qWaitFor([&] { return (list = qobject_cast<LessonsScreen*>(nav->top())) && list->frame()->data(); }, 10000));

        // The proposed lesson.
        Pressable* proposed = nullptr;
        for (auto* r : list->findChildren<Pressable*>())
            if (r->property("proposed").toBool()) proposed = r;
        QVERIFY(proposed);
        const QString id = proposed->property("lessonId").toString();
        QCOMPARE(id, QStringLiteral("a0-bonjour"));
        QVERIFY(!proposed->property("done").toBool());
        proposed->tap();
        QPointer<LessonScreen> lesson;
        QVERIFY(QTest::qWaitFor([&] { return (lesson = qobject_cast<LessonScreen*>(nav->top())) && find(lesson, "lesson.start"); }, 10000));
        const Json content = road_.server().call(QStringLiteral("GET"), QStringLiteral("/api/lessons/") + id, nullptr, *Api::I().token()).json;
        const auto phrases = asMaps(field(content, "phrases"));
        const auto quiz = asMaps(field(content, "quiz"));
        QVERIFY(phrases.size() >= 3 && quiz.size() >= 1);
        find<PmButton>(lesson, QStringLiteral("lesson.start"))->tap();

        // Each sentence said aloud through the microphone, heard by the speech-to-text service.
        for (size_t i = 0; i < phrases.size(); ++i) {
            const QString fr = str(field(phrases[i], "fr"));
            road_.script(fr);
            QPointer<SayPractice> say;
            QVERIFY(QTest::qWaitFor([&] { return (say = find<SayPractice>(lesson, QStringLiteral("lesson.say.%1").arg(i))) && say->isVisible(); }, 3000));
            QCOMPARE(find<GmChip>(lesson, QStringLiteral("lesson.chip"))->text(), QStringLiteral("Say it · %1/%2").arg(i + 1).arg(phrases.size()));
            QVERIFY2(road_.sayInto(say, fr), qPrintable(road_.error()));
            QVERIFY2(road_.heardSpeech(), qPrintable(road_.error()));
            QVERIFY2(QTest::qWaitFor([&] { return bool(say->check()); }, 15000), qPrintable(fr));
            QCOMPARE(say->check()->score, 100);
            QCOMPARE(say->check()->heard, fr);
            // Scored on the device from the live transcript of what went over the websocket.
            const Json got = road_.sttReceived();
            QVERIFY(got["uploads"].empty());
            qint64 audio = 0;
            double peak = 0;
            for (const Json& f : got["frames"]) {
                if (f.value("commit", false)) continue;
                audio += f.value("bytes", 0);
                peak = std::max(peak, f.value("rms", 0.0));
            }
            QVERIFY2(audio >= 16000, qPrintable(fr));
            // Silence through the remapped monitor is 0; espeak-ng's speech is in the thousands.
            if (road_.realMic()) QVERIFY2(peak > 300, qPrintable(QStringLiteral("%1: loudest frame RMS %2").arg(fr).arg(peak)));
            find<PmButton>(say, QStringLiteral("sayPractice.next"))->tap();
            QVERIFY(QTest::qWaitFor([&] { return !say || !say->isVisible(); }, 3000));
        }

        // The quick check, answered right.
        for (size_t i = 0; i < quiz.size(); ++i) {
            QPointer<Quiz> q;
            QVERIFY(QTest::qWaitFor([&] { return (q = find<Quiz>(lesson, QStringLiteral("lesson.quiz.%1").arg(i))) && q->isVisible(); }, 3000));
            find<Pressable>(q, QStringLiteral("quiz.option.%1").arg(asInt(field(quiz[i], "a"))))->tap();
            QVERIFY(q->right());
            find<PmButton>(q, QStringLiteral("quiz.next"))->tap();
            QVERIFY(QTest::qWaitFor([&] { return !q || !q->isVisible(); }, 3000));
        }

        QVERIFY(QTest::qWaitFor([&] { return find(lesson, "lesson.donePage") != nullptr; }, 10000));
        QCOMPARE(find<PmText>(lesson, QStringLiteral("lesson.doneTitle"))->text(), QStringLiteral("Leçon terminée !"));
        QCOMPARE(find<ResultRow>(lesson, QStringLiteral("lesson.rowSpeak"))->valueText(), QStringLiteral("100%"));
        QCOMPARE(find<ResultRow>(lesson, QStringLiteral("lesson.rowQuiz"))->valueText(), QStringLiteral("%1 of %1").arg(quiz.size()));
        const qint64 granted = 10 + 5 * qint64(quiz.size()) + 10;
        auto* xp = find<CountUp>(lesson, QStringLiteral("lesson.xp"));
        QCOMPARE(xp->value(), granted);
        QTRY_COMPARE(xp->text(), QStringLiteral("+%1 XP").arg(granted));
        const auto posted = road_.server().requests(QStringLiteral("/api/lessons/") + id + QStringLiteral("/complete"), QStringLiteral("POST"));
        QCOMPARE(posted.size(), size_t(1));
        QCOMPARE(qs(posted[0]["body"].dump()), QStringLiteral(R"({"speak_score":100,"quiz_correct":%1})").arg(quiz.size()));

        // Done: back on the list, loaded again, the lesson done and the next one proposed;
        // the session refreshed with the experience.
        find<GmButton>(lesson, QStringLiteral("lesson.done"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return nav->top() == list && list->frame()->generation() == 2 && list->frame()->data(); }, 10000));
        QWidget* row = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (row = find(list, QStringLiteral("lessons.row.") + id)) != nullptr; }, 5000));
        QVERIFY(row->property("done").toBool());
        QVERIFY(!row->property("proposed").toBool());
        QVERIFY(find(list, QStringLiteral("lessons.row.a0-presenter"))->property("proposed").toBool());
        QCOMPARE(find<PmText>(list, QStringLiteral("lessons.count"))->text(), QStringLiteral("1 of 3"));
        QTRY_COMPARE(asInt(field(*App::I().user(), "xp")), xpBefore + granted);
    }
};

PM_TEST_MAIN(TestLessonRoad)
#include "tst_lesson_road.moc"
