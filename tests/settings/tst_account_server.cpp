// The stand-in server's account routes: what PUT /api/me takes per member, keeping a
// guest account, deleting an account, and the study plan's checks.

#include "tests/support/devserver.h"

#include <QTest>
#include <QTimeZone>

// The server starts once and keeps its accounts between tests; each test makes its own learner,
// and only deletedAccountsAreGone resets the server first.
class TestAccountServer : public QObject {
    Q_OBJECT
    TestServer server_;

    // Makes an account with an empty record (a guest by default) and returns its token.
    QString learner(bool guest = true) { return server_.accountToken(Json::object(), guest); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    // Columns: the PUT body, the expected status, and the member name that a refusal message must
    // begin with. Numbers must be numbers (text speed and 7.5 for target_nclc are refused). A date
    // must be a real date with no time part, and null clears it. A blank name and a tutor with
    // path characters are refused.
    void putMeChecksEachMember_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("names");  // the member the refusal names
        QTest::newRow("exam tcf") << R"({"exam":"tcf"})" << 200 << "";
        QTest::newRow("exam delf") << R"({"exam":"delf"})" << 422 << "exam";
        QTest::newRow("speed 1.0") << R"({"speed":1.0})" << 200 << "";
        QTest::newRow("speed 0.4") << R"({"speed":0.4})" << 422 << "speed";
        QTest::newRow("speed text") << R"({"speed":"0.9"})" << 422 << "speed";
        QTest::newRow("target 9") << R"({"target_nclc":9})" << 200 << "";
        QTest::newRow("target 7.5") << R"({"target_nclc":7.5})" << 422 << "target_nclc";
        QTest::newRow("date") << R"({"target_date":"2027-03-15"})" << 200 << "";
        QTest::newRow("date null") << R"({"target_date":null})" << 200 << "";
        QTest::newRow("date impossible") << R"({"target_date":"2027-02-30"})" << 422 << "target_date";
        QTest::newRow("date-time") << R"({"target_date":"2027-03-15T10:00:00Z"})" << 422 << "target_date";
        QTest::newRow("lang pa") << R"({"lang":"pa"})" << 200 << "";
        QTest::newRow("lang fr") << R"({"lang":"fr"})" << 422 << "lang";
        QTest::newRow("name and job") << R"({"name":"Lou","job":"Chef"})" << 200 << "";
        QTest::newRow("name blank") << R"({"name":"  "})" << 422 << "name";
        QTest::newRow("tutor path") << R"({"tutor":"../admin"})" << 422 << "tutor";
        QTest::newRow("onboarded text") << R"({"onboarded":"yes"})" << 422 << "onboarded";
        QTest::newRow("one bad, one good") << R"({"exam":"tcf","speed":2})" << 422 << "speed";
    }
    void putMeChecksEachMember() {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, names);
        const QString token = learner();
        // The record is read before and after the PUT, so a refusal can be checked to have changed
        // nothing.
        const Json before = server_.call("GET", "/api/me", nullptr, token).json["user"];
        const auto a = server_.call("PUT", "/api/me", Json::parse(body.toStdString()), token);
        QCOMPARE(a.status, status);
        const Json after = server_.call("GET", "/api/me", nullptr, token).json["user"];
        if (status == 200) {
            // On success, every member of the record in the reply equals the one stored, so the
            // reply is not just an echo of the request.
            for (auto it = a.json["user"].begin(); it != a.json["user"].end(); ++it) QCOMPARE(after[it.key()], it.value());
            // When the body sent 1.0, the stored record must still write speed as 1.0, not 1; rows
            // without "1.0" pass this check by default.
            QCOMPARE(qs(after.dump()).contains(QStringLiteral("\"speed\":1.0")) || !body.contains(QLatin1String("1.0")), true);
        } else {
            // The refusal message starts with the member's name and a space, e.g. "speed " for the
            // 0.4 row; in the mixed row the good exam member is not stored either.
            QVERIFY(qs(a.json["message"].get<std::string>()).startsWith(names + QStringLiteral(" ")));
            QCOMPARE(after, before);  // all or nothing
        }
    }

    // A padded address or a five-character password is refused with 422; the valid claim turns the
    // guest into a kept account holding the trimmed address.
    void claimKeepsAGuestOnce() {
        const QString token = learner();
        auto a = server_.call("POST", "/api/me/claim", Json{{"email", " lou@example.test "}, {"password", "12345"}}, token);
        QCOMPARE(a.status, 422);
        a = server_.call("POST", "/api/me/claim", Json{{"email", "lou@example.test"}, {"password", "123456"}}, token);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.json["user"]["guest"], Json(false));
        QCOMPARE(a.json["user"]["email"], Json("lou@example.test"));
        // Twice: already kept. Another guest: the address is taken (also a seeded one).
        QCOMPARE(server_.call("POST", "/api/me/claim", Json{{"email", "x@example.test"}, {"password", "123456"}}, token).status, 409);
        const QString other = learner();
        // The same address in other letter case is still taken, so addresses are compared without
        // regard to case.
        QCOMPARE(server_.call("POST", "/api/me/claim", Json{{"email", "LOU@example.test"}, {"password", "123456"}}, other).status, 409);
        QCOMPARE(server_.call("POST", "/api/me/claim", Json{{"email", "demo@parlemontier.test"}, {"password", "123456"}}, other).status, 409);
        // The password is kept only as a hash: it signs in, and never stands in the log.
        QCOMPARE(server_.call("POST", "/api/auth/login", Json{{"email", "lou@example.test"}, {"password", "123456"}}).status, 200);
        for (const Json& r : server_.requests("/api/me/claim")) QCOMPARE(r["body"]["password"], Json("(hidden)"));
    }

    // The reset gives a fresh server. After the DELETE, the old token gets 401 for both GET and a
    // second DELETE, and signing in with the deleted credentials fails.
    void deletedAccountsAreGone() {
        server_.reset();
        const QString token = learner();
        QCOMPARE(server_.call("POST", "/api/me/claim", Json{{"email", "gone@example.test"}, {"password", "123456"}}, token).status, 200);
        QCOMPARE(server_.call("DELETE", "/api/me", nullptr, token).status, 204);
        QCOMPARE(server_.call("GET", "/api/me", nullptr, token).status, 401);
        QCOMPARE(server_.call("DELETE", "/api/me", nullptr, token).status, 401);
        QCOMPARE(server_.call("POST", "/api/auth/login", Json{{"email", "gone@example.test"}, {"password", "123456"}}).status, 401);
        // The address is free again.
        QCOMPARE(server_.call("POST", "/api/me/claim", Json{{"email", "gone@example.test"}, {"password", "123456"}}, learner()).status, 200);
    }

    // Accepted plans are stored exactly as sent, including duplicate and out-of-range days. Days
    // must be a non-empty list of numbers, time two-digit HH:mm with the hour below 24, minutes
    // above 0, and tz a known zone name.
    void schedulePlansAreChecked_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("plan") << R"({"days":[1,3],"time":"07:30","minutes":20,"tz":"America/Toronto"})" << 200;
        QTest::newRow("utc") << R"({"days":[0],"time":"18:00","minutes":15,"tz":"UTC"})" << 200;
        QTest::newRow("stated vector") << R"({"days":[1,1,9],"time":"18:00","minutes":15,"tz":"UTC"})" << 200;
        QTest::newRow("days as texts") << R"({"days":["lun"],"time":"18:00","minutes":15,"tz":"UTC"})" << 422;
        QTest::newRow("no days") << R"({"days":[],"time":"18:00","minutes":15,"tz":"UTC"})" << 422;
        QTest::newRow("one-digit hour") << R"({"days":[1],"time":"7:30","minutes":15,"tz":"UTC"})" << 422;
        QTest::newRow("hour 24") << R"({"days":[1],"time":"24:00","minutes":15,"tz":"UTC"})" << 422;
        QTest::newRow("minutes 0") << R"({"days":[1],"time":"18:00","minutes":0,"tz":"UTC"})" << 422;
        QTest::newRow("tz null") << R"({"days":[1],"time":"18:00","minutes":15,"tz":null})" << 422;
        QTest::newRow("tz unknown") << R"({"days":[1],"time":"18:00","minutes":15,"tz":"Mars/Olympus"})" << 422;
    }
    void schedulePlansAreChecked() {
        QFETCH(QString, body);
        QFETCH(int, status);
        const QString token = learner();
        const auto a = server_.call("PUT", "/api/schedule", Json::parse(body.toStdString()), token);
        QCOMPARE(a.status, status);
        // After a refusal the stored schedule stays an empty object, since each row uses a new
        // learner.
        const Json stored = server_.call("GET", "/api/schedule", nullptr, token).json["schedule"];
        if (status == 200) QCOMPARE(stored, Json::parse(body.toStdString()));
        else QCOMPARE(stored, Json::object());
    }

    // Every name of the system's zone database is a zone, links and Etc/ ones included, and
    // this machine's own; anything else is refused, path tricks too.
    void scheduleZonesAreTheSystems_data() {
        QTest::addColumn<QString>("tz");
        QTest::addColumn<int>("status");
        // The machine's own zone id, whatever it is, must be accepted.
        QTest::newRow("this machine's") << QString::fromUtf8(QTimeZone::systemTimeZoneId()) << 200;
        QTest::newRow("Etc/UTC") << "Etc/UTC" << 200;
        QTest::newRow("Etc/GMT+5") << "Etc/GMT+5" << 200;
        QTest::newRow("link America/Montreal") << "America/Montreal" << 200;
        QTest::newRow("link Asia/Calcutta") << "Asia/Calcutta" << 200;
        QTest::newRow("zone Asia/Kolkata") << "Asia/Kolkata" << 200;
        QTest::newRow("zone America/Vancouver") << "America/Vancouver" << 200;
        QTest::newRow("three parts") << "America/Argentina/Buenos_Aires" << 200;
        // Names are matched exactly and only as zone names: wrong case, a bare region, an unknown
        // city, file paths, files of the zone folder and the posix/ copies are all refused.
        QTest::newRow("wrong case") << "america/toronto" << 422;
        QTest::newRow("a region only") << "America" << 422;
        QTest::newRow("made up") << "Europe/Atlantis" << 422;
        QTest::newRow("parent folder") << "../../etc/passwd" << 422;
        QTest::newRow("absolute path") << "/usr/share/zoneinfo/UTC" << 422;
        QTest::newRow("folder's list") << "zone.tab" << 422;
        QTest::newRow("posix copy") << "posix/America/Toronto" << 422;
        QTest::newRow("empty") << "" << 422;
    }
    void scheduleZonesAreTheSystems() {
        QFETCH(QString, tz);
        QFETCH(int, status);
        // The empty row is allowed only as a refusal.
        QVERIFY(!tz.isEmpty() || status == 422);
        const QString token = learner();
        // The rest of the plan is valid, so only tz decides the status.
        Json plan = Json{{"days", Json::array({1, 3})}, {"time", "07:30"}, {"minutes", 20}};
        plan["tz"] = ss(tz);
        const auto a = server_.call("PUT", "/api/schedule", plan, token);
        QCOMPARE(a.status, status);
        if (status == 422) QVERIFY(qs(a.json["message"].get<std::string>()).startsWith(QStringLiteral("tz must be")));
        const Json stored = server_.call("GET", "/api/schedule", nullptr, token).json["schedule"];
        // value() returns null when tz is absent, so a refused zone must leave no tz stored.
        QCOMPARE(stored.value("tz", Json()), status == 200 ? Json(ss(tz)) : Json());
    }
};

PM_TEST_MAIN(TestAccountServer)
#include "tst_account_server.moc"
