// The stand-in's classes: codes, joining one class at a time, who may create and delete,
// and what a teacher sees of the students.

#include "tests/support/devserver.h"

#include <QRegularExpression>
#include <QTest>

// Exercises the server's class endpoints directly with server_.call, with no UI; init() resets the
// server before each test. guest() makes a guest account and teacher() a saved one with email and
// password. The join test checks the wrong-code message and that a spaced lower-case code still
// joins. It checks that a second join answers 409 and that the seeded teacher sees the new student
// last, without last_day. Leaving drops the count from four to three. The create test checks the
// 422 name limits, 403 for guests, the code alphabet, owner-only deletion, and that a deleted
// class's code stops joining.
class TestClassesServer : public QObject {
    Q_OBJECT
    TestServer server_;

    QString guest() { return server_.accountToken(Json{{"name", "Ana"}}, true); }
    QString teacher() {
        const Json made = server_.makeAccount(Json{{"guest", false}, {"email", "prof@example.test"}, {"password", "motdepasse"}, {"user", Json{{"name", "Mme Roy"}}}});
        return str(made["token"]);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { server_.reset(); }

    void aGuestJoinsTheDemoClass() {
        const QString me = guest();
        Json c = server_.call("GET", "/api/class", nullptr, me).json;
        QCOMPARE(c["joined"], Json());
        QCOMPARE(c["can_teach"], Json(false));
        QCOMPARE(server_.call("POST", "/api/class/join", Json{{"code", "NOPE42"}}, me).json["message"], Json("No class has this code. Check it with your teacher."));
        QCOMPARE(server_.call("POST", "/api/class/join", Json{{"code", " mtl4rb "}}, me).status, 200);
        c = server_.call("GET", "/api/class", nullptr, me).json;
        QCOMPARE(c["joined"]["teacher"], Json("Camille"));
        QCOMPARE(server_.call("POST", "/api/class/join", Json{{"code", "MTL4RB"}}, me).status, 409);
        // The demo teacher sees the seeded students and the new one.
        const QString demo = server_.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo"));
        const Json taught = server_.call("GET", "/api/class", nullptr, demo).json["classes"];
        QCOMPARE(taught.size(), size_t(1));
        QCOMPARE(taught[0]["code"], Json("MTL4RB"));
        const Json& students = taught[0]["students"];
        QCOMPARE(students.size(), size_t(4));
        QCOMPARE(students[0]["last_day"], Json("today"));
        QCOMPARE(students[3]["name"], Json("Ana"));
        QVERIFY(!students[3].contains("last_day"));
        QCOMPARE(server_.call("POST", "/api/class/leave", Json::object(), me).status, 200);
        QCOMPARE(server_.call("GET", "/api/class", nullptr, demo).json["classes"][0]["students"].size(), size_t(3));
    }

    void creatingAndDeleting() {
        const QString prof = teacher();
        QCOMPARE(server_.call("POST", "/api/class", Json{{"name", "A"}}, prof).status, 422);
        QCOMPARE(server_.call("POST", "/api/class", Json{{"name", std::string(61, 'x')}}, prof).status, 422);
        QCOMPARE(server_.call("POST", "/api/class", Json{{"name", "Soir"}}, guest()).status, 403);
        const auto made = server_.call("POST", "/api/class", Json{{"name", " Soir "}}, prof);
        QCOMPARE(made.status, 201);
        const QString code = qs(made.json["code"].get<std::string>());
        static const QRegularExpression alphabet(QStringLiteral("^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{6}$"));
        QVERIFY(alphabet.match(code).hasMatch());
        const Json c = server_.call("GET", "/api/class", nullptr, prof).json;
        QCOMPARE(c["can_teach"], Json(true));
        QCOMPARE(c["classes"][0]["name"], Json("Soir"));
        const QString path = QStringLiteral("/api/class/") + qs(c["classes"][0]["id"].get<std::string>());
        QCOMPARE(server_.call("DELETE", path, nullptr, guest()).status, 403);
        QCOMPARE(server_.call("DELETE", path, nullptr, prof).status, 204);
        QCOMPARE(server_.call("GET", "/api/class", nullptr, prof).json["classes"], Json::array());
        QCOMPARE(server_.call("POST", "/api/class/join", Json{{"code", ss(code)}}, guest()).status, 404);
    }
};

PM_TEST_MAIN(TestClassesServer)
#include "tst_classes_server.moc"
