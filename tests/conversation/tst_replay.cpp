// The replay and reward page: time spoken, goal counts and signs, the flat's new item, the
// score ring, a record of the wrong types, the confetti frame that is the same on every
// paint, the one-way switch to the replay, the correction cards, and how the page closes.

#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/replay.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

#include <QPointer>
#include <QTest>

#include <memory>

using screentest::find;
using screentest::textOf;

namespace {

// Awaits the navigator's push of page, stores whatever the page closes with in result, then sets
// ended. Each caller keeps the returned task in a local so the coroutine can resume after a tap or
// a back request.
QCoro::Task<void> opener(Navigator* nav, QWidget* page, bool* ended, Json* result) {
    *result = co_await nav->push(page);
    *ended = true;
}

}  // namespace

// Checks ReplayScreen in two ways: through its static helpers, and through built pages whose parts
// are found by object name.
class TestReplay : public QObject {
    Q_OBJECT
    FakeSpeech* speech_ = nullptr;

private slots:
    void init() {
        // init runs before every test function, so each one gets a new FakeSpeech registered under
        // the platform speech key. Finishing after 5 ms lets a tapped correction card's line reach
        // spoken quickly.
        speech_ = new FakeSpeech;
        speech_->finishAfterMs = 5;
        harness::installFakes()->add(QString::fromLatin1(platform::kSpeech), speech_);
    }

    // Rows for practised: live_ms in milliseconds is turned into a label. Below 60000 it shows
    // whole seconds rounded down, so 59999 gives "59 sec". From 60000 it shows minutes and the
    // seconds left over, so 125000 gives "2 min 5". Minutes never roll into hours: 3725000 gives
    // "62 min 5". Null or a string gives "0 sec".
    void practisedTime_data() {
        QTest::addColumn<QString>("liveMs");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing") << "null"
                                 << "0 sec";
        QTest::newRow("42 s") << "42000"
                              << "42 sec";
        QTest::newRow("59 999") << "59999"
                                << "59 sec";
        QTest::newRow("60 000") << "60000"
                                << "1 min 0";
        QTest::newRow("125 000") << "125000"
                                 << "2 min 5";
        QTest::newRow("3 725 000") << "3725000"
                                   << "62 min 5";
        QTest::newRow("a text") << "\"soon\""
                                << "0 sec";
    }
    void practisedTime() {
        QFETCH(QString, liveMs);
        QFETCH(QString, shown);
        Json record = Json::object();
        // Parsing the row text lets live_ms be a number, a null or a JSON string.
        record["live_ms"] = Json::parse(ss(liveMs));
        QCOMPARE(ReplayScreen::practised(record), shown);
    }

    // Only a boolean true in goals_done counts; "true" and 1 do not. The total is the length of
    // goals. When every goal is reached, the headline changes, the sign becomes meta.emoji or
    // falls back to 🎉, and confetti is on.
    void goalCountsAndSigns_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("goals");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("confetti");
        QTest::newRow("only boolean true counts") << R"({"goals": [1, 2, 3], "goals_done": [true, "true", 1]})"
                                                  << "1 of 3"
                                                  << "👏"
                                                  << "Bien joué !"
                                                  << "You reached 1 of 3 goals. Try again to get them all." << false;
        QTest::newRow("no goals") << R"({"goals": [], "goals_done": []})"
                                  << "0 of 0"
                                  << "👏"
                                  << "Bien joué !"
                                  << "You reached 0 of 0 goals. Try again to get them all." << false;
        QTest::newRow("all, no emoji") << R"({"goals": [1, 2], "goals_done": [true, true]})"
                                       << "2 of 2"
                                       << "🎉"
                                       << "Mission réussie !"
                                       << "You did it all in French." << true;
        QTest::newRow("all, with emoji") << R"({"goals": [1], "goals_done": [true], "meta": {"emoji": "🥐"}})"
                                         << "1 of 1"
                                         << "🥐"
                                         << "Mission réussie !"
                                         << "You did it all in French." << true;
        // Every field has the wrong type. The page must fall back to the zero-goal defaults rather
        // than fail.
        QTest::newRow("malformed") << R"({"goals": "x", "goals_done": {"a": true}, "meta": 5, "turns": "y", "strengths": 3, "score": "zz", "xp": "lots", "summary": 4})"
                                   << "0 of 0"
                                   << "👏"
                                   << "Bien joué !"
                                   << "You reached 0 of 0 goals. Try again to get them all." << false;
    }
    void goalCountsAndSigns() {
        QFETCH(QString, record);
        QFETCH(QString, goals);
        QFETCH(QString, sign);
        QFETCH(QString, headline);
        QFETCH(QString, line);
        QFETCH(bool, confetti);
        ReplayScreen page(Json::parse(ss(record)), QStringLiteral("scene"), QStringLiteral("cafe"), 1);
        // The page is sized like a phone and shown, so layout runs before its texts are read.
        page.resize(420, 860);
        page.show();
        QCOMPARE(textOf(&page, "replay.goals"), goals);
        QCOMPARE(textOf(&page, "replay.sign"), sign);
        QCOMPARE(textOf(&page, "replay.headline"), headline);
        QCOMPARE(textOf(&page, "replay.line"), line);
        QCOMPARE(page.hasConfetti(), confetti);
        // The replay page builds from the same record without failing.
        page.showReplay();
        // After the switch, the replay page and its footnote exist even for the malformed record.
        QVERIFY(find(&page, "replay.page"));
        QVERIFY(find(&page, "replay.footnote"));
    }

    // Any non-null reward shows the gift panel with the reward as text, so false is shown as
    // "false". Only null, or a missing key, leaves the panel out.
    void rewardPanel_data() {
        QTest::addColumn<QString>("reward");
        QTest::addColumn<QString>("shown");  // "" for no panel
        QTest::newRow("a text") << "\"A lamp\""
                                << "A lamp";
        QTest::newRow("false still shows") << "false"
                                           << "false";
        QTest::newRow("null shows nothing") << "null"
                                            << "";
    }
    void rewardPanel() {
        QFETCH(QString, reward);
        QFETCH(QString, shown);
        Json record = Json::object();
        record["reward"] = Json::parse(ss(reward));
        ReplayScreen page(record, QStringLiteral("scene"), std::nullopt, 1);
        QCOMPARE(find(&page, "replay.gift") != nullptr, !shown.isEmpty());
        if (!shown.isEmpty()) QCOMPARE(textOf(&page, "replay.reward"), shown);
        // A record with no reward key behaves like null: no gift panel.
        ReplayScreen none(Json::object(), QStringLiteral("scene"), std::nullopt, 1);
        QVERIFY(!find(&none, "replay.gift"));
    }

    void ringAndExperience() {
        // ringScore drops the fraction instead of rounding, so 87.9 gives 87. A missing score
        // gives 0.
        QCOMPARE(ReplayScreen::ringScore(Json{{"score", 87.9}}), 87);
        QCOMPARE(ReplayScreen::ringScore(Json::object()), 0);
        ReplayScreen page(Json{{"score", 87.9}, {"xp", 25}}, QStringLiteral("scene"), std::nullopt, 1);
        page.resize(420, 860);
        page.show();
        // The XP label is polled rather than read once, because it may not read "+25 XP" at the
        // first paint.
        QTRY_COMPARE(textOf(&page, "replay.xp"), QStringLiteral("+25 XP"));
        page.showReplay();
        QCOMPARE(textOf(&page, "replay.score"), QStringLiteral("87"));
        // The score stands on the dark band: light ink.
        QCOMPARE(page.findChild<PmText*>(QStringLiteral("replay.score"))->style().color, QColor(Pm::white));
        // The record has no turns, so the replay page shows replay.nothing in place of correction
        // cards.
        QVERIFY(page.showsReplay());
        QVERIFY(find(&page, "replay.nothing"));
    }

    void confettiFrameRepeats() {
        // Pieces depend only on t and the size. Two calls with the same arguments give equal
        // positions, angles and colours. At t 0 there are none, and at t 1 there are at most
        // kPieces.
        const auto a = ConfettiPainter::pieces(0.5, 400, 800);
        const auto b = ConfettiPainter::pieces(0.5, 400, 800);
        QVERIFY(!a.isEmpty());
        QCOMPARE(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i) {
            QCOMPARE(a[i].at, b[i].at);
            QCOMPARE(a[i].angle, b[i].angle);
            QCOMPARE(a[i].colour, b[i].colour);
        }
        QVERIFY(ConfettiPainter::pieces(0, 400, 800).isEmpty());
        QVERIFY(ConfettiPainter::pieces(1, 400, 800).size() <= ConfettiPainter::kPieces);
        // Two painters at the same t draw the same picture.
        ConfettiPainter p1, p2;
        p1.resize(200, 300);
        p2.resize(200, 300);
        p1.setT(0.7);
        p2.setT(0.7);
        QCOMPARE(p1.grab().toImage(), p2.grab().toImage());
    }

    void correctionCardsSpeakTheBetterSentence() {
        // Built in code: moc misreads an apostrophe inside a raw string that spans lines.
        Json first{{"said", "je suis trente ans"}, {"better", "J'ai trente ans."}, {"meaning", "I am thirty."}, {"why", "Age takes avoir."}};
        Json second{{"said", "je veux un café"}, {"better", "Je voudrais un café."}, {"meaning", ""}, {"why", "Politer."}, {"audio", nullptr}};
        // A slip found but not mended, with no sentence to offer instead.
        Json third{{"said", "nous somme contents"}, {"better", ""}, {"why", "Look again at « somme »."}};
        Json record = Json::object();
        record["turns"] = Json::array({first, second, third});
        ReplayScreen page(record, QStringLiteral("scene"), std::nullopt, 1);
        page.resize(420, 860);
        page.show();
        page.showReplay();
        auto* card0 = find<PmCard>(&page, "replay.fix.0");
        auto* card1 = find<PmCard>(&page, "replay.fix.1");
        QVERIFY(card0 && card1);
        QVERIFY(find(card0, "replay.meaning"));
        QVERIFY(!find(card1, "replay.meaning"));
        // Tapping a card speaks its better sentence through the fake speech service registered in
        // init.
        card1->tap();
        QTRY_VERIFY(speech_->spoken.contains(QStringLiteral("Je voudrais un café.")));
        // No empty line to hear: the card says what was said and why, and takes no tap.
        auto* card2 = find<PmCard>(&page, "replay.fix.2");
        QVERIFY(card2);
        QVERIFY(!find(card2, "replay.better"));
        QCOMPARE(find<PmText>(card2, "replay.why")->text(), QStringLiteral("Look again at « somme »."));
        // A card with no better sentence has no better line, and Tab focus is off, so the keyboard
        // passes over it.
        QVERIFY(!(card2->focusPolicy() & Qt::TabFocus));
    }

    void closingAndTryingAgain() {
        // The plain root widget stays at the bottom of the stack, so each replay page is pushed
        // above it and closing returns to it.
        Navigator nav(new QWidget);
        nav.resize(420, 860);
        nav.show();
        const Json record{{"score", 70}, {"goals", Json::array({1})}, {"goals_done", Json::array({false})}};
        // "Back to town" closes with the record.
        bool ended = false;
        Json result;
        auto* page = new ReplayScreen(record, QStringLiteral("scene"), QStringLiteral("cafe"), 2);
        auto t1 = opener(&nav, page, &ended, &result);
        find<PmButton>(page, "replay.back")->tap();
        QTRY_VERIFY(ended);
        // "Back to town" closes the page with the exact record it was built from.
        QCOMPARE(result, record);
        // "Done" on the replay page does too; the back request closes with nothing.
        ended = false;
        // Each case builds a new page, because the previous one has already closed.
        page = new ReplayScreen(record, QStringLiteral("scene"), QStringLiteral("cafe"), 2);
        auto t2 = opener(&nav, page, &ended, &result);
        page->showReplay();
        find<PmButton>(page, "replay.done")->tap();
        QTRY_VERIFY(ended);
        QCOMPARE(result, record);
        ended = false;
        page = new ReplayScreen(record, QStringLiteral("scene"), QStringLiteral("cafe"), 2);
        auto t3 = opener(&nav, page, &ended, &result);
        // handleBack returns true because the replay page takes the back request; it closes with
        // null instead of the record.
        QVERIFY(nav.handleBack());
        QTRY_VERIFY(ended);
        QCOMPARE(result, Json(nullptr));
        // "Try again": a new conversation of the same kind, ref and level in its place.
        ended = false;
        // The tutor kind with no ref and level 3 checks that "Try again" copies all three fields,
        // including an empty ref.
        page = new ReplayScreen(record, QStringLiteral("tutor"), std::nullopt, 3);
        auto t4 = opener(&nav, page, &ended, &result);
        page->showReplay();
        find<PmButton>(page, "replay.again")->tap();
        QTRY_VERIFY(ended);
        QCOMPARE(result, Json(nullptr));
        // The replay closes with null, and a ConversationScreen of the same kind, ref and level is
        // now on top.
        auto* again = qobject_cast<ConversationScreen*>(nav.top());
        QVERIFY(again);
        QCOMPARE(again->kind, QStringLiteral("tutor"));
        QCOMPARE(again->level, 3);
        QVERIFY(!again->ref);
        // Pops the new conversation so the navigator ends at its root.
        nav.popToFirst();
    }
};

PM_TEST_MAIN(TestReplay)
#include "tst_replay.moc"
