#pragma once
// Starts the stand-in server on a free loopback port for one test suite and talks to
// its test controls: the request log, faults, accounts and a reset.

#include "app/base/json.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class TestServer {
public:
    TestServer();
    ~TestServer();
    // Starts the stand-in keeping its state in that file (":memory:": nothing kept, as the
    // suites want unless they are about what is kept).
    bool start(const QString& data = QStringLiteral(":memory:"));
    // Starts it with exactly these arguments (as scripts/run does: {"8700"}, its data in its
    // default file); the start line tells the address and the speech-to-text socket's port.
    bool start(const QStringList& arguments);
    quint16 speechPort() const { return speechPort_; }
    // Ends it as a learner closing it would (SIGTERM), or at once (SIGKILL); true once it ended.
    bool stop();
    bool kill();
    QString origin() const { return origin_; }
    quint16 port() const { return port_; }
    qint64 pid() const { return process_.processId(); }

    // Every request the server received since the last clear, oldest first.
    Json log();
    // The logged requests to one path (any method when method is empty).
    std::vector<Json> requests(const QString& path, const QString& method = {});
    void clearLog();
    // A fault for requests to path: {"status", "body", "body_base64", "content_type", "delay_ms", "hang",
    // "times", "method"}; without a status it only delays the real answer.
    void fault(const QString& path, Json spec);
    void clearFaults();
    void reset();
    // A clean server, fresh fakes, Api pointed here and a started guest session; log cleared.
    void startGuestSession();
    // Accounts and sign-ins for a test's set-up. When the answer holds no token, the running
    // test fails with the call and its answer named, and the token is empty ("user" an empty
    // object): the case goes on to its next check instead of throwing out of the suite.
    // A new account holding the given record members; returns {"token", "user"}.
    Json account(Json user, bool guest = false);
    // The same from a whole request to the test control: {"user", "guest"} and, for an
    // account that signs in, {"email", "password"}.
    Json makeAccount(const Json& spec);
    // The token of a new account.
    QString accountToken(Json user, bool guest = false);
    // The token of a sign-in with e-mail and password, and of a new guest.
    QString logIn(const QString& email, const QString& password);
    QString guestToken();

    // A plain request to the server, waited for: {status, json}; status 0 and error set
    // when no answer came.
    struct Answer {
        int status = 0;
        Json json;
        QByteArray body;
        QString error;
    };
    Answer call(const QString& method, const QString& path, const Json& body = nullptr, const QString& token = {});
    // How long call() waits for an answer.
    static constexpr int kCallMs = 10000;

private:
    QProcess process_;
    QString origin_;
    quint16 port_ = 0;
    quint16 speechPort_ = 0;
};
