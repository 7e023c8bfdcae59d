// The town, end to end against the stand-in: the Town tab, Le Centre, the café's sheet,
// "Walk in →", one typed turn and one spoken through the virtual microphone (espeak-ng;
// a fixture recorder without PulseAudio), finishing, the replay, "Back to town", and the
// map showing the visit without a manual reload.

#include "app/base/api.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/replay.h"
#include "app/screens/frame/shell.h"
#include "app/screens/town/place_sheet.h"
#include "app/screens/town/town.h"
#include "app/screens/town/town_parts.h"
#include "app/session/state.h"
#include "app/speech/live.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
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

class TestTownRoad : public QObject {
    Q_OBJECT
    VirtualMic mic_;
    bool realMic_ = false;
    TestServer server_;

    Json sttReceived() { return server_.call(QStringLiteral("GET"), QStringLiteral("/_stt/received")).json; }

private slots:
    void initTestCase() {
        realMic_ = mic_.start();
        if (!realMic_) qInfo("No virtual microphone (%s): a recorder fed from a fixture stands in.", qPrintable(mic_.reason()));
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
        harness::run(App::I().refresh());
    }

    void cleanupTestCase() {
        Live::I().cancel();
        mic_.stop();
    }

    void cafeFromTheMapAndBack() {
        Shell shell;
        shell.resize(420, 880);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        Navigator* nav = shell.navigator();
        shell.goTo(1);
        TownScreen* town = shell.findChild<TownScreen*>();
        QVERIFY(town);
        QVERIFY(QTest::qWaitFor([&] { return town->data().has_value() && find(town, QStringLiteral("town.place.cafe")); }, 10000));
        auto* centre = find(town, QStringLiteral("town.district.1"));
        QCOMPARE(find<PmText>(centre, QStringLiteral("town.districtName"))->text(), QStringLiteral("Le Centre"));
        QCOMPARE(find<town::Pill>(centre, QStringLiteral("town.visited"))->text(), QStringLiteral("0 of 4 visited"));
        find<Pressable>(town, QStringLiteral("town.place.cafe"))->tap();
        PlaceSheet* sheet = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (sheet = find<PlaceSheet>(nav, QStringLiteral("placeSheet"))) != nullptr; }, 5000));
        QCOMPARE(sheet->selected(), 1);
        QCOMPARE(find<PmText>(sheet, QStringLiteral("place.twist"))->text(), QStringLiteral("Karim is calm and the café is quiet."));
        find<PmButton>(sheet, QStringLiteral("place.walkIn"))->tap();
        QPointer<ConversationScreen> page;
        QVERIFY(QTest::qWaitFor([&] { return (page = qobject_cast<ConversationScreen*>(nav->top())) && page->micState() == MicState::ready; }, 10000));
        QCOMPARE(page->ref.value_or(""), QStringLiteral("cafe"));

        // One typed turn.
        page->setTyping(true);
        page->setTypedText(QStringLiteral("Je voudrais un café au lait, s'il vous plaît."));
        page->sendTyped();
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::ready && page->done().value(0); }, 10000));
        // One spoken turn.
        const QString fr = QStringLiteral("Sur place, s'il vous plaît.");
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json{{"partial", ss(fr)}, {"committed", ss(fr)}});
        find<Pressable>(page, QStringLiteral("talk.mic"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::recording; }, 5000));
        if (realMic_) {
            QVERIFY(QTest::qWaitFor([] { return Live::I().isOpen(); }, 5000));
            QVERIFY(mic_.say(fr));
            QTest::qWait(300);
        } else {
            QTest::qWait(600);
        }
        find<Pressable>(page, QStringLiteral("talk.mic"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::ready && page->done().value(1); }, 15000));
        QCOMPARE(page->heard(), fr);

        // Finish by the sheet, then the replay and "Back to town".
        find<Pressable>(page, QStringLiteral("talk.close"))->tap();
        QWidget* leave = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (leave = find(nav, QStringLiteral("talk.leaveSheet"))) != nullptr; }, 5000));
        find<Pressable>(leave, QStringLiteral("talk.leaveFinish"))->tap();
        QPointer<ReplayScreen> replay;
        QVERIFY(QTest::qWaitFor([&] { return (replay = qobject_cast<ReplayScreen*>(nav->top())) != nullptr; }, 15000));
        QCOMPARE(find<PmText>(replay, QStringLiteral("replay.goals"))->text(), QStringLiteral("2 of 4"));
        find<PmButton>(replay, QStringLiteral("replay.back"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return nav->depth() == 1; }, 5000));

        // The map shows the visit by itself.
        QVERIFY(QTest::qWaitFor([&] {
            auto* done = find<town::Pill>(find(town, QStringLiteral("town.place.cafe")), QStringLiteral("town.done"));
            return done && done->text() == QStringLiteral("✓ done ×1");
        }, 10000));
        QCOMPARE(find<town::Pill>(find(town, QStringLiteral("town.district.1")), QStringLiteral("town.visited"))->text(),
                 QStringLiteral("1 of 4 visited"));
    }
};

QTEST_MAIN(TestTownRoad)
#include "tst_town_road.moc"
