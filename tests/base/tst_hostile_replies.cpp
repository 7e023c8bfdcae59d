// Hostile replies on every route the app calls, through the stand-in's fault injection:
// bodies nested far too deep, tokens that would break a header apart, numbers outside
// the integer range, and error messages of any length. Each row checks what the
// learner is left with and that nothing is stored or sent where a reply was refused.
// A route a new screen calls joins these tables when the screen lands.

#include "app/base/api.h"
#include "app/gate.h"
#include "app/ui/kit/choices.h"
#include "app/ui/tutor_sources.h"
#include "app/screens/first_run/sign_in.h"
#include "app/screens/frame/shell.h"
#include "app/screens/lessons/lesson.h"
#include "app/screens/lessons/lessons.h"
#include "app/screens/today/home.h"
#include "app/screens/activity/editor.h"
#include "app/screens/activity/game_frame.h"
#include "app/session/state.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/screen_fixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using namespace kit;

using harness::run;
using screentest::shown;

namespace {

std::string nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

// A body that would be fine but for one member nested deep inside it.
std::string deepMember(int depth) {
    return R"({"user":{"name":"Léa","onboarded":true},"token":"t-deep","steps":[],"lessons":[],"tutors":[],"junk":)" + nested(depth) + "}";
}

// What each route's screen left on view, in a word the table can compare.
enum class OnView { Error, Empty, Done };

const QString kLesson = QStringLiteral("a0-bonjour");

Json emptyLesson() {
    return Json{{"id", ss(kLesson)},     {"title_en", "Saying hello"}, {"title_fr", "Dire bonjour"}, {"level", "A0"}, {"objective_en", "Greet people."},
                {"explain", "Bonjour."}, {"phrases", Json::array()},   {"quiz", Json::array()}};
}

bool headersClean(const std::vector<Json>& requests) {
    for (const Json& r : requests) {
        const Json& h = r["headers"];
        if (h.contains("x-injected")) return false;
        if (h.contains("authorization")) {
            const std::string a = h["authorization"].get<std::string>();
            for (unsigned char c : a)
                if (c < 0x20 || c == 0x7F) return false;
        }
    }
    return true;
}

}  // namespace

class TestHostileReplies : public QObject {
    Q_OBJECT
    TestServer server_;

    void answer(const QString& path, int status, const std::string& body, const QString& method = {}) {
        Json f = Json::object();
        f["status"] = status;
        f["body"] = body;
        if (!method.isEmpty()) f["method"] = ss(method);
        server_.fault(path, f);
    }

    static bool waitGate(Gate& g) {
        return QTest::qWaitFor([&] { return g.showing() != Gate::Showing::Splash; }, 15000);
    }

    // Runs the app's own use of one route against whatever the server now answers there.
    OnView drive(const QString& route) {
        if (route == "guest" || route == "me") {
            if (route == "me") {
                const Json acc = server_.account({{"onboarded", true}});
                harness::store()->values.insert("token", qs(acc["token"]));
            }
            Gate gate;
            gate.resize(420, 760);
            gate.show();
            if (!waitGate(gate)) return OnView::Empty;
            return gate.showing() == Gate::Showing::Error ? OnView::Error : OnView::Done;
        }
        if (route == "update") {
            try {
                harness::run(App::I().update(Json{{"name", "Léa"}}));
                return OnView::Done;
            } catch (...) {
                return OnView::Error;
            }
        }
        if (route == "home") {
            Navigator nav(new HomeScreen);
            nav.resize(390, 900);
            nav.show();
            if (!QTest::qWaitFor([&] { return shown(&nav, "homeError") || shown(&nav, "planCard"); }, 15000)) return OnView::Empty;
            return shown(&nav, "homeError") ? OnView::Error : OnView::Done;
        }
        if (route == "lessons" || route == "lesson") {
            std::unique_ptr<QWidget> screen;
            GameFrame* frame = nullptr;
            if (route == "lessons") {
                auto* s = new LessonsScreen;
                frame = s->frame();
                screen.reset(s);
            } else {
                auto* s = new LessonScreen(kLesson);
                frame = s->frame();
                screen.reset(s);
            }
            screen->resize(420, 820);
            screen->show();
            if (!QTest::qWaitFor([&] { return frame->data() || frame->error(); }, 15000)) return OnView::Empty;
            if (frame->error()) return OnView::Error;
            return frame->data()->empty() ? OnView::Empty : OnView::Done;
        }
        if (route == "complete") {
            answer(QStringLiteral("/api/lessons/") + kLesson, 200, emptyLesson().dump(), QStringLiteral("GET"));
            LessonScreen screen(kLesson);
            screen.resize(420, 820);
            screen.show();
            if (!QTest::qWaitFor([&] { return shown<PmButton>(&screen, "lesson.start"); }, 15000)) return OnView::Empty;
            shown<PmButton>(&screen, "lesson.start")->tap();
            if (!QTest::qWaitFor([&] { return shown(&screen, "lesson.donePage") || shown(&screen, "lesson.notSaved"); }, 15000)) return OnView::Empty;
            return shown(&screen, "lesson.donePage") ? OnView::Done : OnView::Error;
        }
        if (route == "tutors") {
            TutorVoices voices(pmTutorSources());
            harness::run(voices.loadTutors());
            if (voices.listError()) return OnView::Error;
            return voices.list() && !voices.list()->empty() ? OnView::Done : OnView::Empty;
        }
        if (route == "correct") {
            CorrectionRequest request{.taskId = Json("t1"), .text = QStringLiteral("Bonjour à tous."), .minWords = std::nullopt};
            try {
                const Json answer = harness::run(requestCorrection(std::move(request)));
                return answer.empty() ? OnView::Empty : OnView::Done;
            } catch (...) {
                return OnView::Error;
            }
        }
        if (route == "login") {
            SignInSheet sheet;
            sheet.findChild<QLineEdit*>("email")->setText(QStringLiteral("demo@parlemontier.test"));
            sheet.findChild<QLineEdit*>("password")->setText(QStringLiteral("bonjour-demo"));
            harness::run(sheet.login());
            return sheet.error() ? OnView::Error : OnView::Done;
        }
        qFatal("unknown route");
    }

    static QString pathOf(const QString& route) {
        if (route == "guest") return QStringLiteral("/api/auth/guest");
        if (route == "me" || route == "update") return QStringLiteral("/api/me");
        if (route == "home") return QStringLiteral("/api/home");
        if (route == "lessons") return QStringLiteral("/api/lessons");
        if (route == "lesson") return QStringLiteral("/api/lessons/") + kLesson;
        if (route == "complete") return QStringLiteral("/api/lessons/") + kLesson + QStringLiteral("/complete");
        if (route == "tutors") return QStringLiteral("/api/public/tutors");
        if (route == "correct") return QStringLiteral("/api/games/newsroom/correct");
        return QStringLiteral("/api/auth/login");
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void init() {
        server_.startGuestSession();
        // No Today data from an earlier test: Today would show that instead of its error card.
        run(App::I().signOut());
        server_.clearLog();
        HomeScreen::setNowForTests(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    }
    void cleanup() { HomeScreen::setNowForTests(std::nullopt); }

    // A body nested too deep reads as one that does not decode: each route then does
    // what it does with an absent reply, and nothing crashes on the way.
    void deepBodies_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("member");  // deep inside an otherwise good body
        QTest::addColumn<int>("left");
        const struct {
            const char* route;
            OnView left;
        } routes[] = {{"guest", OnView::Error},  {"me", OnView::Error},      {"update", OnView::Error}, {"home", OnView::Error},    {"lessons", OnView::Empty},
                      {"lesson", OnView::Empty}, {"complete", OnView::Done}, {"tutors", OnView::Empty}, {"correct", OnView::Empty}, {"login", OnView::Error}};
        for (const auto& r : routes) {
            for (const auto& [depth, member] : {std::pair{100000, false}, std::pair{48000, true}, std::pair{300, false}}) {
                QString tag = QStringLiteral("%1 %2").arg(QLatin1String(r.route)).arg(depth);
                if (member) tag += QStringLiteral(" in a member");
                QTest::newRow(qPrintable(tag)) << QString::fromLatin1(r.route) << depth << member << int(r.left);
            }
        }
    }
    void deepBodies() {
        QFETCH(QString, route);
        QFETCH(int, depth);
        QFETCH(bool, member);
        QFETCH(int, left);
        if (route == "guest") {
            run(Api::I().setToken(std::nullopt));
            harness::store()->values.clear();
        }
        const QString before = harness::store()->values.value("token").toString();
        const std::string body = member ? deepMember(depth) : nested(depth);
        answer(pathOf(route), 200, body, route == "update" ? QStringLiteral("PUT") : route == "me" ? QStringLiteral("GET") : QString());
        QCOMPARE(int(drive(route)), left);
        QVERIFY(!server_.requests(pathOf(route)).empty());
        if (route == "guest" || route == "login") {
            // Refused: the deep body's token is not taken.
            QVERIFY(harness::store()->values.value("token").toString() != QStringLiteral("t-deep"));
            QCOMPARE(harness::store()->values.value("token").toString(), before);
        }
    }

    // A bearer token with control characters or spaces is refused like no token at all;
    // one that only is long is taken. No later request carries an injected header.
    void tokens_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("taken");
        const QList<QPair<const char*, QString>> tokens = {
            {"CR LF", QStringLiteral("t\r\nX-Injected: 1")},    {"LF", QStringLiteral("t\nX-Injected: 1")}, {"TAB", QStringLiteral("t\tX")},
            {"NUL", QString::fromUtf8("t\0X-Injected: 1", 15)}, {"space", QStringLiteral("t X")},           {"line separator", QStringLiteral("t\u2028X")},
        };
        for (const char* route : {"guest", "login"}) {
            for (const auto& [name, token] : tokens)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(route), QLatin1String(name)))) << QString::fromLatin1(route) << token << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, 10 000 characters").arg(QLatin1String(route))))
                << QString::fromLatin1(route) << QString(10000, QLatin1Char('a')) << true;
        }
    }
    void tokens() {
        QFETCH(QString, route);
        QFETCH(QString, token);
        QFETCH(bool, taken);
        const Json user{{"name", "Léa"}, {"onboarded", false}};
        Json body = Json::object();
        body["token"] = ss(token);
        body["user"] = user;
        if (route == "guest") {
            run(Api::I().setToken(std::nullopt));
            harness::store()->values.clear();
        }
        const QString before = harness::store()->values.value("token").toString();
        answer(pathOf(route), 200, body.dump());
        const OnView left = drive(route);
        QCOMPARE(int(left), int(taken ? OnView::Done : OnView::Error));
        QCOMPARE(harness::store()->values.value("token").toString(), taken ? token : before);
        // Whatever is held now goes out on the next call without breaking the header apart.
        server_.clearFaults();
        try {
            run(Api::I().get(QStringLiteral("/api/home")));
        } catch (const ApiError&) {}
        QVERIFY(headersClean(server_.requests(QStringLiteral("/api/home"))));
        QVERIFY(headersClean(server_.requests(pathOf(route))));
    }

    // A token that reached the store some other way is never written into a header.
    void storedTokenWithLineBreak() {
        run(Api::I().setToken(std::nullopt));
        harness::store()->values.insert("token", QStringLiteral("t\r\nX-Injected: 1"));
        server_.clearLog();
        Gate gate;
        gate.resize(420, 760);
        gate.show();
        QVERIFY(waitGate(gate));
        const auto me = server_.requests(QStringLiteral("/api/me"));
        QCOMPARE(me.size(), size_t(1));
        QVERIFY(!me[0]["headers"].contains("authorization"));
        QVERIFY(headersClean(server_.log().get<std::vector<Json>>()));
        // Refused as any unknown token is: a new guest account replaces it.
        QCOMPARE(gate.showing(), Gate::Showing::Onboarding);
        QVERIFY(Api::isBearerToken(harness::store()->values.value("token").toString()));
    }

    // Every whole number Today shows, at and past the ends of the integer range.
    void extremeNumbers_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QString>("shown");  // what each field shows
        QTest::newRow("1e308") << QByteArray("1e308") << "0";
        QTest::newRow("-1e308") << QByteArray("-1e308") << "0";
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << "0";
        QTest::newRow("text 1e308") << QByteArray("\"1e308\"") << "0";
        QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << "-9223372036854775808";
        QTest::newRow("2^63-1") << QByteArray("9223372036854775807") << "9223372036854775807";
    }
    void extremeNumbers() {
        QFETCH(QByteArray, number);
        QFETCH(QString, shown);
        const std::string n = number.toStdString();
        const std::string home = R"({"user":{"name":"Léa","onboarded":true,"streak":)" + n + R"(},"steps":[{"title":"a","minutes":)" + n +
                                 R"(}],"readiness":{"percent":)" + n + R"(,"predicted_date":"2026-09-01"}})";
        Json f = Json::object();
        f["status"] = 200;
        f["body"] = home;
        server_.fault(QStringLiteral("/api/home"), f);
        run(App::I().refresh());

        Navigator nav(new HomeScreen);
        nav.resize(390, 900);
        nav.show();
        QTRY_VERIFY(::shown(&nav, "readinessCard"));
        QCOMPARE(::shown<PmChip>(&nav, "homeStreak")->text(), QStringLiteral("🔥 ") + shown);
        QCOMPARE(::shown<PmText>(&nav, "planLabel")->text().toUpper(), QStringLiteral("TODAY · %1 MIN").arg(shown));
        auto* ring = ::shown<PmRing>(::shown(&nav, "readinessCard"));
        QVERIFY(ring);
        QCOMPARE(ring->findChild<PmText*>()->text(), shown + QStringLiteral("%"));

        Shell shell;
        shell.resize(1280, 820);
        shell.show();
        const QString days = shown == QLatin1String("1") ? QStringLiteral("day") : QStringLiteral("days");
        QTRY_VERIFY(::shown<PmText>(&shell, "sidebarStreak"));
        QCOMPARE(::shown<PmText>(&shell, "sidebarStreak")->text(), QStringLiteral("🔥 %1 %2 in a row").arg(shown, days));
    }

    // Minutes that are each in range but whose sum is not stay at the end of the range.
    void minutesSumSaturates() {
        const std::vector<Json> steps = {Json{{"minutes", 9.0e18}}, Json{{"minutes", 9.0e18}}};
        QCOMPARE(HomeScreen::totalMinutes(steps), std::numeric_limits<qint64>::max());
        const std::vector<Json> down = {Json{{"minutes", -9.0e18}}, Json{{"minutes", -9.0e18}}, Json{{"minutes", 5}}};
        QCOMPARE(HomeScreen::totalMinutes(down), std::numeric_limits<qint64>::min() + 5);
    }

    // A message of 10 000 characters is cut with an ellipsis and "Try again" stays in view,
    // on the start page, Today's error card and the tutor step's panel.
    void longMessages_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("start page") << "start";
        QTest::newRow("Today") << "home";
        QTest::newRow("tutor step") << "tutors";
    }
    void longMessages() {
        QFETCH(QString, where);
        QString message;
        while (message.size() < 10000) message += QStringLiteral("Le serveur est fatigué. ");
        message.truncate(10000);
        Json err = Json::object();
        err["message"] = ss(message);
        std::unique_ptr<QWidget> window;
        onbtest::Flow flow;
        if (where == "start") {
            const Json acc = server_.account({{"onboarded", true}});
            harness::store()->values.insert("token", qs(acc["token"]));
            answer(QStringLiteral("/api/me"), 500, err.dump());
            auto* gate = new Gate;
            window.reset(gate);
            gate->resize(420, 760);
            gate->show();
            QVERIFY(waitGate(*gate));
        } else if (where == "home") {
            answer(QStringLiteral("/api/home"), 500, err.dump());
            window = std::make_unique<Navigator>(new HomeScreen);
            window->resize(390, 900);
            window->show();
            QTRY_VERIFY(::shown(window.get(), "homeError"));
        } else {
            answer(QStringLiteral("/api/public/tutors"), 500, err.dump());
            flow = onbtest::open(server_);
            onbtest::walkTo(flow, 2);  // stops at the tutor step: the list never comes
            window = std::move(flow.window);
            QTRY_VERIFY(::shown(window.get(), "tutorsProblem"));
        }
        QVERIFY(window);
        auto* problem = ::shown<PmProblem>(window.get());
        QVERIFY(problem);
        QCOMPARE(problem->message(), message);  // the whole sentence is still there for a screen reader
        auto* retry = problem->findChild<QWidget*>("retry");
        QVERIFY(retry);
        const auto inView = [&] {
            // Inside the window and inside every clipping ancestor (a scroll area's viewport).
            for (QWidget* w = retry->parentWidget(); w && w != window.get(); w = w->parentWidget()) {
                const QRect r(retry->mapTo(w, QPoint(0, 0)), retry->size());
                if (!w->rect().contains(r)) return false;
            }
            return retry->isVisible() && window->rect().contains(QRect(retry->mapTo(window.get(), QPoint(0, 0)), retry->size()));
        };
        QTRY_VERIFY(inView());
        auto* text = problem->findChild<PmText*>("problemMessage");
        const auto lines = text->lines(text->width());
        QVERIFY(lines.size() <= PmProblem::kMessageLines);
        QVERIFY(lines.last().text.endsWith(QChar(0x2026)));
    }
};

PM_TEST_MAIN(TestHostileReplies)
#include "tst_hostile_replies.moc"
