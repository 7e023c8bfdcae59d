// Talking, end to end against the stand-in: Today's "At the bakery" step opens the
// conversation; each goal is reached by asking for ideas, choosing "Say this" and saying
// the idea aloud (espeak-ng into a virtual microphone, heard by the stand-in speech-to-text
// service); the replay shows the mission done and Today's session holds the experience.
// Then the tutor call: one spoken turn, leaving by the sheet, and the replay. Without
// PulseAudio or espeak-ng a recorder fed from a PCM fixture stands in.

#include "app/base/api.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/replay.h"
#include "app/screens/frame/shell.h"
#include "app/session/state.h"
#include "app/speech/live.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "host/services/recorder_qt.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/paths.h"
#include "tests/support/virtual_mic.h"

#include <QFile>
#include <QPointer>
#include <QTest>

namespace {

template <class T = QWidget>
T* find(const QObject* root, const QString& name) {
    if (!root) return nullptr;
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(static_cast<const QWidget*>(root))) return w;
    return nullptr;
}

}  // namespace

class TestTalkRoad : public QObject {
    Q_OBJECT
    VirtualMic mic_;
    bool realMic_ = false;
    TestServer server_;

    void script(const QString& committed) {
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json{{"partial", ss(committed)}, {"committed", ss(committed)}});
    }
    Json sttReceived() { return server_.call(QStringLiteral("GET"), QStringLiteral("/_stt/received")).json; }

    // Says fr through the microphone button; returns the turn request the page sent.
    Json sayAloud(ConversationScreen* page, const QString& fr) {
        script(fr);
        const QString turnPath = QStringLiteral("/api/sessions/%1/turn").arg(*page->sessionId());
        const size_t before = server_.requests(turnPath, QStringLiteral("POST")).size();
        find<Pressable>(page, QStringLiteral("talk.mic"))->tap();
        if (!QTest::qWaitFor([&] { return page->micState() == MicState::recording; }, 5000)) return nullptr;
        if (realMic_) {
            if (!QTest::qWaitFor([] { return Live::I().isOpen(); }, 5000)) return nullptr;
            if (!mic_.say(fr)) return nullptr;
            QTest::qWait(300);
        } else {
            QTest::qWait(600);
        }
        find<Pressable>(page, QStringLiteral("talk.mic"))->tap();
        if (!QTest::qWaitFor([&] { return server_.requests(turnPath, QStringLiteral("POST")).size() > before; }, 15000)) return nullptr;
        return server_.requests(turnPath, QStringLiteral("POST")).back();
    }

private slots:
    void initTestCase() {
        realMic_ = mic_.start();
        if (realMic_) qInfo("Speaking through the virtual microphone at %s", qPrintable(mic_.server()));
        else qInfo("No virtual microphone (%s): a recorder fed from a fixture stands in.", qPrintable(mic_.reason()));
        QVERIFY(server_.start());
        server_.startGuestSession();
        auto* registry = services::registry();
        auto* speech = new FakeSpeech;
        speech->finishAfterMs = 20;
        if (realMic_) {
            registry->add(QString::fromLatin1(platform::kRecorder), new QtAudioRecorder);
        } else {
            auto* recorder = new FakeRecorder;
            QFile pcm(testpaths::fixture(QStringLiteral("bonjour_16k.pcm")));
            QVERIFY(pcm.open(QIODevice::ReadOnly));
            recorder->source = pcm.readAll();
            registry->add(QString::fromLatin1(platform::kRecorder), recorder);
        }
        registry->add(QString::fromLatin1(platform::kSpeech), speech);
        registry->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
        Origins::setCurrent(Origins::from(server_.origin(), QStringLiteral("ws://127.0.0.1:%1").arg(sttReceived()["port"].get<int>())));
        harness::run(App::I().update(Json{{"onboarded", true}, {"tutor", "amina"}}));
        harness::run(App::I().refresh());
    }

    void cleanupTestCase() {
        Live::I().cancel();
        mic_.stop();
    }

    void bakeryFromTodayToTheReplay() {
        Shell shell;
        shell.resize(420, 880);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        Navigator* nav = shell.navigator();
        const qint64 xpBefore = asInt(field(*App::I().user(), "xp"));
        Pressable* step = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (auto* p : shell.findChildren<Pressable*>(QStringLiteral("step")))
                if (p->accessibleName() == QLatin1String("At the bakery")) step = p;
            return step != nullptr;
        }, 10000));
        step->tap();
        QPointer<ConversationScreen> page;
        QVERIFY(QTest::qWaitFor([&] { return (page = qobject_cast<ConversationScreen*>(nav->top())) && page->micState() == MicState::ready; }, 10000));
        QCOMPARE(page->kind, QStringLiteral("scene"));
        QCOMPARE(page->ref.value_or(""), QStringLiteral("boulangerie"));
        QCOMPARE(page->level, 1);
        QCOMPARE(str(field(page->meta(), "character")), QStringLiteral("Madame Roux"));
        QCOMPARE(page->goals().size(), size_t(4));

        for (int goal = 0; goal < 4; ++goal) {
            QVERIFY(QTest::qWaitFor([&] { return page && page->micState() == MicState::ready; }, 10000));
            find<Pressable>(page, QStringLiteral("talk.ideas"))->tap();
            QVERIFY(QTest::qWaitFor([&] { return page->ideas() && find(page, QStringLiteral("talk.idea.0")); }, 5000));
            const QString fr = str(field((*page->ideas())[0], "fr"));
            find<Pressable>(find(page, QStringLiteral("talk.idea.0")), QStringLiteral("talk.sayIdea"))->tap();
            QVERIFY(page->guide().has_value());
            QCOMPARE(page->status(), QStringLiteral("Tap the orange button and say it"));
            const Json sent = sayAloud(page, fr);
            QVERIFY2(!sent.is_null(), qPrintable(fr));
            QCOMPARE(qs(sent["body"].value("text", std::string())), fr);
            QVERIFY(sent["body"].value("spoken_seconds", 0.0) > 0);
            QVERIFY(sent["body"]["spoken_seconds"].is_number_float());
            const QString expected = QStringLiteral("✓ ") + goalTextFor(page->goals()[size_t(goal)]);
            QVERIFY(QTest::qWaitFor([&] { return Toast::current(&shell) && Toast::current(&shell)->text() == expected; }, 10000));
        }
        QPointer<ReplayScreen> replay;
        QVERIFY(QTest::qWaitFor([&] { return (replay = qobject_cast<ReplayScreen*>(nav->top())) != nullptr; }, 15000));
        QCOMPARE(find<PmText>(replay, QStringLiteral("replay.headline"))->text(), QStringLiteral("Mission réussie !"));
        QCOMPARE(find<PmText>(replay, QStringLiteral("replay.goals"))->text(), QStringLiteral("4 of 4"));
        QCOMPARE(find<PmText>(replay, QStringLiteral("replay.sign"))->text(), QStringLiteral("🥐"));
        QVERIFY(find(replay, QStringLiteral("replay.gift")));
        const qint64 xp = asInt(field(replay->data, "xp"));
        QCOMPARE(xp, qint64(30));
        find<PmButton>(replay, QStringLiteral("replay.see"))->tap();
        QTRY_VERIFY(find(replay, QStringLiteral("replay.page")));
        find<PmButton>(replay, QStringLiteral("replay.done"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return nav->depth() == 1; }, 5000));
        QTRY_COMPARE(asInt(field(*App::I().user(), "xp")), xpBefore + xp);
    }

    void tutorCallOneTurnThenLeave() {
        Shell shell;
        shell.resize(420, 880);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        Navigator* nav = shell.navigator();
        Pressable* tutor = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (tutor = find<Pressable>(&shell, QStringLiteral("tutorButton"))) != nullptr; }, 10000));
        tutor->tap();
        QPointer<ConversationScreen> page;
        QVERIFY(QTest::qWaitFor([&] { return (page = qobject_cast<ConversationScreen*>(nav->top())) && page->micState() == MicState::ready; }, 10000));
        QCOMPARE(page->kind, QStringLiteral("tutor"));
        QCOMPARE(str(field(page->meta(), "character")), QStringLiteral("Amina"));
        QVERIFY(page->partnerLine().contains(QStringLiteral("tu t'appelles")));
        const QString fr = QStringLiteral("Je m'appelle Sam.");
        const Json sent = sayAloud(page, fr);
        QVERIFY(!sent.is_null());
        QCOMPARE(qs(sent["body"].value("text", std::string())), fr);
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::ready; }, 10000));
        QCOMPARE(page->done()[0], true);
        find<Pressable>(page, QStringLiteral("talk.close"))->tap();
        QWidget* sheet = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (sheet = find(nav, QStringLiteral("talk.leaveSheet"))) != nullptr; }, 5000));
        find<Pressable>(sheet, QStringLiteral("talk.leaveFinish"))->tap();
        QPointer<ReplayScreen> replay;
        QVERIFY(QTest::qWaitFor([&] { return (replay = qobject_cast<ReplayScreen*>(nav->top())) != nullptr; }, 15000));
        QCOMPARE(find<PmText>(replay, QStringLiteral("replay.goals"))->text(), QStringLiteral("1 of 4"));
        QCOMPARE(find<PmText>(replay, QStringLiteral("replay.headline"))->text(), QStringLiteral("Bien joué !"));
        find<PmButton>(replay, QStringLiteral("replay.back"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return nav->depth() == 1; }, 5000));
    }

private:
    static QString goalTextFor(const Json& goal) { return str(field(goal, "en")); }
};

QTEST_MAIN(TestTalkRoad)
#include "tst_talk_road.moc"
