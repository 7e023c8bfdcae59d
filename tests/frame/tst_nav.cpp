// Navigation entries: the refresh after a screen closes (none after a detective
// interview), a replacement ending the opener's wait, and the conversation level.

#include "app/base/api.h"
#include "app/screens/frame/nav.h"
#include "app/ui/navigator.h"
#include "app/session/state.h"
#include "app/screens/lessons/lesson.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/frame/placeholders.h"
#include "app/screens/games/registry.h"
#include "app/ui/kit/game.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"

#include <QTest>

using namespace kit;

namespace {

struct Flag {
    bool done = false;
};

// Awaits the navigation entry to its end, then sets the flag, so a test can wait on the flag to
// learn that the entry's wait for its screen has finished.
QCoro::Task<void> track(QCoro::Task<void> entry, Flag* f) {
    co_await std::move(entry);
    f->done = true;
}

}  // namespace

class TestNav : public QObject {
    Q_OBJECT
    TestServer server_;

    // Counts the GET requests for the home data that the test server has recorded so far; each
    // refresh of the home data shows up here as one more request.
    size_t homeGets() { return server_.requests("/api/home", "GET").size(); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    // Each test starts from a new guest session, so the request counts are read against a fresh
    // start.
    void init() { server_.startGuestSession(); }

    void refreshAfterClosing_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("lesson") << "lesson" << 1;
        QTest::newRow("game") << "game" << 1;
        QTest::newRow("unknown game") << "nogame" << 1;
        QTest::newRow("settings") << "settings" << 1;
        QTest::newRow("tutor") << "tutor" << 1;
        QTest::newRow("detective") << "interview" << 0;
    }
    void refreshAfterClosing() {
        QFETCH(QString, entry);
        QFETCH(int, refreshes);
        Navigator nav(new QWidget);
        QWidget* ctx = nav.first();
        Flag f;
        // The "nogame" row opens "chess", which gameScreen turns into the not-open page, so even
        // that placeholder page must bring one refresh when it closes.
        QCoro::Task<void> t = entry == "lesson"     ? Nav::lesson(ctx, "a1-cafe")
                              : entry == "game"     ? Nav::game(ctx, "taxi")
                              : entry == "nogame"   ? Nav::game(ctx, "chess")
                              : entry == "settings" ? Nav::settings(ctx)
                              : entry == "tutor"    ? Nav::tutorCall(ctx)
                                                    : Nav::interview(ctx, "case-1");
        // The returned task is kept in a variable so the running entry lives on; the depth of 2
        // checked next shows the entry pushed its screen before it first suspended.
        auto running = track(std::move(t), &f);
        QCOMPARE(nav.depth(), 2);
        QTest::qWait(50);
        // The 50 ms wait gives a refresh that started too early the time to reach the server, so a
        // zero count here means none was sent.
        QCOMPARE(homeGets(), size_t(0));  // nothing while the screen is open
        nav.pop();
        // The pop's transition and the home's refresh from the stand-in: slow on a busy machine.
        QVERIFY(QTest::qWaitFor([&] { return f.done; }, 15000));
        QCOMPARE(int(homeGets()), refreshes);
    }

    void unknownGameShowsNotOpenPage() {
        std::unique_ptr<QWidget> page(gameScreen("chess"));
        auto* note = page->findChild<GmNote*>();
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("This game is not open yet. Please come back soon."));
    }

    void replacementEndsWaitAndRefreshesOnce() {
        Navigator nav(new QWidget);
        Flag f;
        auto running = track(Nav::lesson(nav.first(), "a1-cafe"), &f);
        QWidget* lesson = nav.top();
        // Replacing the lesson's screen counts as its close for the entry that opened it: the
        // entry's wait ends and it sends one refresh.
        auto next = nav.replace(lesson, new LessonScreen("a1-gare"));
        QVERIFY(QTest::qWaitFor([&] { return f.done; }));
        QCOMPARE(homeGets(), size_t(1));
        // Popping the replacement must not send a second refresh, because the entry that was
        // waiting has already ended.
        nav.pop();
        QTest::qWait(100);
        QCOMPARE(homeGets(), size_t(1));
    }

    // A refresh after closing that fails (no server, a reply out of shape) keeps the last
    // data and ends the entry as usual: nothing reaches the opener.
    void failedRefreshIsQuiet_data() {
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("unreachable server") << true;
        QTest::newRow("reply not a map") << false;
    }
    void failedRefreshIsQuiet() {
        QFETCH(bool, unreachable);
        // Loads real home data first, so a refresh that fails has earlier data to keep and compare
        // with.
        harness::run(App::I().refresh());
        const Json before = *App::I().home();
        if (unreachable) Api::I().setBase("http://127.0.0.1:1");
        else server_.fault("/api/home", Json{{"method", "GET"}, {"status", 200}, {"times", -1}, {"body", "[1]"}});
        Navigator nav(new QWidget);
        Flag f;
        auto running = track(Nav::settings(nav.first()), &f);
        nav.pop();
        QVERIFY(QTest::qWaitFor([&] { return f.done; }, 10000));
        QCOMPARE(*App::I().home(), before);
        // In the fault case two GETs reach the server: the one made to load the data first and the
        // refresh after the close.
        if (!unreachable) QCOMPARE(homeGets(), size_t(2));
        // Restores the server's address and its normal replies for the tests that follow.
        Api::I().setBase(server_.origin());
        server_.clearFaults();
    }

    // The test expects levels 1 to 3. "A0", "A1", a missing key and null give 1. Only an exact
    // "A2" gives 2. Anything else gives 3, including lower-case "a2" and a number.
    void conversationLevel_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("level");
        QTest::newRow("A0") << R"({"start_level":"A0"})" << 1;
        QTest::newRow("A1") << R"({"start_level":"A1"})" << 1;
        QTest::newRow("absent") << R"({})" << 1;
        QTest::newRow("null") << R"({"start_level":null})" << 1;
        QTest::newRow("A2") << R"({"start_level":"A2"})" << 2;
        QTest::newRow("lower-case a2") << R"({"start_level":"a2"})" << 3;
        QTest::newRow("B1") << R"({"start_level":"B1"})" << 3;
        QTest::newRow("C1") << R"({"start_level":"C1"})" << 3;
        QTest::newRow("number") << R"({"start_level":2})" << 3;
    }
    void conversationLevel() {
        QFETCH(QString, record);
        QFETCH(int, level);
        QCOMPARE(Nav::levelFor(Json::parse(record.toStdString())), level);
        // With no record at all, the level is 1, as with an empty record.
        QCOMPARE(Nav::levelFor(std::nullopt), 1);
    }

    void tutorCallOpensAtRecordLevel() {
        // A "B1" record should open the tutor call at level 3, as in the table above.
        App::I().setUser(Json{{"start_level", "B1"}});
        Navigator nav(new QWidget);
        auto running = Nav::tutorCall(nav.first());
        auto* conv = dynamic_cast<ConversationScreen*>(nav.top());
        QVERIFY(conv);
        QCOMPARE(conv->kind, QStringLiteral("tutor"));
        QCOMPARE(conv->level, 3);
        QVERIFY(!conv->ref);
        // A scene is given its level directly and carries its name as ref; the tutor call has no
        // ref.
        auto scene = Nav::scene(nav.first(), "boulangerie", 1);
        auto* s = dynamic_cast<ConversationScreen*>(nav.top());
        QVERIFY(s);
        QCOMPARE(s->ref.value_or(""), QStringLiteral("boulangerie"));
        auto debate = Nav::debate(nav.first(), "d1");
        // The debate opens at level 2 even though the user's record says "B1".
        QCOMPARE(dynamic_cast<ConversationScreen*>(nav.top())->level, 2);
        // Unwinds the three conversation screens pushed above the first page.
        nav.popToFirst();
    }
};

PM_TEST_MAIN(TestNav)
#include "tst_nav.moc"
