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

class TestSession : public QObject {
    Q_OBJECT
    TestServer server_;

    QString storedToken() { return harness::store()->values.value("token").toString(); }
    void storeToken(const QString& t) { harness::store()->values.insert("token", t); }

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
    void initTestCase() { QVERIFY(server_.start()); }

    void init() {
        server_.reset();
        harness::installFakes();
        Api::I().setBase(server_.origin());
        App::I().setUser(Json::object());
    }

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

    void rejectedTokenIsReplaced() {
        storeToken("stale-token");
        run(App::I().start());
        QCOMPARE(server_.requests("/api/me").size(), size_t(1));
        QCOMPARE(server_.requests("/api/auth/guest").size(), size_t(1));
        QVERIFY(storedToken() != "stale-token");
    }

    void returningLearner() {
        const Json acc = server_.account({{"name", "Amina"}, {"onboarded", true}, {"speed", 1}, {"lang", "fr"}});
        storeToken(qs(acc["token"]));
        run(App::I().start());
        QVERIFY(App::I().onboarded());
        QCOMPARE(App::I().lang(), QStringLiteral("fr"));
        QCOMPARE(Voice::I().speed(), 1.0);
        QVERIFY(server_.requests("/api/auth/guest").empty());
    }

    void serverDownKeepsToken() {
        storeToken("kept-token");
        Api::I().setBase(QStringLiteral("http://127.0.0.1:1"));
        const auto e = failure<ApiError>(App::I().start());
        QVERIFY(e);
        QCOMPARE(e->status, 0);
        QCOMPARE(storedToken(), QStringLiteral("kept-token"));
    }

    void serverErrorCreatesNoGuest() {
        storeToken("some-token");
        server_.fault("/api/me", {{"status", 500}, {"body", "<html>down</html>"}, {"content_type", "text/html"}});
        const auto e = failure<ApiError>(App::I().start());
        QVERIFY(e);
        QCOMPARE(e->status, 500);
        QVERIFY(server_.requests("/api/auth/guest").empty());
        QCOMPARE(storedToken(), QStringLiteral("some-token"));
    }

    void guestWithoutTokenFails() {
        server_.fault("/api/auth/guest", {{"status", 200}, {"body", R"({"user":{"name":"Learner"}})"}});
        QVERIFY(failure<ReplyShapeError>(App::I().start()));
        QVERIFY(!harness::store()->values.contains("token"));
        QCOMPARE(harness::store()->writes, 0);
    }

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
        server_.fault("/api/home", Json{{"delay_ms", 600}, {"times", 1}});
        auto late = App::I().refresh();
        QVERIFY(QTest::qWaitFor([&] { return !server_.requests("/api/home").empty(); }, 5000));
        run(App::I().signOut());
        QTest::qWait(1000);
        QVERIFY(late.isReady());
        QVERIFY(!App::I().onboarded());
        QVERIFY(!App::I().home());
    }
};

PM_TEST_MAIN(TestSession)
#include "tst_session.moc"
