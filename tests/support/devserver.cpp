/*
 * Runs the server executable as a child process and talks to it over HTTP on loopback. start()
 * launches it and reads its first output lines to learn its origin and ports. call() sends one
 * request and waits for its answer, and the log, fault, reset and account helpers are thin calls
 * to its /_dev and /api routes. stop(), kill() and the destructor first drop the exit-warning
 * connection, so an intended end prints nothing. The account helpers pass every answer through
 * tokenOr, which fails the running test when no token came back.
 */
#include "tests/support/devserver.h"
#include "tests/support/paths.h"
#include "tests/support/harness.h"

#include "app/base/api.h"
#include "app/base/teardown.h"
#include "app/session/state.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTest>

TestServer::TestServer() = default;

TestServer::~TestServer() {
    // Its end here is ours, not news.
    QObject::disconnect(&process_, &QProcess::finished, nullptr, nullptr);
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool TestServer::stop() {
    QObject::disconnect(&process_, &QProcess::finished, nullptr, nullptr);
    // A process that already ended, or never started, counts as stopped.
    if (process_.state() == QProcess::NotRunning) return true;
    process_.terminate();
    return process_.waitForFinished(10000);
}

bool TestServer::kill() {
    QObject::disconnect(&process_, &QProcess::finished, nullptr, nullptr);
    if (process_.state() == QProcess::NotRunning) return true;
    process_.kill();
    return process_.waitForFinished(10000);
}

// Passes "0" as the port; the real port comes back on the start line parsed below.
bool TestServer::start(const QString& data) { return start(QStringList{QStringLiteral("0"), QStringLiteral("--data"), data}); }

bool TestServer::start(const QStringList& arguments) {
    process_.setProgram(testpaths::devserver());
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child-side hook must be set before process_.start() below, or it would not run in this
    // child.
    harness::endWithSuite(process_);
    // A stand-in that ends during the suite fails every later request: said when it happens.
    QObject::connect(&process_, &QProcess::finished, &process_, [](int code, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit) qWarning("the stand-in server crashed");
        else qWarning("the stand-in server ended with exit code %d", code);
    });
    process_.start();
    if (!process_.waitForStarted(5000)) return false;
    QByteArray out;
    // Group 1 is the origin and group 2 its port. Groups 3 and 4 are the optional speech-to-text
    // line, so without that line captured(4) is empty and speechPort_ becomes 0.
    static const QRegularExpression re(QStringLiteral("listening on (http://127\\.0\\.0\\.1:(\\d+))\n(speech-to-text on ws://127\\.0\\.0\\.1:(\\d+)\n)?"));
    // Generous: a sanitizer build on a busy machine can take many seconds to load the content.
    const QDeadlineTimer deadline(30000);
    // Its two first lines: the address, then the speech-to-text socket's.
    while (out.count('\n') < 2 && !deadline.hasExpired() && process_.state() == QProcess::Running) {
        // Waits in 100 ms slices, so an early exit or the deadline ends the loop promptly.
        process_.waitForReadyRead(100);
        out += process_.readAllStandardOutput();
    }
    // One last read picks up output that arrived after the loop's final wait, such as lines
    // printed just before the process exited.
    out += process_.readAllStandardOutput();
    const auto m = re.match(QString::fromUtf8(out));
    // With no match (timeout, early exit or other text), origin_ and the ports keep their old
    // values and start() reports failure.
    if (!m.hasMatch()) return false;
    origin_ = m.captured(1);
    port_ = quint16(m.captured(2).toUInt());
    speechPort_ = quint16(m.captured(4).toUInt());
    return true;
}

TestServer::Answer TestServer::call(const QString& method, const QString& path, const Json& body, const QString& token) {
    // One manager serves every TestServer. It is created on the first call and handed to
    // teardown::beforeApplication.
    static QNetworkAccessManager* nam = teardown::beforeApplication(new QNetworkAccessManager);
    QNetworkRequest req(QUrl(origin_ + path));
    req.setRawHeader("content-type", "application/json");
    if (!token.isEmpty()) req.setRawHeader("authorization", "Bearer " + token.toUtf8());
    // A null body sends no data, so GET and DELETE requests go out empty.
    const QByteArray data = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
    QNetworkReply* reply = nam->sendCustomRequest(req, method.toLatin1(), data);
    Answer a;
    // qWaitFor keeps the event loop running until the reply finishes or kCallMs (10 s) passes.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kCallMs)) {
        reply->abort();
        a.error = QStringLiteral("no answer within %1 s").arg(kCallMs / 1000);
        // Said at once: the callers read an empty answer, and a wait built on it only times out.
        qWarning("the stand-in gave no answer to %s %s within %d s", method.toLatin1().constData(), qPrintable(path), kCallMs / 1000);
    } else if (reply->error() != QNetworkReply::NoError) {
        a.error = reply->errorString();
    }
    // When the request failed and the process is gone, the error also says whether the process
    // crashed or ended normally.
    if (!a.error.isEmpty() && process_.state() == QProcess::NotRunning)
        a.error += process_.exitStatus() == QProcess::CrashExit ? QStringLiteral("; the stand-in has crashed") : QStringLiteral("; the stand-in has ended");
    // The status stays 0 when no HTTP answer arrived.
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply is closed: there is nothing to read.
    if (reply->isOpen()) a.body = reply->readAll();
    if (!a.body.isEmpty()) {
        // Parsed without exceptions: invalid JSON comes back discarded and is replaced by null,
        // while a.body still holds the raw bytes.
        a.json = Json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
        if (a.json.is_discarded()) a.json = Json();
    }
    // The reply is freed on a later event-loop pass, not here.
    reply->deleteLater();
    return a;
}

Json TestServer::log() { return call(QStringLiteral("GET"), QStringLiteral("/_dev/log")).json; }

std::vector<Json> TestServer::requests(const QString& path, const QString& method) {
    std::vector<Json> out;
    // Entries with no path or method compare as empty strings, so they never match a non-empty
    // path.
    for (const auto& e : log())
        if (qs(e.value("path", "")) == path && (method.isEmpty() || qs(e.value("method", "")) == method)) out.push_back(e);
    return out;
}

void TestServer::clearLog() { call(QStringLiteral("DELETE"), QStringLiteral("/_dev/log")); }

void TestServer::fault(const QString& path, Json spec) {
    // Writes the path into the spec, replacing any path the caller put there.
    spec["path"] = path.toStdString();
    call(QStringLiteral("POST"), QStringLiteral("/_dev/fault"), spec);
}

void TestServer::clearFaults() { call(QStringLiteral("DELETE"), QStringLiteral("/_dev/fault")); }

void TestServer::reset() { call(QStringLiteral("POST"), QStringLiteral("/_dev/reset")); }

namespace {

// The token an answer hands back, or "" with the running test failed: what was asked, its
// status and why there was no token.
QString tokenOr(const TestServer::Answer& a, const char* what) {
    // Only a 200 answer whose "token" member is a non-empty string counts. Anything else fails the
    // test and returns an empty token.
    const Json* token = a.json.is_object() && a.json.contains("token") ? &a.json["token"] : nullptr;
    if (a.status == 200 && token && token->is_string() && !token->get<std::string>().empty()) return qs(token->get<std::string>());
    QString why = a.error;
    // The reason falls back from the transport error to the first 200 bytes of the body, or to a
    // note that the body was empty.
    if (why.isEmpty()) why = a.body.isEmpty() ? QStringLiteral("an empty body") : QString::fromUtf8(a.body.left(200));
    const QString message = QStringLiteral("the stand-in's %1 answered %2 without a token (%3)").arg(QLatin1String(what)).arg(a.status).arg(why);
    // qFail marks the test failed but returns, so the caller goes on with an empty token.
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    return {};
}

}  // namespace

Json TestServer::makeAccount(const Json& spec) {
    const Answer a = call(QStringLiteral("POST"), QStringLiteral("/_dev/account"), spec);
    const QString token = tokenOr(a, "POST /_dev/account");
    // When there is no token, the user is an empty object, even if the answer held one.
    Json user = token.isEmpty() ? Json::object() : a.json.value("user", Json::object());
    return Json{{"token", ss(token)}, {"user", std::move(user)}};
}

Json TestServer::account(Json user, bool guest) { return makeAccount(Json{{"user", std::move(user)}, {"guest", guest}}); }

QString TestServer::accountToken(Json user, bool guest) { return str(account(std::move(user), guest)["token"]); }

QString TestServer::logIn(const QString& email, const QString& password) {
    return tokenOr(call(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), Json{{"email", ss(email)}, {"password", ss(password)}}), "POST /api/auth/login");
}

QString TestServer::guestToken() { return tokenOr(call(QStringLiteral("POST"), QStringLiteral("/api/auth/guest")), "POST /api/auth/guest"); }

// Order matters: the server is reset, the fakes are installed, Api is pointed here, and App start
// is run to completion. The log is cleared only after that, so it holds just what the test does
// next.
void TestServer::startGuestSession() {
    reset();
    harness::installFakes();
    Api::I().setBase(origin_);
    harness::run(App::I().start());
    clearLog();
}
