// The debate arena against the stand-in server: the cards' initial and label, the one
// conversation a card opens (kind "debate", level 2, the id as reference), what is
// fetched after it, the empty list, and the stand-in's debates and their missions.

#include "app/base/api.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/games/debate/debate.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/label.h"
#include "tests/games/game_driver.h"
#include "tests/support/road.h"

#include <QRegularExpression>

using namespace gametest;

class TestDebate : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;

    // The debates GET is answered with status 200 and the given list, whatever the server itself
    // holds.
    void serve(const Json& debates) {
        server_.fault(QStringLiteral("/api/games/debates"), Json{{"status", 200}, {"body", Json{{"debates", debates}}.dump()}, {"method", "GET"}});
    }
    // Each call shows a fresh navigator on an empty page and opens the "debate" game, returning
    // the DebateList named "debates".
    DebateList* open() {
        nav_ = show(new QWidget);
        return road::openGame<DebateList>(*nav_, QStringLiteral("debate"), QStringLiteral("debates"));
    }
    std::vector<Json> sessions() { return server_.requests(QStringLiteral("/api/sessions"), QStringLiteral("POST")); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { fakes_ = startSession(server_); }
    // After the navigator is dropped, one pass of pending events runs before the next test starts.
    void cleanup() {
        nav_.reset();
        QTest::qWait(0);
    }

    void cards_data() {
        QTest::addColumn<QString>("debate");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("label");
        QTest::newRow("Élodie") << R"({"id":"d1","friend":"Élodie"})"
                                << "É"
                                << "CONVINCE ÉLODIE";
        // The accent here is a separate combining mark, and the initial keeps it together with its
        // E.
        QTest::newRow("accent as a second mark") << "{\"id\":\"d1\",\"friend\":\"E\u0301lodie\"}"
                                                 << "E\u0301"
                                                 << "CONVINCE E\u0301LODIE";
        // An empty name gives "?" as the initial but leaves the label's name empty, while a
        // missing friend shows "?" in both.
        QTest::newRow("empty name") << R"({"id":"d1","friend":""})"
                                    << "?"
                                    << "CONVINCE ";
        QTest::newRow("no friend") << R"({"id":"d1"})"
                                   << "?"
                                   << "CONVINCE ?";
        // A numeric friend is turned into text, and its first character is the initial.
        QTest::newRow("a number") << R"({"id":"d1","friend":42})"
                                  << "4"
                                  << "CONVINCE 42";
    }
    void cards() {
        QFETCH(QString, debate);
        QFETCH(QString, initial);
        QFETCH(QString, label);
        serve(Json::array({Json::parse(ss(debate))}));
        auto* list = open();
        QVERIFY(list);
        auto* card = shown<PmCard>(list, QStringLiteral("debate.card.0"));
        QVERIFY(card);
        QCOMPARE(card->findChild<QWidget*>(QStringLiteral("debate.initial"))->property("letter").toString(), initial);
        QCOMPARE(card->findChild<PmLabel*>(QStringLiteral("debate.convince"))->text(), label);
    }

    // A card opens one conversation however often it is tapped; after it the session is
    // refreshed once and the list is not fetched again.
    void cardOpensOneDebate() {
        serve(Json::array({Json{{"id", "elodie-salsa"}, {"friend", "Élodie"}, {"title", "Un cours de salsa"}}, Json{{"id", "loic-velo"}, {"friend", "Loïc"}}}));
        auto* list = open();
        QVERIFY(list);
        server_.clearLog();
        // Tapping the same card twice, then another card, must still open only the first
        // conversation.
        QVERIFY(tapNow(list, QStringLiteral("debate.card.0")));
        QVERIFY(tapNow(list, QStringLiteral("debate.card.0")));
        QVERIFY(tapNow(list, QStringLiteral("debate.card.1")));
        QVERIFY(QTest::qWaitFor([&] { return qobject_cast<ConversationScreen*>(nav_->top()) != nullptr; }, 3000));
        // Starting another debate directly while one is open changes nothing: the top is still the
        // first card's conversation.
        list->start(QStringLiteral("loic-velo"));
        auto* talk = qobject_cast<ConversationScreen*>(nav_->top());
        QCOMPARE(talk->kind, QStringLiteral("debate"));
        QCOMPARE(talk->level, 2);
        QCOMPARE(talk->ref.value_or(QStringLiteral("(none)")), QStringLiteral("elodie-salsa"));
        QVERIFY(QTest::qWaitFor([&] { return !sessions().empty(); }, 3000));
        // The extra 200 ms gives a late second session POST time to arrive before counting.
        QTest::qWait(200);
        QCOMPARE(sessions().size(), size_t(1));
        QCOMPARE(sessions()[0]["body"]["ref"], Json("elodie-salsa"));
        // Three screens: the empty root page, the debate list and the conversation.
        QCOMPARE(nav_->depth(), 3);
        QVERIFY(nav_->pop());
        QVERIFY(QTest::qWaitFor([&] { return !list->talking(); }, 3000));
        QTest::qWait(200);
        // After leaving the conversation, home is fetched once, the debate list is not fetched
        // again, and the same list widget stays in the navigator.
        QCOMPARE(server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).size(), size_t(1));
        QVERIFY(server_.requests(QStringLiteral("/api/games/debates")).empty());
        QCOMPARE(nav_->findChild<DebateList*>(QStringLiteral("debates")), list);
    }

    void debateWithoutId() {
        serve(Json::array({Json{{"friend", "Hélène"}}}));
        auto* list = open();
        QVERIFY(list);
        QVERIFY(tapNow(list, QStringLiteral("debate.card.0")));
        QVERIFY(QTest::qWaitFor([&] { return qobject_cast<ConversationScreen*>(nav_->top()) != nullptr; }, 3000));
        // A debate without an id gives an empty reference, not none; value_or would show "(none)"
        // if it were none.
        QCOMPARE(qobject_cast<ConversationScreen*>(nav_->top())->ref.value_or(QStringLiteral("(none)")), QString());
    }

    void noDebates() {
        serve(Json::array());
        auto* list = open();
        QVERIFY(list);
        QVERIFY(shown(list, QStringLiteral("debate.intro")));
        QCOMPARE(textOf(list, QStringLiteral("debate.none")), QStringLiteral("No debates are open today. Please come back soon."));
        QVERIFY(!shown(list, QStringLiteral("debate.card.0")));
    }

    // The stand-in's debates: at least five, accented names among them, each one a mission
    // of four goals in which the friend speaks first.
    void standInDebates() {
        // Goes to the real test server's debates, not to a served list, and starts a level 2
        // "debate" session for each one to check its mission.
        const Json reply = harness::run(Api::I().get(QStringLiteral("/api/games/debates")));
        const auto debates = asMaps(field(reply, "debates"));
        QVERIFY(debates.size() >= 5);
        // Matches any character outside ASCII; at least three friends' names must have one.
        static const QRegularExpression accented(QStringLiteral("[^\\x00-\\x7F]"));
        int withAccents = 0;
        for (const Json& d : debates) {
            const QString name = str(field(d, "friend"));
            if (name.contains(accented)) ++withAccents;
            QVERIFY(!str(field(d, "title")).isEmpty() && !str(field(d, "proposal")).isEmpty());
            Json start = Json::object();
            start["kind"] = "debate";
            start["ref"] = d["id"];
            start["level"] = 2;
            const Json session = harness::run(Api::I().post(QStringLiteral("/api/sessions"), start));
            QCOMPARE(str(field(field(session, "meta"), "character")), name);
            QCOMPARE(session["goals"].size(), size_t(4));
            // A non-empty "say" in the new session is the friend's opening line.
            QVERIFY(!str(field(session, "say")).isEmpty());
        }
        QVERIFY(withAccents >= 3);
    }
};

PM_TEST_MAIN(TestDebate)
#include "tst_debate.moc"
