// The Progress tab with a small fixture: replies served by the stand-in's fault hook,
// the empty page, the figures' rounding and truncation, the 28-day grid, the fix
// shortcut, the debounced reloads and the pages of a failed load.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/frame/placeholders.h"
#include "app/screens/progress/grid.h"
#include "app/screens/progress/progress.h"
#include "app/session/state.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/screen_fixture.h"

#include <QTest>

#include <memory>

using namespace kit;

using onbtest::shown;
using screentest::shownText;
using screentest::texts;

namespace {

// The one endpoint this suite fakes: serve answers GETs on it, and progressLoads counts the GETs
// made to it.
const QString kPath = QStringLiteral("/api/progress");

// Builds one journal entry. Both fields are taken as Json so a test can pass a date that does not
// parse or a text where the experience number belongs.
Json day(Json d, Json xp) { return Json{{"d", std::move(d)}, {"xp", std::move(xp)}}; }

}  // namespace

// The server is started once for the suite. Each test builds a fresh account, app session and tab
// through open. screen_ is a QPointer, so it reads null once the widget is destroyed rather than
// dangling.
class TestProgress : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<Navigator> nav_;
    QPointer<ProgressScreen> screen_;

    // Earlier faults are cleared first, so only this reply answers GETs on the progress path. The
    // times value is passed through to the fault hook: every call here uses the default -1, while
    // failedFirstLoads sets a single 500 with 1 directly.
    void serve(const Json& reply, int times = -1) {
        server_.clearFaults();
        server_.fault(kPath, Json{{"method", "GET"}, {"status", 200}, {"times", times}, {"body", reply.dump()}});
    }
    // A session, then the tab on a page stack once its first load has landed.
    ProgressScreen* open(const Json& reply, Json user = Json{{"target_nclc", 9}, {"streak", 4}, {"xp", 120}}) {
        // The previous tab is dropped before the server is reset, so no earlier screen is still on
        // a page stack while the new account is made.
        nav_.reset();
        server_.reset();
        // The second argument is the same guest flag that learner passes in the practice tests;
        // the reply carries the token that the fake store hands to the app.
        const Json made = server_.account(std::move(user), true);
        harness::installFakes();
        // The token is in the fake store before App::I().start() runs below.
        harness::store()->values.insert(QStringLiteral("token"), str(made["token"]));
        Api::I().setBase(server_.origin());
        harness::run(App::I().start());
        // The canned reply is in place before the screen exists, so its first load already gets
        // it.
        serve(reply);
        screen_ = new ProgressScreen;
        nav_ = std::make_unique<Navigator>(screen_);
        nav_->resize(460, 1800);
        nav_->show();
        (void)QTest::qWaitFor([&] { return screen_->data() || screen_->error(); }, 5000);
        // Clearing the log here makes progressLoads count only loads after the first one.
        server_.clearLog();
        return screen_;
    }
    int progressLoads() { return int(server_.requests(kPath, "GET").size()); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // Without this, a tab or a canned reply left by one test would answer the next test's loads.
    void cleanup() {
        nav_.reset();
        server_.clearFaults();
    }

    // With an empty reply every figure falls back. Streak 4 and XP 120 come from the session's
    // user, and so does the target of 9. The other two counters, the readiness, every bar and
    // every grid cell stay at zero.
    void anEmptyReplyShowsTheEmptyPage() {
        ProgressScreen* s = open(Json::object());
        QVERIFY(s->data());
        QCOMPARE(shownText(s, "progressTitle"), QStringLiteral("Ready for TEF?"));
        QCOMPARE(shown<PmChip>(s, "examChip")->text(), QStringLiteral("TEF Canada"));
        QCOMPARE(shownText(s, "readinessPercent"), QStringLiteral("0%"));
        QCOMPARE(shownText(s, "readinessTarget"), QStringLiteral("TO NCLC 9"));
        QCOMPARE(shownText(s, "dateLabel"), QStringLiteral("YOUR DATE"));
        QCOMPARE(shownText(s, "predictedDate"), QStringLiteral("Practise a little to get your date"));
        QCOMPARE(shownText(s, "dateLine"), QStringLiteral("A few days of practice is enough to estimate it"));
        QCOMPARE(texts(s, "skillLevel"), (QStringList{"NCLC –", "NCLC –", "NCLC –", "NCLC –"}));
        for (auto* bar : s->findChildren<PmBar*>("skillBar")) QCOMPARE(bar->value(), 0.0);
        QVERIFY(!shown<QWidget>(s, "fixCard"));
        QCOMPARE(texts(s, "counterLabel"), (QStringList{"day streak", "XP", "min spoken", "lessons"}));
        QList<qint64> counters;
        for (auto* c : s->findChildren<CountUp*>()) counters << c->value();
        QCOMPARE(counters, (QList<qint64>{4, 120, 0, 0}));
        QCOMPARE(shownText(s, "activeDays"), QStringLiteral("Start today"));
        QCOMPARE(shownText(s, "gridCaption"), QStringLiteral("Each day you practise lights up a square. The last one is today."));
        for (const QColor& c : shown<ActivityGrid>(s)->cells()) QCOMPARE(c, ProgressScreen::cellColour(0));
        QCOMPARE(texts(s, "candoLine"), QStringList{"Finish your first lesson and this list starts to grow. Petit à petit ! 🌱"});
        QVERIFY(shown<QWidget>(s, "flatEmpty"));
        QCOMPARE(shownText(s, "footnote"), QStringLiteral("Levels are estimates from your practice, not official results."));
    }

    // Only the readiness percent rounds (72.5 shows 73%). Streak 3.9, XP 79.99 and 12.7 spoken
    // minutes are cut to 3, 79 and 12. A skill score of 59.9 gives a bar of 0.59, not 0.599.
    void figuresRoundOnlyTheReadiness() {
        Json r = Json::parse(R"({"readiness":{"exam":"tcf","percent":72.5,"target_nclc":8,"weakest_area":"grammar",
            "areas":{"speaking":{"score":59.9,"nclc":6},"reading":{"score":"80","nclc":"7"}}},
            "user":{"streak":3.9,"xp":79.99},"spoken_minutes":12.7,"counts":{"lesson":"4"},
            "cando":["I can order a coffee.", 42], "flat":[{"item":"A plant","from":"Karim"}, "junk", {"emoji":"🥖","item":"Bread"}, {"item":"Jam"}]})");
        ProgressScreen* s = open(r);
        QCOMPARE(shownText(s, "progressTitle"), QStringLiteral("Ready for TCF?"));
        QCOMPARE(shownText(s, "readinessPercent"), QStringLiteral("73%"));
        QCOMPARE(shownText(s, "readinessTarget"), QStringLiteral("TO NCLC 8"));
        const auto bars = s->findChildren<PmBar*>("skillBar");
        QCOMPARE(bars.size(), 4);
        QCOMPARE(bars[0]->value(), 0.59);
        QCOMPARE(bars[2]->value(), 0.0);  // a text where a number belongs counts as missing
        // The level accepts "7" given as text, while the reading score given as text, "80", counts
        // as missing. The speaking row comes first and the reading row third.
        QCOMPARE(texts(s, "skillLevel"), (QStringList{"NCLC 6", "NCLC –", "NCLC 7", "NCLC –"}));
        // "grammar" is no skill of the table: no shortcut and no coral row.
        QVERIFY(!shown<QWidget>(s, "fixCard"));
        // No level row is coloured, since the weakest area named no skill that has a row.
        for (auto* t : s->findChildren<PmText*>("skillLevel")) QCOMPARE(t->style().color, Pm::ink);
        QList<qint64> counters;
        for (auto* c : s->findChildren<CountUp*>()) counters << c->value();
        QCOMPARE(counters, (QList<qint64>{3, 79, 12, 0}));
        QCOMPARE(texts(s, "candoLine"), (QStringList{"I can order a coffee.", "42"}));
        // The "junk" entry is skipped, and an item with no emoji or no giver is still listed.
        QCOMPARE(texts(s, "flatName"), (QStringList{"A plant", "Bread", "Jam"}));
    }

    // The target is looked up in order: the readiness, then the reply's user, then the session's
    // user. A user given as a string is passed over, and with no target at all the label ends
    // after "TO NCLC ".
    void targetFallbacks_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("shown");
        QTest::newRow("readiness") << R"({"readiness":{"target_nclc":8},"user":{"target_nclc":5}})"
                                   << "{}"
                                   << "TO NCLC 8";
        QTest::newRow("reply's user") << R"({"user":{"target_nclc":5}})"
                                      << R"({"target_nclc":9})"
                                      << "TO NCLC 5";
        QTest::newRow("session's user") << R"({"user":"not a map"})"
                                        << R"({"target_nclc":9})"
                                        << "TO NCLC 9";
        QTest::newRow("nothing") << "{}"
                                 << "{}"
                                 << "TO NCLC ";
    }
    void targetFallbacks() {
        QFETCH(QString, reply);
        QFETCH(QString, user);
        QFETCH(QString, shown);
        ProgressScreen* s = open(Json::parse(reply.toStdString()), Json::parse(user.toStdString()));
        QCOMPARE(shownText(s, "readinessTarget"), shown);
    }

    // A date in the current year shows day and month only, while a later year adds the year. A
    // target date replaces the line with the exam's date. A date that does not parse ("soon")
    // brings back the undated label.
    void predictedDates() {
        const int year = QDate::currentDate().year();
        Json r = Json::object();
        r["readiness"] = Json{{"predicted_date", QStringLiteral("%1-03-05").arg(year).toStdString()}};
        ProgressScreen* s = open(r);
        QCOMPARE(shownText(s, "dateLabel"), QStringLiteral("ON TRACK FOR"));
        QCOMPARE(shownText(s, "predictedDate"), QStringLiteral("5 March"));
        QCOMPARE(shownText(s, "dateLine"), QStringLiteral("Every session brings it closer"));
        r["readiness"] = Json{{"predicted_date", QStringLiteral("%1-03-05").arg(year + 1).toStdString()},
                              {"target_date", QStringLiteral("%1-04-20").arg(year + 1).toStdString()}};
        s = open(r);
        QCOMPARE(shownText(s, "predictedDate"), QStringLiteral("5 March %1").arg(year + 1));
        QCOMPARE(shownText(s, "dateLine"), QStringLiteral("Your exam: 20 April %1").arg(year + 1));
        r["readiness"] = Json{{"predicted_date", "soon"}};
        s = open(r);
        QCOMPARE(shownText(s, "dateLabel"), QStringLiteral("YOUR DATE"));
    }

    // The grid holds 28 cells ending on the given day. Here the first cell is 7 February 2026, and
    // grid[13] is 20 February. Offset timestamps are read in UTC: 23:30 at -05:00 on 5 March is
    // 04:30 on 6 March. Unparsable dates, non-objects and 1 February (outside the window) are
    // dropped.
    void theGridSumsDays() {
        const QDate today(2026, 3, 6);
        const Json days = Json::array({day("2026-03-05", 20), day("2026-03-05", 15), day("2026-03-05T23:30:00-05:00", 7), day("2026-02-20T00:00:00Z", 80),
                                       day("not a day", 50), "junk", day("2026-03-04", -5), day("2026-03-03", "40"), day("2026-02-01", 90)});
        const auto grid = ProgressScreen::grid(days, today);
        QCOMPARE(int(grid.size()), 28);
        QCOMPARE(grid.front().date, today.addDays(-27));
        QCOMPARE(grid.back().date, today);
        QCOMPARE(grid[27].xp, qint64(7));   // the evening west of Greenwich counts for the next day
        QCOMPARE(grid[26].xp, qint64(35));  // two entries of one day
        // A negative total is kept as it is, but only days above zero count as active: 7, 35 and
        // 80 make three.
        QCOMPARE(grid[25].xp, qint64(-5));
        QCOMPARE(grid[24].xp, qint64(0));   // a text where a number belongs
        QCOMPARE(grid[13].xp, qint64(80));  // midnight UTC stays on its day
        int active = 0;
        for (const auto& d : grid) active += d.xp > 0;
        QCOMPARE(active, 3);
    }

    // The thresholds under test: zero or less takes the lightest colour, then 1 to 29, 30 to 79,
    // and 80 and up.
    void cellColours_data() {
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("none") << qint64(0) << QRgb(0xFFEEE7F9);
        QTest::newRow("negative") << qint64(-3) << QRgb(0xFFEEE7F9);
        QTest::newRow("1") << qint64(1) << QRgb(0xFFCDBCFF);
        QTest::newRow("29") << qint64(29) << QRgb(0xFFCDBCFF);
        QTest::newRow("30") << qint64(30) << QRgb(0xFF9A7BFF);
        QTest::newRow("79") << qint64(79) << QRgb(0xFF9A7BFF);
        QTest::newRow("80") << qint64(80) << QRgb(0xFF6C3BFF);
    }
    void cellColours() {
        QFETCH(qint64, xp);
        QFETCH(QRgb, colour);
        QCOMPARE(ProgressScreen::cellColour(xp).rgba(), colour);
    }

    // A day with 0 XP is not active, so two entries give "1 active day". Today's 12 XP colours the
    // last cell and switches the grid caption.
    void activeDaysOnThePage() {
        QCOMPARE(ProgressScreen::activeText(1), QStringLiteral("1 active day"));
        QCOMPARE(ProgressScreen::activeText(2), QStringLiteral("2 active days"));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString before = QDate::currentDate().addDays(-3).toString(Qt::ISODate);
        Json r = Json::object();
        r["days"] = Json::array({day(ss(today), 12), day(ss(before), 0)});
        ProgressScreen* s = open(r);
        QCOMPARE(shownText(s, "activeDays"), QStringLiteral("1 active day"));
        QCOMPARE(shown<ActivityGrid>(s)->cells().last(), ProgressScreen::cellColour(12));
        QCOMPARE(shownText(s, "gridCaption"), QStringLiteral("Darker squares are days you practised more. The last one is today."));
    }

    // Each weakest skill maps to what the shortcut opens: writing opens the newsroom game,
    // listening opens the listening game, and speaking opens a tutor conversation.
    void fixOpensTheActivityThenReloadsOnce_data() {
        QTest::addColumn<QString>("skill");
        QTest::addColumn<QString>("opened");
        QTest::newRow("writing") << "writing"
                                 << "newsroom";
        QTest::newRow("listening") << "listening"
                                   << "listening";
        QTest::newRow("speaking") << "speaking"
                                  << "tutor";
    }
    void fixOpensTheActivityThenReloadsOnce() {
        QFETCH(QString, skill);
        QFETCH(QString, opened);
        Json r = Json::object();
        r["readiness"] = Json{{"weakest_area", ss(skill)}};
        ProgressScreen* s = open(r);
        auto* card = shown<PmCard>(s, "fixCard");
        QVERIFY(card);
        // Only the weakest skill's level is coral, and its parent row is named "skill:" plus the
        // skill.
        for (auto* t : s->findChildren<PmText*>("skillLevel"))
            if (t->style().color == Pm::coral) QVERIFY(t->parentWidget()->objectName() == QStringLiteral("skill:") + skill);
        card->tap();
        QTRY_COMPARE(nav_->depth(), 2);
        QWidget* top = nav_->top();
        if (opened == QLatin1String("tutor")) {
            auto* talk = dynamic_cast<ConversationScreen*>(top);
            QVERIFY(talk);
            QCOMPARE(talk->kind, QStringLiteral("tutor"));
        } else {
            QCOMPARE(top->property("gameId").toString(), opened);
        }
        // The log is cleared just before the pop, so the count below covers only what returning to
        // the tab triggers: exactly one load, with none following in the next 250 ms.
        server_.clearLog();
        nav_->pop();
        QTRY_COMPARE(progressLoads(), 1);
        QTest::qWait(250);
        QCOMPARE(progressLoads(), 1);
    }

    // Five change notifications in a row must merge into one GET; the 200 ms wait shows that no
    // trailing load follows.
    void burstsOfNotificationsGiveOneLoad() {
        ProgressScreen* s = open(Json::object());
        for (int i = 0; i < 5; ++i) emit App::I().changed();
        QTRY_COMPARE(progressLoads(), 1);
        QTest::qWait(200);
        QCOMPARE(progressLoads(), 1);
        QVERIFY(s->data());
    }

    // A failed reload sets the error but keeps the last good figures (40%) and shows no problem
    // panel. generation() rising shows that the reload really ran.
    void aFailedReloadKeepsThePage() {
        ProgressScreen* s = open(Json{{"readiness", Json{{"percent", 40}}}});
        server_.clearFaults();
        server_.fault(kPath, Json{{"method", "GET"}, {"status", 500}, {"body", R"({"message":"Down for a moment."})"}});
        const int before = s->generation();
        s->reloadSoon();
        QTRY_VERIFY(s->generation() > before && s->error());
        QCOMPARE(shownText(s, "readinessPercent"), QStringLiteral("40%"));
        QVERIFY(!shown<PmProblem>(s, "progressProblem"));
        // The next good load clears the error.
        serve(Json{{"readiness", Json{{"percent", 41}}}});
        s->reloadSoon();
        QTRY_VERIFY(!s->error());
        QCOMPARE(shownText(s, "readinessPercent"), QStringLiteral("41%"));
    }

    // A reply that is not an object gives the generic text, and a server's message is shown as
    // sent. Port 9 on localhost stands for an unreachable server.
    void failedFirstLoads_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an object") << "list"
                                       << "We could not load your progress. Try again.";
        QTest::newRow("server error") << "500"
                                      << "The ledger is busy.";
        QTest::newRow("out of reach") << "unreachable" << kUnreachableText;
    }
    void failedFirstLoads() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        ProgressScreen* s = open(Json::object());
        // The first tab is dropped so that only the fresh screen built below makes the failing
        // first load.
        nav_.reset();
        server_.clearFaults();
        if (kind == QLatin1String("list")) serve(Json::array({1, 2}));
        if (kind == QLatin1String("500")) server_.fault(kPath, Json{{"method", "GET"}, {"status", 500}, {"times", 1}, {"body", R"({"message":"The ledger is busy."})"}});
        if (kind == QLatin1String("unreachable")) Api::I().setBase(QStringLiteral("http://127.0.0.1:9"));
        s = new ProgressScreen;
        nav_ = std::make_unique<Navigator>(s);
        nav_->resize(460, 900);
        nav_->show();
        QTRY_VERIFY(s->error());
        // The base is restored as soon as the error shows, so the retry below reaches the server.
        Api::I().setBase(server_.origin());
        QCOMPARE(*s->error(), message);
        QVERIFY(!s->data());
        auto* problem = shown<PmProblem>(s, "progressProblem");
        QVERIFY(problem);
        QCOMPARE(problem->message(), message);
        serve(Json::object());
        QVERIFY(onbtest::tap(problem, "retry"));
        // Tapping retry clears the error at once and shows the spinner before the new data lands.
        QVERIFY(!s->error());
        QVERIFY(shown<QWidget>(s, "progressSpinner"));
        QTRY_VERIFY(s->data());
    }

    // Neither the reload already scheduled nor a later change notification may reach the server
    // once the tab is destroyed.
    void nothingLoadsAfterTheTabHasGone() {
        ProgressScreen* s = open(Json::object());
        s->reloadSoon();
        nav_.reset();
        emit App::I().changed();
        QTest::qWait(200);
        QCOMPARE(progressLoads(), 0);
    }
};

PM_TEST_MAIN(TestProgress)
#include "tst_progress.moc"
