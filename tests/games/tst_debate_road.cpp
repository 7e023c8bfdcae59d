// The debate arena end to end against the stand-in: a friend's card, one argument spoken
// through the virtual microphone (espeak-ng; a fixture recorder without PulseAudio),
// finishing, closing the replay, the same list; and what the stand-in was asked on the way.

#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/replay.h"
#include "app/screens/games/debate/debate.h"
#include "app/screens/games/registry.h"
#include "app/session/state.h"
#include "app/speech/live.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/game.h"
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
#include "tests/support/road.h"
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

class TestDebateRoad : public QObject {
    Q_OBJECT
    Road road_;
    TestServer& server_ = road_.server();

private slots:
    void initTestCase() { QVERIFY2(road_.start({.speechFinishMs = 20}), qPrintable(road_.error())); }

    void cleanupTestCase() { road_.stop(); }

    void winAFriendOver() {
        Navigator nav(new QWidget);
        nav.resize(420, 880);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        [[maybe_unused]] auto game = nav.push(gameScreen(QStringLiteral("debate")));
        QPointer<DebateList> list;
        QVERIFY(QTest::qWaitFor([&] { return (list = nav.findChild<DebateList*>(QStringLiteral("debates"))) && !nav.isAnimating(); }, 10000));
        server_.clearLog();
        auto* card = find<PmCard>(list, QStringLiteral("debate.card.0"));
        QCOMPARE(card->findChild<PmText*>(QStringLiteral("debate.title"))->text(), QStringLiteral("Un cours de salsa"));
        card->tap();
        QPointer<ConversationScreen> page;
        QVERIFY(QTest::qWaitFor([&] { return (page = qobject_cast<ConversationScreen*>(nav.top())) && page->micState() == MicState::ready; }, 10000));
        const auto started = server_.requests(QStringLiteral("/api/sessions"), QStringLiteral("POST"));
        QCOMPARE(started.size(), size_t(1));
        QCOMPARE(started[0]["body"].dump(), Json::parse(R"({"kind":"debate","ref":"elodie-salsa","level":2})").dump());
        QCOMPARE(page->meta()["character"], Json("Élodie"));

        // One argument, aloud.
        const QString fr = QStringLiteral("À mon avis, la salsa est parfaite pour toi.");
        road_.script(fr);
        QVERIFY2(road_.sayInto(page, fr), qPrintable(road_.error()));
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::ready && page->done().value(0); }, 15000));

        // Finish, close the replay: the same list, the finish step's refresh and the arena's.
        find<Pressable>(page, QStringLiteral("talk.close"))->tap();
        QWidget* leave = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (leave = find(&nav, QStringLiteral("talk.leaveSheet"))) != nullptr; }, 5000));
        find<Pressable>(leave, QStringLiteral("talk.leaveFinish"))->tap();
        QPointer<ReplayScreen> replay;
        QVERIFY(QTest::qWaitFor([&] { return (replay = qobject_cast<ReplayScreen*>(nav.top())) != nullptr; }, 15000));
        find<PmButton>(replay, QStringLiteral("replay.back"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return nav.depth() == 2 && list && !list->talking(); }, 5000));
        QTest::qWait(300);
        QCOMPARE(server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).size(), size_t(2));
        QVERIFY(server_.requests(QStringLiteral("/api/games/debates"), QStringLiteral("GET")).empty());
        QCOMPARE(nav.findChild<DebateList*>(QStringLiteral("debates")), list.data());
    }
};

QTEST_MAIN(TestDebateRoad)
#include "tst_debate_road.moc"
