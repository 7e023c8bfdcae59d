#pragma once
// Starts the stand-in server on a free loopback port for one test suite and talks to
// its test controls: the request log, faults, accounts and a reset.

#include "app/base/json.h"

#include <QProcess>
#include <QString>

class TestServer {
public:
    TestServer();
    ~TestServer();
    bool start();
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
    // A new account holding the given record members; returns {"token", "user"}.
    Json account(Json user, bool guest = false);

    // A plain request to the server, waited for: {status, json}.
    struct Answer {
        int status = 0;
        Json json;
        QByteArray body;
    };
    Answer call(const QString& method, const QString& path, const Json& body = nullptr, const QString& token = {});

private:
    QProcess process_;
    QString origin_;
    quint16 port_ = 0;
};
