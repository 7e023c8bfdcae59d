// The live conversation against the stand-in: its rules as tables (Again's speed, turn
// bodies, moods, controls per state, leaving, goal toasts, goal texts, ideas), the opening
// with sparse or broken replies, typed and recorded turns, failures that must never leave
// the page waiting, hints and ideas, leaving and finishing, and the replay taking its place.

#include "app/base/api.h"
#include "app/screens/conversation/conversation.h"
#include "app/session/goal_text.h"
#include "app/screens/conversation/replay.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"
#include "tests/support/talk_fakes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace kit;

using screentest::shown;

namespace {

// Builds the rule that server_.fault attaches to a path: the reply status, the raw body text and a
// times count (1 unless given). For example, fault(500, "{}") gives
// {"status":500,"body":"{}","times":1}, which the tests then read back as a failed turn, start or
// finish.
Json fault(int status, const std::string& body, int times = 1, int delayMs = 0) {
    Json f{{"status", status}, {"body", body}, {"times", times}};
    // The delay key is added only when nonzero, so most rules carry none. The "typed meanwhile"
    // row passes fault(500, refused, 1, 300), which adds delay_ms 300 and gives the test time to
    // type new text before the failure lands.
    if (delayMs) f["delay_ms"] = delayMs;
    return f;
}

// Pushes the route and waits for the page to close. It then stores the value the page closed with
// and raises the flag. Tests poll *ended and compare *result to see how the conversation ended.
// Both pointers name fixture fields, and the returned task is kept in running_ so it outlives
// open().
QCoro::Task<void> opener(Navigator* nav, PageRoute route, bool* ended, Json* result) {
    *result = co_await nav->push(route);
    *ended = true;
}

// Four goals; the second is a map of languages rather than plain text. typedTurnsAndGoalToasts
// expects the toast for index 1 to read "✓ Ask for bread", and the toast for index 0 to read "✓
// Greet her".
const char* kGoals = R"(["Greet her", {"en": "Ask for bread", "es": "Pide pan"}, "Ask the price", "Say goodbye"])";

}  // namespace

// Drives one ConversationScreen at a time against the local test server. Each test shapes the
// server's replies with fault rules, opens the page through open(), and then reads the page's
// state or its visible widgets by object name.
class TestConversation : public QObject {
    Q_OBJECT
    TestServer server_;
    // Filled anew by init() from talkfakes::install for every test. Tests switch its finishAfterMs
    // and silent settings to hold a spoken line open.
    FakeSpeech* speech_ = nullptr;
    // Also refreshed per test. Tests set its permission, source bytes and startDelayMs before
    // tapping the microphone.
    FakeRecorder* recorder_ = nullptr;
    // Holds the navigator that hosts the page. cleanup() resets it before running_, so the pages
    // go away while the opener task still exists.
    std::unique_ptr<Navigator> nav_;
    // A QPointer, so it turns null once the page object is destroyed. repliesAfterThePageWent
    // waits on exactly that, and ready() and the stateChanged lambdas check it before use.
    QPointer<ConversationScreen> page_;
    bool ended_ = false;
    // Set only by opener(). A value of null (Json(nullptr)) is what the tests expect when the page
    // closes with no replay result.
    Json result_;
    // Optional, so each open() can replace the previous opener task with emplace. That matters in
    // tests that open a second page on a fresh navigator.
    std::optional<QCoro::Task<void>> running_;

    // A conversation page on its own stack, opened as the openers do.
    void open(const QString& kind = QStringLiteral("scene"), std::optional<QString> ref = QStringLiteral("boulangerie"), int width = 420) {
        // Each call builds a new navigator, and assigning to the unique_ptr drops the previous
        // one. The width sets the phone or wide layout used by goalToastClearsTheControls.
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->resize(width, 860);
        nav_->show();
        // Both are cleared because several tests call open() twice; otherwise a result left over
        // from the first page would satisfy the second page's checks.
        ended_ = false;
        result_ = nullptr;
        // The level is always 1 here. tutorLook checks that kind, ref and level reach the start
        // request as {"kind":"tutor","ref":null,"level":1}.
        auto route = ConversationScreen::route(kind, 1, ref);
        // The page object is known before the push, so tests can read its state while the opening
        // request is still on its way.
        page_ = static_cast<ConversationScreen*>(route.page);
        running_.emplace(opener(nav_.get(), route, &ended_, &result_));
    }
    bool ready() {
        // Polls for up to 5 seconds and returns false on timeout, so QVERIFY(ready()) fails the
        // test instead of hanging. It is used both after the opening and after each turn to wait
        // for the page to settle.
        return QTest::qWaitFor([&] { return page_ && page_->micState() == MicState::ready; }, 5000);
    }
    // Dereferences sessionId(), so it is only valid once a start reply has given an id. For
    // example, id 77 gives "/api/sessions/77/turn". The broken-start tests never call it.
    QString turnPath() const { return QStringLiteral("/api/sessions/%1/turn").arg(*page_->sessionId()); }
    // Same pattern with the last segment given. path("finish") for id 88 gives
    // "/api/sessions/88/finish".
    QString path(const char* a) const { return QStringLiteral("/api/sessions/%1/%2").arg(*page_->sessionId()).arg(QLatin1String(a)); }
    // Sets the field and sends in one step, the way a learner enters text and presses send. The
    // page trims the text and may refuse it, depending on its state.
    void type(const QString& text) {
        page_->setTypedText(text);
        page_->sendTyped();
    }
    // A failing QVERIFY2 here only returns from this helper. The failure is recorded, but the
    // calling test keeps running.
    void tap(const QString& name) {
        auto* p = shown<Pressable>(nav_.get(), name);
        QVERIFY2(p, qPrintable(name));
        p->tap();
    }

private slots:
    // The server is started once for the whole class; its fault rules are cleared after each test
    // in cleanup().
    void initTestCase() { QVERIFY(server_.start()); }

    void init() {
        // Installs fresh speech and recorder doubles for each test, so settings such as silent or
        // permission never carry over.
        const talkfakes::Fakes fakes = talkfakes::install(server_);
        speech_ = fakes.speech;
        recorder_ = fakes.recorder;
        // Restores the 60 s time limit, because aTurnTimingOut and
        // aFailedTypedTurnGivesItsTextBack shorten it to 300 ms.
        Api::I().setTimeLimit(std::chrono::seconds(60));
        // harness::run waits for the refresh to complete before the test body starts.
        harness::run(App::I().refresh());
    }

    void cleanup() {
        // Destroys the navigator and its pages first, then drops the opener task. Finally it
        // removes the fault rules so they cannot answer the next test's requests.
        nav_.reset();
        running_.reset();
        server_.clearFaults();
        // Gives the event loop one pass to handle events queued by the teardown.
        QTest::qWait(0);
    }

    // ---- Rules

    void againSpeed_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("again");
        // The rows pin the slower speed used for "Again": 0.75 gives 0.6, 0.55 gives 0.5 and 1.2
        // gives 1.0.
        QTest::newRow("0.75") << 0.75 << 0.6;
        QTest::newRow("0.55") << 0.55 << 0.5;
        QTest::newRow("1.2") << 1.2 << 1.0;
    }
    void againSpeed() {
        QFETCH(double, speed);
        QFETCH(double, again);
        QCOMPARE(ConversationScreen::againSpeed(speed), again);
    }

    void turnBodies_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("body");
        // spokenSeconds turns the recording's duration into seconds: 2345 ms becomes 2.345. The
        // second row checks that 2000 ms is written as 2.0, a real number, not the integer 2.
        QTest::newRow("2 345 ms") << 2345 << "Bonjour"
                                  << R"({"text":"Bonjour","spoken_seconds":2.345})";
        QTest::newRow("2 000 ms as a real") << 2000 << "Une baguette"
                                            << R"({"text":"Une baguette","spoken_seconds":2.0})";
    }
    void turnBodies() {
        QFETCH(int, ms);
        QFETCH(QString, transcript);
        QFETCH(QString, body);
        Recording r;
        r.duration = std::chrono::milliseconds(ms);
        QCOMPARE(qs(ConversationScreen::turnBody(transcript, ConversationScreen::spokenSeconds(r)).dump()), body);
        // Without a spoken length, the body holds only the text key.
        QCOMPARE(qs(ConversationScreen::turnBody(QStringLiteral("Merci")).dump()), QStringLiteral(R"({"text":"Merci"})"));
    }

    void moodSigns_data() {
        QTest::addColumn<QString>("mood");
        QTest::addColumn<QString>("sign");
        // The rows for "grumpy" and the empty mood both expect the same sign as "friendly". Each
        // row is named by its mood string.
        const char* table[][2] = {{"welcoming", "😊"}, {"friendly", "🙂"}, {"stressed", "😟"},   {"confused", "😕"},       {"relieved", "😌"},
                                  {"happy", "😄"},     {"impatient", "😤"},   {"curious", "🤔"}, {"unconvinced", "🤨"}, {"convinced", "😃"},
                                  {"nervous", "😬"},   {"grumpy", "🙂"},   {"", "🙂"}};
        for (auto& row : table) QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]);
    }
    void moodSigns() {
        QFETCH(QString, mood);
        QFETCH(QString, sign);
        QCOMPARE(ConversationScreen::moodSign(mood), sign);
    }

    void controlsPerState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("busy");
        // Each letter stands for one enabled control, in the fixed order the test appends them. An
        // empty string means every control is disabled.
        QTest::addColumn<QString>("enabled");  // m i h a t: mic, ideas, hint, again, typed send
        QTest::newRow("ready") << int(MicState::ready) << false << "mihat";
        // While an ideas request is busy, only the ideas control turns off; mic, hint, again and
        // typed send stay on.
        QTest::newRow("ready, ideas busy") << int(MicState::ready) << true << "mhat";
        // While recording, only the mic (to stop) and typed send stay on.
        // noMicrophoneAndTypingWhileRecording relies on this: a typed answer during recording
        // stops and drops the recording.
        QTest::newRow("recording") << int(MicState::recording) << false << "mt";
        QTest::newRow("thinking") << int(MicState::thinking) << false << "";
        QTest::newRow("waiting") << int(MicState::waiting) << false << "";
    }
    void controlsPerState() {
        QFETCH(int, state);
        QFETCH(bool, busy);
        QFETCH(QString, enabled);
        const auto c = ConversationScreen::controlsFor(MicState(state), busy);
        QString got;
        if (c.mic) got += QLatin1Char('m');
        if (c.ideas) got += QLatin1Char('i');
        if (c.hint) got += QLatin1Char('h');
        if (c.again) got += QLatin1Char('a');
        if (c.typedSend) got += QLatin1Char('t');
        QCOMPARE(got, enabled);
    }

    void leaveRule_data() {
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("asks");
        // The page asks before leaving only when something was heard or at least one goal is done.
        // An empty goal list with nothing heard closes at once, as does "000".
        QTest::newRow("nothing yet") << ""
                                     << "000" << false;
        QTest::newRow("no goals") << ""
                                  << "" << false;
        QTest::newRow("something heard") << "Bonjour"
                                         << "000" << true;
        QTest::newRow("a goal, nothing heard") << ""
                                               << "010" << true;
    }
    void leaveRule() {
        QFETCH(QString, heard);
        QFETCH(QString, flags);
        QFETCH(bool, asks);
        QVector<bool> done;
        for (QChar c : flags) done << (c == QLatin1Char('1'));
        QCOMPARE(ConversationScreen::leaveAsks(heard, done), asks);
    }

    // Which goal the toast names, before → after (the mend: the goal that turned true).
    void goalToasts_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("goals");
        QTest::addColumn<int>("named");  // -1: no toast
        // The named index is the first goal that is false before and true after. For "two at once"
        // (100 → 111) that is 1. For "one lost, one reached" (100 → 010) it is also 1, since the
        // goal that was lost does not count.
        QTest::newRow("first reached") << "000"
                                       << "100" << 3 << 0;
        QTest::newRow("second reached first") << "000"
                                              << "010" << 3 << 1;
        QTest::newRow("two at once") << "100"
                                     << "111" << 3 << 1;
        QTest::newRow("nothing new") << "100"
                                     << "100" << 3 << -1;
        QTest::newRow("one lost, one reached") << "100"
                                               << "010" << 3 << 1;
        // Only the first goals entries count: the new true at index 3 lies past the three goals,
        // so no toast appears. With zero goals there is never a toast.
        QTest::newRow("past the goals") << "111"
                                        << "1111" << 3 << -1;
        QTest::newRow("no goals") << ""
                                  << "1" << 0 << -1;
    }
    void goalToasts() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, goals);
        QFETCH(int, named);
        auto flags = [](const QString& s) {
            QVector<bool> v;
            for (QChar c : s) v << (c == QLatin1Char('1'));
            return v;
        };
        const auto got = ConversationScreen::reachedGoal(flags(before), flags(after), goals);
        QCOMPARE(got.value_or(-1), named);
    }

    void doneFlags_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("goals");
        QTest::addColumn<QString>("flags");
        QTest::newRow("booleans") << "[true,false,true]" << 3 << "101";
        // Only a JSON true counts as done; the string "true" and the number 1 both read as not
        // done.
        QTest::newRow("text and number are not done") << R"([true,"true",1])" << 3 << "100";
        // The result is cut to the goal count. A value that is not a list gives an empty vector,
        // not a run of false flags.
        QTest::newRow("entries past the goals") << "[true,true,true,true]" << 2 << "11";
        QTest::newRow("not a list") << R"({"a":1})" << 2 << "";
    }
    void doneFlags() {
        QFETCH(QString, value);
        QFETCH(int, goals);
        QFETCH(QString, flags);
        QString got;
        for (bool b : ConversationScreen::doneFlags(Json::parse(ss(value)), goals)) got += b ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, flags);
    }

    void goalTexts_data() {
        QTest::addColumn<QString>("goal");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        // A map of languages yields the asked language, falls back to "en" when that language is
        // missing, and gives empty text when neither exists. A plain string is returned as is, and
        // a number is returned as its text.
        QTest::newRow("es of es and en") << R"({"es":"Pide pan","en":"Ask for bread"})"
                                         << "es"
                                         << "Pide pan";
        QTest::newRow("en when the code is missing") << R"({"es":"Pide pan","en":"Ask for bread"})"
                                                     << "hi"
                                                     << "Ask for bread";
        QTest::newRow("only es") << R"({"es":"Pide pan"})"
                                 << "fr"
                                 << "";
        QTest::newRow("a text") << R"("Greet her")"
                                << "es"
                                << "Greet her";
        QTest::newRow("a number") << "7"
                                  << "en"
                                  << "7";
    }
    void goalTexts() {
        QFETCH(QString, goal);
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QCOMPARE(goalText(Json::parse(ss(goal)), lang), text);
        // The one-argument form reads the language from the app's user, so setting the user here
        // must give the same text as the explicit call.
        App::I().setUser(Json{{"lang", ss(lang)}});
        QCOMPARE(goalText(Json::parse(ss(goal))), text);
    }

    void ideasFromReplies_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("count");
        // Only the entries that are maps become ideas, so the leading number is dropped and the
        // count is 2. A missing, empty or non-list options value gives no ideas.
        QTest::newRow("number and two maps") << R"({"options":[1,{"fr":"Bonjour"},{"fr":"Merci","meaning":"Thanks"}]})" << 2;
        QTest::newRow("empty") << R"({"options":[]})" << 0;
        QTest::newRow("missing") << R"({})" << 0;
        QTest::newRow("not a list") << R"({"options":"x"})" << 0;
    }
    void ideasFromReplies() {
        QFETCH(QString, reply);
        QFETCH(int, count);
        QCOMPARE(int(ConversationScreen::ideasOf(Json::parse(ss(reply))).size()), count);
    }

    // ---- The page

    void openingReadsSparseReplies() {
        // The reply carries only an id and a line: the goal list comes back empty, the mood
        // defaults to "welcoming", and the goal bars and next-goal line stay hidden.
        server_.fault(QStringLiteral("/api/sessions"), fault(200, R"({"id": 41, "say": "Bonjour !"})"));
        open();
        QVERIFY(ready());
        QCOMPARE(page_->goals().size(), size_t(0));
        QCOMPARE(page_->mood(), QStringLiteral("welcoming"));
        QVERIFY(!shown(nav_.get(), "talk.goalBars"));
        QVERIFY(!shown(nav_.get(), "talk.nextGoal"));
        // The character is missing: " is speaking…" with nothing before it.
        server_.fault(QStringLiteral("/api/sessions"), fault(200, R"({"id": 42, "say": 7, "meaning": 8, "meta": 3, "goals": 5})"));
        // With this setting the partner's line keeps playing until speech_->finish() is called
        // below, so the speaking status can be read in the meantime.
        speech_->finishAfterMs = -1;
        open();
        // Numbers in say and meaning are shown as their text ("7" and "8"). A meta value that is
        // not a map leaves the character name empty in front of the status.
        QTRY_COMPARE(page_->status(), QStringLiteral(" is speaking…"));
        QCOMPARE(page_->partnerLine(), QStringLiteral("7"));
        QCOMPARE(page_->lineGloss(), QStringLiteral("8"));
        speech_->finish();
        QVERIFY(ready());
        QCOMPARE(page_->status(), QStringLiteral("Your turn. Tap to speak"));
    }

    void brokenStartRepliesAreFailedStarts_data() {
        QTest::addColumn<QString>("body");
        // Any start reply without a whole-number id, without say, that is not a map, or that is
        // not JSON counts as a failed start. Every row expects the same generic message, since
        // none of these bodies carries a message.
        QTest::newRow("id not a whole number") << R"({"id": "abc", "say": "Bonjour"})";
        QTest::newRow("no id") << R"({"say": "Bonjour"})";
        QTest::newRow("id 2.5") << R"({"id": 2.5, "say": "Bonjour"})";
        QTest::newRow("no say") << R"({"id": 3})";
        QTest::newRow("not a map") << R"([1, 2])";
        QTest::newRow("not JSON") << R"(<html>)";
    }
    void brokenStartRepliesAreFailedStarts() {
        QFETCH(QString, body);
        server_.fault(QStringLiteral("/api/sessions"), fault(200, ss(body)));
        open();
        QTRY_VERIFY(page_->startError().has_value());
        QCOMPARE(*page_->startError(), ConversationScreen::kGeneric);
        QVERIFY(shown<PmProblem>(nav_.get(), "talk.problem"));
        QCOMPARE(shown<PmProblem>(nav_.get(), "talk.problem")->message(), ConversationScreen::kGeneric);
        // Hint and ideas need a session: nothing goes to /api/sessions/null/….
        page_->askHint();
        page_->toggleIdeas();
        QTest::qWait(50);
        for (const Json& r : server_.log()) QVERIFY(r["path"].get<std::string>().find("null") == std::string::npos);
    }

    void startErrorPanelRetriesAndCloses() {
        // A 503 with a message: the server's own text is shown, and the stage is not shown in its
        // place.
        server_.fault(QStringLiteral("/api/sessions"), fault(503, R"({"message": "The town is asleep."})"));
        open();
        QTRY_COMPARE(page_->startError().value_or(""), QStringLiteral("The town is asleep."));
        QVERIFY(!shown(nav_.get(), "talk.stage"));
        // Try again: the second start succeeds.
        shown<PmButton>(shown(nav_.get(), "talk.problem"), "retry")->tap();
        QVERIFY(ready());
        QVERIFY(!page_->startError());
        // A fresh failure, then the close chip: nothing was heard, so the page closes at once.
        server_.fault(QStringLiteral("/api/sessions"), fault(500, "{}"));
        open();
        QTRY_VERIFY(page_->startError().has_value());
        tap(QStringLiteral("talk.errorClose"));
        QTRY_VERIFY(ended_);
        QCOMPARE(result_, Json(nullptr));
    }

    // The goal toast leaves the microphone and the chips beside it uncovered, and stays
    // inside the phone frame, in the phone and the wide layout alike.
    void goalToastClearsTheControls_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 420;
        QTest::newRow("wide") << 1280;
    }
    void goalToastClearsTheControls() {
        QFETCH(int, width);
        server_.fault(QStringLiteral("/api/sessions"),
                      fault(200, std::string(R"({"id": 77, "say": "Bonjour !", "meta": {"character": "Madame Roux"}, "goals": )") + kGoals + "}"));
        open(QStringLiteral("scene"), QStringLiteral("boulangerie"), width);
        QVERIFY(ready());
        // The first goal is marked done, which raises the goal toast that the layout checks below
        // measure.
        server_.fault(turnPath(), fault(200, R"({"heard": "bonjour", "say": "Voilà !", "goals_done": [true, false, false, false]})"));
        type(QStringLiteral("Bonjour"));
        QTRY_VERIFY(Toast::current(page_));
        QWidget* toast = Toast::current(page_);
        QWidget* host = toast->parentWidget();
        const QRect box = toast->geometry();
        for (const char* name : {"talk.mic", "talk.hint", "talk.ideas", "talk.again", "talk.type"}) {
            auto* w = shown(nav_.get(), QString::fromLatin1(name));
            // The mic must always be present. Other chips are skipped when the current state hides
            // them; a chip that is shown must not overlap the toast.
            if (!w && qstrcmp(name, "talk.mic") != 0) continue;  // a chip this state does not show
            QVERIFY2(w, name);
            // Each control is mapped into the toast's parent widget, so both rectangles are
            // compared in the same coordinates.
            const QRect at(w->mapTo(host, QPoint(0, 0)), w->size());
            QVERIFY2(!box.intersects(at), name);
        }
        auto* frame = page_->findChild<PhoneFrame*>();
        QVERIFY(frame && frame->page());
        // The toast's box must lie wholly inside the phone frame's page, in both the 420 and 1280
        // widths.
        const QRect page(frame->page()->mapTo(host, QPoint(0, 0)), frame->page()->size());
        QVERIFY2(page.contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    }

    void typedTurnsAndGoalToasts() {
        server_.fault(QStringLiteral("/api/sessions"),
                      fault(200, std::string(R"({"id": 77, "say": "Bonjour !", "meta": {"character": "Madame Roux"}, "goals": )") + kGoals + "}"));
        open();
        QVERIFY(ready());
        QCOMPARE(page_->done(), QVector<bool>(4, false));
        // Spaces only: nothing.
        type(QStringLiteral("   "));
        QCOMPARE(page_->micState(), MicState::ready);
        server_.clearLog();
        // A reply that marks the second goal names the second goal (not the first).
        server_.fault(turnPath(), fault(200, R"({"heard": "une baguette", "say": "Voilà !", "mood": "happy", "goals_done": [false, true, false, false]})"));
        // The text is trimmed before sending. The field clears, the status turns to "Thinking…"
        // and the heard line shows the trimmed text at once. When the reply arrives, the heard
        // line takes the server's "heard" value instead.
        type(QStringLiteral("  Une baguette  "));
        QCOMPARE(page_->typedText(), QString());
        QCOMPARE(page_->status(), QStringLiteral("Thinking…"));
        QCOMPARE(page_->heard(), QStringLiteral("Une baguette"));
        QTRY_VERIFY(Toast::current(page_));
        QCOMPARE(Toast::current(page_)->text(), QStringLiteral("✓ Ask for bread"));
        const auto sent = server_.requests(turnPath(), QStringLiteral("POST"));
        QCOMPARE(sent.size(), size_t(1));
        // The trimmed text alone is posted as JSON; the clearLog call above makes this the only
        // POST the check counts.
        QCOMPARE(qs(sent[0]["body"].dump()), QStringLiteral(R"({"text":"Une baguette"})"));
        QCOMPARE(page_->mood(), QStringLiteral("happy"));
        QCOMPARE(page_->heard(), QStringLiteral("une baguette"));
        QVERIFY(ready());
        // Next goal line: the first open goal.
        QVERIFY(shown(nav_.get(), "talk.nextGoal"));
        // Typed while the partner speaks: refused, and the text stays in the field.
        speech_->finishAfterMs = -1;
        // The string "true" and the number 1 do not count as done, so the flags become 1100. Goal
        // 0 is the one newly true, so the toast names "Greet her". The reply has no mood, so
        // "happy" stays.
        server_.fault(turnPath(), fault(200, R"({"say": "Et avec ça ?", "goals_done": [true, true, "true", 1]})"));
        type(QStringLiteral("Bonjour"));
        // Because speech no longer finishes on its own, the page stays waiting while the partner
        // speaks.
        QTRY_COMPARE(page_->micState(), MicState::waiting);
        QCOMPARE(Toast::current(page_)->text(), QStringLiteral("✓ Greet her"));
        QCOMPARE(page_->done(), (QVector<bool>{true, true, false, false}));
        QCOMPARE(page_->mood(), QStringLiteral("happy"));  // kept when the reply has none
        // Sending while the page waits is refused: the text stays in the field and the POST count
        // stays at 2.
        type(QStringLiteral("Merci"));
        QCOMPARE(page_->typedText(), QStringLiteral("Merci"));
        QCOMPARE(server_.requests(turnPath(), QStringLiteral("POST")).size(), size_t(2));
        speech_->finish();
        QVERIFY(ready());
    }

    void turnFailuresNeverLeaveThePageWaiting_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("server message") << 500 << R"({"message": "The baker went home."})"
                                        << "The baker went home.";
        QTest::newRow("not a map") << 200 << "[1]"
                                   << "Something went wrong. Please try again.";
        QTest::newRow("no say") << 200 << R"({"goals_done": []})"
                                << "Something went wrong. Please try again.";
    }
    void turnFailuresNeverLeaveThePageWaiting() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        open();
        QVERIFY(ready());
        // Saved so the test can prove that a failed turn leaves the partner's last line untouched.
        // The learner's own text also stays as the heard line.
        const QString line = page_->partnerLine();
        server_.fault(turnPath(), fault(status, ss(body)));
        type(QStringLiteral("Bonjour"));
        QTRY_COMPARE(page_->status(), message);
        QCOMPARE(page_->micState(), MicState::ready);
        QCOMPARE(page_->heard(), QStringLiteral("Bonjour"));
        QCOMPARE(page_->partnerLine(), line);
    }

    void aTurnTimingOut() {
        open();
        QVERIFY(ready());
        // Shortened so the hanging turn below hits the limit after 300 ms. init() restores the 60
        // s limit for the next test.
        Api::I().setTimeLimit(std::chrono::milliseconds(300));
        server_.fault(turnPath(), Json{{"hang", true}, {"times", 1}});
        type(QStringLiteral("Bonjour"));
        QTRY_COMPARE(page_->status(), kUnreachableText);
        QCOMPARE(page_->micState(), MicState::ready);
    }

    // A turn answered is shown by the page's widgets that stay: none is thrown away, the
    // keyboard stays on the microphone, the ideas list keeps its place.
    void aTurnKeepsThePage() {
        open();
        QApplication::setActiveWindow(nav_.get());
        QVERIFY(QTest::qWaitForWindowActive(nav_.get()));
        QVERIFY(ready());
        QTRY_VERIFY(!nav_->isAnimating());
        auto* mic = shown<Pressable>(nav_.get(), "talk.mic");
        QVERIFY(mic);
        // keeps::focus is asserted first, so the watch below can detect the keyboard focus leaving
        // the mic.
        QVERIFY(keeps::focus(mic));
        server_.fault(turnPath(), fault(200, R"({"heard": "bonjour madame", "say": "Bonjour ! Vous désirez ?", "mood": "happy"})"));
        // Runs the typed turn and waits for the reply to be shown. The report lists any widget
        // replaced or any focus lost along the way, and describe() prints it on failure.
        const keeps::Report r = keeps::watch(
            page_, [&] { type(QStringLiteral("Bonjour madame")); },
            [&] { return page_->micState() == MicState::ready && page_->partnerLine() == QStringLiteral("Bonjour ! Vous désirez ?"); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(page_->heard(), QStringLiteral("bonjour madame"));
    }

    // A typed turn the server does not take is not lost: the field is empty while the turn
    // is on its way, and the text comes back to it (with the keyboard) when the turn fails,
    // unless the learner has typed something new meanwhile. A turn taken leaves it empty.
    void aFailedTypedTurnGivesItsTextBack_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("meanwhile");
        const std::string refused = R"({"message": "The baker went home."})";
        QTest::newRow("server message") << qs(fault(500, refused).dump()) << 0 << QString();
        QTest::newRow("broken reply") << qs(fault(200, "[1]").dump()) << 0 << QString();
        // Only the row with no server reply needs a time limit: 300 ms ends the hung turn. The
        // other rows fail through the server's reply.
        QTest::newRow("server silent") << QStringLiteral(R"({"hang": true, "times": 1})") << 300 << QString();
        // The 300 ms delay on the refusal leaves room to type "Merci" while the turn is still
        // pending. The text that comes back must not overwrite it.
        QTest::newRow("typed meanwhile") << qs(fault(500, refused, 1, 300).dump()) << 0 << QStringLiteral("Merci");
    }
    void aFailedTypedTurnGivesItsTextBack() {
        QFETCH(QString, failure);
        QFETCH(int, limitMs);
        QFETCH(QString, meanwhile);
        open();
        QApplication::setActiveWindow(nav_.get());
        QVERIFY(QTest::qWaitForWindowActive(nav_.get()));
        QVERIFY(ready());
        if (limitMs) Api::I().setTimeLimit(std::chrono::milliseconds(limitMs));
        server_.fault(turnPath(), Json::parse(failure.toStdString()));
        // Shows the typing field. The field is looked up by name, and the keyboard must be in it
        // before the turn is sent.
        page_->setTyping(true);
        QLineEdit* field = nullptr;
        QTRY_VERIFY((field = shown<QLineEdit>(nav_.get(), "talk.input")));
        QVERIFY(keeps::focus(field));
        type(QStringLiteral("Une baguette, s'il vous plaît"));
        // The switch to thinking and the cleared field are synchronous, checked right after the
        // send with no waiting.
        QCOMPARE(page_->micState(), MicState::thinking);
        QCOMPARE(page_->typedText(), QString());
        if (!meanwhile.isEmpty()) page_->setTypedText(meanwhile);
        QTRY_COMPARE(page_->micState(), MicState::ready);
        // The failed turn's text returns only when the field is still empty. Text typed in the
        // meantime is kept.
        QCOMPARE(page_->typedText(), meanwhile.isEmpty() ? QStringLiteral("Une baguette, s'il vous plaît") : meanwhile);
        QVERIFY(field->hasFocus());
        // Sent again and taken: the field stays empty.
        Api::I().setTimeLimit(std::chrono::seconds(60));
        server_.fault(turnPath(), fault(200, R"({"heard": "une baguette", "say": "Voilà !"})"));
        page_->sendTyped();
        QCOMPARE(page_->typedText(), QString());
        QVERIFY(ready());
        QCOMPARE(page_->partnerLine(), QStringLiteral("Voilà !"));
        QCOMPARE(page_->typedText(), QString());
        // The next turn is typed in the same field: the keyboard is back in it.
        QVERIFY(field->hasFocus());
    }

    void hintsAndIdeas() {
        open();
        QVERIFY(ready());
        server_.fault(path("hint"), fault(200, R"({"hint": "Greet her.", "start": "Bonjour", "start_meaning": 7})"));
        page_->askHint();
        // "…" marks the hint while its request is pending, and is replaced when the reply arrives.
        QCOMPARE(page_->hint().value_or(""), QStringLiteral("…"));
        QTRY_COMPARE(page_->hint().value_or(""), QStringLiteral("Greet her."));
        // A number in start_meaning is shown as its text. The start phrase is shown followed by "
        // …".
        QCOMPARE(page_->hintStartGloss().value_or(""), QStringLiteral("7"));
        QCOMPARE(shown<PmText>(nav_.get(), "talk.hintStart")->text(), QStringLiteral("Bonjour …"));
        server_.fault(path("hint"), fault(502, R"({"message": "No hint today."})"));
        page_->askHint();
        // A failed hint shows the server's message in the hint's place, not in a toast.
        QTRY_COMPARE(page_->hint().value_or(""), QStringLiteral("No hint today."));

        server_.fault(path("suggest"), fault(200, R"({"options": [3, {"fr": "Bonjour, madame !", "meaning": "Hello, madam!", "sound": "bon-ZHOOR"}, {"fr": "Salut"}]})"));
        tap(QStringLiteral("talk.ideas"));
        QTRY_VERIFY(page_->ideas().has_value());
        // The leading number in options is dropped, leaving two ideas. Opening the ideas also
        // clears the hint shown before.
        QCOMPARE(page_->ideas()->size(), size_t(2));
        QVERIFY(!page_->hint());
        QVERIFY(shown(nav_.get(), "talk.idea.1"));
        // A "Sounds like:" line appears only for an idea that has a sound value; the second idea
        // has none, so it gets no such line.
        QCOMPARE(shown<PmText>(shown(nav_.get(), "talk.idea.0"), "talk.ideaSound")->text(), QStringLiteral("Sounds like: bon-ZHOOR"));
        QVERIFY(!shown(shown(nav_.get(), "talk.idea.1"), "talk.ideaSound"));
        // The same control closes the panel without a request.
        server_.clearLog();
        // A tap on the open panel closes it without a new suggest request.
        tap(QStringLiteral("talk.ideas"));
        QVERIFY(!page_->ideas());
        QVERIFY(server_.requests(path("suggest")).empty());
        // "Hear it" with a failing /api/say: the device voice says the sentence.
        server_.fault(path("suggest"), fault(200, R"({"options": []})"));
        tap(QStringLiteral("talk.ideas"));
        QTRY_VERIFY(shown<PmText>(nav_.get(), "talk.noIdeas"));
        QCOMPARE(shown<PmText>(nav_.get(), "talk.noIdeas")->text(), QStringLiteral("No ideas right now. Try the hint."));
        server_.fault(QStringLiteral("/api/say"), fault(500, "{}"));
        // /api/say fails with a 500, and the sentence is then heard through speech_. The
        // microphone stays ready.
        page_->hearIdea(Json{{"fr", "Bonjour, madame !"}});
        QTRY_VERIFY(speech_->spoken.contains(QStringLiteral("Bonjour, madame !")));
        QCOMPARE(page_->micState(), MicState::ready);
        // "Say this": the guide, the ideas closed, the status.
        page_->chooseIdea(Json{{"fr", "Bonjour, madame !"}, {"meaning", "Hello, madam!"}});
        QVERIFY(page_->guide().has_value());
        QVERIFY(!page_->ideas());
        QCOMPARE(page_->status(), QStringLiteral("Tap the orange button and say it"));
        QVERIFY(shown(nav_.get(), "talk.guidePanel"));
        // Failing ideas: an error toast, the panel stays closed.
        server_.fault(path("suggest"), fault(500, R"({"message": "No ideas."})"));
        tap(QStringLiteral("talk.ideas"));
        // Waits for the failed request to finish: the panel stays closed and the server's message
        // appears as an error toast.
        QTRY_VERIFY(!page_->ideasBusy());
        QVERIFY(!page_->ideas());
        QCOMPARE(Toast::current(page_)->text(), QStringLiteral("No ideas."));
        QVERIFY(Toast::current(page_)->isError());
    }

    void recordingWithoutTranscriptIsUploaded() {
        open();
        QVERIFY(ready());
        // 32000 bytes filled by writing the odd byte of each two-byte pair with values cycling
        // from -20 to 19, so the recorded source is not all zeros.
        QByteArray pcm(32000, '\0');
        for (int i = 0; i < pcm.size(); i += 2) pcm[i + 1] = char((i / 2) % 40 - 20);
        recorder_->source = pcm;
        server_.clearLog();
        page_->micTap();
        QTRY_COMPARE(page_->micState(), MicState::recording);
        QCOMPARE(page_->status(), QStringLiteral("Listening… tap when you finish"));
        // Records for 300 ms before the second tap ends the recording and starts the upload.
        QTest::qWait(300);
        page_->micTap();
        // The upload gets up to 10 seconds, since the recording is encoded and posted after the
        // tap.
        QTRY_VERIFY_WITH_TIMEOUT(!server_.requests(turnPath(), QStringLiteral("POST")).empty(), 10000);
        const Json sent = server_.requests(turnPath(), QStringLiteral("POST"))[0];
        const std::string body = sent["body"].get<std::string>();
        // With no transcript, the turn is sent as multipart form data: one "audio" part with the
        // file name speech.wav and no "text" part. The heard line stays empty.
        QVERIFY(sent["headers"]["content-type"].get<std::string>().rfind("multipart/form-data", 0) == 0);
        QVERIFY(body.find("filename=\"speech.wav\"") != std::string::npos);
        QVERIFY(body.find("name=\"audio\"") != std::string::npos);
        QVERIFY(body.find("name=\"text\"") == std::string::npos);
        QVERIFY(ready());
        QCOMPARE(page_->heard(), QString());
    }

    void noMicrophoneAndTypingWhileRecording() {
        open();
        QVERIFY(ready());
        // With microphone permission refused, the tap switches to typing, shows the input, and
        // keeps the state ready with an explanatory status.
        recorder_->permission = false;
        page_->micTap();
        QTRY_COMPARE(page_->status(), QStringLiteral("No microphone. Type your answer instead"));
        QVERIFY(page_->typing());
        QCOMPARE(page_->micState(), MicState::ready);
        QVERIFY(shown(nav_.get(), "talk.input"));
        // A typed answer while recording stops and drops the recording.
        recorder_->permission = true;
        recorder_->source = QByteArray(64000, '\x10');
        page_->micTap();
        QTRY_COMPARE(page_->micState(), MicState::recording);
        QVERIFY(Voice::I().isRecording());
        server_.clearLog();
        // Typing during a recording moves straight to thinking, stops the recording, and posts
        // only the JSON text body. The recorded audio is never uploaded.
        type(QStringLiteral("Bonjour"));
        QCOMPARE(page_->micState(), MicState::thinking);
        QTRY_VERIFY(!Voice::I().isRecording());
        QVERIFY(ready());
        const auto sent = server_.requests(turnPath(), QStringLiteral("POST"));
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(qs(sent[0]["body"].dump()), QStringLiteral(R"({"text":"Bonjour"})"));
        // Closing the page while recording stops the recording too.
        page_->micTap();
        QTRY_COMPARE(page_->micState(), MicState::recording);
        // Closing the page mid-recording must end the recording as well.
        nav_->close(page_);
        QTRY_VERIFY(!Voice::I().isRecording());
    }

    void leavingAsksOnceSomethingWasSaid() {
        open();
        QVERIFY(ready());
        type(QStringLiteral("Il fait beau."));
        QVERIFY(ready());
        // The back request runs Leaving: the sheet, and "Keep talking" leaves all as it was.
        QVERIFY(nav_->handleBack());
        QWidget* sheet = nullptr;
        QTRY_VERIFY((sheet = shown(nav_.get(), "talk.leaveSheet")) != nullptr);
        // The option to leave without the replay is not offered at first. It appears only after a
        // finish has failed.
        QVERIFY(!shown(sheet, "talk.leaveWithout"));
        shown<Pressable>(sheet, "talk.leaveStay")->tap();
        QTRY_VERIFY(!shown(nav_.get(), "talk.leaveSheet"));
        QVERIFY(page_);
        QCOMPARE(page_->micState(), MicState::ready);
        // A failed finish: the message, the microphone ready, and a way out without the replay.
        server_.fault(path("finish"), fault(500, R"({"message": "The replay is not ready."})"));
        tap(QStringLiteral("talk.close"));
        QTRY_VERIFY((sheet = shown(nav_.get(), "talk.leaveSheet")) != nullptr);
        shown<Pressable>(sheet, "talk.leaveFinish")->tap();
        // A failed finish shows the server's message, returns the microphone to ready and clears
        // the finishing state.
        QTRY_COMPARE(page_->status(), QStringLiteral("The replay is not ready."));
        QCOMPARE(page_->micState(), MicState::ready);
        QVERIFY(!page_->isFinishing());
        // Captured while the page still exists, since path() dereferences page_, and page_ is null
        // once the page has closed.
        const QString finishPath = path("finish");
        tap(QStringLiteral("talk.close"));
        QTRY_VERIFY((sheet = shown(nav_.get(), "talk.leaveSheet")) != nullptr);
        server_.clearLog();
        shown<Pressable>(sheet, "talk.leaveWithout")->tap();
        QTRY_VERIFY(ended_);
        QCOMPARE(result_, Json(nullptr));
        // Leaving without the replay ends with a null result and sends no finish request.
        QVERIFY(server_.requests(finishPath).empty());
    }

    void overFinishesIntoTheReplay() {
        server_.fault(QStringLiteral("/api/sessions"), fault(200, std::string(R"({"id": 88, "say": "Bonjour !", "goals": )") + kGoals + "}"));
        open();
        QVERIFY(ready());
        QStringList statuses;
        // Records each distinct status in order. The check below finds an empty status immediately
        // followed by "Preparing your replay…".
        connect(page_, &ConversationScreen::stateChanged, this, [&] {
            if (page_ && (statuses.isEmpty() || statuses.last() != page_->status())) statuses << page_->status();
        });
        // "over": true makes the page finish by itself after this turn, with no leave sheet. The
        // finish reply becomes the replay's data.
        server_.fault(turnPath(), fault(200, R"({"heard": "Au revoir", "say": "Au revoir !", "goals_done": [true, true, true, true], "over": true})"));
        server_.fault(path("finish"), fault(200, R"({"score": 91, "goals": [1, 2, 3, 4], "goals_done": [true, true, true, true], "live_ms": 4200, "xp": 30})"));
        server_.clearLog();
        type(QStringLiteral("Merci, au revoir"));
        QTRY_VERIFY(ended_);
        QCOMPARE(result_, Json(nullptr));
        // The conversation page closes with a null result, and the replay screen takes the top of
        // the stack with the same kind, ref and level.
        QTRY_VERIFY(qobject_cast<ReplayScreen*>(nav_->top()));
        auto* replay = qobject_cast<ReplayScreen*>(nav_->top());
        QCOMPARE(replay->kind, QStringLiteral("scene"));
        QCOMPARE(replay->ref.value_or(""), QStringLiteral("boulangerie"));
        QCOMPARE(replay->level, 1);
        QCOMPARE(replay->data["score"], Json(91));
        const int empty = int(statuses.indexOf(QString()));
        QVERIFY2(empty >= 0 && statuses.indexOf(QStringLiteral("Preparing your replay…")) == empty + 1, qPrintable(statuses.join(" | ")));
        // A GET to /api/home is expected after the finish.
        QVERIFY(!server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).empty());
    }

    // The totals of the home page cannot be fetched after the finish: the replay comes all the same.
    void replayWithoutFreshTotals() {
        open();
        QVERIFY(ready());
        type(QStringLiteral("Il fait beau."));
        QVERIFY(ready());
        // The home totals fail with a 503, yet the replay must still be pushed; the request is
        // still made.
        server_.fault(QStringLiteral("/api/home"), fault(503, R"({"message": "Busy."})"));
        page_->leave();
        QWidget* sheet = nullptr;
        QTRY_VERIFY((sheet = shown(nav_.get(), "talk.leaveSheet")) != nullptr);
        shown<Pressable>(sheet, "talk.leaveFinish")->tap();
        QTRY_VERIFY(qobject_cast<ReplayScreen*>(nav_->top()));
        QVERIFY(!server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).empty());
    }

    // Answers that arrive after the page went change nothing: no idea is spoken over the
    // next page, and nothing fails.
    void repliesAfterThePageWent() {
        open();
        QVERIFY(ready());
        // Counts the harness escapes before the page closes; the same count afterwards shows that
        // no late reply raised one.
        const int escapes = harness::escapes();
        // Held back until the page's way out (450 ms) is well over.
        server_.fault(QStringLiteral("/api/say"), fault(200, "{}", 1, 2000));
        server_.fault(path("hint"), fault(200, R"({"hint": "Greet her."})", 1, 2000));
        page_->hearIdea(Json{{"fr", "Une baguette, madame."}});
        page_->askHint();
        nav_->close(page_);
        QTRY_VERIFY(!page_);
        // Waits until the say request has reached the server, so its delayed answer is really
        // pending when the page is gone.
        QTRY_COMPARE(server_.requests(QStringLiteral("/api/say")).size(), size_t(1));
        // Longer than the 2000 ms delay, so both late replies have arrived before the checks.
        QTest::qWait(2500);
        QVERIFY(!speech_->spoken.contains(QStringLiteral("Une baguette, madame.")));
        QCOMPARE(harness::escapes(), escapes);
    }

    // A turn reply or the end of a line arriving while the replay is prepared changes nothing.
    void lateEventsDuringFinishing() {
        open();
        QVERIFY(ready());
        type(QStringLiteral("Il fait beau."));
        QVERIFY(ready());
        // Delays without a status leave the reply itself unchanged. The turn reply (400 ms) lands
        // before the finish reply (900 ms).
        server_.fault(turnPath(), Json{{"delay_ms", 400}, {"times", 1}});
        server_.fault(path("finish"), Json{{"delay_ms", 900}, {"times", 1}});
        type(QStringLiteral("Bonjour"));
        QCOMPARE(page_->micState(), MicState::thinking);
        tap(QStringLiteral("talk.close"));
        QWidget* sheet = nullptr;
        QTRY_VERIFY((sheet = shown(nav_.get(), "talk.leaveSheet")) != nullptr);
        shown<Pressable>(sheet, "talk.leaveFinish")->tap();
        QTRY_VERIFY(page_->isFinishing());
        QTest::qWait(600);  // the turn's reply has landed
        QVERIFY(page_);
        QCOMPARE(page_->status(), QStringLiteral("Preparing your replay…"));
        // The late turn reply must not clear the finishing status or move the microphone out of
        // thinking; the replay still arrives.
        QCOMPARE(page_->micState(), MicState::thinking);
        QTRY_VERIFY(qobject_cast<ReplayScreen*>(nav_->top()));
    }

    // A finish that fails keeps its message whatever of the turn before arrives later: the
    // turn's reply, or the end of a line given up by its time limit.
    void failedFinishKeepsItsMessage_data() {
        QTest::addColumn<bool>("replyPending");
        QTest::newRow("turn reply still on its way") << true;
        QTest::newRow("line's time limit still running") << false;
    }
    void failedFinishKeepsItsMessage() {
        QFETCH(bool, replyPending);
        open();
        QVERIFY(ready());
        type(QStringLiteral("Il fait beau."));
        QVERIFY(ready());
        if (replyPending) {
            // A turn held for 700 ms is still pending when the finish fails.
            server_.fault(turnPath(), Json{{"delay_ms", 700}, {"times", 1}});
            type(QStringLiteral("Bonjour"));
            QCOMPARE(page_->micState(), MicState::thinking);
        } else {
            // The engine never reports the end: only the line's time limit ends it.
            speech_->silent = true;
            server_.fault(turnPath(), fault(200, R"({"heard": "Bonjour", "say": "Oui."})"));
            type(QStringLiteral("Bonjour"));
            QTRY_VERIFY(speech_->isSpeaking() && page_->micState() == MicState::waiting);
        }
        server_.fault(path("finish"), fault(503, R"({"message": "The replay is not ready."})"));
        page_->leave();
        QWidget* sheet = nullptr;
        QTRY_VERIFY((sheet = shown(nav_.get(), "talk.leaveSheet")) != nullptr);
        shown<Pressable>(sheet, "talk.leaveFinish")->tap();
        QTRY_COMPARE(page_->status(), QStringLiteral("The replay is not ready."));
        QStringList later;
        connect(page_, &ConversationScreen::stateChanged, this, [&] {
            if (page_ && page_->status() != QStringLiteral("The replay is not ready.")) later << page_->status();
        });
        // Waits 1200 ms in the first case, past the 700 ms reply. In the second case it waits the
        // estimated length of "Oui." plus 4600 ms, so the line's time limit has run.
        QTest::qWait(replyPending ? 1200 : Voice::estimateMs(QStringLiteral("Oui."), Voice::I().speed()) + 4600);
        QVERIFY2(later.isEmpty(), qPrintable(later.join(QStringLiteral(" | "))));
        QCOMPARE(page_->status(), QStringLiteral("The replay is not ready."));
        QCOMPARE(page_->micState(), MicState::ready);
        // The finish is marked failed, and no later status has replaced its message.
        QVERIFY(page_->finishFailed());
        // The learner talks on as before.
        speech_->silent = false;
        type(QStringLiteral("Au revoir"));
        QVERIFY(ready());
    }

    // From the second tap on the microphone until the reply, the status says the turn is
    // on its way, never "Listening…".
    void statusFromTheSecondTapIsThinking() {
        open();
        QVERIFY(ready());
        QByteArray pcm(32000, '\0');
        for (int i = 0; i < pcm.size(); i += 2) pcm[i + 1] = char((i / 2) % 40 - 20);
        recorder_->source = pcm;
        page_->micTap();
        QTRY_COMPARE(page_->micState(), MicState::recording);
        QTest::qWait(300);
        // The turn reply is held for 400 ms, giving a window in which the status can be observed
        // between the tap and the reply.
        server_.fault(turnPath(), Json{{"delay_ms", 400}, {"times", 1}});
        QStringList seen;
        connect(page_, &ConversationScreen::stateChanged, this, [&] {
            if (page_ && (seen.isEmpty() || seen.last() != page_->status())) seen << page_->status();
        });
        page_->micTap();
        // The switch to thinking happens within the tap itself. The recorded statuses begin with
        // "Thinking…", and "Listening…" never appears again.
        QCOMPARE(page_->micState(), MicState::thinking);
        QCOMPARE(page_->status(), QStringLiteral("Thinking…"));
        QVERIFY(ready());
        QVERIFY2(!seen.contains(QStringLiteral("Listening… tap when you finish")), qPrintable(seen.join(QStringLiteral(" | "))));
        QCOMPARE(seen.first(), QStringLiteral("Thinking…"));
    }

    // A double click on the microphone starts a recording and leaves it running; a tap
    // while the microphone is still opening is that same tap.
    void doubleClickKeepsTheRecording_data() {
        QTest::addColumn<int>("startDelayMs");
        QTest::newRow("microphone opens at once") << 0;
        QTest::newRow("microphone opens slowly") << 300;
    }
    void doubleClickKeepsTheRecording() {
        QFETCH(int, startDelayMs);
        open();
        QVERIFY(ready());
        QVERIFY(QTest::qWaitForWindowExposed(nav_.get()));
        // Waits for the push animation to end, so the mic's position is final when the double
        // click is aimed at its center.
        QVERIFY(QTest::qWaitFor([&] { return !nav_->isAnimating(); }, 2000));
        recorder_->source = QByteArray(64000, '\x10');
        recorder_->startDelayMs = startDelayMs;
        auto* mic = shown<Pressable>(nav_.get(), "talk.mic");
        QVERIFY(mic);
        server_.clearLog();
        // A real double click on the mic, sent to the window at the mic's center mapped into
        // navigator coordinates.
        QTest::mouseDClick(nav_->windowHandle(), Qt::LeftButton, {}, mic->mapTo(nav_.get(), mic->rect().center()));
        QTRY_COMPARE(page_->micState(), MicState::recording);
        // Waits past any microphone opening delay. The recording must still be running, with no
        // turn posted.
        QTest::qWait(startDelayMs + 300);
        QCOMPARE(page_->micState(), MicState::recording);
        QVERIFY(Voice::I().isRecording());
        QCOMPARE(page_->status(), QStringLiteral("Listening… tap when you finish"));
        QVERIFY(server_.requests(turnPath(), QStringLiteral("POST")).empty());
        // A later tap ends it as usual.
        page_->micTap();
        QTRY_VERIFY_WITH_TIMEOUT(!server_.requests(turnPath(), QStringLiteral("POST")).empty(), 10000);
    }

    void tutorLook() {
        // A tutor page has no ref. Its start request carries ref as null, and its stage color is
        // checked against the value expected for a tutor.
        open(QStringLiteral("tutor"), std::nullopt);
        QVERIFY(ready());
        auto* stage = nav_->findChild<QWidget*>(QStringLiteral("talk.stage"));
        QCOMPARE(stage->palette().color(QPalette::Window), QColor::fromRgba(0xFFF8CDB5));
        const auto body = server_.requests(QStringLiteral("/api/sessions"), QStringLiteral("POST"));
        QCOMPARE(qs(body.back()["body"].dump()), QStringLiteral(R"({"kind":"tutor","ref":null,"level":1})"));
        // A second page with the default scene kind shows a different stage color, so the color
        // depends on the kind.
        open();
        QVERIFY(ready());
        stage = page_->findChild<QWidget*>(QStringLiteral("talk.stage"));
        QCOMPARE(stage->palette().color(QPalette::Window), QColor::fromRgba(0xFF2A1A14));
    }
};

PM_TEST_MAIN(TestConversation)
#include "tst_conversation.moc"
