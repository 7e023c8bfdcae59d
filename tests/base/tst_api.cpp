// The server client against the stand-in server over real HTTP on loopback.

#include "app/base/api.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"

#include <QTest>

using harness::run;

namespace {

// The reply of a call, or the error it raised.
struct Outcome {
    // Checks the Api client against a TestServer over real HTTP on loopback. It covers headers and
    // the stored token; how reply bodies and statuses become values or an ApiError; time limits
    // and unreachable hosts; request bodies; multipart uploads and their file names; URL building;
    // which hosts receive the token; a configuration error; and a failing store. The server starts
    // once, and its scripted faults and request log are cleared before every test. attempt turns
    // each call into an Outcome, whose value holds the reply on success.
    Json value;
    // Set only when the call raised ApiError; value is then null.
    std::optional<ApiError> error;
};

// Runs the task to the end. Only ApiError is caught, so any other exception still fails the test.
Outcome attempt(QCoro::Task<Json>&& task) {
    try {
        return {run(std::move(task)), std::nullopt};
    } catch (const ApiError& e) {
        return {nullptr, e};
    }
}

}  // namespace

class TestApi : public QObject {
    Q_OBJECT
    TestServer server_;

    // The last logged request, or a null Json when nothing reached the server.
    Json lastRequest() {
        const Json log = server_.log();
        return log.empty() ? Json() : log.back();
    }

private slots:
    // The server is started once for the whole class.
    void initTestCase() {
        QVERIFY(server_.start());
        harness::installFakes();
    }

    // Resets shared state before every test: faults, log, base address, a 60-second limit and no
    // token. setToken is awaited through run.
    void init() {
        server_.clearFaults();
        server_.clearLog();
        Api::I().setBase(server_.origin());
        Api::I().setTimeLimit(std::chrono::seconds(60));
        run(Api::I().setToken(std::nullopt));
    }

    void headersFollowTheToken() {
        // fault scripts the reply the server gives for a path; here a plain 200 with {}.
        server_.fault("/api/x", {{"status", 200}, {"body", "{}"}});
        // The outcome is ignored; only the request the server logged is checked.
        attempt(Api::I().get("/api/x"));
        Json headers = lastRequest()["headers"];
        QCOMPARE(headers.value("content-type", ""), std::string("application/json"));
        QVERIFY(!headers.contains("authorization"));

        // Setting a token also writes it to the store under "token".
        run(Api::I().setToken(QStringLiteral("tok-123")));
        QCOMPARE(harness::store()->values.value("token").toString(), QStringLiteral("tok-123"));
        attempt(Api::I().del("/api/x"));
        headers = lastRequest()["headers"];
        QCOMPARE(headers.value("authorization", ""), std::string("Bearer tok-123"));
        QCOMPARE(lastRequest().value("method", ""), std::string("DELETE"));

        // Removing the token removes the stored key and the header.
        run(Api::I().setToken(std::nullopt));
        QVERIFY(!harness::store()->values.contains("token"));
        attempt(Api::I().get("/api/x"));
        QVERIFY(!lastRequest()["headers"].contains("authorization"));
    }

    // An expectedStatus of -1 marks success, and expected is then the value's textForm; otherwise
    // expected is the error message.
    void replies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("expectedStatus");  // -1: success
        QTest::addColumn<QString>("expected");    // message, or the value's text form
        // No body, an empty body, text that is not JSON, and JSON whose bytes are not UTF-8 all
        // succeed with a null value.
        QTest::newRow("204") << 204 << QByteArray() << QByteArray() << -1 << "null";
        QTest::newRow("200 empty") << 200 << QByteArray() << QByteArray("application/json") << -1 << "null";
        QTest::newRow("200 not json") << 200 << QByteArray("hello") << QByteArray("text/plain") << -1 << "null";
        QTest::newRow("200 not utf-8") << 200 << QByteArray("\"\xff\xfe\"") << QByteArray("application/json") << -1 << "null";
        QTest::newRow("200 list") << 200 << QByteArray("[1,2]") << QByteArray("application/json") << -1 << "[1, 2]";
        // An HTML error page, a message that is an array, and a null message all fall back to
        // kServerErrorText; a number message comes out in text form as "12".
        QTest::newRow("500 html") << 500 << QByteArray("<html><body>Oops</body></html>") << QByteArray("text/html") << 500 << kServerErrorText;
        QTest::newRow("422 message") << 422 << QByteArray(R"({"error":"bad","message":"Your answer is too short."})") << QByteArray("application/json") << 422
                                     << "Your answer is too short.";
        QTest::newRow("400 number") << 400 << QByteArray(R"({"message":12})") << QByteArray("application/json") << 400 << "12";
        QTest::newRow("403 array") << 403 << QByteArray(R"(["message"])") << QByteArray("application/json") << 403 << kServerErrorText;
        QTest::newRow("409 null message") << 409 << QByteArray(R"({"message":null})") << QByteArray("application/json") << 409 << kServerErrorText;
    }
    void replies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, expectedStatus);
        QFETCH(QString, expected);
        // The body travels base64-encoded, so bytes that are not valid UTF-8 reach the server
        // intact inside the JSON fault spec.
        server_.fault("/api/reply", {{"status", status}, {"body_base64", body.toBase64().toStdString()}, {"content_type", contentType.toStdString()}});
        const Outcome o = attempt(Api::I().get("/api/reply"));
        if (expectedStatus < 0) {
            QVERIFY(!o.error);
            QCOMPARE(qs(textForm(o.value)), expected);
        } else {
            QVERIFY(o.error);
            QCOMPARE(o.error->status, expectedStatus);
            QCOMPARE(o.error->message, expected);
        }
    }

    void unreachableAndTimeLimit() {
        // A reply that never comes ends at the limit (shortened here) as an unreachable server.
        Api::I().setTimeLimit(std::chrono::milliseconds(400));
        // hang makes the server never reply, so only the 400 ms limit ends the call; the 5 s bound
        // shows that the 60-second default was not used.
        server_.fault("/api/slow", {{"hang", true}});
        QElapsedTimer clock;
        clock.start();
        Outcome o = attempt(Api::I().get("/api/slow"));
        QVERIFY(o.error);
        // Status 0 marks a call that got no HTTP reply at all.
        QCOMPARE(o.error->status, 0);
        QCOMPARE(o.error->message, kUnreachableText);
        QVERIFY(clock.elapsed() < 5000);

        // A closed port.
        Api::I().setBase(QStringLiteral("http://127.0.0.1:1"));
        // A refused connection gives the same status 0 and unreachable text as the time limit.
        o = attempt(Api::I().post("/api/x"));
        QVERIFY(o.error);
        QCOMPARE(o.error->status, 0);
        QCOMPARE(o.error->message, kUnreachableText);
    }

    // A caller that gives up before a delayed answer (a limit, a page closed) leaves the
    // stand-in able to answer the next one: the answer is dropped, not written into the
    // closed connection's deleted socket.
    void aDelayedAnswerToAGoneCallerIsDropped() {
        Api::I().setTimeLimit(std::chrono::milliseconds(200));
        // The single delayed reply is due 600 ms after the request, long after the 200 ms limit
        // has given up.
        server_.fault("/api/slow", {{"delay_ms", 600}, {"times", 1}});
        QVERIFY(attempt(Api::I().get("/api/slow")).error);
        // The moment the answer was due passes.
        QTest::qWait(900);
        // 900 ms outlasts the 600 ms delay; the server still answering a request for its log shows
        // the late answer did not break it.
        QCOMPARE(server_.call(QStringLiteral("GET"), QStringLiteral("/_dev/log")).status, 200);
    }

    void postBodies() {
        server_.fault("/api/echo", {{"status", 200}, {"body", "{}"}});
        attempt(Api::I().post("/api/echo"));
        // A post with no body and one with nullopt both send an empty object.
        QCOMPARE(lastRequest()["body"], Json::object());
        attempt(Api::I().post("/api/echo", std::nullopt));
        QCOMPARE(lastRequest()["body"], Json::object());
        Json body = Json::object();
        body["b"] = 1;
        body["a"] = "é";
        attempt(Api::I().put("/api/echo", body));
        // The logged body keeps the keys in the order they were set, b then a, with é left
        // unescaped.
        QCOMPARE(lastRequest()["body"].dump(), std::string(R"({"b":1,"a":"é"})"));
        QCOMPARE(lastRequest().value("method", ""), std::string("PUT"));
    }

    void upload() {
        run(Api::I().setToken(QStringLiteral("tok-up")));
        server_.fault("/api/speech/check", {{"status", 200}, {"body", R"({"score":80})"}});
        // The extra fields go as form parts beside the audio, and the token is sent as with any
        // other call.
        const Outcome o = attempt(Api::I().upload("/api/speech/check", QByteArray("RIFFdata"), "audio/wav", {{"target", "Bonjour"}, {"lang", "fr"}}));
        QVERIFY(!o.error);
        QCOMPARE(o.value.value("score", 0), 80);
        const Json req = lastRequest();
        const std::string type = req["headers"].value("content-type", "");
        // rfind at position 0 tests that the type starts with multipart/form-data, which leaves
        // room for its boundary parameter.
        QVERIFY2(type.rfind("multipart/form-data", 0) == 0, type.c_str());
        QCOMPARE(req["headers"].value("authorization", ""), std::string("Bearer tok-up"));
        const std::string body = req.value("body", "");
        QVERIFY(body.find(R"(name="target")") != std::string::npos);
        QVERIFY(body.find("Bonjour") != std::string::npos);
        QVERIFY(body.find(R"(name="audio"; filename="speech.wav")") != std::string::npos);
        // The audio part is labelled application/octet-stream whatever mime type was given.
        QVERIFY(body.find("application/octet-stream") != std::string::npos);
        QVERIFY(body.find("RIFFdata") != std::string::npos);
    }

    void uploadNames_data() {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("name");
        // Parameters after ';' are ignored, x-wav counts as wav, and any other type falls back to
        // speech.m4a.
        QTest::newRow("webm with codecs") << "audio/webm;codecs=opus"
                                          << "speech.webm";
        QTest::newRow("wav") << "audio/wav"
                             << "speech.wav";
        QTest::newRow("vendor wav") << "audio/x-wav"
                                    << "speech.wav";
        QTest::newRow("m4a") << "audio/m4a"
                             << "speech.m4a";
        QTest::newRow("other") << "audio/ogg"
                               << "speech.m4a";
    }
    void uploadNames() {
        QFETCH(QString, mime);
        QFETCH(QString, name);
        QCOMPARE(Api::uploadFileName(mime), name);
    }

    void addresses() {
        const QString base = server_.origin();
        // An empty string and a null Json both give an empty address.
        QCOMPARE(Api::I().url(QString()), QString());
        QCOMPARE(Api::I().url(Json()), QString());
        // Absolute URLs pass through unchanged; paths are joined to the base with exactly one
        // slash.
        QCOMPARE(Api::I().url(QStringLiteral("https://cdn.example.org/a.jpg")), QStringLiteral("https://cdn.example.org/a.jpg"));
        QCOMPARE(Api::I().url(QStringLiteral("/img/town_hero.jpg")), base + "/img/town_hero.jpg");
        // A path without its slash can never run into the host name.
        QCOMPARE(Api::I().url(QStringLiteral("evil.org/x.jpg")), base + "/evil.org/x.jpg");

        server_.fault("/api/me", {{"status", 200}, {"body", "{}"}});
        // A path without its leading slash is still sent as /api/me.
        attempt(Api::I().get("api/me"));
        QCOMPARE(lastRequest().value("path", ""), std::string("/api/me"));

        // Ids travel as one percent-encoded segment.
        QCOMPARE(Api::segment(QStringLiteral("a/b c?#")), QStringLiteral("a%2Fb%20c%3F%23"));
        // segment encodes '/' as %2F, so "../me" arrives as the single segment "..%2Fme" and does
        // not climb a level.
        attempt(Api::I().get("/api/lessons/" + Api::segment(QStringLiteral("../me"))));
        QCOMPARE(lastRequest().value("path", ""), std::string("/api/lessons/..%2Fme"));
    }

    void tokenStaysHome() {
        run(Api::I().setToken(QStringLiteral("secret")));
        // mediaRequest adds the bearer token only for URLs on the base origin. Another host, the
        // same host on another port, and a foreign host name that starts with localhost all get no
        // token.
        const QNetworkRequest own = Api::I().mediaRequest(QUrl(server_.origin() + "/img/a.jpg"));
        QCOMPARE(own.rawHeader("authorization"), QByteArray("Bearer secret"));
        for (const char* other : {"https://cdn.example.org/a.jpg", "http://127.0.0.1:1/a.jpg", "http://localhost.evil.org/a.jpg"})
            QVERIFY(Api::I().mediaRequest(QUrl(QString::fromLatin1(other))).rawHeader("authorization").isEmpty());
    }

    void configErrorRefusesEveryCall() {
        Api::I().setConfigError(QStringLiteral("Refused address."));
        const Outcome o = attempt(Api::I().get("/api/me"));
        // Cleared before the checks, because a failing QVERIFY returns at once and would otherwise
        // leave every later call refused.
        Api::I().setConfigError({});
        QVERIFY(o.error);
        QCOMPARE(o.error->status, 0);
        QCOMPARE(o.error->message, QStringLiteral("Refused address."));
        // The refusal happens before sending, so the server logs no request.
        QVERIFY(server_.requests("/api/me").empty());
    }

    void storeFailureReachesCaller() {
        // failWrites makes store writes raise StoreError.
        harness::store()->failWrites = true;
        bool threw = false;
        try {
            run(Api::I().setToken(QStringLiteral("t")));
        } catch (const StoreError&) {
            threw = true;
        }
        // Reset before the checks, for the same reason as the configuration error above.
        harness::store()->failWrites = false;
        QVERIFY(threw);
        QCOMPARE(Api::I().token().value_or(QString()), QStringLiteral("t"));  // set in memory first
    }
};

PM_TEST_MAIN(TestApi)
#include "tst_api.moc"
