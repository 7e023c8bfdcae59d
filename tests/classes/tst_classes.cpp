// The class page with replies from the stand-in (real and served by its fault hook): the
// code and name fields, both teacher sentences, the class cards and student rows, the
// busy key, the delete dialog, the id as one path segment and the reloads.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/classes/classes.h"
#include "app/screens/classes/confirm.h"
#include "app/session/state.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace kit;

using onbtest::shown;
using onbtest::tap;
using onbtest::tapWhenReady;
using screentest::pushOn;
using screentest::texts;

namespace {

// Drives the class screen end to end against a local TestServer. Each test makes a fresh account
// with session(), starts the app signed in with its token, pushes a ClassScreen with open(), then
// acts through taps, keys and text and checks both the widgets and the requests the server logged.
// GETs on kPath are the page's loads; serve() can replace them with a chosen reply through the
// server's fault hook. Tests about reloads wrap the action in keeps::watch to prove widgets were
// updated in place. cleanup() drops the navigator and the faults so no test sees another's state.
const QString kPath = QStringLiteral("/api/class");

// The shown texts of that name from the top of the page down.
QStringList textsDown(QWidget* root, const QString& name) {
    QList<PmText*> shown;
    for (auto* t : root->findChildren<PmText*>(name))
        if (t->isVisible()) shown << t;
    // Sorting by each text's top edge, mapped into root's coordinates, gives reading order even
    // when cards were moved rather than rebuilt. The sort is stable, so texts on the same row keep
    // their findChildren order.
    std::stable_sort(shown.begin(), shown.end(), [root](PmText* a, PmText* b) { return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y(); });
    QStringList out;
    for (auto* t : shown) out << t->text();
    return out;
}

// Returns the visible classCard whose className reads exactly name, or null; hidden cards are
// skipped even if their title still matches.
QWidget* cardNamed(QWidget* root, const QString& name) {
    for (auto* card : root->findChildren<QWidget*>(QStringLiteral("classCard"))) {
        auto* title = card->findChild<PmText*>(QStringLiteral("className"));
        if (card->isVisible() && title && title->text() == name) return card;
    }
    return nullptr;
}

// Builds one student entry with just the fields the card-reuse test reads. The weakest key is
// always written, with the given text or the default.
Json student(const char* name, int week, int basics, const char* weakest = "") {
    Json s = Json::object();
    s["name"] = name;
    s["week"] = week;
    s["basics"] = basics;
    s["weakest"] = weakest;
    return s;
}

// Builds one class entry. An empty id leaves the id key out altogether, which is how a class
// without an id is made.
Json taught(const char* id, const char* name, const char* code, Json students = Json::array()) {
    Json c = Json::object();
    if (*id) c["id"] = id;
    c["name"] = name;
    c["code"] = code;
    c["students"] = std::move(students);
    return c;
}

}  // namespace

// One server lives for the whole run, while nav_ is rebuilt for each test. screen_ is a QPointer,
// so it turns null once the navigator destroys the screen; body() and the closed-page test rely on
// that.
class TestClasses : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<Navigator> nav_;
    QPointer<ClassScreen> screen_;

    // Destroys any open page and resets the server before making the account, so each test starts
    // from empty server state. With an email the account also gets a password and is a saved
    // account instead of a guest. The token is put in the fake store before App::I().start() runs
    // to completion, so the app comes up signed in. The token is returned for direct server calls.
    QString session(Json user = Json::object(), bool guest = true, const QString& email = {}) {
        nav_.reset();
        server_.reset();
        Json spec{{"user", std::move(user)}, {"guest", guest}};
        if (!email.isEmpty()) {
            spec["email"] = ss(email);
            spec["password"] = "motdepasse";
        }
        const Json made = server_.makeAccount(spec);
        harness::installFakes();
        harness::store()->values.insert(QStringLiteral("token"), str(made["token"]));
        Api::I().setBase(server_.origin());
        harness::run(App::I().start());
        return str(made["token"]);
    }
    // Every GET on kPath answers 200 with this JSON until the faults are cleared, so the page
    // renders a chosen reply instead of the server's own data.
    void serve(const Json& reply) { server_.fault(kPath, Json{{"method", "GET"}, {"status", 200}, {"body", reply.dump()}}); }
    // Null while the screen is gone or its body is not shown yet.
    ClassBody* body() { return screen_ ? shown<ClassBody>(screen_) : nullptr; }
    // Pushes a new ClassScreen on a fresh 460-pixel-wide navigator and waits up to five seconds
    // for its body. The log is cleared after that first load, so loads() counts only the reloads
    // an action causes. Returns null if the body never appeared.
    ClassBody* open(int height = 1600) {
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->resize(460, height);
        nav_->show();
        screen_ = new ClassScreen;
        pmDetach(pushOn(nav_.get(), screen_));
        (void)QTest::qWaitFor([&] { return body() != nullptr; }, 5000);
        server_.clearLog();
        return body();
    }
    // Counts GETs on kPath since the last clearLog; after open() this is the number of reloads.
    int loads() { return int(server_.requests(kPath, "GET").size()); }
    // A missing button counts as disabled; otherwise the button's look decides.
    bool enabled(const QString& name) {
        auto* b = shown<PmButton>(body(), name);
        return b && b->enabledLook();
    }
    QString toast() { return onbtest::toastText(nav_.get()); }

    // A teacher of three classes, on a page short enough to scroll; with joined, in the demo class.
    ClassBody* teacherPage(bool joined) {
        // A saved account may teach, so each creation must answer 201. Any failed setup call
        // returns null, which the caller's QVERIFY reports.
        const QString token = session(Json::object(), false, QStringLiteral("prof@example.test"));
        for (const char* name : {"Lundi", "Mardi", "Mercredi"}) {
            if (server_.call("POST", kPath, Json{{"name", name}}, token).status != 201) return nullptr;
        }
        if (joined && server_.call("POST", "/api/class/join", Json{{"code", "MTL4RB"}}, token).status != 200) return nullptr;
        ClassBody* b = open(720);
        if (!b) return nullptr;
        // Key events only reach widgets in the active window, so the keyboard case needs the
        // navigator made active first.
        QApplication::setActiveWindow(nav_.get());
        (void)QTest::qWaitFor([&] { return !nav_->arriving(screen_); }, 3000);  // keys press nothing on a page still coming in
        return b;
    }
    static QScrollArea* scrollOf(QWidget* b) { return b ? b->findChild<QScrollArea*>() : nullptr; }
    // Scrolled halfway down, the first code pill in view takes the focus.
    static GmChip* scrollAndFocus(ClassBody* b, int* scrolled) {
        QScrollArea* scroll = scrollOf(b);
        // Gives up after three seconds unless the content scrolls by more than 200 pixels. A
        // smaller range would make the halfway scroll too small to tell a kept position from a
        // reset one.
        if (!scroll || !QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 200; }, 3000)) return nullptr;
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        *scrolled = scroll->verticalScrollBar()->value();
        for (auto* pill : b->findChildren<GmChip*>(QStringLiteral("codePill"))) {
            const QPoint at = pill->mapTo(scroll->viewport(), QPoint(0, 0));
            // Only a pill wholly inside the viewport qualifies, so focusing it cannot make the
            // scroll area move. Returns null if no pill is fully in view or the focus fails.
            if (at.y() >= 0 && at.y() + pill->height() <= scroll->viewport()->height()) return keeps::focus(pill) ? pill : nullptr;
        }
        return nullptr;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // Runs after every test. It drops the page and any served reply or delay so they cannot reach
    // the next test; session() resets the rest.
    void cleanup() {
        nav_.reset();
        server_.clearFaults();
    }

    // Typed letters come out upper-case. Join is enabled only at six characters, and a seventh key
    // is refused. A space and five letters set directly leave join disabled.
    void theCodeFieldTakesSixCapitals() {
        session();
        ClassBody* b = open();
        QVERIFY(b);
        QLineEdit* code = b->codeField();
        code->setFocus();
        QTest::keyClicks(code, QStringLiteral("k7m2q"));
        QCOMPARE(code->text(), QStringLiteral("K7M2Q"));
        QVERIFY(!enabled("joinClass"));
        QTest::keyClicks(code, QStringLiteral("x"));
        QCOMPARE(code->text(), QStringLiteral("K7M2QX"));
        QVERIFY(enabled("joinClass"));
        QTest::keyClicks(code, QStringLiteral("z"));
        QCOMPARE(code->text(), QStringLiteral("K7M2QX"));
        code->setText(QStringLiteral(" K7M2Q"));
        QVERIFY(!enabled("joinClass"));
    }

    // A code pasted or typed with spaces keeps all six of its letters: the spaces go before
    // the six are counted. A full field takes no more, wherever the cursor is.
    void aPastedCodeKeepsItsLetters_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("cursorAfter");
        QTest::newRow("a leading space") << "" << 0 << " K7M2QX"
                                         << "K7M2QX" << 6;
        QTest::newRow("spaces around and inside") << "" << 0 << "  k7m 2qx \t"
                                                  << "K7M2QX" << 6;
        QTest::newRow("too long") << "" << 0 << "K7M2QXYZ"
                                  << "K7M2QX" << 6;
        // A full field refuses the paste, and the cursor stays where it was, at 2.
        QTest::newRow("into a full field") << "K7M2QX" << 2 << "AB"
                                           << "K7M2QX" << 2;
        QTest::newRow("the rest of a code") << "K7" << 2 << " M2QX"
                                            << "K7M2QX" << 6;
        // Pasting "m 2" at position 2 of K7QX drops the space and upper-cases m, giving K7M2QX.
        // The cursor lands after the two inserted letters, at 4.
        QTest::newRow("in the middle") << "K7QX" << 2 << "m 2"
                                       << "K7M2QX" << 4;
    }
    void aPastedCodeKeepsItsLetters() {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(int, cursorAfter);
        session();
        ClassBody* b = open();
        QVERIFY(b);
        QLineEdit* code = b->codeField();
        code->setText(before);
        code->setCursorPosition(cursor);
        code->insert(pasted);  // what a paste does
        QCOMPARE(code->text(), shown);
        QCOMPARE(code->cursorPosition(), cursorAfter);
        QVERIFY(enabled("joinClass"));
        QVERIFY(tap(b, "joinClass"));
        QTRY_VERIFY(!server_.requests("/api/class/join", "POST").empty());
        // Whichever way the field was filled, the join request carries exactly the six cleaned
        // letters.
        QCOMPARE(server_.requests("/api/class/join", "POST")[0]["body"], Json({{"code", "K7M2QX"}}));
    }

    void joiningTheDemoClass() {
        session();
        ClassBody* b = open();
        b->codeField()->setText(QStringLiteral("MTL4RB"));
        QVERIFY(tap(b, "joinClass"));
        QVERIFY(!tap(b, "joinClass"));  // a second tap while it runs sends nothing
        // A successful join is followed by exactly one reload and one join request; only then are
        // the toast and the joined view checked.
        QTRY_COMPARE(loads(), 1);
        QCOMPARE(server_.requests("/api/class/join", "POST").size(), size_t(1));
        QCOMPARE(server_.requests("/api/class/join", "POST")[0]["body"], Json({{"code", "MTL4RB"}}));
        QCOMPARE(toast(), QStringLiteral("Welcome to the class ✓"));
        QTRY_VERIFY(body() && shown<QWidget>(body(), "leaveClass"));
        QCOMPARE(texts(body(), "joinedName"), QStringList{"Français 2 · Tuesday evening"});
        QVERIFY(texts(body(), "joinedTeacher").value(0).startsWith(QStringLiteral("Teacher: Camille. Your teacher can see")));
        server_.clearLog();
        QVERIFY(tap(body(), "leaveClass"));
        QTRY_COMPARE(loads(), 1);
        // Leaving posts an empty JSON object and is followed by one reload, after which the code
        // field is back.
        QCOMPARE(server_.requests("/api/class/leave", "POST")[0]["body"], Json::object());
        QCOMPARE(toast(), QStringLiteral("You left the class"));
        QTRY_VERIFY(body() && shown<QWidget>(body(), "codeField"));
    }

    // The server refuses an unknown code. Its message is shown as an error toast, the page does
    // not reload, the code stays in the field to be corrected, and join is enabled again once busy
    // clears.
    void aRefusedJoinKeepsTheCode() {
        session();
        ClassBody* b = open();
        b->codeField()->setText(QStringLiteral("QQQQQQ"));
        QVERIFY(tap(b, "joinClass"));
        QTRY_VERIFY(b->busy().isEmpty());
        QCOMPARE(toast(), QStringLiteral("No class has this code. Check it with your teacher."));
        QVERIFY(onbtest::toastIsError(nav_.get()));
        QCOMPARE(b->codeField()->text(), QStringLiteral("QQQQQQ"));
        QCOMPARE(loads(), 0);
        QVERIFY(enabled("joinClass"));
    }

    // The reply's can_teach is false in one row and the string "yes" in the other. Both show the
    // save-your-account sentence, so only the guest row differs, by its guest clause.
    void teacherSentences_data() {
        QTest::addColumn<bool>("guest");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("guest") << true << R"({"can_teach":false})"
                               << "To create a class, first save your account with an email in Settings (you are using a guest account).";
        QTest::newRow("e-mail, told no") << false << R"({"can_teach":"yes"})"
                                         << "To create a class, first save your account with an email in Settings.";
    }
    void teacherSentences() {
        QFETCH(bool, guest);
        QFETCH(QString, reply);
        QFETCH(QString, sentence);
        session(Json::object(), guest, guest ? QString() : QStringLiteral("t@example.test"));
        serve(Json::parse(reply.toStdString()));
        ClassBody* b = open();
        QCOMPARE(texts(b, "teachNote"), QStringList{sentence});
        // In neither case is a create button offered.
        QVERIFY(!shown<QWidget>(b, "createClass"));
    }

    void creatingAClass() {
        session(Json::object(), false, QStringLiteral("prof@example.test"));
        ClassBody* b = open();
        QLineEdit* name = b->nameField();
        QVERIFY(name);
        // " A " trims to one letter, so create stays disabled. " A2 " trims to two letters,
        // enabling it, and the trimmed name is what gets posted.
        name->setText(QStringLiteral(" A "));
        QVERIFY(!enabled("createClass"));
        name->setText(QStringLiteral(" A2 "));
        QVERIFY(enabled("createClass"));
        QVERIFY(tap(b, "createClass"));
        QTRY_COMPARE(loads(), 1);
        QCOMPARE(server_.requests("/api/class", "POST")[0]["body"], Json({{"name", "A2"}}));
        QCOMPARE(toast(), QStringLiteral("Class created ✓"));
        QTRY_VERIFY(body() && shown<QWidget>(body(), "classCard"));
        QCOMPARE(texts(body(), "className"), QStringList{"A2"});
        QCOMPARE(texts(body(), "studentsLine"), QStringList{"0 students · 0 active this week"});
        const QString code = shown<GmChip>(body(), "codePill")->text();  // the copy mark is drawn, not a character
        QCOMPARE(code.size(), 6);
        // The empty-class hint ends with the same code as the pill, so the two must agree.
        QVERIFY(texts(body(), "noStudents").value(0).endsWith(QStringLiteral("type the code ") + code + QStringLiteral(".")));
        QVERIFY(tap(body(), "codePill"));
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
        QCOMPARE(toast(), QStringLiteral("Code copied ✓"));
        QCOMPARE(body()->nameField()->text(), QString());  // the form starts afresh after the reload
    }

    void classCardsAndStudents() {
        session();
        Json reply = Json::parse(R"({"can_teach":true,"classes":[
            {"id":"c1","code":"ABC234","name":"Soir","students":[
                {"name":"Priya","level":"A2","streak":6,"week":1,"last_day":"yesterday","percent":64.6,"target":"9","basics":3,
                 "lessons":4,"missions":1,"spoken_minutes":20,"weakest":"Listening"}]},
            {"code":"XYZ789","name":"Matin","students":[{"week":0},{"week":"2","percent":"x"}]}]})");
        serve(reply);
        ClassBody* b = open();
        // Active this week means a week count above zero. In the second class, week 0 and week "2"
        // give one active student, so a string count is read as a number.
        QCOMPARE(texts(b, "studentsLine"), (QStringList{"1 student · 1 active this week", "2 students · 1 active this week"}));
        // A student without a name is shown as Learner.
        QCOMPARE(texts(b, "studentName"), (QStringList{"Priya", "Learner", "Learner"}));
        QCOMPARE(texts(b, "studentWeek"), (QStringList{"1 activity this week", "0 activities this week", "2 activities this week"}));
        const auto weeks = b->findChildren<PmText*>("studentWeek");
        // A week above zero is drawn deep green; a week of zero is drawn red.
        QCOMPARE(weeks[0]->style().color, Pm::deepGreen);
        QCOMPARE(weeks[1]->style().color, Pm::red);
        QCOMPARE(texts(b, "studentSeen"), (QStringList{" · last seen yesterday", " · last seen never", " · last seen never"}));
        // 64.6 rounds to 65% of the given target 9. A missing or non-numeric percent shows 0%, and
        // a missing target falls back to NCLC 7.
        QCOMPARE(texts(b, "studentPercent"), (QStringList{"65% of NCLC 9", "0% of NCLC 7", "0% of NCLC 7"}));
        QCOMPARE(b->findChildren<GmChip*>("studentWeakest").size(), 1);
        QCOMPARE(b->findChildren<GmChip*>("studentWeakest")[0]->text(), QStringLiteral("Weakest: Listening"));
        // The class without an id offers no deletion.
        int deletions = 0;
        for (auto* chip : b->findChildren<GmChip*>("deleteClass")) deletions += chip->isVisible() ? 1 : 0;
        QCOMPARE(deletions, 1);
    }

    void theDeleteDialog() {
        session();
        // The id "a/b" holds a slash, so the test can see how it is placed in the delete path.
        serve(Json::parse(R"({"can_teach":true,"classes":[{"id":"a/b","code":"ABC234","name":"Soir"}]})"));
        ClassBody* b = open();
        // Keep it, then a dismissal: nothing is deleted.
        QVERIFY(tap(b, "deleteClass"));
        QTRY_VERIFY(shown<ConfirmDelete>(nav_.get()));
        QCOMPARE(texts(shown<ConfirmDelete>(nav_.get()), "confirmTitle"), QStringList{"Delete Soir?"});
        QVERIFY(tapWhenReady(nav_.get(), "keepClass"));
        QTRY_VERIFY(!shown<ConfirmDelete>(nav_.get()));
        QVERIFY(tap(b, "deleteClass"));
        QTRY_VERIFY(shown<ConfirmDelete>(nav_.get()));
        QVERIFY(nav_->handleBack());
        QTRY_VERIFY(!shown<ConfirmDelete>(nav_.get()));
        // The short wait lets any request sent late reach the log before the check.
        QTest::qWait(50);
        // The slash is percent-encoded, so the id stays one path segment. Nothing logged there
        // means both Keep and Back cancelled.
        QVERIFY(server_.requests("/api/class/a%2Fb").empty());
        QCOMPARE(loads(), 0);
        // Delete: one request, the id as one segment, then a reload.
        server_.fault("/api/class/a%2Fb", Json{{"method", "DELETE"}, {"status", 204}, {"body", ""}, {"content_type", ""}});
        QVERIFY(tap(b, "deleteClass"));
        QTRY_VERIFY(shown<ConfirmDelete>(nav_.get()));
        QVERIFY(tapWhenReady(nav_.get(), "confirmDelete"));
        QTRY_COMPARE(loads(), 1);
        const auto dels = server_.requests("/api/class/a%2Fb", "DELETE");
        QCOMPARE(dels.size(), size_t(1));
        QCOMPARE(toast(), QStringLiteral("Class deleted"));
    }

    void oneActionAtATime() {
        session(Json::object(), false, QStringLiteral("prof@example.test"));
        // The join reply is held 300 ms once, so the page is still busy with the join when
        // create() is called directly.
        server_.fault("/api/class/join", Json{{"method", "POST"}, {"delay_ms", 300}, {"times", 1}});
        ClassBody* b = open();
        b->codeField()->setText(QStringLiteral("MTL4RB"));
        b->nameField()->setText(QStringLiteral("Soir"));
        QVERIFY(tap(b, "joinClass"));
        // busy() names the running action. While it is set, create() sends nothing, and only the
        // join's reload happens.
        QCOMPARE(b->busy(), QStringLiteral("join"));
        b->create();
        QTRY_COMPARE(loads(), 1);
        QVERIFY(server_.requests("/api/class", "POST").empty());
    }

    // An action that keeps the page's shape shows the new reply on the widgets that are
    // there: none is destroyed, the focused control keeps the focus and the page stays
    // scrolled where it was.
    void anActionKeepsThePage_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("keys");  // pressed on its own focused button, at the top of the page
        QTest::newRow("join") << "join" << false;
        QTest::newRow("leave") << "leave" << false;
        QTest::newRow("create") << "create" << false;
        // Space on the focused create button, with the page left at the top.
        QTest::newRow("create from the keyboard") << "create" << true;
        QTest::newRow("reload, the same classes") << "reload" << false;
    }
    void anActionKeepsThePage() {
        QFETCH(QString, action);
        QFETCH(bool, keys);
        // Only the leave row needs the account to be in a class already.
        ClassBody* b = teacherPage(action == "leave");
        QVERIFY(b);
        // The reload row has no button of its own. It uses createClass only to compute this name
        // and reloads the frame instead.
        const QString button = action == "join" ? "joinClass" : action == "leave" ? "leaveClass" : "createClass";
        if (action == "join") b->codeField()->setText(QStringLiteral("MTL4RB"));
        if (action == "create") b->nameField()->setText(QStringLiteral("Jeudi"));
        int y = 0;
        QPointer<QWidget> focused;
        if (keys) QVERIFY(keeps::focus(focused = shown<PmButton>(b, button)));
        else focused = scrollAndFocus(b, &y);
        QVERIFY(focused);
        // Keyboard rows stay at y 0. Mouse rows must have scrolled, or the scroll check below
        // would prove nothing.
        QCOMPARE(y > 0, !keys);
        // Runs the action and waits until one reload has come back with nothing busy. The focus
        // ring is the one widget allowed to be destroyed.
        const keeps::Report r = keeps::watch(
            screen_,
            [&] {
                if (action == "reload") screen_->frame()->reload();
                else if (keys) QTest::keyClick(focused, Qt::Key_Space);
                else QVERIFY(tap(b, button));
            },
            [&] { return loads() == 1 && body() && body()->busy().isEmpty(); }, {.mayGo = {"pmFocusRing"}});  // a ring lives while its control has the focus
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(body(), b);
        QCOMPARE(QApplication::focusWidget(), focused.data());
        QCOMPARE(scrollOf(b)->verticalScrollBar()->value(), y);
        // Joining swaps the code field for the leave button. Every other action ends with the code
        // field shown, including leave.
        QCOMPARE(shown<QWidget>(b, "leaveClass") != nullptr, action == "join");
        QCOMPARE(shown<QWidget>(b, "codeField") != nullptr, action != "join");
        const QStringList names{"Lundi", "Mardi", "Mercredi"};
        // A created class is listed after the three that were there.
        QCOMPARE(texts(b, "className"), action == "create" ? names + QStringList{"Jeudi"} : names);
        QCOMPARE(b->nameField()->text(), QString());  // the form starts afresh after an action
        QVERIFY(!enabled("createClass"));
    }

    // Deleting a class takes its card away and nothing else.
    void deletingAClassTakesOnlyItsCard() {
        ClassBody* b = teacherPage(false);
        QVERIFY(b);
        int y = 0;
        QPointer<GmChip> pill = scrollAndFocus(b, &y);
        QVERIFY(pill);
        const auto cards = b->findChildren<QWidget*>(QStringLiteral("classCard"));
        QCOMPARE(cards.size(), 3);
        // The card deleted is one that does not hold the focused pill: the first card, or the last
        // when the first has it. That way the focus has a reason to survive.
        QPointer<QWidget> gone = cards[0]->isAncestorOf(pill) ? cards[2] : cards[0];
        const QString goneName = gone->findChild<PmText*>(QStringLiteral("className"))->text();
        // The card and what it holds (its shadow, which lies beside it, goes with it).
        const int inside = int(gone->findChildren<QWidget*>().size()) + 1;
        const keeps::Report r = keeps::watch(
            screen_,
            [&] {
                QVERIFY(tap(gone, "deleteClass"));
                QVERIFY(tapWhenReady(nav_.get(), "confirmDelete"));
            },
            [&] { return loads() == 1 && body() && body()->busy().isEmpty() && !shown<ConfirmDelete>(nav_.get()); }, {.mayGo = {"pmFocusRing"}});
        QVERIFY(!gone);
        // Exactly the card, what it holds and its shadow are destroyed, and nothing new is built.
        QCOMPARE(r.destroyed, inside);
        QCOMPARE(r.created, 0);
        QVERIFY2(r.focusKept, qPrintable(r.describe()));
        // Any scroll movement listed in the report fails the test.
        QVERIFY2(r.scrollMoved.isEmpty(), qPrintable(r.describe()));
        QCOMPARE(body(), b);
        QVERIFY(!texts(b, "className").contains(goneName));
        QCOMPARE(texts(b, "className").size(), 2);
    }

    // A reply with the classes in another order, one gone and one new: the classes that
    // stayed keep their cards, in the new order, showing their new names and students.
    void cardsAreKeptByTheClassId() {
        session();
        Json before = Json::object();
        before["can_teach"] = true;
        before["classes"] = Json::array({taught("c1", "Soir", "AAA222", Json::array({student("Priya", 1, 3, "Listening")})), taught("c2", "Matin", "BBB333"),
                                         taught("c3", "Midi", "CCC444"), taught("", "Sans id", "DDD555")});
        serve(before);
        QPointer<ClassBody> b = open();
        QVERIFY(b);
        QCOMPARE(textsDown(b, "className"), (QStringList{"Soir", "Matin", "Midi", "Sans id"}));
        QPointer<QWidget> soir = cardNamed(b, "Soir"), matin = cardNamed(b, "Matin"), midi = cardNamed(b, "Midi"), noId = cardNamed(b, "Sans id");
        QVERIFY(soir && matin && midi && noId);
        QPointer<QWidget> priya = soir->findChild<QWidget*>(QStringLiteral("studentRow"));
        QVERIFY(priya);
        Json after = Json::object();
        after["can_teach"] = true;
        after["classes"] = Json::array({taught("c3", "Midi", "CCC444", Json::array({student("Ana", 0, 1)})),
                                        taught("c1", "Soir B", "AAA222", Json::array({student("Priya", 0, 4), student("Omar", 2, 0)})), taught("c4", "Nuit", "EEE666"),
                                        taught("", "Sans id", "DDD555")});
        // The first reply's fault is dropped before the new one is served, so the reload receives
        // the after data.
        server_.clearFaults();
        serve(after);
        screen_->frame()->reload();
        QTRY_VERIFY(body() && textsDown(body(), "className") == (QStringList{"Midi", "Soir B", "Nuit", "Sans id"}));
        // The same widgets answer to the new names and order. c2 is absent, so the Matin card was
        // destroyed, and the class without an id keeps its card.
        QCOMPARE(body(), b.data());
        QVERIFY(!matin);
        QCOMPARE(cardNamed(b, "Midi"), midi.data());
        QCOMPARE(cardNamed(b, "Soir B"), soir.data());
        QCOMPARE(cardNamed(b, "Sans id"), noId.data());
        // The Priya row is reused within the renamed card rather than rebuilt.
        QCOMPARE(soir->findChildren<QWidget*>(QStringLiteral("studentRow")).value(0), priya.data());
        QCOMPARE(textsDown(b, "studentName"), (QStringList{"Ana", "Priya", "Omar"}));
        QCOMPARE(textsDown(b, "studentWeek"), (QStringList{"0 activities this week", "0 activities this week", "2 activities this week"}));
        QCOMPARE(textsDown(b, "studentsLine"),
                 (QStringList{"1 student · 0 active this week", "2 students · 1 active this week", "0 students · 0 active this week", "0 students · 0 active this week"}));
        QCOMPARE(textsDown(b, "noStudents").size(), 2);  // Nuit and the class without an id
        QStringList chips;
        for (auto* c : priya->findChildren<GmChip*>())
            if (c->isVisible()) chips << c->text();
        // The reused row now shows Basics 4 from the new reply, and the old Basics 3 chip text is
        // gone.
        QVERIFY2(chips.contains("Basics 4") && !chips.contains("Basics 3"), qPrintable(chips.join(", ")));
        // The new entry has no weakest skill, so the weakest chip is absent or hidden.
        QVERIFY(!priya->findChild<GmChip*>(QStringLiteral("studentWeakest")) || !priya->findChild<GmChip*>(QStringLiteral("studentWeakest"))->isVisible());
        // A class without an id still offers no delete chip after the reload.
        QCOMPARE(noId->findChild<GmChip*>(QStringLiteral("deleteClass"))->isVisible(), false);
    }

    void aReplyAfterThePageClosedIsIgnored() {
        session();
        // The reply is held well past the page's close, even on a busy machine, then waited out.
        server_.fault("/api/class/join", Json{{"method", "POST"}, {"delay_ms", 1500}, {"times", 1}});
        ClassBody* b = open();
        b->codeField()->setText(QStringLiteral("MTL4RB"));
        QVERIFY(tap(b, "joinClass"));
        // The page is closed while the join reply is still held.
        nav_->pop();
        QTRY_VERIFY(!screen_);
        // 1800 ms outlasts the 1500 ms hold by 300 ms. No GET afterwards means the late reply
        // caused no reload.
        QTest::qWait(1800);
        QCOMPARE(loads(), 0);
    }
};

PM_TEST_MAIN(TestClasses)
#include "tst_classes.moc"
