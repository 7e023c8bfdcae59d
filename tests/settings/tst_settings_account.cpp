// The account section: keeping a guest account with an e-mail, signing out (also with
// the server out of reach), and the deletion sheet with its mended retry.

#include "tests/settings/settings_fixture.h"

#include "app/gate.h"
#include "app/screens/first_run/onboarding.h"
#include "app/screens/frame/nav.h"
#include "app/screens/settings/delete_sheet.h"
#include "app/screens/settings/sign_out_sheet.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/text.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QLineEdit>

using namespace settingstest;

namespace {

// Default user record for open() and openApp(); its onboarded flag is true, and only the guest
// flag and e-mail change between tests.
const Json kOnboarded = Json{{"name", "Camille"}, {"tutor", "elise"}, {"onboarded", true}};

}  // namespace

// Each slot starts from a fresh sign-in through open() or openApp(), so no test depends on the
// account state another one left behind.
class TestSettingsAccount : public QObject {
    Q_OBJECT
    TestServer server_;

    // Signs in (a guest with no e-mail by default), opens settings in a Page, and waits until the
    // screen exists and has built its tutor list. QTRY_VERIFY returns void on failure, so it runs
    // inside a lambda; a failure is recorded, the lambda ends, and open() still returns the page.
    Page open(Json user = kOnboarded, bool guest = true, const QString& email = {}) {
        signIn(server_, std::move(user), guest, email);
        Page p = openSettings();
        [&] { QTRY_VERIFY(p.screen && p.screen->tutorList()); }();
        // Clearing the log after setup means each request count a test checks covers only what
        // that test itself triggered.
        server_.clearLog();
        return p;
    }

    // Writes both fields with setText, as typing would, so the claim button's state follows the
    // new text.
    static void fill(const Page& p, const QString& email, const QString& password) {
        shown<QLineEdit>(p.screen, "emailField")->setText(email);
        shown<QLineEdit>(p.screen, "passwordField")->setText(password);
    }
    static bool claimEnabled(const Page& p) { return shown<PmButton>(p.screen, "saveClaim")->enabledLook(); }

    // The app as it starts, for an onboarded account, with settings opened from the main frame.
    onbtest::Flow openApp(QPointer<SettingsScreen>& screen) {
        // Unlike open(), this starts the whole app with the token of a freshly made onboarded
        // account, so the real gate and navigation stack are present and a test can watch the gate
        // switch to onboarding.
        server_.reset();
        const Json made = server_.account(kOnboarded, true);
        onbtest::Flow f = onbtest::open(server_, str(made["token"]));
        pmDetach(Nav::settings(f.gate));
        // The same lambda wrapper as in open(), because this function returns a Flow.
        [&] { QTRY_VERIFY(shown<SettingsScreen>(f.window.get())); }();
        screen = shown<SettingsScreen>(f.window.get());
        server_.clearLog();
        return f;
    }

private slots:
    // One server serves every slot; each slot works from a new sign-in or a reset.
    void initTestCase() { QVERIFY(server_.start()); }

    // The password rule counts characters without trimming: "12345" fails, while six blanks pass.
    // A blank e-mail fails even with a seven-character password.
    void claimNeedsAnAddressAndSixCharacters_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("five characters") << "lou@example.test"
                                         << "12345" << false;
        QTest::newRow("six characters") << "lou@example.test"
                                        << "123456" << true;
        QTest::newRow("six blanks") << "lou@example.test"
                                    << "      " << true;
        QTest::newRow("blank e-mail") << "   "
                                      << "1234567" << false;
        QTest::newRow("nothing") << ""
                                 << "" << false;
    }
    // The button must look disabled on the empty form before the row's values are filled in.
    void claimNeedsAnAddressAndSixCharacters() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        Page p = open();
        QVERIFY(!claimEnabled(p));
        fill(p, email, password);
        QCOMPARE(claimEnabled(p), enabled);
    }

    // The e-mail is typed with spaces around it. The request must carry the trimmed address, and
    // the screen must switch to the signed-in layout.
    void claimKeepsTheAccount() {
        Page p = open();
        QVERIFY(shown<QWidget>(p.screen, "guestNote"));
        fill(p, QStringLiteral("  lou@example.test "), QStringLiteral("secret 1"));
        QVERIFY(tap(p.screen, "saveClaim"));
        QTRY_VERIFY(!p.screen->busy());
        const auto claims = server_.requests("/api/me/claim", "POST");
        QCOMPARE(claims.size(), size_t(1));
        QCOMPARE(claims[0]["body"]["email"], Json("lou@example.test"));
        QCOMPARE(p.toast(), QStringLiteral("Your progress is safe ✓"));
        QCOMPARE(texts(p.screen, "signedInEmail"), QStringList{"lou@example.test"});
        QVERIFY(!shown<QWidget>(p.screen, "guestNote"));
        // shown() finds no hidden widget, so the password field is fetched with findChild to check
        // that its text was cleared even though it is now hidden.
        QVERIFY(!shown<QLineEdit>(p.screen, "passwordField"));
        QCOMPARE(p.screen->findChild<QLineEdit*>("passwordField")->text(), QString());
        // The account now signs in with that password.
        const auto login = server_.call("POST", "/api/auth/login", Json{{"email", "lou@example.test"}, {"password", "secret 1"}});
        // The password is used exactly as typed, inner space included, so the claim stored it
        // unchanged.
        QCOMPARE(login.status, 200);
    }

    // The fault column holds a reply body that replaces the server's own; an empty value keeps the
    // real reply. Only the last row uses it: status 200, but "user" is a string rather than a map.
    void refusedOrMisshapenClaims_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("toast");
        QTest::newRow("address in use") << "demo@parlemontier.test"
                                        << ""
                                        << "An account already uses this e-mail. Sign in with it instead.";
        QTest::newRow("not an address") << "lou"
                                        << ""
                                        << "Please enter a valid e-mail address.";
        QTest::newRow("no user map") << "lou@example.test"
                                     << R"({"user":"lou"})"
                                     << "Something went wrong. Please try again.";
    }
    // For every refusal, the error toast appears, the stored user record stays as it was, and both
    // fields keep what was typed so the learner can try again.
    void refusedOrMisshapenClaims() {
        QFETCH(QString, email);
        QFETCH(QString, fault);
        QFETCH(QString, toast);
        Page p = open();
        if (!fault.isEmpty()) server_.fault("/api/me/claim", Json{{"status", 200}, {"body", ss(fault)}});
        const Json before = *App::I().user();
        fill(p, email, QStringLiteral("123456"));
        QVERIFY(tap(p.screen, "saveClaim"));
        QTRY_VERIFY(!p.screen->busy());
        QCOMPARE(p.toast(), toast);
        QVERIFY(p.toastIsError());
        QCOMPARE(*App::I().user(), before);
        QCOMPARE(shown<QLineEdit>(p.screen, "emailField")->text(), email);
        QCOMPARE(shown<QLineEdit>(p.screen, "passwordField")->text(), QStringLiteral("123456"));
        // Faults are cleared last, so the next row reaches the real claim endpoint.
        server_.clearFaults();
    }

    void anEmailAccountShowsItsAddress() {
        // An account that is not a guest and has an e-mail shows its address and neither the guest
        // note nor the claim form.
        Page p = open(kOnboarded, false, QStringLiteral("zoe@example.test"));
        QCOMPARE(texts(p.screen, "signedInEmail"), QStringList{"zoe@example.test"});
        QVERIFY(!shown<QWidget>(p.screen, "guestNote"));
        QVERIFY(!shown<QWidget>(p.screen, "saveClaim"));
    }

    // The run goes through the real app: the guest is asked first, and answers signOutAnyway.
    // Exactly one guest session is requested, and a new token replaces the old one. The settings
    // screen is destroyed (its QPointer becomes null), and onboarding opens at its first step.
    void signOutStartsAgainAsANewGuest() {
        QPointer<SettingsScreen> screen;
        onbtest::Flow f = openApp(screen);
        // value_or gives an empty string if no token is held, so the later comparison still works.
        const QString oldToken = Api::I().token().value_or(QString());
        QVERIFY(tap(screen, "signOut"));
        QVERIFY(tapWhenReady(f.window.get(), "signOutAnyway"));  // a guest with no e-mail is asked first
        QTRY_COMPARE(f.gate->showing(), Gate::Showing::Onboarding);
        const auto guests = server_.requests("/api/auth/guest", "POST");
        QCOMPARE(guests.size(), size_t(1));
        // The new guest request must go out without the old session's authorization header.
        QVERIFY(!guests[0]["headers"].contains("authorization"));
        QVERIFY(Api::I().token() && *Api::I().token() != oldToken);
        QTRY_VERIFY(!screen);
        QCOMPARE(f.root->depth(), 1);
        QCOMPARE(f.screen()->step(), 0);  // the welcome page
    }

    // A 300 ms delay on the next PUT /api/me keeps the exam change in flight while signOut is
    // tapped. Once the screen is idle, no guest request was made and the user is still present.
    void signOutWhileAnotherActionRunsDoesNothing() {
        Page p = open();
        server_.fault("/api/me", Json{{"method", "PUT"}, {"delay_ms", 300}, {"times", 1}});
        QVERIFY(tap(p.screen, "exam:tcf"));
        QVERIFY(tap(p.screen, "signOut"));
        QTRY_VERIFY(!p.screen->busy());
        QVERIFY(server_.requests("/api/auth/guest").empty());
        QVERIFY(App::I().user());
    }

    // Sign-out goes to an address where no server answers. The local session is dropped anyway: no
    // user and no token. The screen then shows an error toast and a problem panel with the same
    // message. The panel returns when the page is reopened, and its retry completes the sign-out
    // once the server is back.
    void signOutOutOfReachShowsTheProblemPanel() {
        QPointer<SettingsScreen> screen;
        onbtest::Flow f = openApp(screen);
        Api::I().setBase(QStringLiteral("http://127.0.0.1:9"));
        QVERIFY(tap(screen, "signOut"));
        QVERIFY(tapWhenReady(f.window.get(), "signOutAnyway"));
        QTRY_VERIFY(!screen->busy());
        QTRY_COMPARE(onbtest::toastText(screen), kUnreachableText);
        QVERIFY(onbtest::toastIsError(screen));
        // The user and token are already gone even though the guest request failed. This is why
        // the page must cope with reopening without a session.
        QVERIFY(!App::I().user());
        QVERIFY(!Api::I().token());
        auto* problem = shown<PmProblem>(screen, "settingsProblem");
        QVERIFY(problem);
        QCOMPARE(problem->message(), kUnreachableText);
        // Closing the page and opening it again is safe and shows the panel again.
        QVERIFY(tap(screen, "settingsBack"));
        QTRY_VERIFY(!screen);
        pmDetach(Nav::settings(f.gate));
        QTRY_VERIFY(shown<SettingsScreen>(f.window.get()));
        screen = shown<SettingsScreen>(f.window.get());
        QTRY_VERIFY(shown<PmProblem>(screen, "settingsProblem"));
        // With the server back, its retry signs out.
        Api::I().setBase(server_.origin());
        QVERIFY(tap(shown<PmProblem>(screen, "settingsProblem"), "retry"));
        QTRY_COMPARE(f.gate->showing(), Gate::Showing::Onboarding);
        QTRY_VERIFY(!screen);
    }

    // A guest with no e-mail is asked before the account is thrown away, and told how to keep it.
    void aGuestWithoutAnEmailIsAskedFirst_data() {
        // An empty answer stands for the back request rather than a button.
        QTest::addColumn<QString>("answer");
        QTest::newRow("sign out anyway") << "signOutAnyway";
        QTest::newRow("save my progress first") << "saveFirst";
        QTest::newRow("back") << "";
    }
    // Opening the sheet sends no request and does not make the screen busy. Only signOutAnyway
    // leads to exactly one guest request and the screen's removal; the other answers leave the
    // screen, the user and the server untouched.
    void aGuestWithoutAnEmailIsAskedFirst() {
        QFETCH(QString, answer);
        Page p = open();
        QVERIFY(tap(p.screen, "signOut"));
        QTRY_VERIFY(shown<SignOutSheet>(p.nav.get()));
        auto* sheet = shown<SignOutSheet>(p.nav.get());
        QCOMPARE(texts(sheet, "signOutTitle"), QStringList{"Sign out and lose this progress?"});
        QVERIFY(texts(sheet, "signOutText").value(0).contains(QStringLiteral("save an e-mail and a password first")));
        QVERIFY(server_.requests("/api/auth/guest").empty());
        QVERIFY(!p.screen->busy());
        if (answer.isEmpty()) QVERIFY(p.nav->handleBack());
        else QVERIFY(tapWhenReady(p.nav.get(), answer));
        QTRY_VERIFY(!shown<SignOutSheet>(p.nav.get()));
        if (answer == QLatin1String("signOutAnyway")) {
            QTRY_VERIFY(!p.screen);
            QCOMPARE(server_.requests("/api/auth/guest", "POST").size(), size_t(1));
            return;
        }
        // The short pause gives any late request time to reach the server, so the emptiness checks
        // below are meaningful.
        QTest::qWait(100);
        QVERIFY(p.screen);
        QVERIFY(App::I().user());
        QVERIFY(server_.requests("/api/auth/guest").empty());
        // Going to save it leaves the learner in the e-mail field.
        if (answer == QLatin1String("saveFirst")) QTRY_VERIFY(shown<QLineEdit>(p.screen, "emailField")->hasFocus());
    }

    // With an e-mail there is nothing to lose: no question.
    void anAccountWithAnEmailSignsOutAtOnce() {
        // A signed-in e-mail account gets no sheet: the guest request goes out directly.
        Page p = open(kOnboarded, false, QStringLiteral("zoe@example.test"));
        QVERIFY(tap(p.screen, "signOut"));
        QTRY_COMPARE(server_.requests("/api/auth/guest", "POST").size(), size_t(1));
        QVERIFY(!shown<SignOutSheet>(p.nav.get()));
    }

    // The sheet is dismissed both by keepAccount and by the back request. Neither path may send a
    // DELETE or remove the screen.
    void keepMyAccountDeletesNothing() {
        Page p = open();
        QVERIFY(tap(p.screen, "deleteAccount"));
        QTRY_VERIFY(shown<DeleteSheet>(p.nav.get()));
        QVERIFY(tapWhenReady(p.nav.get(), "keepAccount"));
        QTRY_VERIFY(!shown<DeleteSheet>(p.nav.get()));
        // Dismissed by the back request too: still nothing.
        QVERIFY(tap(p.screen, "deleteAccount"));
        QTRY_VERIFY(shown<DeleteSheet>(p.nav.get()));
        QVERIFY(p.nav->handleBack());
        QTRY_VERIFY(!shown<DeleteSheet>(p.nav.get()));
        QVERIFY(server_.requests("/api/me", "DELETE").empty());
        QVERIFY(p.screen);
    }

    // The 300 ms delay on DELETE holds the sheet in its busy state. While busy, keepAccount looks
    // disabled and confirmDelete cannot be tapped (tap returns false). Afterwards, one DELETE and
    // one guest request remove the screen and leave the stack one deep.
    void deletionRemovesTheAccountAndTheSheetHoldsWhileBusy() {
        Page p = open();
        const QString oldToken = Api::I().token().value_or(QString());
        server_.fault("/api/me", Json{{"method", "DELETE"}, {"delay_ms", 300}, {"times", 1}});
        QVERIFY(tap(p.screen, "deleteAccount"));
        QTRY_VERIFY(shown<DeleteSheet>(p.nav.get()));
        auto* sheet = shown<DeleteSheet>(p.nav.get());
        QVERIFY(tapWhenReady(sheet, "confirmDelete"));
        QVERIFY(sheet->isBusy());
        QVERIFY(!shown<PmButton>(sheet, "keepAccount")->enabledLook());
        QVERIFY(!tap(sheet, "confirmDelete"));
        // handleBack reports the request as handled, yet the sheet stays, which shows that the
        // busy sheet swallows it.
        QVERIFY(p.nav->handleBack());  // refused
        QVERIFY(shown<DeleteSheet>(p.nav.get()));
        QTRY_VERIFY(!p.screen);
        QCOMPARE(p.nav->depth(), 1);
        QCOMPARE(server_.requests("/api/me", "DELETE").size(), size_t(1));
        QCOMPARE(server_.requests("/api/auth/guest", "POST").size(), size_t(1));
        // The old token is refused from now on.
        QCOMPARE(server_.call("GET", "/api/me", nullptr, oldToken).status, 401);
    }

    // The deletion succeeds, but the following guest request fails once with 500. The sheet shows
    // the server's message and reports deleted(). A second confirm tap repeats only the guest
    // request: DELETE stays at 1 and guest requests reach 2. A user exists afterwards, from the
    // new guest session.
    void aFailedSignOutAfterTheDeletionRetriesTheSignOutAlone() {
        Page p = open();
        server_.fault("/api/auth/guest", Json{{"status", 500}, {"times", 1}, {"body", R"({"message":"The guest desk is closed."})"}});
        QVERIFY(tap(p.screen, "deleteAccount"));
        QTRY_VERIFY(shown<DeleteSheet>(p.nav.get()));
        auto* sheet = shown<DeleteSheet>(p.nav.get());
        QVERIFY(tapWhenReady(sheet, "confirmDelete"));
        QTRY_VERIFY(!sheet->isBusy());
        QCOMPARE(sheet->error().value_or(QString()), QStringLiteral("The guest desk is closed."));
        QCOMPARE(texts(sheet, "deleteError"), QStringList{"The guest desk is closed."});
        QVERIFY(sheet->deleted());
        QVERIFY(tap(sheet, "confirmDelete"));
        // The error is cleared as soon as the retry starts, before its reply arrives.
        QVERIFY(!sheet->error());
        QTRY_VERIFY(!p.screen);
        QCOMPARE(server_.requests("/api/me", "DELETE").size(), size_t(1));
        QCOMPARE(server_.requests("/api/auth/guest", "POST").size(), size_t(2));
        QVERIFY(App::I().user());
    }

    void aFailedDeletionKeepsTheSheetOpen() {
        Page p = open();
        // DELETE fails once with 503. The sheet must stay open and not deleted, with keepAccount
        // enabled again and no guest request sent.
        server_.fault("/api/me", Json{{"method", "DELETE"}, {"status", 503}, {"times", 1}, {"body", R"({"message":"Try again in a minute."})"}});
        QVERIFY(tap(p.screen, "deleteAccount"));
        QTRY_VERIFY(shown<DeleteSheet>(p.nav.get()));
        auto* sheet = shown<DeleteSheet>(p.nav.get());
        // Waiting for the entrance animation to finish keeps it from disturbing the focus checks
        // below.
        QTRY_VERIFY(!p.nav->isAnimating());  // the sheet's entrance
        // The busy pill and the failure are shown on the sheet's widgets, the pill keeps the focus.
        QApplication::setActiveWindow(p.nav.get());
        QVERIFY(keeps::focus(shown<QWidget>(sheet, "confirmDelete")));
        bool sawBusy = false;
        // keeps::watch runs the tap. The predicate notes whether the sheet was ever busy and is
        // satisfied once the sheet is idle with an error. r.kept() must hold, and describe()
        // supplies the failure text.
        const keeps::Report r = keeps::watch(
            sheet, [&] { QVERIFY(tapWhenReady(sheet, "confirmDelete")); },
            [&] {
                sawBusy = sawBusy || sheet->isBusy();
                return !sheet->isBusy() && sheet->error();
            });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QVERIFY(sawBusy);
        QCOMPARE(texts(sheet, "deleteError"), QStringList{"Try again in a minute."});
        QVERIFY(!sheet->deleted());
        QVERIFY(server_.requests("/api/auth/guest").empty());
        QVERIFY(shown<PmButton>(sheet, "keepAccount")->enabledLook());
        QVERIFY(p.screen);
    }
};

PM_TEST_MAIN(TestSettingsAccount)
#include "tst_settings_account.moc"
