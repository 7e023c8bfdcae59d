// Hostile replies on the routes the app posts to: a game's result, a clearly spoken
// line, a gloss, the profile and its claim, deleting the account, the reminder schedule
// and the class actions. Each row drives the screen's own use of the route and checks
// that the action ends (no spinner left), fails where the reply is an error, keeps any
// message to its lines, and shows no number only an out-of-range conversion gives.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/result.h"
#include "app/screens/basics/practice.h"
#include "app/screens/basics/topic.h"
#include "app/screens/stories/story.h"
#include "app/screens/verbs/verbs.h"
#include "app/ui/kit/button.h"
#include "app/screens/classes/classes.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/replay.h"
#include "app/screens/settings/delete_sheet.h"
#include "app/screens/settings/schedule.h"
#include "app/screens/settings/settings.h"
#include "app/session/state.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/say_clear.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "tests/games/game_driver.h"
#include "tests/support/anim_driver.h"
#include "tests/support/fake_store.h"
#include "tests/support/hostile.h"
#include "tests/support/screen_fixture.h"

#include <QLineEdit>
#include <QTest>

using namespace kit;

using hostile::Left;
using hostile::Shape;

using screentest::errorToast;
using screentest::pushOn;

namespace {

// One row per route the app posts to. The name picks both the branch in drive() and the reply in
// sample(), while path and method are where the fault is planted and where saves() looks for the
// request.
struct SaveRoute {
    const char* name;
    const char* path;
    // Passed both to hostile::answer and to server_.requests, so the planted reply and the check
    // apply to one verb only; "profile" and "delete account" share /api/me but differ as PUT and
    // DELETE.
    const char* method;
    // What the screen is left with for a reply that is absent, and for an error status.
    Left absent;
    // Used for every shape that is neither absent nor mangled, such as an error status; a mangled
    // reply accepts whatever the screen ends with, as long as it ends.
    Left failed;
};

// saves_data passes a row's index, and saves() reads it back with size_t(route), so a route added
// here needs its branch in drive() or the run stops at qFatal.
const SaveRoute kSaveRoutes[] = {
    {"game result", "/api/games/result", "POST", Left::Done, Left::Error},
    {"say", "/api/say", "POST", Left::Done, Left::Done},  // the French voice stands in
    {"meaning", "/api/meaning", "POST", Left::Empty, Left::Empty},
    {"profile", "/api/me", "PUT", Left::Error, Left::Error},
    {"claim", "/api/me/claim", "POST", Left::Error, Left::Error},
    {"delete account", "/api/me", "DELETE", Left::Done, Left::Error},
    // The guest's sign-out sheet, "Sign out anyway": the new guest's account.
    {"sign out anyway", "/api/auth/guest", "POST", Left::Error, Left::Error},
    {"schedule", "/api/schedule", "PUT", Left::Done, Left::Error},
    {"class join", "/api/class/join", "POST", Left::Done, Left::Error},
    {"class create", "/api/class", "POST", Left::Done, Left::Error},
    {"class leave", "/api/class/leave", "POST", Left::Done, Left::Error},
    {"conversation start", "/api/sessions", "POST", Left::Error, Left::Error},  // no session without its id
    {"verb complete", "/api/verbs/3/complete", "POST", Left::Done, Left::Error},
    {"settings tutors", "/api/public/tutors", "GET", Left::Empty, Left::Error},
    {"basics complete", "/api/basics/greetings/complete", "POST", Left::Done, Left::Error},
    {"story complete", "/api/stories/roux-boulangerie/complete", "POST", Left::Done, Left::Error},
};

// Each name is handed to hostile::shape together with the route's sample reply, so every shape is
// built from a reply of the route's own kind.
const char* const kSaveShapes[] = {
    "nested 100000",      "nested 48000 in a member",  "not JSON",         "a list", "empty body", "500 long message", "404 plain text", "503 HTML", "every number 1e308",
    "every number -2^63", "texts and numbers swapped", "every member null"};

}  // namespace

// Each row opens one screen in nav_, plants one shape on one route, and lets drive() report what
// the screen was left with.
class TestHostileSaves : public QObject {
    Q_OBJECT
    TestServer server_;
    // Refreshed by each init(); the "say" branch shortens its speech and playback so sayClear can
    // finish inside its wait.
    gametest::Fakes fakes_;
    // Holds the window of the row's screen: open() replaces it, which destroys the one before, and
    // cleanup() drops it so no toast outlives its row.
    std::unique_ptr<Navigator> nav_;

    // A reply of the route's kind, as the server sends it when all is well.
    Json sample(const QString& route) {
        // The base that hostile::shape bends, so each branch carries the members that route's
        // reply has; routes without a branch get {"ok": true}.
        Json r = Json::object();
        // Tested in this order: the endsWith("complete") branch catches the verb, basics and story
        // completions alike with {"xp": 14}.
        if (route == "game result") r["xp"] = 12;
        else if (route == "say") r["audio"] = "/audio/bonjour.mp3";
        else if (route == "meaning") r["meanings"] = Json::array({Json("Hello")});
        else if (route == "conversation start") {
            r["id"] = 41;
            r["say"] = "Bonjour ! Qu'est-ce que je vous sers ?";
            r["meaning"] = "Hello! What can I get you?";
            r["goals"] = Json::array({Json("Greet her"), Json("Ask for bread")});
            r["meta"] = Json{{"character", "Sophie"}};
        } else if (route == "settings tutors") r["tutors"] = Json::array({Json{{"id", "claire"}, {"name", "Claire"}, {"accent", "Québec"}}});
        else if (route.endsWith(QLatin1String("complete"))) r["xp"] = 14;
        else if (route == "profile" || route == "claim") r["user"] = App::I().user().value_or(Json::object());
        else if (route == "sign out anyway") {
            // drive() counts "sign out anyway" as done only when the held token differs from the
            // one held before it.
            r["token"] = "pmt_0123456789abcdef0123456789abcdef";
            r["user"] = Json{{"name", ""}, {"guest", true}, {"streak", 0}, {"xp", 0}};
        } else r["ok"] = true;
        return r;
    }

    template <class Screen>
    Screen* open(Screen* screen) {
        nav_ = gametest::show(screen);
        return screen;
    }

    // Opens the class page and waits up to 15 s for its ClassBody; a timeout returns nullptr,
    // which drive() reports as Loading.
    ClassBody* classBody() {
        open(new ClassScreen);
        if (!QTest::qWaitFor([&] { return nav_->findChild<ClassBody*>(); }, 15000)) return nullptr;
        return nav_->findChild<ClassBody*>();
    }

    // After a score was sent: its result page, or an error toast with the screen ready again.
    Left settled(QWidget* screen, const QString& resultPage, const std::function<bool()>& ready) {
        Left left = Left::Loading;
        (void)QTest::qWaitFor(
            [&] {
                if (gametest::shown(screen, resultPage)) left = Left::Done;
                else if (errorToast(nav_.get()) && ready()) left = Left::Error;
                return left != Left::Loading;
            },
            15000);
        return left;
    }

    // Runs the screen's own use of one route against whatever the server now answers there.
    Left drive(const QString& route) {
        if (route == "game result") {
            // With send set the result page posts the score itself; the outcome is read only once
            // its xp holds a value.
            GameResultOptions o;
            o.game = QStringLiteral("gender");
            o.score = 80;
            o.send = true;
            auto* result = open(new GameResult(std::move(o)));
            if (!QTest::qWaitFor([&] { return result->xp().has_value(); }, 15000)) return Left::Loading;
            return errorToast(nav_.get()) ? Left::Error : Left::Done;
        }
        if (route == "say") {
            // Speech and playback end after 1 ms so only the route decides how sayClear ends. A
            // thrown error counts as Loading, since this route expects Done for every reply.
            fakes_.speech->finishAfterMs = 1;
            fakes_.players->completeAfterMs = 1;
            try {
                harness::run(sayClear(QStringLiteral("Bonjour à tous.")), 15000);
            } catch (...) {
                return Left::Loading;
            }
            return Left::Done;
        }
        if (route == "meaning") {
            std::optional<QString> gloss;
            // The callback's gloss decides: none within 15 s is Loading, an empty one is Empty.
            Meanings::ask(Meanings::keyFor(QStringLiteral("Bonjour, madame")), QStringLiteral("Bonjour, madame"), [&gloss](const QString& g) { gloss = g; });
            if (!QTest::qWaitFor([&] { return gloss.has_value(); }, 15000)) return Left::Loading;
            return gloss->isEmpty() ? Left::Empty : Left::Done;
        }
        // Profile success is the bool save() returns; claim returns none, so success is the
        // absence of an error toast. A screen still busy afterwards counts as Loading.
        if (route == "profile" || route == "claim") {
            auto* settings = open(new SettingsScreen);
            bool ok = false;
            if (route == "profile") {
                Json fields = Json::object();
                fields["name"] = "Léa";
                ok = harness::run(settings->save(QStringLiteral("name"), fields), 15000);
            } else {
                settings->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("lea@parlemontier.test"));
                settings->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("bonjour-lea-2026"));
                harness::run(settings->claim(), 15000);
                ok = !errorToast(nav_.get());
            }
            if (settings->busy()) return Left::Loading;
            return ok ? Left::Done : Left::Error;
        }
        if (route == "sign out anyway") {
            auto* settings = open(new SettingsScreen);
            const QString before = Api::I().token().value_or(QString());
            // Detached rather than run, because sign-out waits on the sheet's "Sign out anyway"
            // button that the next line taps.
            pmDetach(settings->signOut());
            if (!gametest::tap(nav_.get(), QStringLiteral("signOutAnyway"), 15000)) return Left::Loading;
            Left left = Left::Loading;
            (void)QTest::qWaitFor(
                [&] {
                    if (errorToast(nav_.get()) && !settings->busy()) left = Left::Error;
                    else if (App::I().user() && Api::I().token() && *Api::I().token() != before && !errorToast(nav_.get())) left = Left::Done;
                    return left != Left::Loading;
                },
                15000);
            return left;
        }
        if (route == "delete account") {
            auto* sheet = open(new DeleteSheet);
            harness::run(sheet->remove(), 15000);
            // Deleted, the sheet stays busy until the page stack closes it.
            if (sheet->error()) return Left::Error;
            return sheet->deleted() ? Left::Done : Left::Loading;
        }
        if (route == "schedule") {
            // An empty object as the schedule to save; a non-empty busy() after the run means the
            // save never let go.
            auto* body = open(new ScheduleBody(Json::object()));
            harness::run(body->save(), 15000);
            if (!body->busy().isEmpty()) return Left::Loading;
            return errorToast(nav_.get()) ? Left::Error : Left::Done;
        }
        if (route == "conversation start") {
            // A bare widget as the navigator's root, since the conversation page is pushed onto it
            // rather than opened as a screen.
            nav_ = gametest::show(new QWidget, {420, 860});
            const PageRoute page = ConversationScreen::route(QStringLiteral("scene"), 1, QStringLiteral("boulangerie"));
            // A QPointer, because the page may be destroyed once pushed; if it is gone, the row
            // reports Loading.
            QPointer<ConversationScreen> talk = static_cast<ConversationScreen*>(page.page);
            pmDetach(pushOn(nav_.get(), page));
            if (!QTest::qWaitFor([&] { return !talk || talk->startError() || talk->sessionId(); }, 15000) || !talk) return Left::Loading;
            if (!talk->startError()) return Left::Done;
            QString why;
            // After a start error the problem card must fit the window within 5 s; otherwise the
            // reason is logged and Loading is returned.
            if (!QTest::qWaitFor([&] { return hostile::problemFits(nav_.get(), &why); }, 5000)) qWarning("%s", qPrintable(why));
            return hostile::problemFits(nav_.get(), &why) ? Left::Error : Left::Loading;
        }
        if (route == "settings tutors") {
            auto* settings = open(new SettingsScreen);
            harness::run(settings->loadTutors(), 15000);
            if (settings->tutorError()) return Left::Error;
            if (!settings->tutorList()) return Left::Loading;
            return settings->tutorList()->empty() ? Left::Empty : Left::Done;
        }
        if (route == "basics complete") {
            auto* screen = open(new BasicsTopicScreen(QStringLiteral("greetings")));
            // The tap is retried inside the wait with a 10 ms timeout of its own, until the topic
            // has loaded its tabs.
            if (!QTest::qWaitFor([&] { return gametest::tap(screen, QStringLiteral("basics.tab.2"), 10); }, 15000)) return Left::Loading;
            basics::QuizRound* quiz = nullptr;
            if (!QTest::qWaitFor([&] { return (quiz = gametest::shown<basics::QuizRound>(screen, QStringLiteral("basics.quiz"))); }, 5000)) return Left::Loading;
            // Answers every question and taps Next after each, so the last Next sends the
            // completion.
            for (const auto& q : quiz->questions()) {
                quiz->choose(q.i);
                if (!gametest::tap(quiz, QStringLiteral("basics.quizNext"))) return Left::Loading;
            }
            return settled(screen, QStringLiteral("basics.resultPage"), [quiz] { return !quiz->busy(); });
        }
        if (route == "verb complete") {
            auto* screen = open(new VerbsScreen);
            if (!gametest::tap(screen, QStringLiteral("verbs.card.aller"), 15000)) return Left::Loading;
            if (!gametest::tap(screen, QStringLiteral("verbs.test"), 5000)) return Left::Loading;
            // Six questions, each answered with its first option; whatever the score, the
            // completion is posted at the end.
            for (int k = 0; k < 6; ++k) {
                Quiz* q = nullptr;
                const QString name = QStringLiteral("verbs.question.%1").arg(k);
                if (!QTest::qWaitFor(
                        [&] {
                            auto* page = gametest::shown(screen, name);
                            return page && (q = gametest::shown<Quiz>(page, QStringLiteral("verbs.quizItem")));
                        },
                        5000))
                    return Left::Loading;
                if (!gametest::tap(q, QStringLiteral("quiz.option.0"))) return Left::Loading;
                if (!gametest::tap(q, QStringLiteral("quiz.next"))) return Left::Loading;
            }
            return settled(screen, QStringLiteral("verbs.result"), [] { return true; });
        }
        if (route == "story complete") {
            auto* screen = open(new StoryScreen(QStringLiteral("roux-boulangerie")));
            if (!gametest::tap(screen, QStringLiteral("story.ask"), 15000)) return Left::Loading;
            // At most 20 questions; the loop stops early once a toast or the result page shows
            // instead of a question.
            for (int i = 0; i < 20; ++i) {
                Quiz* q = nullptr;
                const QString name = QStringLiteral("story.quiz.%1").arg(i);
                if (!QTest::qWaitFor(
                        [&] {
                            return (q = gametest::shown<Quiz>(screen, name)) || Toast::current(nav_.get()) || gametest::shown(screen, QStringLiteral("story.resultPage"));
                        },
                        5000))
                    return Left::Loading;
                if (!q) break;
                if (!gametest::tap(q, QStringLiteral("quiz.option.0"))) return Left::Loading;
                if (!gametest::tap(q, QStringLiteral("quiz.next"))) return Left::Loading;
            }
            return settled(screen, QStringLiteral("story.resultPage"), [] { return true; });
        }
        if (route.startsWith(QLatin1String("class"))) {
            // ClassScreen offers create only to a saved account with an email, so a non-guest
            // teacher account is made, its token stored and the session restarted with it.
            if (route == "class create") {
                // Only an account saved with an email may teach.
                Json teacher = Json::object();
                teacher["user"] = Json::object();
                teacher["guest"] = false;
                teacher["email"] = "prof@parlemontier.test";
                teacher["password"] = "motdepasse";
                harness::store()->values.insert(QStringLiteral("token"), str(server_.makeAccount(teacher)["token"]));
                harness::run(App::I().start());
            }
            if (route == "class leave") {
                // Joins a class on the server first with the held token, so there is a class for
                // the page to leave.
                Json join = Json::object();
                join["code"] = "MTL4RB";
                server_.call(QStringLiteral("POST"), QStringLiteral("/api/class/join"), join, harness::store()->values.value(QStringLiteral("token")).toString());
            }
            ClassBody* body = classBody();
            if (!body) return Left::Loading;
            if (route == "class join") {
                if (!body->codeField()) return Left::Loading;
                body->codeField()->setText(QStringLiteral("MTL4RB"));
                body->join();
            } else if (route == "class create") {
                // The name field is filled only if the page shows one; create() is called either
                // way.
                if (body->nameField()) body->nameField()->setText(QStringLiteral("Français du soir"));
                body->create();
            } else {
                body->leave();
            }
            // The action is over once the page lets its key go: after a failure, or with the reply loaded after it shown.
            (void)QTest::qWaitFor([&] { return body->busy().isEmpty(); }, 15000);
            return errorToast(nav_.get()) ? Left::Error : Left::Done;
        }
        // A route in kSaveRoutes without a branch here stops the run.
        qFatal("unknown route");
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { fakes_ = gametest::startSession(server_); }
    // Destroys the row's window and anything left showing in it.
    void cleanup() { nav_.reset(); }

    void saves_data() {
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("shape");
        hostile::addRows(kSaveRoutes, kSaveShapes);
    }
    void saves() {
        QFETCH(int, route);
        QFETCH(QString, shape);
        const SaveRoute& r = kSaveRoutes[size_t(route)];
        const QString name = QString::fromLatin1(r.name);
        std::optional<Shape> s;
        // An empty shape plants nothing, so the route gets the server's real reply and must end
        // Done.
        if (!shape.isEmpty()) {
            s = hostile::shape(shape, sample(name));
            hostile::answer(server_, QString::fromLatin1(r.path), *s, QString::fromLatin1(r.method));
        }
        // Cleared after the fault is planted, so the request check sees only this row's calls.
        server_.clearLog();
        const Left left = drive(name);
        QVERIFY2(!server_.requests(QString::fromLatin1(r.path), QString::fromLatin1(r.method)).empty(), "the route was not called");
        // Worked case: "profile" with an absent reply expects r.absent = Error, with a 503 it
        // expects r.failed = Error, and with no shape the left value is taken as is and then
        // checked against Done.
        const Left expected = !s || s->kind == Shape::Mangled ? left : s->kind == Shape::Absent ? r.absent : r.failed;
        QVERIFY2(left != Left::Loading, "the action never ended");
        QVERIFY2(left == expected,
                 qPrintable(QStringLiteral("left with the %1, not the %2").arg(QLatin1String(hostile::name(left)), QLatin1String(hostile::name(expected)))));
        if (!s) QVERIFY2(left == Left::Done, "the real reply did not go through");
        if (nav_) {
            // The window must still render after the reply; toastFits checks that any toast keeps
            // to its bounds and fills why otherwise.
            QVERIFY(!nav_->grab().isNull());
            QString why;
            QVERIFY2(hostile::toastFits(nav_.get(), &why), qPrintable(why));
            // Only shapes flagged with huge numbers check for a shown number from an out-of-range
            // conversion; the failure message keeps its first 120 characters.
            if (s && s->hugeNumbers) {
                const auto wrapped = hostile::wrappedNumber(nav_.get());
                QVERIFY2(!wrapped, qPrintable(QStringLiteral("shows \"%1\"").arg(wrapped.value_or(QString()).left(120))));
            }
        }
    }

    // The record a finished conversation answers with, every number at or past the ends
    // of the range: the experience counts up to 0 rather than to a wrapped number.
    void finishRecord_data() {
        QTest::addColumn<double>("number");
        QTest::newRow("1e308") << 1e308;
        QTest::newRow("-1e308") << -1e308;
        QTest::newRow("2^64") << 18446744073709551616.0;
        // Just past the largest qint64 (about 9.22e18), while 2^64 is past the unsigned range as
        // well.
        QTest::newRow("9.3e18") << 9.3e18;
    }
    void finishRecord() {
        QFETCH(double, number);
        Json record = Json::object();
        record["score"] = 87.9;
        record["xp"] = 25;
        record["seconds"] = 42;
        record["goals_done"] = Json::array({Json(true), Json(false)});
        // Every number in the record is replaced by the row's number, including score, xp and
        // seconds.
        record = hostile::withNumbers(record, Json(number));
        // Drives the animations by hand, so advancing 2000 ms lets the experience count-up reach
        // its final value.
        TestAnimationDriver clock;
        ReplayScreen page(record, QStringLiteral("scene"), std::nullopt, 1);
        page.resize(420, 860);
        page.show();
        clock.advance(2000);
        // Every out-of-range row must land on 0 experience, shown as "+0 XP".
        QCOMPARE(gametest::textOf(&page, QStringLiteral("replay.xp")), QStringLiteral("+0 XP"));
        const auto wrapped = hostile::wrappedNumber(&page);
        QVERIFY2(!wrapped, qPrintable(wrapped.value_or(QString())));
    }
};

PM_TEST_MAIN(TestHostileSaves)
#include "tst_hostile_saves.moc"
