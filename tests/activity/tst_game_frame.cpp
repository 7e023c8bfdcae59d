// The loader frame against the stand-in server: what it shows while loading, after a
// failure and with data, late replies, reloads, and the voice when it closes.

#include "app/base/api.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/text.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/result.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace kit;

// What the frame shows now: old content lingers hidden until its deferred delete.
using screentest::shown;

namespace {

// Every frame in these tests loads this one path; the test server keys its queued replies and its
// request log by it, so each test queues answers for kPath and counts the requests made to it.
const QString kPath = QStringLiteral("/api/test/frame");

// Builds one queued answer for the test server: the status, the raw body text, a delay in
// milliseconds before answering, and how many requests it answers. Tests queue several in order,
// for example a 500 then a delayed 200, so the first load fails and the reload succeeds. One reply
// in failureThenTryAgain passes -1 as times.
Json reply(int status, const char* body, int delayMs = 0, int times = 1) {
    Json f = Json::object();
    f["status"] = status;
    f["body"] = body;
    f["delay_ms"] = delayMs;
    f["times"] = times;
    return f;
}

}  // namespace

// Drives GameFrame through its states: loading, failure, loaded, reloaded and closed. The checks
// cover which page is shown, what the builder receives, which of two racing replies wins, where
// keyboard focus lands and when the voice is stopped.
class TestGameFrame : public QObject {
    Q_OBJECT
    TestServer server_;
    // Replaced in init() for each test. Tests read its stops counter before and after an action to
    // see that the frame stopped the voice exactly once.
    FakeSpeech* speech_ = nullptr;
    // Emptied in init(), so its size counts the builder calls of the current test alone.
    std::vector<Json> built_;  // every data map the builder was handed

    // Makes a shown 390×700 frame on kPath. Its builder records each data map in built_ and
    // returns a body holding two things: the map's "n" as a property, falling back to -1 through
    // asInt, and an "again" button wired to the frame's reload callback, so a test can restart
    // loading from inside the body. An empty title becomes "Lessons".
    std::unique_ptr<GameFrame> frame(GameFrameOptions o = {}) {
        if (o.title.isEmpty()) o.title = QStringLiteral("Lessons");
        auto f = std::make_unique<GameFrame>(kPath, o, [this](QWidget*, const Json& data, std::function<void()> reload) {
            built_.push_back(data);
            auto* body = new QWidget;
            body->setObjectName(QStringLiteral("testBody"));
            body->setProperty("n", qlonglong(asInt(field(data, "n"), -1)));
            auto* again = new PmButton(QStringLiteral("Again"), std::move(reload), {}, body);
            again->setObjectName(QStringLiteral("again"));
            return body;
        });
        f->resize(390, 700);
        f->show();
        return f;
    }

    // The tests treat a non-null body() as loaded; while loading or after a failure they check
    // that body() is null or a problem page is shown instead.
    static bool loaded(GameFrame* f) { return f->body() != nullptr; }

private slots:
    // The server is started once and shared by every test function; init() resets its state
    // between them.
    void initTestCase() { QVERIFY(server_.start()); }

    // Runs before each test function and each data row. It installs fresh fakes and a new speech
    // fake, so stop counts start from zero for this test. It empties the queued faults and the
    // request log, so no earlier reply can answer this test's requests. It points the Api
    // singleton back at this server, which otherFailuresAreFailuresToo moves elsewhere.
    void init() {
        auto* registry = harness::installFakes();
        speech_ = new FakeSpeech;
        registry->add(QString::fromLatin1(platform::kSpeech), speech_);
        server_.clearFaults();
        server_.clearLog();
        Api::I().setBase(server_.origin());
        built_.clear();
    }

    // A bare frame shows its own bar while loading and none once the body is there.
    void topBarWhileLoadingAndWithData_data() {
        QTest::addColumn<bool>("bare");
        QTest::newRow("bare") << true;
        QTest::newRow("framed") << false;
    }
    void topBarWhileLoadingAndWithData() {
        QFETCH(bool, bare);
        // The 300 ms delay keeps the frame in its loading state while the checks below run. They
        // all run before any reply can arrive.
        server_.fault(kPath, reply(200, R"({"n": 1})", 300));
        auto f = frame({.title = QStringLiteral("Lesson"), .bare = bare, .loading = QStringLiteral("Preparing your lesson…")});
        auto* bar = shown<GmTopBar>(f.get());
        QVERIFY(bar);
        QCOMPARE(bar->title(), QStringLiteral("Lesson"));
        auto* spinner = shown<GmSpinner>(f.get());
        QVERIFY(spinner);
        QVERIFY(!f->body());
        // The spinner's only text must be the loading line given in the options, with nothing
        // added.
        QStringList lines;
        for (auto* t : spinner->findChildren<PmText*>()) lines << t->text();
        QCOMPARE(lines, QStringList{QStringLiteral("Preparing your lesson…")});
        QVERIFY(QTest::qWaitFor([&] { return loaded(f.get()); }, 5000));
        QCOMPARE(built_.size(), size_t(1));
        // The builder is handed the decoded reply object itself, with no wrapping.
        QCOMPARE(built_[0], Json::parse(R"({"n": 1})"));
        QVERIFY(!shown<GmSpinner>(f.get()));
        // Once loaded, only a framed page keeps the top bar; a bare frame leaves the bar to its
        // body.
        QCOMPARE(shown<GmTopBar>(f.get()) != nullptr, !bare);
        QVERIFY(f->body()->isVisible());
    }

    // Without a loading option, each text inside the spinner must be hidden or empty.
    void spinnerWithoutLoadingLineShowsNoText() {
        server_.fault(kPath, reply(200, R"({"n": 1})", 300));
        auto f = frame();
        auto* spinner = shown<GmSpinner>(f.get());
        QVERIFY(spinner);
        for (auto* t : spinner->findChildren<PmText*>()) QVERIFY(!t->isVisibleTo(spinner) || t->text().isEmpty());
    }

    // "Try again" shows the spinner at once; the first failure never comes back.
    void failureThenTryAgain_data() {
        QTest::addColumn<bool>("bare");
        QTest::newRow("bare") << true;
        QTest::newRow("framed") << false;
    }
    void failureThenTryAgain() {
        QFETCH(bool, bare);
        // Queued in order: the first request gets the 500, whose "message" becomes the error text,
        // and the retry gets the delayed 200.
        server_.fault(kPath, reply(500, R"({"message": "The lessons are asleep."})"));
        server_.fault(kPath, reply(200, R"({"n": 2})", 300, -1));
        auto f = frame({.bare = bare});
        QVERIFY(QTest::qWaitFor([&] { return shown<PmProblem>(f.get()) != nullptr; }, 5000));
        QCOMPARE(f->error(), std::optional(QStringLiteral("The lessons are asleep.")));
        QCOMPARE(shown<PmProblem>(f.get())->message(), QStringLiteral("The lessons are asleep."));
        QVERIFY(shown<GmTopBar>(f.get()));
        QVERIFY(built_.empty());

        // The stop count is taken before the tap, so the retry's stop of the voice can be checked
        // as exactly one more.
        const int stops = speech_->stops;
        auto* retry = shown<PmProblem>(f.get())->findChild<PmButton*>();
        QVERIFY(retry);
        QCOMPARE(retry->label(), QStringLiteral("Try again"));
        retry->tap();
        // These checks run straight after the tap, before any reply. They require the spinner to
        // appear and the error to clear at once, without waiting on the network.
        QVERIFY(shown<GmSpinner>(f.get()));
        QVERIFY(!f->error());
        QVERIFY(!shown<PmProblem>(f.get()));
        QCOMPARE(speech_->stops, stops + 1);
        QVERIFY(QTest::qWaitFor([&] { return loaded(f.get()); }, 5000));
        QCOMPARE(f->body()->property("n").toLongLong(), 2);
        // After the body appears, the test waits a little more, so a late reappearance of the
        // first failure would have time to show.
        QTest::qWait(100);
        QVERIFY(!f->error());
        QVERIFY(!shown<PmProblem>(f.get()));
    }

    void otherFailuresAreFailuresToo() {
        // A base that no HTTP server answers on, so the request fails without any status code. The
        // frame must still show the problem page, with kUnreachableText as its message.
        Api::I().setBase(QStringLiteral("http://127.0.0.1:1"));
        auto f = frame();
        // This wait is longer than the others, since a refused or failed connection can take
        // longer to report than a delayed reply.
        QVERIFY(QTest::qWaitFor([&] { return shown<PmProblem>(f.get()) != nullptr; }, 10000));
        QCOMPARE(*f->error(), kUnreachableText);
        QVERIFY(built_.empty());
    }

    // Two requests in flight: only the newer one's reply is shown, whichever comes first.
    void olderReplyIsDropped_data() {
        QTest::addColumn<int>("firstDelay");
        QTest::addColumn<int>("secondDelay");
        // The older reply must still be in flight when the reload goes out, also on a slow
        // (sanitizer) build: its delay leaves room for that.
        QTest::newRow("older arrives last") << 1500 << 50;
        // In this row the first reply lands at 600 ms, before the second at 1500 ms. In the row
        // above, the first lands at 1500 ms, after the second at 50 ms. Either way only n 2 may
        // reach the builder.
        QTest::newRow("older arrives first") << 600 << 1500;
    }
    void olderReplyIsDropped() {
        QFETCH(int, firstDelay);
        QFETCH(int, secondDelay);
        server_.fault(kPath, reply(200, R"({"n": 1})", firstDelay));
        server_.fault(kPath, reply(200, R"({"n": 2})", secondDelay));
        auto f = frame();
        // The reload is sent only once the first request has reached the server, so two requests
        // really are in flight together.
        QVERIFY(QTest::qWaitFor([&] { return server_.requests(kPath).size() == 1; }, 5000));
        f->reload();
        // The generation counts loads: the first load makes it 1 and this reload makes it 2.
        QCOMPARE(f->generation(), 2);
        // Waits past the later delay plus 300 ms of slack, for example 1500 + 300 = 1800 ms, so
        // both replies have arrived before the checks.
        QTest::qWait(std::max(firstDelay, secondDelay) + 300);
        QVERIFY(loaded(f.get()));
        QCOMPARE(f->body()->property("n").toLongLong(), 2);
        // One build only: the older reply, whether a success or late, never reached the builder.
        QCOMPARE(built_.size(), size_t(1));
        QCOMPARE(server_.requests(kPath).size(), size_t(2));
    }

    void olderFailureIsDroppedToo() {
        // The older request fails at 600 ms, after the newer one has succeeded at 50 ms. That late
        // failure must not replace the loaded body with an error page.
        server_.fault(kPath, reply(500, R"({"message": "Late failure."})", 600));
        server_.fault(kPath, reply(200, R"({"n": 2})", 50));
        auto f = frame();
        QVERIFY(QTest::qWaitFor([&] { return server_.requests(kPath).size() == 1; }, 5000));
        f->reload();
        // 900 ms gets past the 600 ms failure with room to spare.
        QTest::qWait(900);
        QVERIFY(loaded(f.get()));
        QVERIFY(!f->error());
        QVERIFY(!shown<PmProblem>(f.get()));
    }

    void replyAfterCloseChangesNothing_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("success") << 200;
        QTest::newRow("failure") << 500;
    }
    void replyAfterCloseChangesNothing() {
        QFETCH(int, status);
        // Both rows use the same body and differ only in status, so a late success and a late
        // failure are each shown to do nothing once the frame is gone.
        server_.fault(kPath, reply(status, R"({"n": 1})", 300));
        auto f = frame();
        const int stops = speech_->stops;
        // Destroys the frame while its 300 ms reply is still pending.
        f.reset();
        QCOMPARE(speech_->stops, stops + 1);  // closing stops the voice
        // Waits past the reply's delay. Any builder call made after the close would show up in
        // built_.
        QTest::qWait(600);
        QVERIFY(built_.empty());
    }

    void replyThatIsNotAnObjectGivesEmptyMap_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("list") << QByteArray("[1, 2, 3]");
        QTest::newRow("text") << QByteArray("\"bonjour\"");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("undecodable") << QByteArray("{not json");
    }
    // Each row is a 200 whose body is either JSON that is not an object or not JSON at all. The
    // frame must treat it as a success and pass an empty object, not show an error.
    void replyThatIsNotAnObjectGivesEmptyMap() {
        QFETCH(QByteArray, body);
        server_.fault(kPath, reply(200, body.constData()));
        auto f = frame();
        QVERIFY(QTest::qWaitFor([&] { return loaded(f.get()); }, 5000));
        QCOMPARE(built_.size(), size_t(1));
        QCOMPARE(built_[0], Json::object());
        QVERIFY(!shown<PmProblem>(f.get()));
    }

    // The body's reload action stops the voice and gives the body a fresh state.
    void bodyReloadBuildsAFreshBody() {
        // The first load answers at once; the reload's reply waits 200 ms, long enough to check
        // the spinner and the bar.
        server_.fault(kPath, reply(200, R"({"n": 1})"));
        server_.fault(kPath, reply(200, R"({"n": 2})", 200));
        auto f = frame({.bare = true});
        QVERIFY(QTest::qWaitFor([&] { return loaded(f.get()); }, 5000));
        QPointer<QWidget> first = f->body();
        // The frame stamps each body it builds with the generation of the load that built it.
        QCOMPARE(first->property("generation").toInt(), 1);
        first->setProperty("round", 3);  // the body's own state
        const int stops = speech_->stops;
        // The body's "again" button calls the reload callback that the frame handed to the
        // builder.
        first->findChild<PmButton*>(QStringLiteral("again"))->tap();
        QCOMPARE(speech_->stops, stops + 1);
        QVERIFY(shown<GmSpinner>(f.get()));
        QVERIFY(shown<GmTopBar>(f.get()));  // a bare frame shows its own bar again while loading
        QVERIFY(QTest::qWaitFor([&] { return loaded(f.get()); }, 5000));
        // A new widget replaces the old one. The missing "round" property below shows that no
        // state was carried across.
        QVERIFY(f->body() != first);
        QCOMPARE(f->body()->property("n").toLongLong(), 2);
        QCOMPARE(f->body()->property("generation").toInt(), 2);
        QVERIFY(!f->body()->property("round").isValid());
        // The replaced body must still be destroyed within two seconds, not kept hidden for good.
        QVERIFY(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
    }

    // A body that renews takes the reload's reply itself: the same body, its state and its
    // focused control kept; a framed body's spinner meanwhile is the one of the first load.
    void renewingBodyStaysThroughAReload_data() {
        QTest::addColumn<bool>("bare");
        QTest::newRow("bare") << true;
        QTest::newRow("framed") << false;
    }
    void renewingBodyStaysThroughAReload() {
        QFETCH(bool, bare);
        server_.fault(kPath, reply(200, R"({"n": 1})", 200));
        server_.fault(kPath, reply(200, R"({"n": 2})", 200));
        std::vector<Json> renewed;
        GameFrameOptions o{.title = QStringLiteral("Verbs"), .bare = bare};
        // The renew hook receives the existing body and the new data. Here it returns true, and
        // the checks below expect the frame to keep that body: built_ stays at one entry while
        // renewed gains one.
        o.renew = [&renewed](QWidget* body, const Json& data) {
            renewed.push_back(data);
            body->setProperty("n", qlonglong(asInt(field(data, "n"), -1)));
            return true;
        };
        auto f = frame(o);
        // Held by QPointer, so a spinner destroyed during the reload would read as null and fail
        // the comparison inside the watched action, instead of being compared as a dangling
        // pointer.
        QPointer<GmSpinner> spinner = shown<GmSpinner>(f.get());
        QVERIFY(spinner);
        QVERIFY(QTest::qWaitFor([&] { return loaded(f.get()); }, 5000));
        QPointer<QWidget> first = f->body();
        first->setProperty("round", 3);
        auto* again = first->findChild<PmButton*>(QStringLiteral("again"));
        // The body's own button gets the focus, so the watch can require it to keep the focus
        // through the reload.
        QVERIFY(keeps::focus(again));
        // The first lambda starts the reload and the second says when it is over; r.kept() must
        // then hold for the frame's widgets.
        const auto r = keeps::watch(
            f.get(),
            [&] {
                again->tap();
                // During the reload the kept body is hidden, not destroyed.
                QVERIFY(!f->body()->isVisible());
                if (!bare) QCOMPARE(shown<GmSpinner>(f.get()), spinner.data());  // a bare frame's own page goes with the body
            },
            [&] { return f->body() && f->body()->isVisible(); }, {.mayGo = {"pmFocusRing"}});  // a ring lives while its control has the focus
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(f->body(), first.data());
        QCOMPARE(f->body()->property("n").toLongLong(), 2);
        QCOMPARE(f->body()->property("round").toInt(), 3);
        // The kept body is stamped again with the new generation.
        QCOMPARE(f->body()->property("generation").toInt(), 2);
        QCOMPARE(built_.size(), size_t(1));
        QCOMPARE(renewed.size(), size_t(1));
        QVERIFY(!shown<GmSpinner>(f.get()));
        QCOMPARE(shown<GmTopBar>(f.get()) != nullptr, !bare);
    }

    // A keyboard focus on the loading page (its back arrow, as the page stack gives it when a
    // page is opened with the keyboard) goes on to what comes, ring and all: a failure's "Try
    // again" (the back arrow would leave with one Return), which keeps it while it loads, then
    // the body's control it names, else its first.
    void keyboardGoesOnIntoTheBody_data() {
        QTest::addColumn<bool>("bare");
        QTest::addColumn<QString>("arrival");
        QTest::addColumn<QString>("expected");
        // An empty arrival names no control, so focus must go to the body's first control,
        // "again".
        QTest::newRow("bare, first control") << true << QString() << "again";
        QTest::newRow("framed, first control") << false << QString() << "again";
        QTest::newRow("bare, named control") << true << "main"
                                             << "main";
        QTest::newRow("framed, named control") << false << "main"
                                               << "main";
        // "nowhere" names no control in the body, so focus falls back to the first one.
        QTest::newRow("named control missing") << true << "nowhere"
                                               << "again";
    }
    void keyboardGoesOnIntoTheBody() {
        QFETCH(bool, bare);
        QFETCH(QString, arrival);
        QFETCH(QString, expected);
        // The first load fails at once so the problem page appears. The retry's body waits 200 ms,
        // leaving time to check that the loading page holds the focus meanwhile.
        server_.fault(kPath, reply(500, R"({"message": "Asleep."})"));
        server_.fault(kPath, reply(200, R"({"n": 1})", 200));
        GameFrame f(kPath, {.title = QStringLiteral("Lesson"), .bare = bare}, [arrival](QWidget*, const Json&, std::function<void()> reload) {
            auto* body = new QWidget;
            auto* l = new QVBoxLayout(body);
            auto* again = new PmButton(QStringLiteral("Again"), std::move(reload));
            again->setObjectName(QStringLiteral("again"));
            auto* main = new PmButton(QStringLiteral("Main"), [] {});
            main->setObjectName(QStringLiteral("main"));
            l->addWidget(again);
            l->addWidget(main);
            // The kArrival property names the body's control that should take an arriving keyboard
            // focus.
            body->setProperty(GameFrame::kArrival, arrival);
            return body;
        });
        f.resize(390, 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The ring is drawn when the keyboard's focus comes in; the window's activation gave
        // the back arrow a focus without one.
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // Clears the focus that window activation gave, so that keeps::focus below hands the back
        // arrow a fresh keyboard focus.
        if (QWidget* was = QApplication::focusWidget()) was->clearFocus();
        // The top bar's first control is its back arrow.
        QVERIFY(keeps::focus(PmFocusHandoff::firstControl(shown<GmTopBar>(&f))));
        QVERIFY(QTest::qWaitFor([&] { return shown<PmProblem>(&f) != nullptr; }, 5000));
        auto* retry = PmFocusHandoff::firstControl(shown<PmProblem>(&f));
        QVERIFY(retry);
        QCOMPARE(QApplication::focusWidget(), retry);
        QVERIFY(pmFocusRing(retry));
        // Space activates "Try again" as the keyboard would.
        QTest::keyClick(retry, Qt::Key_Space);
        QVERIFY(shown<GmSpinner>(&f));
        QVERIFY2(QApplication::focusWidget() && shown<GmTopBar>(&f)->isAncestorOf(QApplication::focusWidget()), "the loading page holds the focus meanwhile");
        QVERIFY(QTest::qWaitFor([&] { return loaded(&f); }, 5000));
        QWidget* now = QApplication::focusWidget();
        // On failure, the message names whatever holds the focus, or "nothing".
        QVERIFY2(now && now->objectName() == expected && f.body()->isAncestorOf(now), qPrintable(now ? now->objectName() : QStringLiteral("nothing")));
        QVERIFY(pmFocusRing(now));
    }

    // "Play again" on a round's result loads the round again: with the server down, the
    // error panel's "Try again" has the keyboard, with its ring (Return on the back arrow
    // would leave the game), and pressing it brings the round back.
    void playAgainWithTheServerDown() {
        // Three replies in order: the round, then a failure for "Play again", then the round again
        // for "Try again".
        server_.fault(kPath, reply(200, R"({"n": 1})"));
        server_.fault(kPath, reply(500, R"({"message": "Asleep."})", 150));
        server_.fault(kPath, reply(200, R"({"n": 2})", 150));
        GameFrame f(kPath, {.title = QStringLiteral("Game"), .bare = true}, [](QWidget*, const Json&, std::function<void()> reload) {
            GameResultOptions o;
            o.game = QStringLiteral("test");
            o.score = 70;
            o.xp = 5;
            o.onAgain = std::move(reload);
            // The body is a round's result, whose "Play again" is the frame's reload callback.
            return new GameResult(o);
        });
        f.resize(390, 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QVERIFY(QTest::qWaitFor([&] { return shown<GameResult>(&f) != nullptr; }, 5000));
        auto* again = shown<PmButton>(&f, QStringLiteral("playAgain"));
        QVERIFY(again);
        if (QWidget* was = QApplication::focusWidget()) was->clearFocus();
        QVERIFY(keeps::focus(again));
        // Return on the focused "Play again" starts the reload that meets the failure.
        QTest::keyClick(again, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return shown<PmProblem>(&f) != nullptr; }, 5000));
        QWidget* retry = PmFocusHandoff::firstControl(shown<PmProblem>(&f));
        QVERIFY(retry);
        // Compares by name, through screentest::focusName, the widget that holds the focus with
        // the error panel's first control.
        QCOMPARE(screentest::focusName(), retry->objectName());
        QVERIFY(pmFocusRing(retry));
        QTest::keyClick(retry, Qt::Key_Return);
        // After "Try again", the result page must come back with the focus inside the new body.
        QVERIFY(QTest::qWaitFor([&] { return f.data() && shown<GameResult>(&f) != nullptr; }, 5000));
        QVERIFY2(f.body()->isAncestorOf(QApplication::focusWidget()), qPrintable(screentest::focusName()));
    }

    // Opened with the pointer, nothing of the frame has the focus: the body takes none.
    void pointerFocusStaysWhereItIs() {
        server_.fault(kPath, reply(200, R"({"n": 1})", 200));
        // A plain window holding a button outside the frame and the frame itself, so the focus can
        // rest outside the frame.
        QWidget window;
        auto* l = new QVBoxLayout(&window);
        auto* outside = new PmButton(QStringLiteral("Outside"), [] {});
        l->addWidget(outside);
        // In this bare frame the body is the button itself.
        auto* f = new GameFrame(kPath, {.title = QStringLiteral("Lesson"), .bare = true}, [](QWidget*, const Json&, std::function<void()> reload) {
            auto* again = new PmButton(QStringLiteral("Again"), std::move(reload));
            again->setObjectName(QStringLiteral("again"));
            return again;
        });
        l->addWidget(f);
        window.resize(390, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The focus starts on the outside button, as when the frame was opened with the pointer.
        QVERIFY(keeps::focus(outside));
        QVERIFY(QTest::qWaitFor([&] { return loaded(f); }, 5000));
        // Loading finished without pulling the focus into the body.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(outside));
    }

    // Failure, retry, failure: the error page and the spinner are built once and shown again.
    void shapesAreBuiltOnce() {
        // Tapped as with the pointer: no focus ring comes or goes between the pages.
        const QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        pmNoteInput(&press);
        // Times 2: both the first load and the retry fail.
        server_.fault(kPath, reply(500, R"({"message": "Asleep."})", 0, 2));
        auto f = frame();
        QVERIFY(QTest::qWaitFor([&] { return shown<PmProblem>(f.get()) != nullptr; }, 5000));
        // Held by QPointer, so a problem page rebuilt and destroyed in between would fail the
        // identity checks below.
        QPointer<PmProblem> problem = shown<PmProblem>(f.get());
        QPointer<GmScreen> page = shown<GmScreen>(f.get());
        const auto r = keeps::watch(
            f.get(), [&] { problem->findChild<PmButton*>()->tap(); }, [&] { return f->error() && shown<PmProblem>(f.get()); }, {.checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(shown<PmProblem>(f.get()), problem.data());
        QCOMPARE(shown<GmScreen>(f.get()), page.data());
    }

    void framedBodySitsUnderTheTopBar() {
        server_.fault(kPath, reply(200, R"({"n": 1})"));
        auto f = frame({.title = QStringLiteral("Verbs")});
        QVERIFY(QTest::qWaitFor([&] { return loaded(f.get()); }, 5000));
        auto* bar = shown<GmTopBar>(f.get());
        QVERIFY(bar);
        QCOMPARE(bar->title(), QStringLiteral("Verbs"));
        // The body's top edge must sit at or below the bar's bottom edge, with both mapped into
        // the frame's coordinates.
        QVERIFY(f->body()->mapTo(f.get(), QPoint(0, 0)).y() >= bar->mapTo(f.get(), QPoint(0, bar->height())).y());
    }

    void errorPanelBoxOnDarkPages_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void errorPanelBoxOnDarkPages() {
        QFETCH(bool, dark);
        // A 404 with a message brings up the problem page; the row picks a dark or light page.
        server_.fault(kPath, reply(404, R"({"message": "Nothing here."})"));
        auto f = frame({.dark = dark});
        QVERIFY(QTest::qWaitFor([&] { return shown<PmProblem>(f.get()) != nullptr; }, 5000));
        auto* problem = shown<PmProblem>(f.get());
        QWidget* box = nullptr;
        // Walks up from the problem panel towards the frame, looking for a wrapper named
        // "errorBox". The test expects one only on dark pages.
        for (QWidget* w = problem->parentWidget(); w && w != f.get(); w = w->parentWidget())
            if (w->objectName() == QLatin1String("errorBox")) box = w;
        QCOMPARE(box != nullptr, dark);
        if (box) {
            // 16 px of the dark page show round the cream box.
            const QPoint at = box->mapTo(f.get(), QPoint(0, 0));
            QVERIFY(at.x() >= 16);
            // Samples the box's fill midway across, two pixels above its bottom edge, and compares
            // it with a fixed colour.
            QCOMPARE(box->grab().toImage().pixelColor(box->width() / 2, box->height() - 2), QColor::fromRgba(0xFFFBF6EE));
        }
        // The page's darkness follows the option in both rows.
        QCOMPARE(shown<GmScreen>(f.get())->isDark(), dark);
    }
};

PM_TEST_MAIN(TestGameFrame)
#include "tst_game_frame.moc"
