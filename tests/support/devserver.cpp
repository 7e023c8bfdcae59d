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
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool TestServer::start() {
    process_.setProgram(testpaths::devserver());
    process_.setArguments({QStringLiteral("0")});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    harness::endWithSuite(process_);
    process_.start();
    if (!process_.waitForStarted(5000)) return false;
    QByteArray out;
    static const QRegularExpression re(QStringLiteral("listening on (http://127\\.0\\.0\\.1:(\\d+))"));
    // Generous: a sanitizer build on a busy machine can take many seconds to load the content.
    const QDeadlineTimer deadline(30000);
    while (!out.contains('\n') && !deadline.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(100);
        out += process_.readAllStandardOutput();
    }
    out += process_.readAllStandardOutput();
    const auto m = re.match(QString::fromUtf8(out));
    if (!m.hasMatch()) return false;
    origin_ = m.captured(1);
    port_ = quint16(m.captured(2).toUInt());
    return true;
}

TestServer::Answer TestServer::call(const QString& method, const QString& path, const Json& body, const QString& token) {
    static QNetworkAccessManager* nam = teardown::beforeApplication(new QNetworkAccessManager);
    QNetworkRequest req(QUrl(origin_ + path));
    req.setRawHeader("content-type", "application/json");
    if (!token.isEmpty()) req.setRawHeader("authorization", "Bearer " + token.toUtf8());
    const QByteArray data = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
    QNetworkReply* reply = nam->sendCustomRequest(req, method.toLatin1(), data);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000)) reply->abort();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    if (!a.body.isEmpty()) {
        a.json = Json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
        if (a.json.is_discarded()) a.json = Json();
    }
    reply->deleteLater();
    return a;
}

Json TestServer::log() { return call(QStringLiteral("GET"), QStringLiteral("/_dev/log")).json; }

std::vector<Json> TestServer::requests(const QString& path, const QString& method) {
    std::vector<Json> out;
    for (const auto& e : log())
        if (qs(e.value("path", "")) == path && (method.isEmpty() || qs(e.value("method", "")) == method)) out.push_back(e);
    return out;
}

void TestServer::clearLog() { call(QStringLiteral("DELETE"), QStringLiteral("/_dev/log")); }

void TestServer::fault(const QString& path, Json spec) {
    spec["path"] = path.toStdString();
    call(QStringLiteral("POST"), QStringLiteral("/_dev/fault"), spec);
}

void TestServer::clearFaults() { call(QStringLiteral("DELETE"), QStringLiteral("/_dev/fault")); }

void TestServer::reset() { call(QStringLiteral("POST"), QStringLiteral("/_dev/reset")); }

Json TestServer::account(Json user, bool guest) {
    return call(QStringLiteral("POST"), QStringLiteral("/_dev/account"), Json{{"user", std::move(user)}, {"guest", guest}}).json;
}

void TestServer::startGuestSession() {
    reset();
    harness::installFakes();
    Api::I().setBase(origin_);
    harness::run(App::I().start());
    clearLog();
}
