// The start gate offscreen: splash, error panel with one retry per press, onboarding
// or the main frame following the user record.

#include "app/base/api.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/problem.h"
#include "app/session/state.h"
#include "app/gate.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/screen_keeps.h"

#include <QPointer>
#include <QTest>

using namespace kit;

// Runs the start gate offscreen: it shows the splash at once, then onboarding, the main frame or
// an error panel depending on the guest start, the stored token, the /api/me reply and the store.
// Before each test, init resets the server, installs the fake store and points the API at the
// server's origin; tests that need a network failure switch the base to an address nothing answers
// on. openGate builds, sizes and shows a gate owned by the test, and waitFor polls showing() for
// up to 10 seconds. Each retry press is checked to make exactly one new attempt and to reuse the
// splash and error widgets built the first time.
class TestGate : public QObject {
    Q_OBJECT
    TestServer server_;

    // The default size is a narrow phone window; the gate is destroyed when the returned pointer
    // leaves scope.
    std::unique_ptr<Gate> openGate(QSize size = {420, 760}) {
        auto gate = std::make_unique<Gate>();
        gate->resize(size);
        gate->show();
        return gate;
    }

    static bool waitFor(Gate& g, Gate::Showing what) {
        return QTest::qWaitFor([&] { return g.showing() == what; }, 10000);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void init() {
        server_.reset();
        harness::installFakes();
        Api::I().setBase(server_.origin());
    }

    void firstLaunchShowsOnboarding() {
        auto gate = openGate();
        // Checked straight after show(): the splash comes up before any reply.
        QCOMPARE(gate->showing(), Gate::Showing::Splash);
        QVERIFY(gate->findChild<QWidget*>("splash"));
        QVERIFY(waitFor(*gate, Gate::Showing::Onboarding));
        QVERIFY(gate->findChild<PhoneFrame*>());
        QVERIFY(gate->findChild<QWidget*>("onboarding"));
    }

    void onboardingInWideWindowToo() {
        auto gate = openGate({1200, 800});
        QVERIFY(waitFor(*gate, Gate::Showing::Onboarding));
        auto* frame = gate->findChild<PhoneFrame*>();
        QVERIFY(frame && frame->isVisible());
        QVERIFY(frame->isWideLayout());
        // In a wide window the phone frame limits the page to at most 560 px.
        QVERIFY(frame->pageRect().width() <= 560);
    }

    void returningLearnerSeesMainFrame() {
        const Json acc = server_.account({{"onboarded", true}, {"name", "Amina"}});
        // A stored token makes the gate start as this returning account instead of asking for a
        // guest.
        harness::store()->values.insert("token", qs(acc["token"]));
        auto gate = openGate();
        QVERIFY(waitFor(*gate, Gate::Showing::Shell));
        QVERIFY(gate->findChild<QWidget*>("shell"));
        QVERIFY(!gate->findChild<QWidget*>("onboarding"));
    }

    void unreachableServerThenRetry() {
        Api::I().setBase(QStringLiteral("http://127.0.0.1:1"));
        auto gate = openGate();
        QVERIFY(waitFor(*gate, Gate::Showing::Error));
        auto* problem = gate->findChild<PmProblem*>();
        QVERIFY(problem);
        QCOMPARE(problem->message(), kUnreachableText);

        // Each press makes one new attempt and shows the splash at once.
        Api::I().setBase(server_.origin());
        QTest::mouseClick(gate->findChild<QWidget*>("retry"), Qt::LeftButton);
        // The splash returns at once on the press, before the new attempt finishes.
        QCOMPARE(gate->showing(), Gate::Showing::Splash);
        QVERIFY(waitFor(*gate, Gate::Showing::Onboarding));
        // Exactly one guest request after the press: one attempt per press, none queued by the
        // earlier failure.
        QCOMPARE(server_.requests("/api/auth/guest").size(), size_t(1));
    }

    // Failure, press, failure again: the splash and the error page shown are the ones built
    // the first time; nothing of the gate is thrown away.
    void splashAndErrorPageAreKept() {
        Api::I().setBase(QStringLiteral("http://127.0.0.1:1"));
        auto gate = openGate();
        QPointer<QWidget> splash = gate->findChild<QWidget*>("splash");
        QVERIFY(splash);
        QVERIFY(waitFor(*gate, Gate::Showing::Error));
        QPointer<PmProblem> problem = gate->findChild<PmProblem*>();
        const auto r = keeps::watch(
            gate.get(),
            [&] {
                QTest::mouseClick(gate->findChild<QWidget*>("retry"), Qt::LeftButton);
                QCOMPARE(gate->showing(), Gate::Showing::Splash);
                QVERIFY(splash && splash->isVisible());
            },
            [&] { return gate->showing() == Gate::Showing::Error; }, {.checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        // Nothing created during the retry: the same splash and error panel are reused.
        QCOMPARE(r.created, 0);
        QCOMPARE(gate->findChild<PmProblem*>(), problem.data());
        QVERIFY(problem->isVisible());
    }

    void serverSentenceAndExactlyOneAttemptPerPress() {
        const Json acc = server_.account({{"onboarded", true}});
        harness::store()->values.insert("token", qs(acc["token"]));
        // With a stored token the gate asks /api/me; a 503 with a message shows that message on
        // the panel.
        server_.fault("/api/me", {{"status", 503}, {"body", R"({"message":"Parlemontier is resting. Back soon."})"}});
        auto gate = openGate();
        QVERIFY(waitFor(*gate, Gate::Showing::Error));
        QCOMPARE(gate->findChild<PmProblem*>()->message(), QStringLiteral("Parlemontier is resting. Back soon."));
        QCOMPARE(server_.requests("/api/me").size(), size_t(1));
        QTest::mouseClick(gate->findChild<QWidget*>("retry"), Qt::LeftButton);
        QVERIFY(waitFor(*gate, Gate::Showing::Error));
        QTest::qWait(200);  // no automatic retry follows
        // Two requests in total: the first start and the one press.
        QCOMPARE(server_.requests("/api/me").size(), size_t(2));
    }

    void storeFailureShowsOwnSentence() {
        // Failing to read the token from the store gives the gate's own sentence, not a network
        // one.
        harness::store()->failReads = true;
        auto gate = openGate();
        QVERIFY(waitFor(*gate, Gate::Showing::Error));
        QCOMPARE(gate->findChild<PmProblem*>()->message(), QStringLiteral("We could not start Parlemontier. Check your connection and try again."));
    }

    void switchesOnEveryNotification() {
        auto gate = openGate();
        QVERIFY(waitFor(*gate, Gate::Showing::Onboarding));
        QWidget* onboarding = gate->findChild<QWidget*>("onboarding");
        // Notifications while not onboarded keep the one onboarding instance.
        App::I().setUser(*App::I().user());
        QCOMPARE(gate->findChild<QWidget*>("onboarding"), onboarding);

        Json fields = Json::object();
        fields["onboarded"] = true;
        // Marking the user onboarded switches the gate to the main frame by the time the update
        // has run.
        harness::run(App::I().update(fields));
        QCOMPARE(gate->showing(), Gate::Showing::Shell);

        harness::run(App::I().signOut());
        QCOMPARE(gate->showing(), Gate::Showing::Onboarding);
    }

    void lateStartAfterGateIsGone() {
        // The guest start is delayed 300 ms so the gate can be destroyed while it is still
        // pending.
        server_.fault("/api/auth/guest", {{"delay_ms", 300}});
        const size_t asked = server_.requests("/api/auth/guest").size();
        {
            auto gate = openGate();
            QTRY_VERIFY(server_.requests("/api/auth/guest").size() > asked);
        }
        // The start still completes and sets the user even though the gate that asked is gone.
        QTRY_VERIFY(App::I().user());  // the start finishes with nobody to show it to
    }
};

PM_TEST_MAIN(TestGate)
#include "tst_gate.moc"
