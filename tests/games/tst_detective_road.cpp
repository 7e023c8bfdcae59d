// The detective end to end against the stand-in: a case, one question spoken aloud to a
// suspect through the virtual microphone (espeak-ng; a fixture recorder without
// PulseAudio), finishing, closing the replay, the same case page with the keyboard back on
// the suspect's button, the accusation and its verdict; and what the stand-in was asked on
// the way.

#include "app/screens/conversation/conversation.h"
#include "app/screens/games/detective/accuse_sheet.h"
#include "app/screens/games/detective/detective.h"
#include "app/speech/speech_check.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "tests/support/road.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace kit;

using road::shown;

class TestDetectiveRoad : public QObject {
    Q_OBJECT
    Road road_;
    TestServer& server_ = road_.server();

private slots:
    void initTestCase() { QVERIFY2(road_.start({.speechFinishMs = 20}), qPrintable(road_.error())); }

    void cleanupTestCase() { road_.stop(); }

    void questionASuspectThenAccuse() {
        const auto stack = road_.openStack();
        QVERIFY2(stack, qPrintable(road_.error()));
        Navigator& nav = *stack;
        QPointer<Detective> d = road::openGame<Detective>(nav, QStringLiteral("detective"), QStringLiteral("detective"));
        QVERIFY2(d, "The game never opened.");
        shown<Pressable>(d, QStringLiteral("detective.case.1"))->tap();
        QCOMPARE(*d->openId(), QStringLiteral("c2"));
        server_.clearLog();

        auto* ask = shown<GmButton>(d, QStringLiteral("detective.question.1"));
        QCOMPARE(ask->label(), QStringLiteral("🎙 Question Marie"));
        // Asked from the keyboard, in the phone's frame: the button takes it back at the end.
        QApplication::setActiveWindow(&nav);
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        ask->setFocus(Qt::TabFocusReason);
        QVERIFY(pmFocusRing(ask));
        QTest::keyClick(ask, Qt::Key_Return);
        QPointer<ConversationScreen> page = road_.conversationOnTop(nav);
        QVERIFY2(page, qPrintable(road_.error()));
        const auto started = server_.requests(QStringLiteral("/api/sessions"), QStringLiteral("POST"));
        QCOMPARE(started.size(), size_t(1));
        QCOMPARE(started[0]["body"].dump(), Json::parse(R"({"kind":"detective","ref":"c2:1","level":1})").dump());

        // One question, aloud.
        const QString fr = QStringLiteral("Où étiez-vous jeudi après-midi ?");
        road_.script(fr);
        QVERIFY2(road_.sayInto(page, fr), qPrintable(road_.error()));
        QVERIFY2(road_.heardSpeech(), qPrintable(road_.error()));
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::ready && page->done().value(0); }, 15000));
        QCOMPARE(page->partnerLine(), QStringLiteral("J'étais au comptoir, pas à une table. Je bois toujours mon café debout."));

        // Finish, close the replay: the same case page, and only the finish step's refresh.
        QVERIFY2(road_.finishTalk(nav, page), qPrintable(road_.error()));
        QVERIFY(QTest::qWaitFor([&] { return nav.depth() == 2 && !d->interviewing(); }, 5000));
        QTest::qWait(300);
        QCOMPARE(server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).size(), size_t(1));
        QVERIFY(server_.requests(QStringLiteral("/api/games/detective"), QStringLiteral("GET")).empty());
        QCOMPARE(d->page(), Detective::Page::caseFile);
        QTRY_COMPARE(screentest::focusName(), QStringLiteral("detective.question.1"));
        QVERIFY(pmFocusRing(QApplication::focusWidget()));

        // The accusation: Antoine, the waiter.
        shown<PmButton>(d, QStringLiteral("detective.know"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return d->sheet()->shownShare() >= 1.0; }, 3000));
        d->sheet()->card(2)->tap();
        QVERIFY(QTest::qWaitFor([&] { return d->page() == Detective::Page::verdict; }, 5000));
        QCOMPARE(shown<PmText>(d, QStringLiteral("detective.verdictTitle"))->text(), QStringLiteral("Affaire résolue !"));
        QCOMPARE(shown<PmText>(d, QStringLiteral("detective.verdictLine"))->text(), QStringLiteral("You named Antoine Leclerc, and you were right."));
    }
};

PM_TEST_MAIN(TestDetectiveRoad)
#include "tst_detective_road.moc"
