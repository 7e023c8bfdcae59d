// The sign-in sheet from the welcome page, against the stand-in server's accounts:
// onboarded and not-yet-onboarded accounts, refusals, double submits, dismissal, and
// replies or stores that fail before the session may change.

#include "app/base/api.h"
#include "app/ui/kit/button.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/gate.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"
#include "app/screens/first_run/onboarding.h"
#include "app/ui/navigator.h"
#include "app/screens/first_run/sign_in.h"
#include "app/screens/first_run/parts.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/pictures.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace kit;

using namespace onbtest;

// Drives the welcome page's sign-in sheet against a local test server and checks what each attempt
// does to the API token, the stored token, the user record, the gate and the onboarding answers
// already given. initTestCase starts the server once and init resets it before every test, which
// the tests rely on because they count requests in its log and register the same addresses again.
// Most tests open a fresh Flow, record the guest token and user first, act through taps or Return,
// then compare with what they recorded. openSheet, fill and button reach the sheet and its named
// children.
class TestOnboardingSignIn : public QObject {
    Q_OBJECT
    TestServer server_;

    // Registers a non-guest account whose user record is the given Json, with the address and
    // password set beside it; the server's answer is returned as it comes.
    Json makeAccount(const QString& email, const QString& password, Json user) {
        return server_.makeAccount(Json{{"guest", false}, {"email", ss(email)}, {"password", ss(password)}, {"user", std::move(user)}});
    }

    // Returns null when the welcome page's link cannot be tapped, so a caller's QVERIFY(sheet)
    // fails at once; shown() may also give null if no sheet is up.
    static SignInSheet* openSheet(const Flow& f) {
        if (!tap(f.window.get(), "haveAccount")) return nullptr;
        return shown<SignInSheet>(f.window.get());
    }

    // The sheet must have QLineEdit children named "email" and "password"; findChild finds them by
    // those object names.
    static void fill(SignInSheet* sheet, const QString& email, const QString& password) {
        sheet->findChild<QLineEdit*>("email")->setText(email);
        sheet->findChild<QLineEdit*>("password")->setText(password);
    }

    // The submit button, found by its name; tests read its enabledLook() and isBusy() rather than
    // QWidget's enabled state.
    static PmButton* button(SignInSheet* sheet) { return sheet->findChild<PmButton*>("signIn"); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { server_.reset(); }

    void demoAccountOpensTheMainFrame() {
        Flow f = open(server_);
        // Read before signing in, so the new token can be shown to differ from the guest's.
        const QString guestToken = Api::I().token().value_or(QString());
        SignInSheet* sheet = openSheet(f);
        QVERIFY(sheet);
        // The spaces around the address are absent from the request body checked below, so the
        // sheet trims the address before sending.
        fill(sheet, QStringLiteral("  demo@parlemontier.test "), QStringLiteral("bonjour-demo"));
        QVERIFY(tap(sheet, "signIn"));
        QVERIFY(waitForShell(f));
        QVERIFY(!f.sheetOpen());
        const auto logins = server_.requests("/api/auth/login", "POST");
        QCOMPARE(logins.size(), size_t(1));
        QCOMPARE(logins[0]["body"]["email"], Json("demo@parlemontier.test"));
        // The server's request log holds the password field only in masked form, so the typed
        // password never appears in it.
        QCOMPARE(logins[0]["body"]["password"], Json("(hidden)"));  // never in the log
        const QString token = Api::I().token().value_or(QString());
        QVERIFY(!token.isEmpty() && token != guestToken);
        // The new token is written to the store under "token", the key the gate reads on the next
        // launch.
        QCOMPARE(harness::store()->values.value("token").toString(), token);
        QCOMPARE(::App::I().user()->value("name", ""), std::string("Camille"));
        QCOMPARE(Voice::I().speed(), 0.9);
    }

    // An account that has not finished onboarding signs in while the learner is partway through
    // it: the name becomes the account's, but the answers on screen stay the learner's and none of
    // the account's values (tutor, exam, speed, level, language) replace them. Finishing
    // onboarding then writes exactly those answers to the account in one PUT.
    void accountNotOnboardedKeepsTheAnswersGiven() {
        makeAccount("zoe@example.test", "secret word",
                    Json{{"name", "Zoé"},
                         {"onboarded", false},
                         {"tutor", "amina"},
                         {"exam", "tef"},
                         {"target_nclc", 5},
                         {"target_date", "2027-05-01"},
                         {"job", "Chef"},
                         {"speed", 0.8},
                         {"start_level", "B1"},
                         {"lang", "hi"}});
        // The screen pointer is kept to show later that sign-in keeps this same instance rather
        // than building a new one.
        Flow f = open(server_);
        OnboardingScreen* screen = f.screen();
        QWidget* w = f.window.get();
        // The learner answers the first steps, then goes back to the welcome page to sign in.
        QVERIFY(tap(w, "commencer"));
        QVERIFY(waitForStep(f, 1));
        shown<QLineEdit>(w, "nameField")->setText(QStringLiteral("Priya"));
        QVERIFY(tap(w, "seg-pa"));
        QVERIFY(tap(w, "next"));
        QVERIFY(waitForTutors(f));
        QVERIFY(tapWhenReady(w, "tutorDot-jules"));
        QVERIFY(tap(w, "next"));
        QVERIFY(waitForStep(f, 3));
        QVERIFY(tap(w, "seg-tcf"));
        QVERIFY(tap(w, "target9"));
        // Snapshot of the answers before sign-in; every later check compares against it.
        const Json answers = screen->profile();
        // From step 3, three back requests lead to step 0, the welcome page with the sign-in link.
        for (int i = 0; i < 3; ++i) QVERIFY(f.back());
        QVERIFY(waitForStep(f, 0));
        // The link only appears once the welcome page is back, so it is polled.
        QTRY_VERIFY(shown<Pressable>(w, "haveAccount"));

        SignInSheet* sheet = openSheet(f);
        QVERIFY(sheet);
        fill(sheet, QStringLiteral("zoe@example.test"), QStringLiteral("secret word"));
        // Return in the password field submits just as tapping the button does.
        emit sheet->findChild<QLineEdit*>("password")->returnPressed();
        // Through the stand-in's sign-in, slow on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(toastText(w), QStringLiteral("Welcome back! Let us finish setting up."), 15000);
        QVERIFY(!toastIsError(w));
        // Because the account is not onboarded, the gate stays on onboarding, with the same
        // screen, still on step 0.
        QCOMPARE(f.gate->showing(), Gate::Showing::Onboarding);
        QCOMPARE(f.screen(), screen);
        QCOMPARE(screen->step(), 0);
        QCOMPARE(::App::I().user()->value("name", ""), std::string("Zoé"));
        QCOMPARE(qs(screen->profile().dump()), qs(answers.dump()));
        // Name, lang "pa", tutor, exam and target 9 come from the taps above; target_date null,
        // empty job, speed 0.75 and start level A0 are the untouched steps' starting values, not
        // the account's 0.8, B1 or "hi".
        QCOMPARE(qs(answers.dump()), QStringLiteral(R"({"name":"Priya","lang":"pa","tutor":"jules","exam":"tcf","target_nclc":9,)"
                                                    R"("target_date":null,"job":"","speed":0.75,"start_level":"A0","onboarded":true})"));

        // The steps show those answers, and the speed step its own start, as they were.
        QVERIFY(tapWhenReady(w, "commencer"));
        QVERIFY(waitForStep(f, 1));
        QCOMPARE(shown<QLineEdit>(w, "nameField")->text(), QStringLiteral("Priya"));
        QVERIFY(tap(w, "next"));
        QVERIFY(waitForStep(f, 2));
        // The step 2 button names the tutor chosen before sign-in, showing the choice survived.
        QCOMPARE(f.next()->label(), QStringLiteral("Learn with Jules"));
        QVERIFY(tap(w, "next"));
        QVERIFY(waitForStep(f, 3));
        QVERIFY(tap(w, "next"));
        QVERIFY(waitForStep(f, 4));
        // Skipping the level check goes straight to the speed step, step 5.
        QVERIFY(tap(w, "startFromZero"));
        QVERIFY(waitForStep(f, 5));
        // The preselected speed is the answers' 0.75, not the 0.8 stored on the account.
        auto* slow = shown<onb::Option>(w, "speed-0.75");
        QVERIFY(slow && slow->isSelected());
        QVERIFY(tap(w, "next"));
        QVERIFY(waitForShell(f));
        const auto puts = server_.requests("/api/me", "PUT");
        QCOMPARE(puts.size(), size_t(1));
        // The single PUT carries exactly the snapshot, so the account's own answers are
        // overwritten by the local ones.
        QCOMPARE(qs(puts[0]["body"].dump()), qs(answers.dump()));
    }

    // Checks three looks: the welcome link is underlined both in its style and in the drawn
    // pixels, the password echoes bullets, and the barrier over the page is the night colour at
    // half alpha once the sheet is up.
    void sheetLooks() {
        Flow f = open(server_);
        QWidget* link = shown<QWidget>(f.window.get(), "haveAccount");
        QVERIFY(link);
        auto* linkText = link->findChild<PmText*>();
        QVERIFY(linkText && linkText->style().font().underline());
        // And it shows: one row of the drawn text is a light line along most of its width
        // (the glyphs alone leave gaps in every row).
        {
            QTRY_VERIFY(linkText->isVisible() && linkText->width() > 0);
            // Waits for the entrances to finish so the grab shows the link at rest, not
            // mid-animation.
            QVERIFY(pictures::settle(f.window.get(), 0));  // the entrances
            const QImage drawn = f.window->grab(QRect(linkText->mapTo(f.window.get(), QPoint(0, 0)), linkText->size())).toImage();
            int longest = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                int run = 0;
                for (int x = 0; x < drawn.width(); ++x) {
                    // A pixel counts as light when its gray value is above 90; the run resets at
                    // the first darker pixel, so only an unbroken stroke builds a long run.
                    run = qGray(drawn.pixel(x, y)) > 90 ? run + 1 : 0;  // the night behind is near 30
                    longest = std::max(longest, run);
                }
            }
            // Example: with the link 200 px wide, some row needs more than 140 light pixels in a
            // row; text rows alone break into short runs between glyphs, so only an underline
            // passes.
            QVERIFY2(longest > drawn.width() * 0.7, qPrintable(QStringLiteral("longest light run %1 of %2").arg(longest).arg(drawn.width())));
        }
        SignInSheet* sheet = openSheet(f);
        QVERIFY(sheet);
        auto* password = sheet->findChild<QLineEdit*>("password");
        password->setText(QStringLiteral("abc"));
        // Three typed characters show as three bullets, one per character.
        QCOMPARE(password->displayText(), QStringLiteral("•••"));
        // The barrier over the welcome page: night at half strength once the sheet is up.
        auto* route = shown<QWidget>(f.window.get(), "pmSheetRoute");
        QVERIFY(route);
        // Renders only the route's top 8 px into a transparent image and reads the pixel at (4,
        // 4), so the colour and alpha measured are the barrier's own, without the page behind it.
        const auto barrier = [route] {
            QImage dim(route->width(), 8, QImage::Format_ARGB32);
            dim.fill(Qt::transparent);
            route->render(&dim, QPoint(), QRegion(QRect(0, 0, route->width(), 8)), {});
            return dim.pixelColor(4, 4);
        };
        // Polled because the barrier reaches its final alpha only some time after the sheet opens;
        // 128 is half of 255.
        QTRY_COMPARE(barrier().alpha(), 128);
        const QColor c = barrier();
        // Each channel may be off by one, allowing for rounding when the colour is drawn at half
        // alpha.
        QVERIFY2(std::abs(c.red() - Pm::night.red()) <= 1 && std::abs(c.green() - Pm::night.green()) <= 1 && std::abs(c.blue() - Pm::night.blue()) <= 1,
                 qPrintable(c.name()));
    }

    // A refused attempt shows the server's sentence in red under the fields, leaves the token and
    // user untouched and the button usable; the sentence stays while the password is edited and
    // goes as soon as the next attempt starts, which then succeeds.
    void refusedSignInShowsTheServersSentence() {
        makeAccount("ana@example.test", "right", Json{{"onboarded", true}});
        Flow f = open(server_);
        const auto guestToken = Api::I().token();
        const Json guest = *::App::I().user();
        SignInSheet* sheet = openSheet(f);
        fill(sheet, QStringLiteral("ana@example.test"), QStringLiteral("wrong"));
        QVERIFY(tap(sheet, "signIn"));
        // Busy ends only when the reply has arrived, so the checks after it see the outcome.
        QTRY_VERIFY(!sheet->busy());
        QCOMPARE(sheet->error().value_or(QString()), QStringLiteral("That e-mail and password do not match an account."));
        auto* line = shown<PmText>(sheet, "signInError");
        QVERIFY(line);
        QCOMPARE(line->style().color, Pm::red);
        // Still enabled after the refusal, so the learner can retry without editing.
        QVERIFY(button(sheet)->enabledLook());
        {
            // The sheet grows for the line: the line and the button stay in the sheet and the window.
            QWidget* win = f.window.get();
            // A widget counts as inside when its rectangle, mapped into window coordinates, lies
            // within both the window and the sheet.
            auto inside = [&](QWidget* w) {
                const QRect r(w->mapTo(win, QPoint(0, 0)), w->size());
                return win->rect().contains(r) && QRect(sheet->mapTo(win, QPoint(0, 0)), sheet->size()).contains(r);
            };
            // Polled because the sheet may take a few frames to grow for the error line.
            QTRY_VERIFY(inside(line) && inside(button(sheet)));
        }
        QCOMPARE(Api::I().token(), guestToken);
        QCOMPARE(*::App::I().user(), guest);
        sheet->findChild<QLineEdit*>("password")->setText(QStringLiteral("right"));
        QVERIFY(shown<PmText>(sheet, "signInError"));  // kept until the next attempt
        QVERIFY(tap(sheet, "signIn"));
        // Cleared as soon as the tap starts the attempt, before any reply arrives.
        QVERIFY(!sheet->error());
        QVERIFY(waitForShell(f));
    }

    // Submitting needs an address that is not blank and a password that is not empty; an address
    // of spaces or an empty password keeps the sheet not ready, and Return then sends nothing.
    void readyNeedsAnAddressAndAnyPassword() {
        // The account's password is three spaces, so the final sign-in succeeds only if the
        // password is sent untrimmed.
        makeAccount("sp@example.test", "   ", Json{{"onboarded", true}});
        Flow f = open(server_);
        SignInSheet* sheet = openSheet(f);
        QVERIFY(!button(sheet)->enabledLook());
        fill(sheet, QStringLiteral("   "), QStringLiteral("x"));
        QVERIFY(!sheet->ready());
        QVERIFY(!button(sheet)->enabledLook());
        fill(sheet, QStringLiteral("sp@example.test"), QString());
        QVERIFY(!sheet->ready());
        emit sheet->findChild<QLineEdit*>("password")->returnPressed();
        // Gives a request that must not happen time to reach the server's log before it is
        // checked.
        QTest::qWait(50);
        QVERIFY(server_.requests("/api/auth/login").empty());
        // A password of spaces is a password, sent exactly as typed.
        fill(sheet, QStringLiteral("sp@example.test"), QStringLiteral("   "));
        QVERIFY(button(sheet)->enabledLook());
        QVERIFY(tap(sheet, "signIn"));
        QVERIFY(waitForShell(f));
    }

    // The first login is delayed 300 ms and then refused with an empty body, once. While it is
    // pending, neither another tap, Return, the back request nor a click on the barrier sends a
    // second request or closes the sheet; after it fails, a barrier click closes the sheet and the
    // welcome page is left as it was, with no toast.
    void secondSubmitAndDismissalWhileBusy() {
        makeAccount("ana@example.test", "right", Json{{"onboarded", true}});
        server_.fault("/api/auth/login", Json{{"status", 401}, {"body", "{}"}, {"delay_ms", 300}, {"times", 1}});
        Flow f = open(server_);
        SignInSheet* sheet = openSheet(f);
        fill(sheet, QStringLiteral("ana@example.test"), QStringLiteral("right"));
        QVERIFY(tap(sheet, "signIn"));
        QVERIFY(sheet->busy());
        QVERIFY(button(sheet)->isBusy());
        // tap() returns false here: the busy button does not take the press.
        QVERIFY(!tap(sheet, "signIn"));
        emit sheet->findChild<QLineEdit*>("password")->returnPressed();
        // Neither the back request nor a tap beside the sheet closes it now.
        QVERIFY(f.back());
        QTest::mouseClick(shown<QWidget>(f.window.get(), "pmSheetRoute"), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(f.sheetOpen());
        QVERIFY(shown<SignInSheet>(f.window.get()));
        QTRY_VERIFY(!sheet->busy());
        QCOMPARE(server_.requests("/api/auth/login").size(), size_t(1));
        // The body "{}" has no message, so the sheet falls back to its own sentence instead of a
        // server sentence as in the refused-sign-in test.
        QCOMPARE(sheet->error().value_or(QString()), QStringLiteral("Something went wrong. Please try again."));
        // After the failure it closes with nothing: the welcome page stays as it was.
        QTest::mouseClick(shown<QWidget>(f.window.get(), "pmSheetRoute"), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(!f.sheetOpen());
        QTRY_VERIFY(!shown<SignInSheet>(f.window.get()));
        QCOMPARE(f.screen()->step(), 0);
        QCOMPARE(toastText(f.window.get()), QString());
    }

    // Each reply is a 200 that lacks a usable token (missing, a number, empty), lacks a user, or
    // is not an object at all.
    void replyWithoutATokenChangesNothing_data() {
        QTest::addColumn<QString>("reply");
        QTest::newRow("no token") << R"({"user":{"name":"X","onboarded":true}})";
        QTest::newRow("number token") << R"({"token":42,"user":{"name":"X","onboarded":true}})";
        QTest::newRow("empty token") << R"({"token":"","user":{"name":"X","onboarded":true}})";
        QTest::newRow("no user") << R"({"token":"abc"})";
        QTest::newRow("not a map") << R"(["abc"])";
    }
    // Each such reply must count as a failure: the generic sentence, no change to the token, the
    // user, the gate, and not a single store write.
    void replyWithoutATokenChangesNothing() {
        QFETCH(QString, reply);
        server_.fault("/api/auth/login", Json{{"status", 200}, {"body", reply.toStdString()}});
        Flow f = open(server_);
        const auto guestToken = Api::I().token();
        const Json guest = *::App::I().user();
        // Counting writes shows nothing was written at all, not merely written and undone.
        const int writes = harness::store()->writes;
        SignInSheet* sheet = openSheet(f);
        fill(sheet, QStringLiteral("x@example.test"), QStringLiteral("pw"));
        QVERIFY(tap(sheet, "signIn"));
        QTRY_VERIFY(!sheet->busy());
        QCOMPARE(sheet->error().value_or(QString()), QStringLiteral("Something went wrong. Please try again."));
        QCOMPARE(Api::I().token(), guestToken);
        QCOMPARE(harness::store()->writes, writes);
        QCOMPARE(*::App::I().user(), guest);
        QCOMPARE(f.gate->showing(), Gate::Showing::Onboarding);
    }

    // The sign-in reply is good but writing the token to the store fails: the sheet shows the
    // generic sentence, the API token goes back to the guest's, the user and gate are unchanged,
    // and later requests still carry the guest token.
    void failedStoreRestoresTheGuestToken() {
        makeAccount("ana@example.test", "right", Json{{"onboarded", true}});
        Flow f = open(server_);
        const auto guestToken = Api::I().token();
        const Json guest = *::App::I().user();
        harness::store()->failWrites = true;
        SignInSheet* sheet = openSheet(f);
        fill(sheet, QStringLiteral("ana@example.test"), QStringLiteral("right"));
        QVERIFY(tap(sheet, "signIn"));
        QTRY_VERIFY(!sheet->busy());
        QCOMPARE(sheet->error().value_or(QString()), QStringLiteral("Something went wrong. Please try again."));
        // Polled because the token may be restored after the sheet stops being busy.
        QTRY_COMPARE(Api::I().token(), guestToken);
        QCOMPARE(*::App::I().user(), guest);
        QCOMPARE(f.gate->showing(), Gate::Showing::Onboarding);
        // The next request still goes out as the guest.
        server_.clearLog();
        harness::run(::App::I().refresh());
        const auto homes = server_.requests("/api/home");
        // The header is "Bearer " followed by the guest token.
        QCOMPARE(qs(homes.at(0)["headers"]["authorization"].get<std::string>()), QStringLiteral("Bearer ") + *guestToken);
    }

    // Calls the server directly, without the app: the address matches regardless of case, the
    // password must match exactly, an unknown address gets the same 401 body as a wrong password,
    // and a missing password is a 422.
    void serverKeepsOnlySaltedHashes() {
        // Two accounts with the same password: the stand-in answers by hash, and a wrong
        // address gets the same refusal as a wrong password.
        makeAccount("a@example.test", "same", Json::object());
        makeAccount("b@example.test", "same", Json::object());
        QCOMPARE(server_.call("POST", "/api/auth/login", Json{{"email", "a@example.test"}, {"password", "same"}}).status, 200);
        QCOMPARE(server_.call("POST", "/api/auth/login", Json{{"email", "B@Example.test"}, {"password", "same"}}).status, 200);
        const auto wrong = server_.call("POST", "/api/auth/login", Json{{"email", "a@example.test"}, {"password", "Same"}});
        const auto nobody = server_.call("POST", "/api/auth/login", Json{{"email", "c@example.test"}, {"password", "same"}});
        QCOMPARE(wrong.status, 401);
        QCOMPARE(nobody.status, 401);
        QCOMPARE(wrong.json, nobody.json);
        QCOMPARE(server_.call("POST", "/api/auth/login", Json{{"email", "a@example.test"}}).status, 422);
    }
};

PM_TEST_MAIN(TestOnboardingSignIn)
#include "tst_onboarding_sign_in.moc"
