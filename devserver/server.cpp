#include "devserver/server.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServerResponder>
#include <QPasswordDigestor>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include <cstdio>

namespace {

QString methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    default:
        return QStringLiteral("OTHER");
    }
}

QStringList segmentsOf(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

// Invalid sequences (a recording in a multipart body) become U+FFFD, so the log stays valid JSON.
std::string utf8(const QByteArray& b) { return QString::fromUtf8(b).toStdString(); }

}  // namespace

QByteArray Request::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

Reply Reply::json(const Json& j, int status) { return {status, QByteArray::fromStdString(j.dump()), "application/json"}; }
Reply Reply::error(int status, const QString& message) { return json(Json{{"message", message.toStdString()}}, status); }
Reply Reply::empty(int status) { return {status, {}, {}}; }
Reply Reply::bytes(QByteArray data, QByteArray contentType) { return {200, std::move(data), std::move(contentType)}; }

Routes::Routes(Install install) { all().push_back(std::move(install)); }
std::vector<Routes::Install>& Routes::all() {
    static std::vector<Install> list;
    return list;
}
void Routes::installAll(DevServer& server) {
    for (auto& install : all()) install(server);
}

DevServer::DevServer(QObject* parent) : QObject(parent) {
    http_.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) { dispatch(request, std::move(responder)); });
    Routes::installAll(*this);
}

quint16 DevServer::listen(quint16 port) { return http_.listen(QHostAddress::LocalHost, port); }

void DevServer::on(const QString& method, const QString& pattern, Handler handler) { routes_.push_back({method, segmentsOf(pattern), std::move(handler)}); }

void DevServer::after(const QString& method, const QString& path, Observer observer) { watches_.push_back({method, path, std::move(observer)}); }

void DevServer::authed(const QString& method, const QString& pattern, Handler handler) {
    on(method, pattern, [handler = std::move(handler)](Request& req) {
        if (!req.account) return Reply::error(401, QStringLiteral("Please sign in again."));
        return handler(req);
    });
}

Json DevServer::content(const QString& name) const {
    auto it = contentCache_.constFind(name);
    if (it != contentCache_.constEnd()) return *it;
    QFile f(QStringLiteral(":/content/%1.json").arg(name));
    Json j;
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        j = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (j.is_discarded()) {
            qWarning("devserver: content/%s.json is not valid JSON", qPrintable(name));
            j = Json();
        }
    }
    contentCache_.insert(name, j);
    return j;
}

Account& DevServer::createAccount(bool guest) {
    auto a = std::make_unique<Account>();
    a->id = QStringLiteral("u%1").arg(nextId_++);
    a->token = QUuid::createUuid().toString(QUuid::WithoutBraces) + QUuid::createUuid().toString(QUuid::Id128);
    a->guest = guest;
    a->user = Json{{"id", a->id.toStdString()}, {"name", "Learner"}, {"lang", "en"}, {"onboarded", false}, {"speed", 0.75}, {"streak", 0}, {"xp", 0}, {"guest", guest}};
    accounts_.push_back(std::move(a));
    return *accounts_.back();
}

Account* DevServer::accountByToken(const QString& token) {
    if (token.isEmpty()) return nullptr;
    for (auto& a : accounts_)
        if (a->token == token) return a.get();
    return nullptr;
}

Account* DevServer::accountByEmail(const QString& email) {
    for (auto& a : accounts_)
        if (!a->email.isEmpty() && a->email.compare(email.trimmed(), Qt::CaseInsensitive) == 0) return a.get();
    return nullptr;
}

Account* DevServer::accountById(const QString& id) {
    for (auto& a : accounts_)
        if (a->id == id && !a->token.isEmpty()) return a.get();
    return nullptr;
}

QByteArray DevServer::hashPassword(const QByteArray& salt, const QString& password) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 20000, 32);
}

void DevServer::reset() {
    accounts_.clear();
    world = Json::object();
    faults_.clear();
    log_ = Json::array();
    held_.clear();
}

void DevServer::respond(QHttpServerResponder& responder, const Reply& reply) {
    const auto status = QHttpServerResponder::StatusCode(reply.status);
    if (reply.contentType.isEmpty() && reply.body.isEmpty()) responder.write(status);
    else responder.write(reply.body, reply.contentType.isEmpty() ? QByteArray("application/octet-stream") : reply.contentType, status);
}

Reply DevServer::route(Request& req) {
    const QStringList segs = segmentsOf(req.path);
    bool pathKnown = false;
    for (auto& r : routes_) {
        if (r.segments.size() != segs.size()) continue;
        QHash<QString, QString> params;
        bool match = true;
        for (int i = 0; i < segs.size() && match; ++i) {
            const QString& p = r.segments[i];
            if (p.startsWith(QLatin1Char('<')) && p.endsWith(QLatin1Char('>'))) params.insert(p.mid(1, p.size() - 2), QUrl::fromPercentEncoding(segs[i].toUtf8()));
            else match = p == segs[i];
        }
        if (!match) continue;
        pathKnown = true;
        if (r.method != req.method) continue;
        req.params = params;
        Reply reply = r.handler(req);
        if (reply.status / 100 == 2)
            for (auto& w : watches_)
                if (w.method == req.method && w.path == req.path) w.observer(req, reply);
        return reply;
    }
    return pathKnown ? Reply::error(405, QStringLiteral("Method not allowed.")) : Reply::error(404, QStringLiteral("Not found."));
}

// Test controls under /_dev: the request log, faults and a reset.
Reply DevServer::control(Request& req) {
    if (req.path == QLatin1String("/_dev/log") && req.method == QLatin1String("GET")) return Reply::json(log_);
    if (req.path == QLatin1String("/_dev/log") && req.method == QLatin1String("DELETE")) {
        log_ = Json::array();
        return Reply::empty();
    }
    if (req.path == QLatin1String("/_dev/fault") && req.method == QLatin1String("POST")) {
        Fault f;
        const Json& j = req.json;
        f.method = QString::fromStdString(j.value("method", std::string()));
        f.path = QString::fromStdString(j.value("path", std::string()));
        f.status = j.value("status", 0);
        if (j.contains("body")) f.body = QByteArray::fromStdString(j["body"].is_string() ? j["body"].get<std::string>() : j["body"].dump());
        if (j.contains("body_base64")) f.body = QByteArray::fromBase64(QByteArray::fromStdString(j.value("body_base64", std::string())));
        f.contentType = QByteArray::fromStdString(j.value("content_type", std::string("application/json")));
        f.delayMs = j.value("delay_ms", 0);
        f.hang = j.value("hang", false);
        f.times = j.value("times", -1);
        faults_.push_back(f);
        return Reply::empty();
    }
    if (req.path == QLatin1String("/_dev/fault") && req.method == QLatin1String("DELETE")) {
        faults_.clear();
        return Reply::empty();
    }
    if (req.path == QLatin1String("/_dev/reset") && req.method == QLatin1String("POST")) {
        reset();
        return Reply::empty();
    }
    // An account with a given record, for tests that start as a returning learner.
    if (req.path == QLatin1String("/_dev/account") && req.method == QLatin1String("POST")) {
        Account& a = createAccount(req.json.value("guest", true));
        if (req.json.contains("user") && req.json["user"].is_object())
            for (auto it = req.json["user"].begin(); it != req.json["user"].end(); ++it) a.user[it.key()] = it.value();
        if (req.json.contains("email") && req.json.contains("password")) {
            a.email = QString::fromStdString(req.json.value("email", std::string()));
            a.salt = QUuid::createUuid().toRfc4122();
            a.passwordHash = hashPassword(a.salt, QString::fromStdString(req.json.value("password", std::string())));
            a.user["email"] = a.email.toStdString();
        }
        return Reply::json(Json{{"token", a.token.toStdString()}, {"user", a.user}});
    }
    // Controls that an area keeps in its own routes file.
    return route(req);
}

void DevServer::dispatch(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    Request req;
    req.method = methodName(request.method());
    req.path = request.url().path(QUrl::FullyEncoded);
    req.query = request.query();
    req.headers = request.headers();
    req.body = request.body();
    if (!req.body.isEmpty()) {
        req.json = Json::parse(req.body.constBegin(), req.body.constEnd(), nullptr, false);
        if (req.json.is_discarded()) req.json = Json();
    }
    const QByteArray auth = req.header("authorization");
    if (auth.startsWith("Bearer ")) req.account = accountByToken(QString::fromUtf8(auth.mid(7)));

    if (req.path.startsWith(QLatin1String("/_dev/"))) {
        respond(responder, control(req));
        return;
    }

    Json headers = Json::object();
    for (const auto& h : req.headers) headers[h.first.toLower().toStdString()] = utf8(h.second);
    // Passwords never stand in the log, not even the stand-in's.
    Json loggedBody = req.json.is_null() ? Json(utf8(req.body)) : req.json;
    if (loggedBody.is_object() && loggedBody.contains("password")) loggedBody["password"] = "(hidden)";
    Json entry{{"method", req.method.toStdString()},
               {"path", req.path.toStdString()},
               {"query", req.query.toString(QUrl::FullyDecoded).toStdString()},
               {"headers", headers},
               {"body", loggedBody}};
    log_.push_back(entry);

    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->path != req.path || (!it->method.isEmpty() && it->method != req.method)) continue;
        Fault f = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        if (f.hang) {
            held_.push_back(held);
            return;
        }
        // A fault with a status answers in place of the route; without one it only delays it.
        Reply reply = f.status ? Reply{f.status, f.body, f.contentType} : route(req);
        // The client may leave before a delayed answer (a test that ends, a request given
        // up): the server then deletes the connection's socket, and writing to it would crash.
        QPointer<QTcpSocket> socket(held->socket());
        QTimer::singleShot(f.delayMs, this, [this, held, socket, reply, what = req.method + QLatin1Char(' ') + req.path] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) respond(*held, reply);
            else std::fprintf(stderr, "parlemontier-devserver: the caller of %s went before its delayed answer\n", qPrintable(what));
        });
        return;
    }
    respond(responder, route(req));
}
