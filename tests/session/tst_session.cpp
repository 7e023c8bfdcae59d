// The session: restoring or creating the account, refreshing, updating, signing out.

#include "app/base/api.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"

#include <QSignalSpy>
#include <QTest>

using harness::run;

// Every test starts from init(), which empties the server, reinstalls the fakes, points Api at
// this run's server and clears the user record, so no test sees an account or token left by an
// earlier one.
class TestSession : public QObject {
    Q_OBJECT
    TestServer server_;

    // An absent "token" entry reads as an empty string, which the tests take to mean that no token
    // is stored.
    QString storedToken() { return harness::store()->values.value("token").toString(); }
    void storeToken(const QString& t) { harness::store()->values.insert("token", t); }

    // Runs the task to its end and returns the exception of type E it threw, or nullopt when it
    // finished normally; an exception of any other type still escapes and fails the test.
    template <class E>
    std::optional<E> failure(QCoro::Task<void>&& task) {
        try {
            run(std::move(task));
        } catch (const E& e) {
            return e;
        }
        return std::nullopt;
    }

private slots:
    // The server is started once for the whole run; if it cannot start, every test fails here.
    void initTestCase() { QVERIFY(server_.start()); }

    // The server is reset before the fakes are installed, and the base is set again because some
    // tests point Api at an unreachable port.
    void init() {
        server_.reset();
        harness::installFakes();
        Api::I().setBase(server_.origin());
        // An empty record clears the previous test's user, so onboarded, lang and speed fall back
        // to their defaults.
        App::I().setUser(Json::object());
    }

    // With no stored token, start creates a guest and does not ask /api/me; the new token goes to
    // both the store and Api, and changed fires exactly once.
    void firstLaunchCreatesGuest() {
        QSignalSpy changed(&App::I(), &App::changed);
        run(App::I().start());
        QCOMPARE(server_.requests("/api/auth/guest", "POST").size(), size_t(1));
        QVERIFY(server_.requests("/api/me").empty());
        QVERIFY(!storedToken().isEmpty());
        QCOMPARE(Api::I().token().value_or(QString()), storedToken());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!App::I().onboarded());
    }

    // A stored token that the server does not accept costs one /api/me call, and then one guest is
    // created whose token replaces it.
    void rejectedTokenIsReplaced() {
        storeToken("stale-token");
        run(App::I().start());
        QCOMPARE(server_.requests("/api/me").size(), size_t(1));
        QCOMPARE(server_.requests("/api/auth/guest").size(), size_t(1));
        QVERIFY(storedToken() != "stale-token");
    }

    // The account is made on the server with onboarded, a speed of 1 and a language; start reads
    // that record into App and Voice without creating a guest.
    void returningLearner() {
        const Json acc = server_.account({{"name", "Amina"}, {"onboarded", true}, {"speed", 1}, {"lang", "fr"}});
        storeToken(qs(acc["token"]));
        run(App::I().start());
        QVERIFY(App::I().onboarded());
        QCOMPARE(App::I().lang(), QStringLiteral("fr"));
        QCOMPARE(Voice::I().speed(), 1.0);
        QVERIFY(server_.requests("/api/auth/guest").empty());
    }

    // Port 1 has nothing listening, so no HTTP answer comes: status 0 marks a network failure, and
    // the token is kept for a later retry.
    void serverDownKeepsToken() {
        storeToken("kept-token");
        Api::I().setBase(QStringLiteral("http://127.0.0.1:1"));
        const auto e = failure<ApiError>(App::I().start());
        QVERIFY(e);
        QCOMPARE(e->status, 0);
        QCOMPARE(storedToken(), QStringLiteral("kept-token"));
    }

    // A 500 with an HTML body counts as a server error, not as a rejected token, so no guest is
    // created and the stored token stays.
    void serverErrorCreatesNoGuest() {
        storeToken("some-token");
        server_.fault("/api/me", {{"status", 500}, {"body", "<html>down</html>"}, {"content_type", "text/html"}});
        const auto e = failure<ApiError>(App::I().start());
        QVERIFY(e);
        QCOMPARE(e->status, 500);
        QVERIFY(server_.requests("/api/auth/guest").empty());
        QCOMPARE(storedToken(), QStringLiteral("some-token"));
    }

    // A guest reply with no token is refused as a malformed reply before anything is stored: the
    // key is absent and the write counter stays at 0.
    void guestWithoutTokenFails() {
        server_.fault("/api/auth/guest", {{"status", 200}, {"body", R"({"user":{"name":"Learner"}})"}});
        QVERIFY(failure<ReplyShapeError>(App::I().start()));
        QVERIFY(!harness::store()->values.contains("token"));
        QCOMPARE(harness::store()->writes, 0);
    }

    // Defaults are speed 0.75, lang "en" and onboarded false. A speed given as the text "0.9" is
    // read as 0.9, but "fast" and null fall back; onboarded must be the JSON true, so the text
    // "true" gives false, and a null lang gives "en".
    void recordReadings_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("onboarded");
        QTest::newRow("empty") << "{}" << 0.75 << "en" << false;
        QTest::newRow("speed 1") << R"({"speed":1})" << 1.0 << "en" << false;
        QTest::newRow("speed null") << R"({"speed":null})" << 0.75 << "en" << false;
        QTest::newRow("speed as text") << R"({"speed":"0.9"})" << 0.9 << "en" << false;
        QTest::newRow("speed not a number") << R"({"speed":"fast"})" << 0.75 << "en" << false;
        QTest::newRow("onboarded as text") << R"({"onboarded":"true","lang":"es"})" << 0.75 << "es" << false;
        QTest::newRow("onboarded") << R"({"onboarded":true,"lang":null})" << 0.75 << "en" << true;
    }
    // setUser applies the record at once, with no network, so Voice and App can be read straight
    // after it.
    void recordReadings() {
        QFETCH(QString, record);
        QFETCH(double, speed);
        QFETCH(QString, lang);
        QFETCH(bool, onboarded);
        App::I().setUser(Json::parse(record.toStdString()));
        QCOMPARE(Voice::I().speed(), speed);
        QCOMPARE(App::I().lang(), lang);
        QCOMPARE(App::I().onboarded(), onboarded);
    }

    // What a new record says it changed, member by member.
    void recordDifferences_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("what");
        using C = App::Change;
        // Each row changes one or two members of this base. streak maps to Streak, xp and a
        // removed name to User, speed and an added target_nclc to Settings, a new id to All, and
        // no earlier record to All. The flags combine, as in "streak and xp" giving Streak | User.
        const char* base = R"({"id":"u1","name":"Léa","streak":3,"lang":"en","speed":0.75,"xp":10})";
        QTest::newRow("same") << base << base << int(C::None);
        QTest::newRow("streak") << base << R"({"id":"u1","name":"Léa","streak":4,"lang":"en","speed":0.75,"xp":10})" << int(C::Streak);
        QTest::newRow("streak and xp") << base << R"({"id":"u1","name":"Léa","streak":4,"lang":"en","speed":0.75,"xp":30})" << int(C::Streak | C::User);
        QTest::newRow("speed") << base << R"({"id":"u1","name":"Léa","streak":3,"lang":"en","speed":1,"xp":10})" << int(C::Settings);
        QTest::newRow("goal added") << base << R"({"id":"u1","name":"Léa","streak":3,"lang":"en","speed":0.75,"xp":10,"target_nclc":8})" << int(C::Settings);
        QTest::newRow("name removed") << base << R"({"id":"u1","streak":3,"lang":"en","speed":0.75,"xp":10})" << int(C::User);
        QTest::newRow("another account") << base << R"({"id":"u2","name":"Léa","streak":3,"lang":"en","speed":0.75,"xp":10})" << int(C::All);
        QTest::newRow("first record") << "" << base << int(C::All);
    }
    void recordDifferences() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, what);
        // An empty "before" string stands for no earlier record and becomes nullopt.
        const std::optional<Json> old = before.isEmpty() ? std::nullopt : std::optional(Json::parse(before.toStdString()));
        QCOMPARE(int(App::difference(old, Json::parse(after.toStdString()))), what);
    }

    // A refresh tells what it brought: a new streak alone is the streak; a plan that moved
    // is the plan; a screen's connection without an argument still hears every change.
    void refreshSaysWhatChanged() {
        // The first refresh loads home; the spy is made only after it, so the counts below start
        // from the third refresh.
        run(App::I().start());
        run(App::I().refresh());
        QSignalSpy changed(&App::I(), &App::changed);
        int heard = 0;
        // A lambda that takes no argument also connects to changed, and it is called on each
        // emission.
        const auto plain = connect(&App::I(), &App::changed, this, [&heard] { ++heard; });
        run(App::I().refresh());
        QCOMPARE(changed.count(), 1);
        // A refresh that brings nothing new still emits changed once, carrying None.
        QCOMPARE(changed[0][0].value<App::Changes>(), App::Changes(App::Change::None));

        // The home reply is copied with the streak raised by one and served for /api/home until
        // the faults are cleared, so the next refresh differs only in the streak.
        Json home = *App::I().home();
        home["user"]["streak"] = asWhole(field(home["user"], "streak")) + 1;
        server_.fault("/api/home", {{"status", 200}, {"body", home.dump()}});
        run(App::I().refresh());
        QCOMPARE(changed[1][0].value<App::Changes>(), App::Changes(App::Change::Streak));

        // The streak stays at its raised value and only the steps differ this time. The old fault
        // is cleared first so /api/home answers with this new body, and the change is reported as
        // Plan alone.
        home["steps"] = Json::array({Json{{"id", "s1"}, {"title", "Au café"}, {"done", true}}});
        server_.clearFaults();
        server_.fault("/api/home", {{"status", 200}, {"body", home.dump()}});
        run(App::I().refresh());
        QCOMPARE(changed[2][0].value<App::Changes>(), App::Changes(App::Change::Plan));
        // Three refreshes ran after the connection, so the lambda was called three times.
        QCOMPARE(heard, 3);
        // Disconnected before the sign-out, so the count stops at 3.
        disconnect(plain);
        server_.clearFaults();

        // After a sign-out the new account's first record changes everything.
        run(App::I().signOut());
        QCOMPARE(changed.last()[0].value<App::Changes>(), App::Changes(App::Change::All));
    }

    // A home reply without a user makes refresh throw a shape error. The home from that reply is
    // still stored, with its one step, while the user record is left as it was and no changed is
    // emitted.
    void refreshWithoutUser() {
        run(App::I().start());
        const Json before = *App::I().user();
        server_.fault("/api/home", {{"status", 200}, {"body", R"({"steps":[{"title":"x"}]})"}});
        QSignalSpy changed(&App::I(), &App::changed);
        QVERIFY(failure<ReplyShapeError>(App::I().refresh()));
        QVERIFY(App::I().home());
        QCOMPARE(field(*App::I().home(), "steps").size(), size_t(1));
        QCOMPARE(*App::I().user(), before);
        QCOMPARE(changed.count(), 0);
    }

    // The PUT body holds exactly the two members passed to update, and the reply is applied to the
    // user with one changed.
    void refreshAndUpdate() {
        run(App::I().start());
        run(App::I().refresh());
        QVERIFY(App::I().home() && field(*App::I().home(), "steps").is_array());
        Json fields = Json::object();
        fields["name"] = "Léa";
        fields["onboarded"] = true;
        QSignalSpy changed(&App::I(), &App::changed);
        run(App::I().update(fields));
        QCOMPARE(changed.count(), 1);
        QVERIFY(App::I().onboarded());
        QCOMPARE(str(field(*App::I().user(), "name")), QStringLiteral("Léa"));
        const auto put = server_.requests("/api/me", "PUT");
        QCOMPARE(put.size(), size_t(1));
        QCOMPARE(put[0]["body"].dump(), std::string(R"({"name":"Léa","onboarded":true})"));
    }

    // Sign-out creates a second guest with a new token. The onboarded state and home are cleared,
    // and one changed covers it all.
    void signOutStartsAsNewGuest() {
        run(App::I().start());
        Json fields = Json::object();
        fields["onboarded"] = true;
        run(App::I().update(fields));
        const QString first = storedToken();
        QSignalSpy changed(&App::I(), &App::changed);
        run(App::I().signOut());
        QVERIFY(!storedToken().isEmpty());
        QVERIFY(storedToken() != first);
        QVERIFY(!App::I().onboarded());
        QVERIFY(!App::I().home());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(server_.requests("/api/auth/guest").size(), size_t(2));
    }

    // A refresh of the account that left, answered after the sign-out, must not bring it back.
    void lateRefreshAfterSignOutIsDropped() {
        run(App::I().start());
        Json fields = Json::object();
        fields["onboarded"] = true;
        run(App::I().update(fields));
        // The next /api/home answer is delayed by 600 ms, once, so the refresh is still pending
        // when the sign-out runs.
        server_.fault("/api/home", Json{{"delay_ms", 600}, {"times", 1}});
        auto late = App::I().refresh();
        // The request must reach the server before the sign-out; otherwise the refresh could be
        // sent with the new account's token.
        QVERIFY(QTest::qWaitFor([&] { return !server_.requests("/api/home").empty(); }, 5000));
        run(App::I().signOut());
        // The late reply has arrived and been handled by now; onboarded and home must stay as the
        // new guest has them.
        QTRY_VERIFY_WITH_TIMEOUT(late.isReady(), 5000);
        QVERIFY(!App::I().onboarded());
        QVERIFY(!App::I().home());
    }
};

PM_TEST_MAIN(TestSession)
#include "tst_session.moc"
