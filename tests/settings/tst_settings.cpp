// The settings page against the stand-in server: what each control sends (and when it
// sends nothing), the profile and exam-date saves, refused saves, the tutor list and the
// greeting, and the date helpers.

#include "tests/settings/settings_fixture.h"

#include "app/screens/settings/parts.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/look_fade.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/text.h"

#include <QApplication>
#include <QLineEdit>

using namespace settingstest;

namespace {

// The record each test signs in with unless it passes its own. Its choices (exam tef, lang en,
// target 7, tutor elise, speed 0.75) are the stored values that theStoredChoiceSendsNothing taps,
// expecting no save.
const Json kStored = Json{{"name", "Camille"}, {"job", "Nurse"},   {"tutor", "elise"}, {"lang", "en"},
                          {"exam", "tef"},     {"target_nclc", 7}, {"speed", 0.75},    {"onboarded", true}};

// Sees a fade of the look of the control named `holder` begin (its picture shown over it),
// however short it runs: a check between two passes of the event loop misses a fade of
// 200 ms that began and ended within one slow pass (the rebuild painted under the sanitizers).
class FadeBegins : public QObject {
public:
    // Filters the whole application, not only the holder, so it sees the Show of a fade child
    // however briefly that child lives.
    explicit FadeBegins(QString holder) : holder_(std::move(holder)) { QCoreApplication::instance()->installEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    // Marks a Show of a child named pmLookFade whose parent carries the holder's name. Once set,
    // seen_ stays true. Returning false lets every event go on to its receiver untouched.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("pmLookFade") && o->parent() && o->parent()->objectName() == holder_) seen_ = true;
        return false;
    }

private:
    QString holder_;
    bool seen_ = false;
};

}  // namespace

// Starts one server for every slot. Faults given a "times" count run out by themselves. The
// tutor-list fault without one is cleared at the end of its test, so later tests get the real
// list.
class TestSettings : public QObject {
    Q_OBJECT
    TestServer server_;

    // Signs in (as a guest by default) and opens the page. It waits for the tutor list, the sign
    // that the page has loaded, then clears the server log so puts() holds only what the test
    // itself causes. QTRY_VERIFY returns from its function on failure, so it runs in a void
    // lambda: a function returning Page could not hold it, and a failure is still recorded.
    Page open(Json user = kStored, bool guest = true, const QString& email = {}) {
        signIn(server_, std::move(user), guest, email);
        Page p = openSettings();
        [&] { QTRY_VERIFY(p.screen && p.screen->tutorList()); }();
        server_.clearLog();
        return p;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    // Each row gives a control's object name, the exact body of the one PUT it must send, and the
    // toast. "speed:1" must go out as the real 1.0, not the integer 1.
    void eachControlSendsItsKey_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("toast");
        QTest::newRow("exam") << "exam:tcf"
                              << R"({"exam":"tcf"})"
                              << "Saved ✓";
        QTest::newRow("speed as a real") << "speed:1"
                                         << R"({"speed":1.0})"
                                         << "Voice speed saved ✓";
        QTest::newRow("target") << "target:9"
                                << R"({"target_nclc":9})"
                                << "Saved ✓";
        QTest::newRow("language") << "lang:pa"
                                  << R"({"lang":"pa"})"
                                  << "Saved ✓";
        QTest::newRow("tutor") << "tutor:lefevre"
                               << R"({"tutor":"lefevre"})"
                               << "Your tutor is ready ✓";
    }
    // A tap must yield exactly one PUT with no error toast. The control must be found again once
    // the page shows the record from the reply.
    void eachControlSendsItsKey() {
        QFETCH(QString, control);
        QFETCH(QString, body);
        QFETCH(QString, toast);
        Page p = open();
        QVERIFY(tap(p.screen, control));
        QTRY_VERIFY(idle(p));
        const auto sent = puts(server_);
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(qs(sent[0].dump()), body);
        QCOMPARE(p.toast(), toast);
        QVERIFY(!p.toastIsError());
        // The record of the reply is what the page shows now.
        QTRY_VERIFY(shown<QWidget>(p.screen, control));
    }

    // The control of a new choice fades to its new look on the kit's clock, and nothing of
    // the fade stays once it is over.
    void aNewChoiceFadesIn_data() {
        // The holder is the widget whose child fade is expected. For the exam it is the segment
        // row "seg:exam:"; for speed and tutor it is the tapped control itself.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("holder");
        QTest::newRow("exam") << "exam:tcf"
                              << "seg:exam:";
        QTest::newRow("speed") << "speed:1"
                               << "speed:1";
        QTest::newRow("tutor") << "tutor:lefevre"
                               << "tutor:lefevre";
    }
    // Checks that no fade runs before the tap. The watcher is installed before the tap, so a fade
    // that starts and ends inside the tap's own pass is still caught. Then it waits, up to 2 s,
    // for every pmLookFade child to be gone.
    void aNewChoiceFadesIn() {
        QFETCH(QString, control);
        QFETCH(QString, holder);
        Page p = open();
        QVERIFY(!pmLookFading(shown<QWidget>(p.screen, holder)));
        FadeBegins fade(holder);
        QVERIFY(tap(p.screen, control));
        QVERIFY2(QTest::qWaitFor([&] { return fade.seen(); }, 5000), "the new choice shows at once");
        QTRY_VERIFY(idle(p));
        QVERIFY(QTest::qWaitFor([&] { return p.screen->findChildren<QWidget*>(QStringLiteral("pmLookFade")).isEmpty(); }, 2000));
    }

    // Each row taps the value kStored already holds.
    void theStoredChoiceSendsNothing_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("exam") << "exam:tef";
        QTest::newRow("language") << "lang:en";
        QTest::newRow("target") << "target:7";
        QTest::newRow("tutor") << "tutor:elise";
        QTest::newRow("speed") << "speed:0.75";
    }
    // Absence of a request can't be awaited, so the test waits a fixed 150 ms and then expects no
    // PUT. A tap on the stored speed still fetches the greeting once and speaks it.
    void theStoredChoiceSendsNothing() {
        QFETCH(QString, control);
        Page p = open();
        QVERIFY(tap(p.screen, control));
        QTest::qWait(150);
        QVERIFY(puts(server_).empty());
        if (control.startsWith(QLatin1String("speed"))) {
            // The greeting plays at that speed all the same.
            QTRY_COMPARE(server_.requests("/api/public/tutor-hello").size(), size_t(1));
            QTRY_VERIFY(!p.speech->spoken.isEmpty());
        }
    }

    // The language is null, and the exam and target are missing. Tapping the shown language and
    // exam sends each, in tap order. The target, read as 7 when missing (see targetLevel), counts
    // as stored, so tapping 7 sends nothing and exactly two bodies go out.
    void aDefaultShownIsNotAStoredChoice() {
        Json user = kStored;
        user["lang"] = nullptr;
        user.erase("exam");
        user.erase("target_nclc");
        Page p = open(user);
        QVERIFY(tap(p.screen, "lang:en"));
        QTRY_VERIFY(idle(p));
        QVERIFY(tap(p.screen, "exam:tef"));
        QTRY_VERIFY(idle(p));
        QVERIFY(tap(p.screen, "target:7"));
        QTest::qWait(100);
        const auto sent = puts(server_);
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(qs(sent[0].dump()), QStringLiteral(R"({"lang":"en"})"));
        QCOMPARE(qs(sent[1].dump()), QStringLiteral(R"({"exam":"tef"})"));
    }

    // A stored target is read in 64 bits and kept to the NCLC levels: 2^40 does not wrap to 0.
    void targetLevel_data() {
        // Each row pairs a raw JSON value with the level the page uses. 8.9 truncates to 8, and 1
        // and 12 are kept. Null, 0, 13, negatives, values past 32 or 64 bits, 1e308 and a quoted
        // "9" all give 7.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("level");
        QTest::newRow("8.9") << QByteArray("8.9") << 8;
        QTest::newRow("12") << QByteArray("12") << 12;
        QTest::newRow("1") << QByteArray("1") << 1;
        QTest::newRow("missing") << QByteArray("null") << 7;
        QTest::newRow("0") << QByteArray("0") << 7;
        QTest::newRow("13") << QByteArray("13") << 7;
        QTest::newRow("-5") << QByteArray("-5") << 7;
        QTest::newRow("2^40") << QByteArray("1099511627776") << 7;
        QTest::newRow("2^32+9") << QByteArray("4294967305") << 7;
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << 7;
        QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << 7;
        QTest::newRow("1e308") << QByteArray("1e308") << 7;
        QTest::newRow("a text") << QByteArray("\"9\"") << 7;
    }
    // Checks the static reading first, then the page. Names from target:-1 to target:13 are
    // scanned, so a stray cell outside 1..12 would also show up in the list.
    void targetLevel() {
        QFETCH(QByteArray, stored);
        QFETCH(int, level);
        const Json v = Json::parse(stored.toStdString());
        QCOMPARE(SettingsScreen::targetLevel(v), level);
        Json user = kStored;
        user["target_nclc"] = v;
        Page p = open(user);
        QVector<int> cells;
        for (int n = -1; n <= 13; ++n)
            if (shown<QWidget>(p.screen, QStringLiteral("target:%1").arg(n))) cells << n;
        QCOMPARE(cells, SettingsScreen::targetCells(level));
    }

    // The cells are 5, 7 and 9, with the level added in order when it isn't among them: 8 gives 5,
    // 7, 8, 9; 12 gives 5, 7, 9, 12. A speed of 0.76 is marked as 0.75 and 0.975 as 1.0, while 0.8
    // matches no mark. With 0.8 stored, no settings::Option on the page may be selected.
    void targetCellsAndSpeedMarks() {
        QCOMPARE(SettingsScreen::targetCells(8), (QVector<int>{5, 7, 8, 9}));
        QCOMPARE(SettingsScreen::targetCells(7), (QVector<int>{5, 7, 9}));
        QCOMPARE(SettingsScreen::targetCells(12), (QVector<int>{5, 7, 9, 12}));
        QVERIFY(!SettingsScreen::markedSpeed(0.8));
        QCOMPARE(SettingsScreen::markedSpeed(0.76).value_or(0), 0.75);
        QCOMPARE(SettingsScreen::markedSpeed(0.975).value_or(0), 1.0);
        Json user = kStored;
        user["target_nclc"] = 8.9;  // truncated, not rounded
        user["speed"] = 0.8;
        Page p = open(user);
        for (const char* cell : {"target:5", "target:7", "target:8", "target:9"}) QVERIFY2(shown<QWidget>(p.screen, cell), cell);
        QVERIFY(!shown<QWidget>(p.screen, "target:10"));
        for (auto* o : p.screen->findChildren<settings::Option*>()) QVERIFY(!o->isSelected());
        // Tapping the stored target (8) sends nothing.
        QVERIFY(tap(p.screen, "target:8"));
        QTest::qWait(100);
        QVERIFY(puts(server_).empty());
    }

    // The stored name "Learner" does not fill the field, and a blank or all-space name keeps Save
    // dim. A job of " Chef " lights it. The body then carries the stored name and the trimmed job,
    // and Save dims again after the success toast.
    void profileSaveFollowsTheText() {
        Json user = kStored;
        user["name"] = "Learner";
        user.erase("job");
        Page p = open(user);
        auto* name = shown<QLineEdit>(p.screen, "nameField");
        auto* job = shown<QLineEdit>(p.screen, "jobField");
        QCOMPARE(name->text(), QString());
        auto* save = shown<PmButton>(p.screen, "saveProfile");
        QVERIFY(!save->enabledLook());
        name->setText(QStringLiteral("   "));
        QVERIFY(!shown<PmButton>(p.screen, "saveProfile")->enabledLook());
        job->setText(QStringLiteral(" Chef "));
        // A reader hears each field by its label, not by its hint, also once it holds text.
        QCOMPARE(name->accessibleName(), QStringLiteral("Your name"));
        QCOMPARE(job->accessibleName(), QStringLiteral("Your job"));
        QVERIFY(shown<PmButton>(p.screen, "saveProfile")->enabledLook());
        QVERIFY(tap(p.screen, "saveProfile"));
        QTRY_VERIFY(idle(p));
        QCOMPARE(qs(puts(server_).at(0).dump()), QStringLiteral(R"({"name":"Learner","job":"Chef"})"));
        QCOMPARE(p.toast(), QStringLiteral("Saved ✓"));
        QVERIFY(!shown<PmButton>(p.screen, "saveProfile")->enabledLook());
    }

    // Signs in normally, then makes the next GET of /api/me return the record without name and
    // job, once. Restarting the app reloads it. Save is lit at once and sends "Learner" as the
    // name with an empty job.
    void aRecordWithoutANameCanSaveLearner() {
        Json user = kStored;
        user.erase("job");
        signIn(server_, user);
        // The stand-in always stores a name: a record without one comes from a fault.
        user.erase("name");
        server_.fault("/api/me", Json{{"method", "GET"}, {"status", 200}, {"times", 1}, {"body", Json{{"user", user}}.dump()}});
        harness::run(App::I().start());
        Page p = openSettings();
        QTRY_VERIFY(p.screen->tutorList());
        QVERIFY(shown<PmButton>(p.screen, "saveProfile")->enabledLook());
        QVERIFY(tap(p.screen, "saveProfile"));
        QTRY_VERIFY(idle(p));
        QCOMPARE(qs(puts(server_).back().dump()), QStringLiteral(R"({"name":"Learner","job":""})"));
    }

    // Setting a pending date shows it spelled out. Saving sends the day and brings the booked
    // note. Clearing relights Save, and saving again sends null and removes the note.
    void examDateSavesAndClears() {
        Page p = open();
        auto* save = shown<settings::SmallButton>(p.screen, "saveDate");
        QVERIFY(!save->enabledLook());
        QCOMPARE(texts(p.screen, "dateText"), QStringList{"Choose a date"});
        p.screen->setPendingDate(QStringLiteral("2027-03-15"));
        QCOMPARE(texts(p.screen, "dateText"), QStringList{"15 March 2027"});
        {
            // The day stands in the middle of its box's height.
            QApplication::processEvents();
            // processEvents first so the layout has placed the text. The centre of the text may
            // lie at most 1 px from the box's middle.
            auto* box = shown<QWidget>(p.screen, "dateBox");
            auto* day = shown<PmText>(box, "dateText");
            const qreal middle = day->mapTo(box, QPoint(0, 0)).y() + day->height() / 2.0;
            QVERIFY2(std::abs(middle - box->height() / 2.0) <= 1, qPrintable(QString::number(middle)));
        }
        QVERIFY(tap(p.screen, "saveDate"));
        QTRY_VERIFY(idle(p));
        QCOMPARE(qs(puts(server_).back().dump()), QStringLiteral(R"({"target_date":"2027-03-15"})"));
        QTRY_COMPARE(texts(p.screen, "bookedNote").size(), 1);
        QVERIFY(texts(p.screen, "bookedNote")[0].startsWith(QStringLiteral("Booked for 15 March")));
        QVERIFY(!shown<settings::SmallButton>(p.screen, "saveDate")->enabledLook());
        QVERIFY(tap(p.screen, "clearDate"));
        QVERIFY(shown<settings::SmallButton>(p.screen, "saveDate")->enabledLook());
        QVERIFY(tap(p.screen, "saveDate"));
        QTRY_VERIFY(idle(p));
        QCOMPARE(qs(puts(server_).back().dump()), QStringLiteral(R"({"target_date":null})"));
        QTRY_VERIFY(texts(p.screen, "bookedNote").isEmpty());
    }

    // The 422 fault fires once. Its message becomes the error toast and the stored exam stays tef.
    // The repeated tap then reaches the server normally and is stored.
    void aRefusedSaveKeepsTheStoredValue() {
        Page p = open();
        server_.fault("/api/me", Json{{"method", "PUT"}, {"status", 422}, {"times", 1}, {"body", Json{{"message", "exam must be \"tef\" or \"tcf\"."}}.dump()}});
        QVERIFY(tap(p.screen, "exam:tcf"));
        QTRY_VERIFY(idle(p));
        QCOMPARE(p.toast(), QStringLiteral("exam must be \"tef\" or \"tcf\"."));
        QVERIFY(p.toastIsError());
        QCOMPARE(App::I().user()->value("exam", ""), std::string("tef"));
        // The next action is accepted.
        QVERIFY(tap(p.screen, "exam:tcf"));
        QTRY_VERIFY(idle(p));
        QCOMPARE(App::I().user()->value("exam", ""), std::string("tcf"));
    }

    // Each PUT is held 300 ms, so the exam save is still running (busy() names it) when speed is
    // tapped. The voice takes 0.6 at once, but only one PUT arrives and the stored speed stays
    // 0.75.
    void aSecondActionWhileOneRunsIsRefused() {
        Page p = open();
        server_.fault("/api/me", Json{{"method", "PUT"}, {"delay_ms", 300}});
        QVERIFY(tap(p.screen, "exam:tcf"));
        QCOMPARE(p.screen->busy().value_or(QString()), QStringLiteral("exam"));
        // A speed tap meanwhile: the voice changes at once, the save is refused.
        QVERIFY(tap(p.screen, "speed:0.6"));
        QCOMPARE(Voice::I().speed(), 0.6);
        QTRY_VERIFY(idle(p));
        QTest::qWait(100);
        QCOMPARE(puts(server_).size(), size_t(1));
        QCOMPARE(speedOf(*App::I().user()), 0.75);
    }

    // An empty object with status 200, kept until clearFaults, gives an empty tutor list. The hear
    // button then keeps its generic label, and neither the tutor's subtitle nor a style text
    // appears.
    void tutorListWithoutTutors() {
        signIn(server_, kStored);
        server_.fault("/api/public/tutors", Json{{"status", 200}, {"body", "{}"}});
        Page p = openSettings();
        QTRY_VERIFY(p.screen->tutorList());
        QVERIFY(p.screen->tutorList()->empty());
        QCOMPARE(shown<settings::SmallButton>(p.screen, "hearTutor")->label(), QStringLiteral("▶ Hear your tutor"));
        QVERIFY(texts(p.screen, "sectionSubtitle").indexOf(QStringLiteral("Élise · Montréal, Québec")) < 0);
        QVERIFY(texts(p.screen, "tutorStyle").isEmpty());
        server_.clearFaults();
    }

    // The 500 fires once. Its message is shown as the tutor error, and the retry reaches the real
    // list, bringing the tutor's name into the button and subtitle.
    void tutorListFailureAndRetry() {
        signIn(server_, kStored);
        server_.fault("/api/public/tutors", Json{{"status", 500}, {"times", 1}, {"body", R"({"message":"The tutors are resting."})"}});
        Page p = openSettings();
        QTRY_COMPARE(p.screen->tutorError().value_or(QString()), QStringLiteral("The tutors are resting."));
        auto* problem = shown<PmProblem>(p.screen, "tutorProblem");
        QVERIFY(problem);
        QVERIFY(tap(problem, "retry"));
        QTRY_VERIFY(p.screen->tutorList() && !p.screen->tutorError());
        QCOMPARE(shown<settings::SmallButton>(p.screen, "hearTutor")->label(), QStringLiteral("▶ Hear Élise"));
        QVERIFY(texts(p.screen, "sectionSubtitle").contains(QStringLiteral("Élise · Montréal, Québec")));
    }

    // Only the first greeting is held 400 ms, so the second answers first. Only that one is
    // spoken, and the 500 ms wait covers the late first reply, which must be dropped.
    void onlyTheLatestGreetingIsSpoken() {
        Page p = open();
        server_.fault("/api/public/tutor-hello", Json{{"delay_ms", 400}, {"times", 1}});
        pmDetach(p.screen->hello(QStringLiteral("elise")));
        pmDetach(p.screen->hello(QStringLiteral("lefevre")));
        QTRY_COMPARE(p.speech->spoken.size(), 1);
        QTest::qWait(500);
        QCOMPARE(p.speech->spoken.size(), 1);
        QVERIFY(p.speech->spoken[0].contains(QStringLiteral("Lefèvre")));
        // After the page has gone a late greeting is dropped too.
        server_.fault("/api/public/tutor-hello", Json{{"delay_ms", 300}, {"times", 1}});
        pmDetach(p.screen->hello(QStringLiteral("elise")));
        // The page is deleted while the held greeting is in flight. The 450 ms wait outlasts its
        // 300 ms delay, and nothing more may be spoken.
        delete p.screen.data();
        QTest::qWait(450);
        QCOMPARE(p.speech->spoken.size(), 1);
    }

    // A plain day passes through. 20:00 at -05:00 is 01:00 UTC on the 16th and gives the 16th, as
    // 23:30 UTC does, while 08:00 UTC stays on the 15th. Text that is no date, null, or an empty
    // string gives an empty result.
    void dateOnly_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("day");
        QTest::newRow("a day") << R"("2027-03-15")"
                               << "2027-03-15";
        QTest::newRow("late evening UTC") << R"("2027-03-15T23:30:00Z")"
                                          << "2027-03-16";
        QTest::newRow("morning UTC") << R"("2027-03-15T08:00:00Z")"
                                     << "2027-03-15";
        QTest::newRow("evening west") << R"("2027-03-15T20:00:00-05:00")"
                                      << "2027-03-16";
        QTest::newRow("not a date") << R"("next spring")"
                                    << "";
        QTest::newRow("null") << "null"
                              << "";
        QTest::newRow("empty") << R"("")"
                               << "";
    }
    void dateOnly() {
        QFETCH(QString, value);
        QFETCH(QString, day);
        QCOMPARE(SettingsScreen::dateOnly(Json::parse(value.toStdString())), day);
    }

    // The year is left out when the day falls in the same year as the given today and written
    // otherwise. An impossible day such as 30 February gives an empty string.
    void niceDay() {
        QCOMPARE(SettingsScreen::niceDay(QStringLiteral("2027-03-15"), QDate(2027, 1, 2)), QStringLiteral("15 March"));
        QCOMPARE(SettingsScreen::niceDay(QStringLiteral("2027-03-15"), QDate(2026, 12, 31)), QStringLiteral("15 March 2027"));
        QCOMPARE(SettingsScreen::niceDay(QStringLiteral("2027-02-30"), QDate(2027, 1, 2)), QString());
    }
};

PM_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
