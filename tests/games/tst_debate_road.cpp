// The debate arena end to end against the stand-in: a friend's card, one argument spoken
// through the virtual microphone (espeak-ng; a fixture recorder without PulseAudio),
// finishing, closing the replay, the same list; and what the stand-in was asked on the way.

#include "app/screens/conversation/conversation.h"
#include "app/screens/games/debate/debate.h"
#include "app/speech/speech_check.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "tests/support/road.h"

#include <QPointer>
#include <QTest>

using road::shown;

class TestDebateRoad : public QObject {
    Q_OBJECT
    Road road_;
    TestServer& server_ = road_.server();

private slots:
    void initTestCase() { QVERIFY2(road_.start({.speechFinishMs = 20}), qPrintable(road_.error())); }

    void cleanupTestCase() { road_.stop(); }

    void winAFriendOver() {
        const auto stack = road_.openStack();
        QVERIFY2(stack, qPrintable(road_.error()));
        Navigator& nav = *stack;
        QPointer<DebateList> list = road::openGame<DebateList>(nav, QStringLiteral("debate"), QStringLiteral("debates"));
        QVERIFY2(list, "The game never opened.");
        server_.clearLog();
        auto* card = shown<PmCard>(list, QStringLiteral("debate.card.0"));
        QCOMPARE(card->findChild<PmText*>(QStringLiteral("debate.title"))->text(), QStringLiteral("Un cours de salsa"));
        card->tap();
        QPointer<ConversationScreen> page = road_.conversationOnTop(nav);
        QVERIFY2(page, qPrintable(road_.error()));
        const auto started = server_.requests(QStringLiteral("/api/sessions"), QStringLiteral("POST"));
        QCOMPARE(started.size(), size_t(1));
        QCOMPARE(started[0]["body"].dump(), Json::parse(R"({"kind":"debate","ref":"elodie-salsa","level":2})").dump());
        QCOMPARE(page->meta()["character"], Json("Élodie"));

        // One argument, aloud.
        const QString fr = QStringLiteral("À mon avis, la salsa est parfaite pour toi.");
        road_.script(fr);
        QVERIFY2(road_.sayInto(page, fr), qPrintable(road_.error()));
        QVERIFY2(road_.heardSpeech(), qPrintable(road_.error()));
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::ready && page->done().value(0); }, 15000));

        // Finish, close the replay: the same list, the finish step's refresh and the arena's.
        QVERIFY2(road_.finishTalk(nav, page), qPrintable(road_.error()));
        QVERIFY(QTest::qWaitFor([&] { return nav.depth() == 2 && list && !list->talking(); }, 5000));
        QTest::qWait(300);
        QCOMPARE(server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).size(), size_t(2));
        QVERIFY(server_.requests(QStringLiteral("/api/games/debates"), QStringLiteral("GET")).empty());
        QCOMPARE(nav.findChild<DebateList*>(QStringLiteral("debates")), list.data());
    }
};

PM_TEST_MAIN(TestDebateRoad)
#include "tst_debate_road.moc"
