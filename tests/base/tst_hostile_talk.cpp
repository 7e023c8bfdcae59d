// Hostile replies on the routes of talk and its neighbours: a detective's accusation, the
// end of a review session, a conversation's turn and its finish, the exam's result, and
// a tutor's greeting in the settings and in the first run. Each row drives the screen's
// own use of the route against one shape of a reply of its kind and checks that the
// action ends, fails where it must, keeps messages to their lines and shows no number
// only an out-of-range conversion gives.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/conversation_view.h"
#include "app/screens/conversation/replay.h"
#include "app/screens/exam/exam_body.h"
#include "app/screens/games/detective/detective.h"
#include "app/screens/games/registry.h"
#include "app/screens/review/review.h"
#include "app/screens/settings/settings.h"
#include "app/session/state.h"
#include "app/ui/kit/choices.h"
#include "app/ui/tutor_sources.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "tests/games/game_driver.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/hostile.h"
#include "tests/support/screen_fixture.h"

#include <QTest>

using namespace kit;

using hostile::Left;
using hostile::Shape;

using screentest::errorToast;
using screentest::pushOn;

namespace {

// Runs each talk route against a set of hostile reply shapes as a data-driven Qt test. talks_data
// builds one row per route and shape from the two tables, and talks turns a non-empty shape into a
// Shape by mutating the route's well-formed sample reply. drive opens the screen for the route and
// calls arm just before the action, so the shape meets only the action's own request, then reports
// the Left state the screen settled in. talks checks that the route was called, that the outcome
// matches what the shape's kind demands, that toasts fit, and that huge numbers never show as
// wrapped values. init and cleanup give every row a fresh session, fake recorder and navigator.
struct TalkRoute {
    const char* name;
    const char* method;
    // What the screen is left with for a reply that is absent, and for an error status.
    Left absent;
    Left failed;
};

// talks indexes this table by the row's integer route column, so the order here is the order of
// the rows; each name must also match a branch in sample and drive.
const TalkRoute kTalkRoutes[] = {
    {"detective accuse", "POST", Left::Error, Left::Error},  // no verdict without one
    {"review done", "POST", Left::Done, Left::Error},
    {"conversation turn", "POST", Left::Error, Left::Error},  // no line to answer with
    {"conversation finish", "POST", Left::Error, Left::Error},
    {"exam result", "POST", Left::Done, Left::Error},
    {"tutor hello, settings", "GET", Left::Empty, Left::Empty},  // a greeting not had is not heard
    {"tutor hello, first run", "GET", Left::Error, Left::Error},
};

// Each name is handed to hostile::shape together with the route's sample, which builds the reply
// the server sends for that row.
const char* const kTalkShapes[] = {"nested 100000",
                                   "nested 48000 in a member",
                                   "not JSON",
                                   "a list",
                                   "empty body",
                                   "500 long message",
                                   "404 plain text",
                                   "503 HTML",
                                   "every number 1e308",
                                   "every number -2^63",
                                   "texts and numbers swapped",
                                   "every member null",
                                   "lists and maps swapped",
                                   "scalars as maps"};

// Builds a JSON array of strings, for the list members of the sample replies.
Json strings(std::initializer_list<const char*> items) {
    Json list = Json::array();
    for (const char* s : items) list.push_back(s);
    return list;
}

}  // namespace

class TestHostileTalk : public QObject {
    Q_OBJECT
    TestServer server_;
    // Fakes for speech and players from the session started in init, replaced for every row.
    gametest::Fakes fakes_;
    // Registered with the services registry in init so that the screens under test record through
    // it; review turns its permission off.
    FakeRecorder* recorder_ = nullptr;
    // Reset in cleanup, and replaced by each show or open call, so every row paints a navigator of
    // its own.
    std::unique_ptr<Navigator> nav_;
    // Empty when the row's shape is empty; the route then keeps the server's ordinary answer, and
    // the row must end Done.
    std::optional<Shape> shape_;
    // The route's HTTP method, used both to install the answer and to count requests afterwards.
    QString method_;
    // Empty until drive reaches arm; talks fails the row as "not called" if it stays empty.
    QString armed_;

    // A reply of the route's kind, as the server sends it when all is well.
    static Json sample(const QString& route) {
        // The members mirror what each screen reads from the reply, so the hostile shapes built
        // from it mutate a reply that would otherwise go through.
        Json r = Json::object();
        if (route == "detective accuse") {
            r["right"] = true;
            r["guilty_name"] = "Marc Roux";
            r["solution"] = "Marc a mangé le gâteau pendant que les autres dansaient.";
        } else if (route == "review done") {
            r["xp"] = 11;
        } else if (route == "conversation turn") {
            r["heard"] = "Bonjour, je voudrais une baguette.";
            r["say"] = "Bien sûr ! Ça fait un euro vingt.";
            r["meaning"] = "Of course! That comes to one euro twenty.";
            r["mood"] = "friendly";
            r["goals_done"] = Json::array({Json(true), Json(false)});
            r["over"] = false;
            r["audio"] = nullptr;
        } else if (route == "conversation finish") {
            r["score"] = 87.9;
            r["summary"] = "Vous avez commandé votre pain avec assurance.";
            r["strengths"] = strings({"Vous avez salué la boulangère."});
            Json turn = Json::object();
            turn["said"] = "Je veux un baguette.";
            turn["better"] = "Je voudrais une baguette, s’il vous plaît.";
            turn["meaning"] = "I would like a baguette, please.";
            turn["why"] = "Baguette is feminine, and je voudrais is more polite.";
            turn["audio"] = nullptr;
            r["turns"] = Json::array({turn});
            r["focus"] = "Le genre des noms : une baguette, un croissant.";
            r["goals"] = strings({"Greet her", "Ask for bread"});
            r["goals_done"] = Json::array({Json(true), Json(true)});
            r["live_ms"] = 42000;
            Json meta = Json::object();
            meta["place"] = "La boulangerie";
            meta["emoji"] = "🥖";
            r["meta"] = meta;
            r["xp"] = 25;
            r["reward"] = "Une baguette dorée";
        } else if (route == "exam result") {
            Json nclc = Json::object();
            nclc["listening"] = 6.5;
            nclc["reading"] = 8;
            nclc["writing"] = 7;
            nclc["speaking"] = 9;
            r["nclc"] = nclc;
            r["lowest"] = 6.5;
            r["parts"] = 4;
            r["xp"] = 40;
        } else {
            r["text"] = "Bonjour ! Je suis Élise. On parle un peu français ?";
            r["audio"] = nullptr;
        }
        return r;
    }

    // From here on the route at path answers with the row's shape.
    void arm(const QString& path) {
        // Clearing the log after arming means talks counts only requests made from here on, not
        // the screen's loading calls to the same path.
        if (shape_) hostile::answer(server_, path, *shape_, method_);
        armed_ = path;
        server_.clearLog();
    }

    template <class Screen>
    Screen* open(Screen* screen) {
        // Shows the screen in a 420 by 860 navigator, the same phone-sized frame every branch of
        // drive uses.
        nav_ = gametest::show(screen, {420, 860});
        return screen;
    }

    // A conversation at the bakery, its first line said and the microphone ready.
    ConversationScreen* talk() {
        // Returns nullptr if the microphone is not ready within 15 seconds; if the page is
        // destroyed first, the QPointer turns null and so does the result.
        nav_ = gametest::show(new QWidget, {420, 860});
        const PageRoute page = ConversationScreen::route(QStringLiteral("scene"), 1, QStringLiteral("boulangerie"));
        QPointer<ConversationScreen> t = static_cast<ConversationScreen*>(page.page);
        pmDetach(pushOn(nav_.get(), page));
        if (!QTest::qWaitFor([&] { return !t || t->micState() == MicState::ready; }, 15000)) return nullptr;
        return t;
    }
    // Dereferences the session id, so it may only be called once talk has returned a conversation
    // that holds one.
    QString sessionPath(ConversationScreen* t, const char* action) const { return QStringLiteral("/api/sessions/%1/%2").arg(*t->sessionId()).arg(QLatin1String(action)); }
    bool replayShown() const { return nav_ && qobject_cast<ReplayScreen*>(nav_->top()); }

    // Whether the conversation's status line keeps to its lines, the microphone in view.
    bool statusFits(QString* why) {
        auto* status = gametest::shown<PmText>(nav_.get(), QStringLiteral("talk.status"));
        // Wrapped at its own width, the status may take at most ConversationView::kStatusLines
        // lines; a status that is not shown passes.
        if (status && status->lines(status->width()).size() > ConversationView::kStatusLines) return *why = QStringLiteral("status not bounded"), false;
        auto* mic = gametest::shown(nav_.get(), QStringLiteral("talk.mic"));
        if (!mic) return *why = QStringLiteral("no microphone"), false;
        // The microphone's rectangle, mapped into navigator coordinates, must lie wholly inside
        // the navigator.
        if (!nav_->rect().contains(QRect(mic->mapTo(nav_.get(), QPoint(0, 0)), mic->size()))) return *why = QStringLiteral("microphone out of view"), false;
        return true;
    }

    // Runs the screen's own use of one route against whatever the server now answers there.
    Left drive(const QString& route) {
        if (route == "detective accuse") {
            nav_ = gametest::show(new QWidget, {420, 860});
            pmDetach(pushOn(nav_.get(), gameScreen(QStringLiteral("detective"))));
            Detective* d = nullptr;
            // Every wait that times out returns Loading, which talks rejects as an action that
            // never ended.
            if (!QTest::qWaitFor([&] { return (d = nav_->findChild<Detective*>(QStringLiteral("detective"))) && !nav_->isAnimating(); }, 15000)) return Left::Loading;
            if (!gametest::tap(d, QStringLiteral("detective.case.0"), 5000)) return Left::Loading;
            d->showSheet(true);
            arm(QStringLiteral("/api/games/detective/accuse"));
            // The accusation names the first suspect of the open case by its "i" member; a case
            // without suspects counts as never ended.
            const auto suspects = asMaps(field(*d->openCase(), "suspects"));
            if (suspects.empty()) return Left::Loading;
            d->accuse(int(asInt(field(suspects[0], "i"))));
            if (!QTest::qWaitFor([&] { return !d->accusing(); }, 15000)) return Left::Loading;
            // A verdict means the reply was taken as complete, whatever its shape.
            if (d->verdict()) return Left::Done;
            // Failed: the sheet stays, ready for another accusation.
            return errorToast(nav_.get()) && d->sheetShown() ? Left::Error : Left::Loading;
        }
        if (route == "review done") {
            Json card = Json::object();
            card["item"] = Json{{"id", "r1"}};
            card["meaning"] = "Good evening, madam.";
            card["fr"] = "Bonsoir, madame.";
            card["source"] = "Au café";
            Json due = Json::object();
            due["items"] = Json::array({card});
            due["total"] = 1;
            // The due list holds one card, so grading it is what calls the done route; the POST to
            // /api/review gets a fixed plain answer.
            hostile::answer(server_, QStringLiteral("/api/review"), 200, due.dump(), QStringLiteral("GET"));
            hostile::answer(server_, QStringLiteral("/api/review"), 200, R"({"due":"tomorrow"})", QStringLiteral("POST"));
            // No microphone: the learner grades the card.
            recorder_->permission = false;
            recorder_->streamOk = false;
            recorder_->fileOk = false;
            auto* screen = open(new ReviewScreen);
            arm(QStringLiteral("/api/review/done"));
            // Reveals the card, opens practice and grades it as known, each tap given its own time
            // limit.
            if (!gametest::tap(screen, QStringLiteral("review.show"), 15000)) return Left::Loading;
            if (!gametest::tap(screen, QStringLiteral("sayPractice.mic"), 5000)) return Left::Loading;
            if (!gametest::tap(screen, QStringLiteral("sayPractice.knew"), 5000)) return Left::Loading;
            Left left = Left::Loading;
            (void)QTest::qWaitFor(
                [&] {
                    // The summary means the session ended; an error toast while the knew button is
                    // still shown means it failed and the learner can grade again.
                    if (gametest::shown(screen, QStringLiteral("review.summary"))) left = Left::Done;
                    else if (errorToast(nav_.get()) && gametest::shown(screen, QStringLiteral("sayPractice.knew"))) left = Left::Error;
                    return left != Left::Loading;
                },
                15000);
            return left;
        }
        if (route == "conversation turn") {
            ConversationScreen* t = talk();
            if (!t) return Left::Loading;
            arm(sessionPath(t, "turn"));
            // Typed text stands in for speech, so the turn goes out without the recorder.
            t->setTypedText(QStringLiteral("Bonjour, je voudrais une baguette, s’il vous plaît."));
            t->sendTyped();
            QPointer<ConversationScreen> page(t);
            if (!QTest::qWaitFor([&] { return replayShown() || (page && page->micState() == MicState::ready); }, 15000)) return Left::Loading;
            // Done when the replay is pushed or the status is back at the prompt for the next
            // turn; the prompt text must match the screen's exactly.
            if (replayShown() || page->status() == QStringLiteral("Your turn. Tap to speak")) return Left::Done;
            QString why;
            // statusFits runs twice, once to log why the layout is wrong and once to decide; an
            // overflowing status is reported as Loading so that the row fails.
            if (!statusFits(&why)) qWarning("%s", qPrintable(why));
            return statusFits(&why) ? Left::Error : Left::Loading;
        }
        if (route == "conversation finish") {
            ConversationScreen* t = talk();
            if (!t) return Left::Loading;
            // The turn that ends the conversation, then its finish.
            Json last = Json::object();
            last["heard"] = "Merci, au revoir !";
            last["say"] = "Au revoir, bonne journée !";
            last["goals_done"] = Json::array({Json(true), Json(true)});
            last["over"] = true;
            hostile::answer(server_, sessionPath(t, "turn"), 200, last.dump(), QStringLiteral("POST"));
            arm(sessionPath(t, "finish"));
            t->setTypedText(QStringLiteral("Merci, au revoir !"));
            t->sendTyped();
            QPointer<ConversationScreen> page(t);
            // Waits for either the replay or a failed finish with the microphone ready again.
            if (!QTest::qWaitFor([&] { return replayShown() || (page && page->finishFailed() && page->micState() == MicState::ready); }, 15000)) return Left::Loading;
            if (replayShown()) {
                // The record as it came, every part of it painted.
                nav_->grab();
                return Left::Done;
            }
            QString why;
            if (!statusFits(&why)) qWarning("%s", qPrintable(why));
            return statusFits(&why) ? Left::Error : Left::Loading;
        }
        if (route == "exam result") {
            // Built from an empty paper object, which holds no parts.
            auto* body = open(new exam::ExamBody(Json::object()));
            arm(QStringLiteral("/api/exam/result"));
            // A paper without parts goes straight to its result.
            body->start();
            if (!QTest::qWaitFor([&] { return body->result().has_value(); }, 15000)) return Left::Loading;
            // Any result the body keeps without a failed save counts as Done, even one built from
            // a hostile reply.
            if (!body->saveFailed()) return Left::Done;
            // A failed save must also show an error toast; without one the row reads as never
            // ended.
            return errorToast(nav_.get()) ? Left::Error : Left::Loading;
        }
        if (route == "tutor hello, settings") {
            auto* settings = open(new SettingsScreen);
            arm(QStringLiteral("/api/public/tutor-hello"));
            // Cleared so that only speech from this greeting counts.
            fakes_.speech->spoken.clear();
            harness::run(settings->hello(QStringLiteral("elise")), 15000);
            // A greeting that speaks within 800 ms is Done; silence is Empty, so the settings
            // branch never reports Error by itself.
            const bool spoke = QTest::qWaitFor([&] { return !fakes_.speech->spoken.isEmpty(); }, 800);
            return spoke ? Left::Done : Left::Empty;
        }
        if (route == "tutor hello, first run") {
            nav_ = gametest::show(new QWidget, {420, 860});
            // The voices object lives only in this branch, apart from any screen; its toast signal
            // is caught into a local and shown afterwards.
            TutorVoices voices(pmTutorSources());
            std::optional<QString> toast;
            connect(&voices, &TutorVoices::toast, this, [&toast](const QString& text) { toast = text; });
            arm(QStringLiteral("/api/public/tutor-hello"));
            harness::run(voices.hello(QStringLiteral("elise")), 15000);
            // A voice still busy once the greeting's task has run counts as never ended.
            if (voices.voiceState() != TutorVoices::VoiceState::Idle) return Left::Loading;
            if (toast) {
                // Shown as the first run shows it.
                pmToast(nav_.get(), *toast, true);
                return Left::Error;
            }
            // With no toast, an empty greeting text is Empty and any text is Done.
            return voices.helloText().isEmpty() ? Left::Empty : Left::Done;
        }
        // Reached only when a route name in the table has no branch here.
        qFatal("unknown route");
    }

private slots:
    // One server serves every row; each row only changes its faults and logs.
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        fakes_ = gametest::startSession(server_);
        // Speech and playback finish after 1 ms, so the waits for them stay short.
        fakes_.speech->finishAfterMs = 1;
        fakes_.players->completeAfterMs = 1;
        recorder_ = new FakeRecorder;
        services::registry()->add(QString::fromLatin1(platform::kRecorder), recorder_);
        // Refreshes the app state against the new session before the row opens a screen.
        harness::run(App::I().refresh());
    }
    void cleanup() {
        // The navigator goes first, so the screens it holds are gone before the faults and the
        // armed path are cleared.
        nav_.reset();
        shape_.reset();
        armed_.clear();
        server_.clearFaults();
        // Lets queued events, such as deferred deletions, run before the next row.
        QTest::qWait(0);
    }

    void talks_data() {
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("shape");
        // The route column carries an index into kTalkRoutes, the shape column a name from
        // kTalkShapes.
        hostile::addRows(kTalkRoutes, kTalkShapes);
    }
    void talks() {
        QFETCH(int, route);
        QFETCH(QString, shape);
        const TalkRoute& r = kTalkRoutes[size_t(route)];
        const QString name = QString::fromLatin1(r.name);
        method_ = QString::fromLatin1(r.method);
        // An empty shape leaves shape_ unset and the route untouched.
        if (!shape.isEmpty()) shape_ = hostile::shape(shape, sample(name));
        const Left left = drive(name);
        // The armed path must have seen at least one request with the route's method after arming.
        QVERIFY2(!armed_.isEmpty() && !server_.requests(armed_, method_).empty(), "the route was not called");
        // With no shape, or a Mangled one, any ending other than Loading is accepted; otherwise
        // the row's table decides, so for "review done" an Absent shape expects Done and any other
        // kind expects Error.
        const Left expected = !shape_ || shape_->kind == Shape::Mangled ? left : shape_->kind == Shape::Absent ? r.absent : r.failed;
        QVERIFY2(left != Left::Loading, "the action never ended");
        QVERIFY2(left == expected,
                 qPrintable(QStringLiteral("left with the %1, not the %2").arg(QLatin1String(hostile::name(left)), QLatin1String(hostile::name(expected)))));
        // The real reply must go all the way through to Done.
        if (!shape_) QVERIFY2(left == Left::Done, "the real reply did not go through");
        // Painting the whole navigator must still succeed after the reply.
        QVERIFY(!nav_->grab().isNull());
        QString why;
        QVERIFY2(hostile::toastFits(nav_.get(), &why), qPrintable(why));
        // Only shapes flagged as carrying huge numbers are scanned for a wrapped number, and the
        // failure message keeps at most 120 characters of what was found.
        if (shape_ && shape_->hugeNumbers) {
            const auto wrapped = hostile::wrappedNumber(nav_.get());
            QVERIFY2(!wrapped, qPrintable(QStringLiteral("shows \"%1\"").arg(wrapped.value_or(QString()).left(120))));
        }
    }
};

PM_TEST_MAIN(TestHostileTalk)
#include "tst_hostile_talk.moc"
