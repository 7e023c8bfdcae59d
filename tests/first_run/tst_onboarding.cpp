// The first-run flow walked in a real gate against the stand-in server: the saved
// profile and its key order, the fields read from the record, the tutor step and its
// greeting cache, dates, back requests and a failed save.

#include "app/base/api.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/avatar.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/spinner.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/gate.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/theme.h"
#include "app/screens/first_run/onboarding.h"
#include "app/ui/kit/choices.h"
#include "app/ui/kit/date_picker.h"
#include "app/ui/kit/settle.h"
#include "app/screens/first_run/level_check.h"
#include "app/screens/first_run/parts.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTest>

using namespace kit;

using namespace onbtest;

// Each test opens its own Flow, a window against server_, and walks it through taps, keys and
// waits; init() calls server_.reset() before every test function, and the request counts below
// rely on that starting state.
class TestOnboarding : public QObject {
    Q_OBJECT
    TestServer server_;

    // A learner with a stored token whose record holds these members.
    Flow openAs(const Json& record) {
        // Makes an account holding the given members and opens the flow with its token, falling
        // back to an empty token string when the reply has none.
        const Json made = server_.account(record, true);
        return open(server_, qs(made.value("token", "")));
    }

    static void typeName(const Flow& f, const QString& text) {
        // QVERIFY here returns from this helper only; the calling test goes on after it.
        auto* field = shown<QLineEdit>(f.window.get(), QStringLiteral("nameField"));
        QVERIFY(field);
        field->setText(text);
    }

    // Sends a key where the keyboard would: to the focused widget, else the window.
    static void key(QWidget* window, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* at = QApplication::focusWidget();
        // With no focused widget the key goes to the window, where a real keyboard's press would
        // land.
        QTest::keyClick(at ? at : window, Qt::Key(k), mods);
        QCoreApplication::processEvents();  // a control that takes no press passes the focus on
    }
    // Gives "nothing" when no widget has the focus, so trails and failure messages stay readable.
    static QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"); }
    // Tabs at most `most` times until the shown control of that name has the focus.
    static bool tabTo(QWidget* window, const QString& name, int most, QStringList* trail) {
        // Cleared on each call, so a failure message lists only the stops of this search.
        trail->clear();
        // The check comes before each Tab: a control already focused needs none, and `most` Tabs
        // allow most + 1 checks.
        for (int i = 0;; ++i) {
            QWidget* at = QApplication::focusWidget();
            // A hidden widget with the same name does not count.
            if (at && at->objectName() == name && at->isVisible()) return true;
            // Gives up after exactly `most` Tabs, the last stop having been checked.
            if (i == most) return false;
            key(window, Qt::Key_Tab);
            *trail << focusName();
        }
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // A fresh server state for each test function, so requests and failures set by one test do not
    // carry into the next.
    void init() { server_.reset(); }

    // Keeps every default except the name, then compares the only PUT body as text, so the key
    // order and each default (language, tutor, exam, target 7, null date, empty job, speed 0.75,
    // start level A0) are fixed here.
    void defaultsPathSavesTheExactProfile() {
        Flow f = open(server_);
        QVERIFY(f.screen());
        QCOMPARE(f.screen()->step(), 0);
        QVERIFY(tap(f.window.get(), "commencer"));
        QVERIFY(waitForStep(f, 1));
        // The welcome page is step 0 and is not counted; step 1 reads 1 of 5 and step 3 reads 3 of
        // 5.
        QCOMPARE(shown<PmText>(f.window.get(), "stepCount")->text(), QStringLiteral("1 of 5"));
        // The spaces around the name are typed on purpose: the saved body holds it trimmed.
        typeName(f, QStringLiteral("  Marie Claire "));
        QVERIFY(f.next()->enabledLook());
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 2));
        QVERIFY(waitForTutors(f));
        // QTRY: the label names a tutor only once the tutor list has arrived.
        QTRY_COMPARE(f.next()->label(), QStringLiteral("Learn with Élise"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 3));
        QCOMPARE(shown<PmText>(f.window.get(), "stepCount")->text(), QStringLiteral("3 of 5"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 4));
        // Step 4 has no bottom button; its startFromZero card moves on by itself, and that choice
        // is saved as start level A0.
        QVERIFY(!f.next());  // no bottom button while choosing
        QVERIFY(tap(f.window.get(), "startFromZero"));
        QVERIFY(waitForStep(f, 5));
        QCOMPARE(f.next()->label(), QStringLiteral("Enter Parlemontier →"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForShell(f));

        const auto puts = server_.requests("/api/me", "PUT");
        // Exactly one PUT: finishing the flow saves the profile once.
        QCOMPARE(puts.size(), size_t(1));
        QCOMPARE(qs(puts[0]["body"].dump()), QStringLiteral(R"({"name":"Marie Claire","lang":"en","tutor":"elise","exam":"tef","target_nclc":7,)"
                                                            R"("target_date":null,"job":"","speed":0.75,"start_level":"A0","onboarded":true})"));
        QVERIFY(::App::I().onboarded());
    }

    // Reads the profile from the screen without saving, so it checks what each control writes: a
    // language segment, a tutor dot, an exam segment, a target card, the job field and a speed
    // row.
    void choicesTravelInTheProfile() {
        Flow f = open(server_);
        OnboardingScreen* s = f.screen();
        QVERIFY(tap(f.window.get(), "commencer"));
        QVERIFY(waitForStep(f, 1));
        typeName(f, QStringLiteral("Raj"));
        QVERIFY(tap(f.window.get(), "seg-pa"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForTutors(f));
        QVERIFY(tap(f.window.get(), "tutorDot-lefevre"));
        QCOMPARE(f.next()->label(), QStringLiteral("Learn with Monsieur Lefèvre"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 3));
        QVERIFY(tap(f.window.get(), "seg-tcf"));
        QVERIFY(tap(f.window.get(), "target9"));
        shown<QLineEdit>(f.window.get(), "jobField")->setText(QStringLiteral("  Driver  "));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(tap(f.window.get(), "startFromZero"));
        QVERIFY(waitForStep(f, 5));
        QVERIFY(tap(f.window.get(), "speed-1"));
        // speed-1 is written as 1.0, a floating value, and the job as typed but trimmed.
        const Json p = s->profile();
        QCOMPARE(qs(p.dump()), QStringLiteral(R"({"name":"Raj","lang":"pa","tutor":"lefevre","exam":"tcf","target_nclc":9,)"
                                              R"("target_date":null,"job":"Driver","speed":1.0,"start_level":"A0","onboarded":true})"));
    }

    // Columns: the account record, the text the name field shows, the target the profile holds,
    // and the object name of the one selected target card, empty when none is.
    void fieldsComeFromTheRecord_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("selectedTarget");
        // The name "Learner" is not put into the field: it stays empty, and the next button looks
        // disabled.
        QTest::newRow("guest defaults") << R"({"name":"Learner"})"
                                        << "" << 7 << "target7";
        // A target of 8 is kept although no card stands for it, so no card is selected.
        QTest::newRow("target off the table") << R"({"target_nclc":8})"
                                              << "" << 8 << "";
        // 9.7 is cut to 9, not rounded, and the card for 9 is selected.
        QTest::newRow("target truncated") << R"({"target_nclc":9.7,"name":"Ana"})"
                                          << "Ana" << 9 << "target9";
        // A target held as text is ignored, and the default 7 applies.
        QTest::newRow("target as text") << R"({"target_nclc":"5"})"
                                        << "" << 7 << "target7";
    }
    void fieldsComeFromTheRecord() {
        QFETCH(QString, record);
        QFETCH(QString, name);
        QFETCH(int, target);
        QFETCH(QString, selectedTarget);
        Flow f = openAs(Json::parse(record.toStdString()));
        QVERIFY(tap(f.window.get(), "commencer"));
        QVERIFY(waitForStep(f, 1));
        QCOMPARE(shown<QLineEdit>(f.window.get(), "nameField")->text(), name);
        // The button looks enabled exactly when the record filled the field.
        QCOMPARE(f.next()->enabledLook(), !name.isEmpty());
        const Json p = f.screen()->profile();
        QCOMPARE(int(p["target_nclc"].get<int>()), target);
        // The target is always written as a JSON integer, even when the record held 9.7.
        QVERIFY(p["target_nclc"].is_number_integer());
        // Sets a name directly, so every row can leave step 1 whether or not the record filled the
        // field.
        f.screen()->findChild<QLineEdit*>("nameField")->setText(QStringLiteral("x"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 2));
        QVERIFY(waitForTutors(f));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 3));
        // Every target card must exist, and only the one named in the row may be selected.
        for (const auto& t : choices::targets()) {
            auto* card = shown<onb::Option>(f.window.get(), QStringLiteral("target%1").arg(t.value));
            QVERIFY(card);
            QCOMPARE(card->isSelected(), card->objectName() == selectedTarget);
        }
    }

    // A name of spaces only is refused: the button looks disabled, Return keeps step 1, and the
    // profile keeps the default "Learner" rather than the spaces.
    void nameMustHoldMoreThanSpaces() {
        Flow f = open(server_);
        QVERIFY(tap(f.window.get(), "commencer"));
        QVERIFY(waitForStep(f, 1));
        auto* field = shown<QLineEdit>(f.window.get(), "nameField");
        QVERIFY(!f.next()->enabledLook());
        field->setText(QStringLiteral("   "));
        QVERIFY(!f.next()->enabledLook());
        emit field->returnPressed();
        QCOMPARE(f.screen()->step(), 1);
        QCOMPARE(f.screen()->profile()["name"], Json("Learner"));
        field->setText(QStringLiteral("Lou"));
        QVERIFY(f.next()->enabledLook());
        // Return in the field moves on once the name holds more than spaces.
        emit field->returnPressed();
        QVERIFY(waitForStep(f, 2));
    }

    // A saved tutor id that is not in the list is replaced by the tutor the card shows first, and
    // that replacement is what the profile saves.
    void unknownSavedTutorIsReplacedByTheShownOne() {
        Flow f = openAs(Json{{"name", "Ana"}, {"tutor", "zoe"}});
        QVERIFY(waitForTutors(f));
        QVERIFY(tap(f.window.get(), "commencer"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 2));
        QCOMPARE(f.next()->label(), QStringLiteral("Learn with Élise"));
        // The avatar inside the default tutor's dot carries the selection.
        QVERIFY(shown<onb::TutorDot>(f.window.get(), "tutorDot-elise")->findChild<PmAvatar*>()->isSelected());
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 3));
        QCOMPARE(f.screen()->profile()["tutor"], Json("elise"));
    }

    void tutorGridAndCard() {
        Flow f = open(server_);
        QVERIFY(waitForTutors(f));
        QVERIFY(tap(f.window.get(), "commencer"));
        QVERIFY(waitForStep(f, 1));
        typeName(f, QStringLiteral("Priya Kaur"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 2));
        QTRY_VERIFY(shown<onb::TutorDot>(f.window.get(), "tutorDot-lefevre"));
        // The dot shows a shortened name, while the next button spells it out in full.
        QCOMPARE(shown<onb::TutorDot>(f.window.get(), "tutorDot-lefevre")->shownName(), QStringLiteral("M. Lefèvre"));
        QCOMPARE(shown<PmText>(f.window.get(), "tutorStyle")->text(), QStringLiteral("Patient and warm, she explains every rule with a little story."));
        // Five tutors: a row of four, then one, each a quarter of the width less the gaps.
        auto* grid = shown<onb::DotGrid>(f.window.get(), "tutorGrid");
        QCOMPARE(grid->items().size(), 5);
        // Four columns share three gaps of 6 px. A grid 306 px wide gives (306 − 18) / 4 = 72 px
        // cells; the fourth starts at 3 × 78 = 234, and the fifth wraps to x 0 on a new row.
        const int cell = onb::DotGrid::cellWidth(grid->width(), 5);
        QCOMPARE(cell, (grid->width() - 18) / 4);
        QCOMPARE(grid->items()[3]->geometry().x(), 3 * (cell + 6));
        QCOMPARE(grid->items()[4]->geometry().x(), 0);
        QVERIFY(grid->items()[4]->geometry().y() > grid->items()[0]->geometry().bottom());
        // With two items there is one gap: (306 − 6) / 2 = 150.
        QCOMPARE(onb::DotGrid::cellWidth(306, 2), 150);
        // A tap on the shown tutor does nothing; another builds a new card.
        QVERIFY(tap(f.window.get(), "tutorDot-elise"));
        QVERIFY(shown<QWidget>(f.window.get(), "card-elise"));
        QVERIFY(tap(f.window.get(), "tutorDot-amina"));
        // QTRY: the new card need not exist as soon as tap returns.
        QTRY_VERIFY(shown<QWidget>(f.window.get(), "card-amina"));
        QCOMPARE(f.next()->label(), QStringLiteral("Learn with Amina"));
    }

    // Each row makes the first tutor-list request fail or return odd data. A non-empty problem is
    // the message the panel must show; an empty one means the list counts as still loading, and
    // only the spinner shows.
    void tutorListFailuresAndEmptyLists_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("problem");
        // A refusal carrying a message shows the server's own words.
        QTest::newRow("refused") << 503 << R"({"message":"Tutors are resting."})"
                                 << "Tutors are resting.";
        // A 200 whose tutors member is not a list shows the general message.
        QTest::newRow("not a list") << 200 << R"({"tutors":{"a":1}})"
                                    << "Something went wrong. Please try again.";
        QTest::newRow("empty list") << 200 << R"({"tutors":[]})"
                                    << "";
        QTest::newRow("not a map") << 200 << R"([1,2])"
                                   << "";
    }
    void tutorListFailuresAndEmptyLists() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, problem);
        // times 1 touches a single request, so the retry at the end gets the normal list.
        server_.fault("/api/public/tutors", Json{{"status", status}, {"body", body.toStdString()}, {"times", 1}});
        Flow f = open(server_);
        QVERIFY(tap(f.window.get(), "commencer"));
        typeName(f, QStringLiteral("Lou"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 2));
        // Waits until the voices object holds either a list or an error before the button is
        // checked.
        QTRY_VERIFY(f.screen()->voices()->list() || f.screen()->voices()->listError());
        // Without a tutor, the button looks disabled and keeps the plain label.
        QVERIFY(!f.next()->enabledLook());
        QCOMPARE(f.next()->label(), QStringLiteral("Continue"));
        if (problem.isEmpty()) {
            QVERIFY(shown<PmSpinner>(f.window.get(), "tutorsSpinner"));
            return;
        }
        PmProblem* panel = nullptr;
        // Waits up to 15 s for the panel, longer than the default QTRY timeout.
        QTRY_VERIFY_WITH_TIMEOUT((panel = shown<PmProblem>(f.window.get(), "tutorsProblem")), 15000);
        QCOMPARE(panel->message(), problem);
        {
            // Its column: the leaf, 12 px, the message, 16 px, "Try again".
            PmText* leaf = nullptr;
            for (auto* t : panel->findChildren<PmText*>())
                if (t->text() == QStringLiteral("🍂")) leaf = t;
            auto* message = panel->findChild<PmText*>("problemMessage");
            auto* retry = panel->findChild<QWidget*>("retry");
            QVERIFY(leaf && message && retry);
            // QRect::bottom() is top + height − 1, hence the − 1 to measure only the empty space
            // between the two.
            QCOMPARE(message->y() - leaf->geometry().bottom() - 1, 12);
            QCOMPARE(retry->y() - message->geometry().bottom() - 1, 16);
        }
        // The retry asks again and now gets the list, so the first card shows and the button comes
        // back.
        QVERIFY(tap(panel, "retry"));
        QTRY_VERIFY(shown<QWidget>(f.window.get(), "card-elise"));
        QVERIFY(f.next()->enabledLook());
    }

    // The greeting is cached per tutor: the second tap plays it again without a request, and the
    // single request asks for tutor=elise.
    void greetingIsFetchedOncePerTutor() {
        Flow f = open(server_);
        QVERIFY(walkTo(f, 2));
        QTRY_VERIFY(shown<PmButton>(f.window.get(), "hearMe"));
        QVERIFY(tap(f.window.get(), "hearMe"));
        // Playing ends in Idle; helloTutor then names the tutor whose greeting played.
        QTRY_COMPARE(f.screen()->voices()->voiceState(), TutorVoices::VoiceState::Idle);
        QTRY_COMPARE(f.screen()->voices()->helloTutor().value_or(QString()), QStringLiteral("elise"));
        QVERIFY(tap(f.window.get(), "hearMe"));
        QTRY_COMPARE(f.screen()->voices()->voiceState(), TutorVoices::VoiceState::Idle);
        const auto hellos = server_.requests("/api/public/tutor-hello");
        QCOMPARE(hellos.size(), size_t(1));
        QCOMPARE(qs(hellos[0]["query"].get<std::string>()), QStringLiteral("tutor=elise"));
        QVERIFY(f.screen()->voices()->helloText().startsWith(QStringLiteral("Bonjour ! Je m'appelle Élise.")));
        // Once idle, the button returns to its play label.
        QCOMPARE(shown<PmButton>(f.window.get(), "hearMe")->label(), QStringLiteral("▶ Hear me"));
    }

    void emptyGreetingShowsNothingAndEnds() {
        // A 200 with an empty body gives no text. The greeting counts as played through (progress
        // 1.0), no toast appears, and the state returns to Idle.
        server_.fault("/api/public/tutor-hello", Json{{"status", 200}, {"body", "{}"}});
        Flow f = open(server_);
        QVERIFY(walkTo(f, 2));
        QVERIFY(tapWhenReady(f.window.get(), "hearMe"));
        QTRY_COMPARE(f.screen()->voices()->helloTutor().value_or(QString()), QStringLiteral("elise"));
        QTRY_COMPARE(f.screen()->voices()->voiceState(), TutorVoices::VoiceState::Idle);
        QCOMPARE(f.screen()->voices()->helloText(), QString());
        QCOMPARE(f.screen()->voices()->helloProgress(), 1.0);
        QCOMPARE(toastText(f.window.get()), QString());
        QCOMPARE(shown<PmButton>(f.window.get(), "hearMe")->label(), QStringLiteral("▶ Hear me"));
    }

    void failedGreetingToasts() {
        // A failed greeting shows the server's message in an error toast, and nothing goes into
        // the cache.
        server_.fault("/api/public/tutor-hello", Json{{"status", 500}, {"body", R"({"message":"No voice today."})"}});
        Flow f = open(server_);
        QVERIFY(walkTo(f, 2));
        QVERIFY(tapWhenReady(f.window.get(), "hearMe"));
        QTRY_COMPARE(toastText(f.window.get()), QStringLiteral("No voice today."));
        QVERIFY(toastIsError(f.window.get()));
        QCOMPARE(f.screen()->voices()->cachedGreetings(), 0);
        QCOMPARE(f.screen()->voices()->voiceState(), TutorVoices::VoiceState::Idle);
    }

    void lateGreetingAfterAStepChangeDoesNothing() {
        // The greeting reply is held back 400 ms, so the step can change while it loads.
        server_.fault("/api/public/tutor-hello", Json{{"delay_ms", 400}});
        Flow f = open(server_);
        QVERIFY(walkTo(f, 2));
        QVERIFY(tapWhenReady(f.window.get(), "hearMe"));
        // Still Loading straight after the tap, since the reply is delayed.
        QCOMPARE(f.screen()->voices()->voiceState(), TutorVoices::VoiceState::Loading);
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 3));
        // Leaving the step drops to Idle at once, before the reply arrives.
        QCOMPARE(f.screen()->voices()->voiceState(), TutorVoices::VoiceState::Idle);
        QTRY_COMPARE(f.screen()->voices()->cachedGreetings(), 1);
        // A short wait lets any handler of the late reply run before checking that nothing played.
        QTest::qWait(50);
        QVERIFY(!f.screen()->voices()->helloTutor());
        QCOMPARE(f.screen()->voices()->voiceState(), TutorVoices::VoiceState::Idle);
    }

    void speedStepSetsTheVoiceSpeed() {
        Flow f = open(server_);
        // A FakeSpeech is added under the platform speech key before the flow reaches step 5, so
        // the spoken texts and their rates can be read back; finishAfterMs is set to 0.
        auto* speech = new FakeSpeech(f.registry);
        speech->finishAfterMs = 0;
        f.registry->add(QString::fromLatin1(platform::kSpeech), speech);
        QVERIFY(walkTo(f, 5));
        // 0.75 is selected at first, and the hint shows until a greeting has played.
        QVERIFY(shown<onb::Option>(f.window.get(), "speed-0.75")->isSelected());
        QVERIFY(shown<PmText>(f.window.get(), "speedHint"));
        QVERIFY(tap(f.window.get(), "speed-0.6"));
        // A speed row sets the voice speed at once and plays the tutor's greeting at that speed.
        QCOMPARE(Voice::I().speed(), 0.6);
        QVERIFY(shown<onb::Option>(f.window.get(), "speed-0.6")->isSelected());
        QVERIFY(!shown<onb::Option>(f.window.get(), "speed-0.75")->isSelected());
        QTRY_COMPARE(f.screen()->voices()->helloTutor().value_or(QString()), QStringLiteral("elise"));
        QTRY_VERIFY(!shown<PmText>(f.window.get(), "speedHint"));
        QCOMPARE(f.screen()->profile()["speed"], Json(0.6));
        // The same row again replays from the cache.
        QVERIFY(tap(f.window.get(), "speed-0.6"));
        QTRY_COMPARE(f.screen()->voices()->voiceState(), TutorVoices::VoiceState::Idle);
        // Still one request: the replay came from the cache.
        QCOMPARE(server_.requests("/api/public/tutor-hello").size(), size_t(1));
        // The greeting is spoken at the speed chosen, a faster row faster.
        QVERIFY(speech->spoken.size() >= 2);
        QVERIFY(speech->spoken.last().startsWith(QStringLiteral("Bonjour ! Je m'appelle Élise.")));
        // The rate used at 0.6; the rate at 1.0 must be higher.
        const double slow = speech->rates.last();
        QVERIFY(tap(f.window.get(), "speed-1"));
        QCOMPARE(Voice::I().speed(), 1.0);
        QTRY_COMPARE(f.screen()->voices()->voiceState(), TutorVoices::VoiceState::Idle);
        QVERIFY(speech->rates.last() > slow);
    }

    void examDates() {
        // iso pads month and day to two digits; shownDate gives the day unpadded and the month by
        // name.
        QCOMPARE(OnboardingScreen::iso(QDate(2027, 3, 5)), QStringLiteral("2027-03-05"));
        QCOMPARE(OnboardingScreen::shownDate(QDate(2027, 3, 5)), QStringLiteral("5 March 2027"));
        const QDate today(2026, 12, 15);
        // With no saved date the range starts today, opens on today and runs to 31 December six
        // years after today's year.
        DateRange r = examDateRange(today, std::nullopt);
        QCOMPARE(r.first, today);
        QCOMPARE(r.initial, today);
        QCOMPARE(r.last, QDate(2032, 12, 31));
        r = examDateRange(today, QDate(2028, 1, 9));
        QCOMPARE(r.first, today);
        QCOMPARE(r.initial, QDate(2028, 1, 9));
        // Chosen yesterday, the flow left open past midnight: the range still holds it.
        r = examDateRange(today, QDate(2026, 12, 14));
        // The first day is lowered to the saved date, so it stays selectable.
        QCOMPARE(r.first, QDate(2026, 12, 14));
        QCOMPARE(r.initial, QDate(2026, 12, 14));
    }

    // The whole flow with the keyboard alone in the wide window: each page's main control is
    // at most three Tabs from where the keyboard arrives, and after each step the keyboard
    // is on the control that goes on (the field to type in, the button that goes on).
    void theFlowByKeyboard() {
        // A wide window; the focus is cleared after activation, so the Tab search starts as if the
        // keyboard had just arrived.
        Flow f = open(server_, {}, QSize(1280, 820));
        QWidget* w = f.window.get();
        QApplication::setActiveWindow(w);
        // Focus and key clicks are checked in the active window, so the test waits for it to
        // become active.
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (QWidget* at = QApplication::focusWidget()) at->clearFocus();
        QStringList trail;
        QVERIFY2(tabTo(w, QStringLiteral("commencer"), 3, &trail), qPrintable(trail.join(", ")));
        key(w, Qt::Key_Return);
        QVERIFY(waitForStep(f, 1));
        // Typed at once: the name field has the keyboard.
        QTRY_COMPARE(focusName(), QStringLiteral("nameField"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lou"));
        // The language is one stop, moved by the arrows.
        QVERIFY2(tabTo(w, QStringLiteral("seg-en"), 3, &trail), qPrintable(trail.join(", ")));
        // Right moves from the en segment to hi, which the saved language confirms at the end.
        key(w, Qt::Key_Right);
        QCOMPARE(focusName(), QStringLiteral("seg-hi"));
        QVERIFY2(tabTo(w, QStringLiteral("next"), 3, &trail), qPrintable(trail.join(", ")));
        key(w, Qt::Key_Return);
        QVERIFY(waitForStep(f, 2));
        QVERIFY(waitForTutors(f));
        // The button that goes on keeps the keyboard through the steps it serves.
        QTRY_COMPARE(focusName(), QStringLiteral("next"));
        QTRY_VERIFY(f.next()->label().startsWith(QLatin1String("Learn with")));
        key(w, Qt::Key_Return);
        QVERIFY(waitForStep(f, 3));
        // No Tab is needed here: step 3 opens with the same button focused.
        QCOMPARE(focusName(), QStringLiteral("next"));
        key(w, Qt::Key_Return);
        QVERIFY(waitForStep(f, 4));
        QVERIFY2(tabTo(w, QStringLiteral("startFromZero"), 3, &trail), qPrintable(trail.join(", ")));
        key(w, Qt::Key_Return);
        QVERIFY(waitForStep(f, 5));
        // The speeds, the step's own choice, have it; the last button is a few Tabs on.
        QVERIFY2(QApplication::focusWidget() && f.screen()->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
        // Up to eight Tabs from the speed rows to the last button.
        QVERIFY2(tabTo(w, QStringLiteral("next"), 8, &trail), qPrintable(trail.join(", ")));
        key(w, Qt::Key_Return);
        QVERIFY(waitForShell(f));
        // The saved user record holds the typed name and the language picked with the arrow.
        QCOMPARE(str(field(*App::I().user(), "name")), QStringLiteral("Lou"));
        QCOMPARE(str(field(*App::I().user(), "lang")), QStringLiteral("hi"));
    }

    // From the name step to the tutors, wide and narrow: by the keyboard the focus stays on
    // the button that goes on, with its ring; by a click (a ring left by the keyboard on the
    // language) it goes to the new step's first control, and no ring shows anywhere.
    void theRingGoesOnOnlyWithTheKeyboard_data() {
        // Two sizes by two ways of moving on, with a width of 1000 or more called wide. By
        // keyboard the focus stays on next; after a click it goes to hearMe, the new step's first
        // control.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("focused");
        for (const QSize size : {QSize(1280, 820), QSize(420, 860)})
            for (bool byKey : {true, false})
                QTest::addRow("%s, %s", size.width() >= 1000 ? "wide" : "narrow", byKey ? "keyboard" : "click") << size << byKey << (byKey ? "next" : "hearMe");
    }
    void theRingGoesOnOnlyWithTheKeyboard() {
        QFETCH(QSize, size);
        QFETCH(bool, byKey);
        QFETCH(QString, focused);
        Flow f = open(server_, {}, size);
        QWidget* w = f.window.get();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (QWidget* at = QApplication::focusWidget()) at->clearFocus();
        QStringList trail;
        QVERIFY2(tabTo(w, QStringLiteral("commencer"), 3, &trail), qPrintable(trail.join(", ")));
        key(w, Qt::Key_Return);
        QVERIFY(waitForStep(f, 1));
        QTRY_COMPARE(focusName(), QStringLiteral("nameField"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lou"));
        QVERIFY2(tabTo(w, QStringLiteral("seg-en"), 3, &trail), qPrintable(trail.join(", ")));
        // The ring is up on the language segment before moving on, so the click rows show that a
        // click takes it away.
        QVERIFY(pmFocusRing(QApplication::focusWidget()));
        if (byKey) {
            QVERIFY2(tabTo(w, QStringLiteral("next"), 3, &trail), qPrintable(trail.join(", ")));
            key(w, Qt::Key_Return);
        } else {
            QTest::mouseClick(f.next(), Qt::LeftButton);
        }
        QVERIFY(waitForStep(f, 2));
        QVERIFY(waitForTutors(f));
        QTRY_COMPARE(focusName(), focused);
        // The ring shows on the focused control only after keyboard travel: then exactly one
        // widget named pmFocusRing exists, and after a click none.
        QCOMPARE(bool(pmFocusRing(QApplication::focusWidget())), byKey);
        QCOMPARE(w->findChildren<QWidget*>(QStringLiteral("pmFocusRing")).size(), byKey ? 1 : 0);
        // The keyboard goes on from there: Tab shows the ring again.
        key(w, Qt::Key_Tab);
        QVERIFY2(pmFocusRing(QApplication::focusWidget()), qPrintable(focusName()));
    }

    // A choice that keeps a step's shape changes it in place: the step's widgets stay, and
    // the keyboard and the scroll with them.
    void choicesKeepTheStep_data() {
        // Columns: the step, the control that holds the focus, and the choice tapped on that step.
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("choice");
        QTest::newRow("language") << 1 << "nameField"
                                  << "seg-pa";
        QTest::newRow("exam") << 3 << "jobField"
                              << "seg-tcf";
        QTest::newRow("target") << 3 << "jobField"
                                << "target9";
    }
    void choicesKeepTheStep() {
        QFETCH(int, step);
        QFETCH(QString, focused);
        QFETCH(QString, choice);
        Flow f = open(server_);
        QWidget* w = f.window.get();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(walkTo(f, step));
        QVERIFY(pictures::settle(w, 0));  // the entrances
        auto* control = shown<QWidget>(w, focused);
        QVERIFY(control);
        // Puts the keyboard on the control, so the watch below can tell whether the choice moved
        // it.
        QVERIFY(keeps::focus(control));
        auto* picked = shown<Pressable>(w, choice);
        QVERIFY(picked);
        // watch runs the tap and the check of its result, and the report's describe() names what
        // changed when it did.
        const keeps::Report r = keeps::watch(
            f.screen(), [&] { picked->tap(); }, [&] { return pmChecked(picked); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QVERIFY(pmChecked(picked));
    }

    void portraitShowsTheFace_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1280;
    }
    void portraitShowsTheFace() {
        // The stand-in's portraits (4:5) draw the face from 25 % to 61 % of their height, the
        // eyes at 42 % and the mouth from 47 % to 54 %: the card shows them, a little above
        // the picture's centre, in both layouts.
        QFETCH(int, width);
        Flow f = open(server_);
        f.window->resize(width, 820);
        QVERIFY(walkTo(f, 2));
        PmImage* picture = nullptr;
        QTRY_VERIFY((picture = shown<PmImage>(f.window.get(), "tutorPicture")) && picture->hasPicture());
        QWidget* portrait = picture->parentWidget();
        QTRY_VERIFY(portrait->width() > 300);
        const QSizeF pic = picture->picture().size();
        // Covering the picture's box: as wide as it, so as tall as the width gives.
        const qreal scale = std::max(picture->width() / pic.width(), picture->height() / pic.height());
        // Fraction of the scaled picture cut off above the portrait. A 400 × 500 picture in a 320
        // × 400 box gives scale max(0.8, 0.8) = 0.8, so a y of −40 gives 40 / 400 = 0.1.
        const qreal shownTop = -picture->y() / (pic.height() * scale);
        // Fraction reached at the portrait's bottom edge: a 300 px portrait with y −40 gives 340 /
        // 400 = 0.85, so the middle (0.1 + 0.85) / 2 = 0.475 passes below.
        const qreal shownBottom = (portrait->height() - picture->y()) / (pic.height() * scale);
        const QString band = QStringLiteral("%1..%2").arg(shownTop, 0, 'f', 3).arg(shownBottom, 0, 'f', 3);
        // The limits keep a margin beyond the face's marks: 0.38 above the eyes at 0.42, and 0.56
        // past the end of the mouth at 0.54.
        QVERIFY2(shownTop < 0.38, qPrintable(QStringLiteral("the eyes are not in view: ") + band));
        QVERIFY2(shownBottom > 0.56, qPrintable(QStringLiteral("the mouth is not in view: ") + band));
        const qreal middle = (shownTop + shownBottom) / 2;
        QVERIFY2(middle < 0.5 && middle > 0.36, qPrintable(QStringLiteral("not a little above the centre: ") + band));
    }

    void lastTutorCanBeScrolledIntoView_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(420, 700);
        QTest::newRow("wide") << QSize(1280, 700);
    }
    void lastTutorCanBeScrolledIntoView() {
        // Five tutors: the second row's dot lies past the bottom button until the list is
        // scrolled to its end, and then it shows whole above the button.
        QFETCH(QSize, size);
        Flow f = open(server_, {}, size);
        QVERIFY(walkTo(f, 2));
        QWidget* last = nullptr;
        QTRY_VERIFY((last = shown<QWidget>(f.window.get(), "tutorDot-nadia")));
        auto* scroll = shown<QScrollArea>(f.window.get(), "stepScroll");
        QVERIFY(scroll);
        QVERIFY(pictures::settle(f.window.get(), 0));  // the entrances
        // Scrolls to the end; the QTRY below waits for the layout to bring the dot inside the
        // viewport.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QWidget* view = scroll->viewport();
        QTRY_VERIFY(view->rect().contains(QRect(last->mapTo(view, QPoint(0, 0)), last->size())));
        const QRect dot(last->mapTo(view, QPoint(0, 0)), last->size());
        QVERIFY2(view->rect().contains(dot),
                 qPrintable(QStringLiteral("the last tutor lies at %1..%2 in a view %3 high").arg(dot.top()).arg(dot.bottom()).arg(view->height())));
        const QRect button(f.next()->mapTo(f.window.get(), QPoint(0, 0)), f.next()->size());
        // In window coordinates the dot's bottom must lie above the bottom button's top, so the
        // button does not cover it.
        QVERIFY(QRect(last->mapTo(f.window.get(), QPoint(0, 0)), last->size()).bottom() < button.top());
    }

    void dateIsPickedShownAndCleared() {
        Flow f = open(server_);
        QVERIFY(walkTo(f, 3));
        QCOMPARE(shown<PmText>(f.window.get(), "dateText")->text(), QStringLiteral("Choose a date"));
        QVERIFY(!shown<QWidget>(f.window.get(), "clearDate"));
        QWidget* box = shown<QWidget>(f.window.get(), "dateBox");
        QTRY_VERIFY(box->height() > 0);
        // Settled first, so the empty height is the final one, compared again once a date is set.
        pmSettle(f.window.get());
        const int emptyHeight = box->height();
        QVERIFY(tap(f.window.get(), "dateBox"));
        auto* picker = shown<DatePicker>(f.window.get());
        QVERIFY(picker);
        // The picker's range matches examDateRange: today to 31 December six years on.
        QCOMPARE(picker->calendar()->minimumDate(), QDate::currentDate());
        QCOMPARE(picker->calendar()->maximumDate(), QDate(QDate::currentDate().year() + 6, 12, 31));
        // 40 days ahead always lies within that range.
        const QDate day = QDate::currentDate().addDays(40);
        picker->calendar()->setSelectedDate(day);
        QVERIFY(tap(picker, "dateChoose"));
        QTRY_COMPARE(shown<PmText>(f.window.get(), "dateText")->text(), OnboardingScreen::shownDate(day));
        QCOMPARE(f.screen()->profile()["target_date"], Json(ss(OnboardingScreen::iso(day))));
        QVERIFY(shown<QWidget>(f.window.get(), "clearDate"));
        pmSettle(f.window.get());
        QCOMPARE(box->height(), emptyHeight);  // the clear button does not make it grow
        // Cancelling keeps the date; clearing sends null.
        QVERIFY(tap(f.window.get(), "dateBox"));
        QVERIFY(tap(shown<DatePicker>(f.window.get()), "dateCancel"));
        QTRY_VERIFY(!shown<DatePicker>(f.window.get()));
        // Cancel leaves the chosen date in place.
        QCOMPARE(f.screen()->examDate(), std::optional<QDate>(day));
        QVERIFY(tap(f.window.get(), "clearDate"));
        QVERIFY(f.screen()->profile()["target_date"].is_null());
    }

    void backRequests() {
        Flow f = open(server_);
        OnboardingScreen* s = f.screen();
        QVERIFY(!f.back());  // let through on the welcome page
        QCOMPARE(s->step(), 0);
        QVERIFY(tap(f.window.get(), "commencer"));
        typeName(f, QStringLiteral("Lou"));
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForStep(f, 2));
        // back() is true when the flow takes the request itself, here stepping back one page with
        // the typed name kept.
        QVERIFY(f.back());
        QCOMPARE(s->step(), 1);
        QCOMPARE(shown<QLineEdit>(f.window.get(), "nameField")->text(), QStringLiteral("Lou"));
        QVERIFY(tap(f.window.get(), "back"));
        QCOMPARE(s->step(), 0);
        // QTRY: the steps container leaves after a while, not at once.
        QTRY_VERIFY(!shown<QWidget>(f.window.get(), "steps"));
        QVERIFY(shown<QWidget>(f.window.get(), "welcome"));
    }

    void escapeAndAltLeftAreTheFlowsBack() {
        Flow f = open(server_);
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        OnboardingScreen* s = f.screen();
        QVERIFY(walkTo(f, 3));
        // Escape and Alt+Left each step back one page; on the welcome page Escape changes nothing,
        // and the gate keeps showing the onboarding.
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QCOMPARE(s->step(), 2);
        QTest::keyClick(f.window.get(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(s->step(), 1);
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QCOMPARE(s->step(), 0);
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QCOMPARE(s->step(), 0);
        QCOMPARE(f.gate->showing(), Gate::Showing::Onboarding);
    }

    void failedSaveStaysOnTheLastStep() {
        Flow f = open(server_);
        QVERIFY(walkTo(f, 5));
        // One failing PUT, delayed 150 ms, so the busy state can be seen before the reply.
        server_.fault("/api/me", Json{{"method", "PUT"}, {"status", 500}, {"body", R"({"message":"Saving is paused."})"}, {"times", 1}, {"delay_ms", 150}});
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(f.screen()->finishing());
        QVERIFY(f.next()->isBusy());
        QVERIFY(f.back());  // refused, and the save goes on
        QCOMPARE(f.screen()->step(), 5);
        QTRY_COMPARE(toastText(f.window.get()), QStringLiteral("Saving is paused."));
        QVERIFY(toastIsError(f.window.get()));
        // After the failure the flow is no longer finishing, and the button can be pressed again.
        QVERIFY(!f.screen()->finishing());
        QVERIFY(f.next()->enabledLook());
        {
            // The red toast lies above "Enter Parlemontier →", not over it, and once it has
            // risen it shows its full red on the screen.
            Toast* toast = Toast::current(f.window.get());
            QWidget* w = f.window.get();
            const QRect button(f.next()->mapTo(w, QPoint(0, 0)), f.next()->size());
            // Waits until the toast's effect is gone or disabled, so position and colour are read
            // after its entrance.
            QTRY_VERIFY(!toast->graphicsEffect() || !toast->graphicsEffect()->isEnabled());
            const QRect box(toast->mapTo(w, QPoint(0, 0)), toast->size());
            QVERIFY(!box.intersects(button));
            QVERIFY(box.bottom() < button.top());
            const auto shown = [w, toast] {
                // Grabs the window from the screen and reads one pixel 8 px in from the toast's
                // left edge, at its mid-height.
                return QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage().pixelColor(toast->mapTo(w, QPoint(8, toast->height() / 2))).name();
            };
            QTRY_COMPARE(shown(), Pm::red.name());
        }
        QCOMPARE(f.gate->showing(), Gate::Showing::Onboarding);
        // The second tap succeeds and reaches the shell: two PUTs in total.
        QVERIFY(tap(f.window.get(), "next"));
        QVERIFY(waitForShell(f));
        QCOMPARE(server_.requests("/api/me", "PUT").size(), size_t(2));
    }

    // A user update from the app, here a new xp, must not rebuild the screen: the same object,
    // step and typed name remain.
    void theOneFlowSurvivesAppNotifications() {
        Flow f = open(server_);
        OnboardingScreen* s = f.screen();
        QVERIFY(tap(f.window.get(), "commencer"));
        typeName(f, QStringLiteral("Lou"));
        Json user = ::App::I().user().value_or(Json::object());
        user["xp"] = 5;
        ::App::I().setUser(user);
        QCOMPARE(f.screen(), s);
        QCOMPARE(s->step(), 1);
        QCOMPARE(shown<QLineEdit>(f.window.get(), "nameField")->text(), QStringLiteral("Lou"));
    }
};

PM_TEST_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
