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
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/onboarding_driver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <memory>

using onbtest::shown;
using onbtest::tap;
using onbtest::tapWhenReady;

namespace {

const QString kPath = QStringLiteral("/api/class");

QCoro::Task<void> pushOn(QPointer<Navigator> nav, QWidget* page) {
    if (nav) co_await nav->push(page);
}

QStringList texts(QWidget* root, const QString& name) {
    QStringList out;
    for (auto* t : root->findChildren<PmText*>(name))
        if (t->isVisible()) out << t->text();
    return out;
}

}  // namespace

class TestClasses : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<Navigator> nav_;
    QPointer<ClassScreen> screen_;

    void session(Json user = Json::object(), bool guest = true, const QString& email = {}) {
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
    }
    void serve(const Json& reply) { server_.fault(kPath, Json{{"method", "GET"}, {"status", 200}, {"body", reply.dump()}}); }
    ClassBody* body() { return screen_ ? shown<ClassBody>(screen_) : nullptr; }
    ClassBody* open() {
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->resize(460, 1600);
        nav_->show();
        screen_ = new ClassScreen;
        pmDetach(pushOn(nav_.get(), screen_));
        (void)QTest::qWaitFor([&] { return body() != nullptr; }, 5000);
        server_.clearLog();
        return body();
    }
    int loads() { return int(server_.requests(kPath, "GET").size()); }
    bool enabled(const QString& name) {
        auto* b = shown<PmButton>(body(), name);
        return b && b->enabledLook();
    }
    QString toast() { return onbtest::toastText(nav_.get()); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void cleanup() {
        nav_.reset();
        server_.clearFaults();
    }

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
        QTest::newRow("into a full field") << "K7M2QX" << 2 << "AB"
                                           << "K7M2QX" << 2;
        QTest::newRow("the rest of a code") << "K7" << 2 << " M2QX"
                                            << "K7M2QX" << 6;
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
        QCOMPARE(server_.requests("/api/class/join", "POST")[0]["body"], Json({{"code", "K7M2QX"}}));
    }

    void joiningTheDemoClass() {
        session();
        ClassBody* b = open();
        b->codeField()->setText(QStringLiteral("MTL4RB"));
        QVERIFY(tap(b, "joinClass"));
        QVERIFY(!tap(b, "joinClass"));  // a second tap while it runs sends nothing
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
        QCOMPARE(server_.requests("/api/class/leave", "POST")[0]["body"], Json::object());
        QCOMPARE(toast(), QStringLiteral("You left the class"));
        QTRY_VERIFY(body() && body()->codeField());
    }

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
        QVERIFY(!shown<QWidget>(b, "createClass"));
    }

    void creatingAClass() {
        session(Json::object(), false, QStringLiteral("prof@example.test"));
        ClassBody* b = open();
        QLineEdit* name = b->nameField();
        QVERIFY(name);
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
        QVERIFY(texts(body(), "noStudents").value(0).endsWith(QStringLiteral("type the code ") + code + QStringLiteral(".")));
        QVERIFY(tap(body(), "codePill"));
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
        QCOMPARE(toast(), QStringLiteral("Code copied ✓"));
        QCOMPARE(body()->nameField()->text(), QString());  // a new body after the reload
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
        QCOMPARE(texts(b, "studentsLine"), (QStringList{"1 student · 1 active this week", "2 students · 1 active this week"}));
        QCOMPARE(texts(b, "studentName"), (QStringList{"Priya", "Learner", "Learner"}));
        QCOMPARE(texts(b, "studentWeek"), (QStringList{"1 activity this week", "0 activities this week", "2 activities this week"}));
        const auto weeks = b->findChildren<PmText*>("studentWeek");
        QCOMPARE(weeks[0]->style().color, Pm::deepGreen);
        QCOMPARE(weeks[1]->style().color, Pm::red);
        QCOMPARE(texts(b, "studentSeen"), (QStringList{" · last seen yesterday", " · last seen never", " · last seen never"}));
        QCOMPARE(texts(b, "studentPercent"), (QStringList{"65% of NCLC 9", "0% of NCLC 7", "0% of NCLC 7"}));
        QCOMPARE(b->findChildren<GmChip*>("studentWeakest").size(), 1);
        QCOMPARE(b->findChildren<GmChip*>("studentWeakest")[0]->text(), QStringLiteral("Weakest: Listening"));
        // The class without an id offers no deletion.
        QCOMPARE(b->findChildren<GmChip*>("deleteClass").size(), 1);
    }

    void theDeleteDialog() {
        session();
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
        QTest::qWait(50);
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
        server_.fault("/api/class/join", Json{{"method", "POST"}, {"delay_ms", 300}, {"times", 1}});
        ClassBody* b = open();
        b->codeField()->setText(QStringLiteral("MTL4RB"));
        b->nameField()->setText(QStringLiteral("Soir"));
        QVERIFY(tap(b, "joinClass"));
        QCOMPARE(b->busy(), QStringLiteral("join"));
        pmDetach(b->create());
        QTRY_COMPARE(loads(), 1);
        QVERIFY(server_.requests("/api/class", "POST").empty());
    }

    void aReplyAfterThePageClosedIsIgnored() {
        session();
        // The reply is held well past the page's close, even on a busy machine, then waited out.
        server_.fault("/api/class/join", Json{{"method", "POST"}, {"delay_ms", 1500}, {"times", 1}});
        ClassBody* b = open();
        b->codeField()->setText(QStringLiteral("MTL4RB"));
        QVERIFY(tap(b, "joinClass"));
        nav_->pop();
        QTRY_VERIFY(!screen_);
        QTest::qWait(1800);
        QCOMPARE(loads(), 0);
    }
};

PM_TEST_MAIN(TestClasses)
#include "tst_classes.moc"
