// The result page: the shown score and its band, and the one score post.

#include "app/base/api.h"
#include "app/ui/kit/toast.h"
#include "app/session/state.h"
#include "app/screens/activity/result.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace kit;

// Uses one TestServer, started once for the run, which records requests and can be told to fault
// an endpoint.
class TestResult : public QObject {
    Q_OBJECT
    TestServer server_;

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // Each test function starts from a fresh guest session.
    void init() { server_.startGuestSession(); }

    void scoreAndBand_data() {
        QTest::addColumn<double>("score");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("title");
        // shownScore rounds halves up and clamps to 0–100, with NaN and infinity shown as 0. Bands
        // from the shown value: 80 and up is "Bravo !", 50 to 79 "Bien joué !", below 50 "Good
        // start". For example, 79.5 shows 80 and gets Bravo, while 49.4 shows 49 and gets Good
        // start.
        QTest::newRow("79.5") << 79.5 << 80 << "Bravo !";
        QTest::newRow("79.4") << 79.4 << 79 << "Bien joué !";
        QTest::newRow("49.5") << 49.5 << 50 << "Bien joué !";
        QTest::newRow("49.4") << 49.4 << 49 << "Good start";
        QTest::newRow("130") << 130.0 << 100 << "Bravo !";
        QTest::newRow("-5") << -5.0 << 0 << "Good start";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0 << "Good start";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0 << "Good start";
    }
    void scoreAndBand() {
        QFETCH(double, score);
        QFETCH(int, shown);
        QFETCH(QString, title);
        QCOMPARE(GameResult::shownScore(score), shown);
        // The band is chosen from the rounded score, not the raw one; confetti follows the same
        // threshold of 80.
        QCOMPARE(GameResult::bandFor(shown).title, title);
        GameResult page({.game = "verbs", .score = score, .xp = 0});
        QCOMPARE(page.hasConfetti(), shown >= 80);
        QCOMPARE(page.findChild<QWidget*>("resultTitle")->property("text").toString(), title);
    }

    void callerTextsReplaceBandOneByOne() {
        // A caller title replaces only the band's title; the emoji and line still come from the
        // 90-point band. This spec gives a resultDone button and no playAgain.
        GameResult page({.game = "verbs", .score = 90, .title = QStringLiteral("Verbes maîtrisés"), .xp = 5});
        QCOMPARE(page.findChild<QWidget*>("resultTitle")->property("text").toString(), QStringLiteral("Verbes maîtrisés"));
        QCOMPARE(page.findChild<QWidget*>("resultEmoji")->property("text").toString(), QStringLiteral("🏆"));
        QCOMPARE(page.findChild<QWidget*>("resultLine")->property("text").toString(), QStringLiteral("That was excellent."));
        QVERIFY(page.hasConfetti());
        QVERIFY(!page.findChild<QWidget*>("playAgain"));
        QVERIFY(page.findChild<QWidget*>("resultDone"));
    }

    void sendPostsOnceWithIntegerScore() {
        // With send set, the page posts its score itself, and xp() stays empty until the reply
        // arrives.
        auto* page = new GameResult({.game = "gender", .score = 72.6, .send = true});
        page->resize(480, 800);
        page->show();
        QVERIFY(QTest::qWaitFor([&] { return page->xp().has_value(); }));
        // Hiding and showing again must not post a second time; the 100 ms wait gives a second
        // post the time to be recorded.
        page->hide();
        page->show();
        QTest::qWait(100);
        const auto posts = server_.requests("/api/games/result", "POST");
        QCOMPARE(posts.size(), size_t(1));
        // The recorded body may sit under "json" or "body", and may be a raw string, which is
        // parsed with exceptions off.
        Json body = posts[0].contains("json") ? posts[0]["json"] : posts[0].value("body", Json::object());
        if (body.is_string()) body = Json::parse(body.get<std::string>(), nullptr, false);
        QCOMPARE(body.value("game", std::string()), std::string("gender"));
        QVERIFY(body["score"].is_number_integer());
        // 72.6 is posted as the integer 73; the xp shown is the reply's value, 7 here.
        QCOMPARE(body["score"].get<int>(), 73);
        QCOMPARE(*page->xp(), qint64(7));
        delete page;
    }

    void failedPostShowsZeroAndToast() {
        // The endpoint answers 500 with a message; the page is expected to settle on xp 0 and show
        // that message in an error toast.
        server_.fault("/api/games/result", Json{{"status", 500}, {"body", R"({"message":"Scores are resting."})"}});
        QWidget window;
        window.resize(480, 800);
        // The page sits inside a window so that Toast::current can find a toast over it.
        auto* page = new GameResult({.game = "gender", .score = 40, .send = true}, &window);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return page->xp().has_value(); }));
        QCOMPARE(*page->xp(), qint64(0));
        auto* toast = Toast::current(page);
        QVERIFY(toast);
        QVERIFY(toast->isError());
        QCOMPARE(toast->text(), QStringLiteral("Scores are resting."));
    }

    // The page closed while its score is on the way: the reply, good or bad, touches nothing.
    void closedBeforeTheReply_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("saved") << 200;
        QTest::newRow("failed") << 500;
    }
    void closedBeforeTheReply() {
        QFETCH(int, status);
        Json fault = Json::object();
        fault["status"] = status;
        // The body carries both xp and a message, so either outcome would have something to show;
        // the 300 ms delay leaves time to delete the page first.
        fault["body"] = R"({"xp":5,"message":"Scores are resting."})";
        fault["delay_ms"] = 300;
        server_.fault("/api/games/result", fault);
        QWidget window;
        window.resize(480, 800);
        auto* page = new GameResult({.game = "gender", .score = 40, .send = true}, &window);
        page->resize(window.size());
        window.show();
        // Deletion waits until the request is recorded, so the reply is still pending when the
        // page goes.
        QVERIFY(QTest::qWaitFor([&] { return !server_.requests("/api/games/result").empty(); }, 5000));
        delete page;
        // 600 ms covers the 300 ms delay, so the reply has arrived by the time of the check.
        QTest::qWait(600);
        QVERIFY(!Toast::current(&window));
    }

    void sendOffKeepsCallerXp() {
        // send is not set, so nothing is posted and xp stays at the caller's 12.
        GameResult page({.game = "verbs", .score = 60, .xp = 12});
        page.show();
        // The 50 ms wait gives any post the time to show up before checking that none was made.
        QTest::qWait(50);
        QVERIFY(server_.requests("/api/games/result").empty());
        QCOMPARE(*page.xp(), qint64(12));
    }
};

PM_TEST_MAIN(TestResult)
#include "tst_result.moc"
