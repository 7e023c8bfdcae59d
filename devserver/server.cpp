/*
 * Takes every HTTP request through one catch-all handler, turns it into a Request, logs it,
 * applies any matching injected Fault and routes it by method and path segments. After each
 * handler, answer() calls save(). save() compares each account touched during the request with its
 * flattened text as last written, then commits only the differences, the shared world and the next
 * id in one Store transaction. Handlers reach accounts only through the creation and lookup
 * methods, which record them in touched_, so save() sees every account a request could have
 * changed. load() rebuilds accounts, the token index and the snapshots from the Store, and reset()
 * empties memory and the file.
 */
#include "devserver/server.h"
#include "devserver/store.h"

#include <QCryptographicHash>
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

// Routes and faults compare the method as this uppercase text, so any method not listed becomes
// "OTHER".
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

// Empty parts are dropped, so "/api/verbs/", "api//verbs" and "/api/verbs" all give the same two
// segments and match the same route.
QStringList segmentsOf(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

// Invalid sequences (a recording in a multipart body) become U+FFFD, so the log stays valid JSON.
std::string utf8(const QByteArray& b) { return QString::fromUtf8(b).toStdString(); }

// The raw 32-byte digest is both the key of byToken_ and what tokenHashes stores, so a lookup
// hashes the presented token the same way.
QByteArray tokenHash(const QString& token) { return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256); }

// Text that a route took from elsewhere may hold broken UTF-8: it is kept with U+FFFD.
std::string dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// user and state go into the row as compact text through dumped(), the same text load() parses
// back.
Store::Row rowOf(const Account& a) { return {a.id, a.guest, a.email, a.salt, a.passwordHash, a.tokenHashes, dumped(a.user), dumped(a.state)}; }

// One text per row, to tell a changed account from one as it was written.
std::string flat(const Store::Row& r) {
    std::string out;
    out.reserve(r.user.size() + r.state.size() + 256);
    out += r.guest ? '1' : '0';
    // Salt and hash are hex, so their bytes cannot be taken for the 0x1f separator; each token
    // hash is led by 0x1e, so issuing or dropping a token changes the text.
    for (const QByteArray* b : {&r.salt, &r.passwordHash}) out += '\x1f' + b->toHex().toStdString();
    for (const QByteArray& t : r.tokenHashes) out += '\x1e' + t.toHex().toStdString();
    out += '\x1f' + r.email.toStdString();
    out += '\x1f' + r.user;
    out += '\x1f' + r.state;
    return out;
}

}  // namespace

// Names match case-insensitively and the first match wins; a missing header gives an empty array,
// so a prefix test on it simply fails.
QByteArray Request::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

Reply Reply::json(const Json& j, int status) { return {status, QByteArray::fromStdString(j.dump()), "application/json"}; }
Reply Reply::error(int status, const QString& message) { return json(Json{{"message", message.toStdString()}}, status); }
// Empty body and empty content type, which respond() turns into a status-only write.
Reply Reply::empty(int status) { return {status, {}, {}}; }
Reply Reply::bytes(QByteArray data, QByteArray contentType) { return {200, std::move(data), std::move(contentType)}; }

// Each static Routes object appends its installer during static initialisation, so the DevServer
// constructor installs every area without a central list.
Routes::Routes(Install install) { all().push_back(std::move(install)); }
// A function-local static exists before any file's Routes object pushes into it, whatever order
// the files are initialised in.
std::vector<Routes::Install>& Routes::all() {
    static std::vector<Install> list;
    return list;
}
void Routes::installAll(DevServer& server) {
    for (auto& install : all()) install(server);
}

DevServer::DevServer(QObject* parent) : QObject(parent) {
    // Every request that Qt's own router does not take, which is every one since none are added to
    // it, goes to dispatch().
    http_.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) { dispatch(request, std::move(responder)); });
    Routes::installAll(*this);
}

DevServer::~DevServer() = default;

// store_ is set before load() because load() reads through it; when loading fails it is dropped
// again, so save() writes nothing to that file.
std::optional<QString> DevServer::openData(const QString& path) {
    if (path == QLatin1String(":memory:")) {
        store_.reset();
        return std::nullopt;
    }
    auto store = std::make_unique<Store>();
    if (auto e = store->open(path)) return e;
    store_ = std::move(store);
    if (auto e = load()) {
        store_.reset();
        return e;
    }
    return std::nullopt;
}

QString DevServer::dataPath() const { return store_ ? store_->path() : QString(); }

// The snapshot kept in saved_ is flat(rowOf()) of the parsed account, not the stored text, so a
// reloaded account counts as changed only once a handler alters it.
std::optional<QString> DevServer::load() {
    Store::Contents kept;
    if (auto e = store_->load(kept)) return QStringLiteral("cannot be read: %1").arg(*e);
    accounts_.clear();
    byToken_.clear();
    saved_.clear();
    touched_.clear();
    for (Store::Row& r : kept.accounts) {
        auto a = std::make_unique<Account>();
        a->id = r.id;
        a->guest = r.guest;
        a->email = r.email;
        a->salt = r.salt;
        a->passwordHash = r.passwordHash;
        a->tokenHashes = r.tokenHashes;
        a->user = Json::parse(r.user, nullptr, false);
        a->state = Json::parse(r.state, nullptr, false);
        // Parsing with exceptions off yields a discarded value for bad text, and that fails
        // is_object().
        if (!a->user.is_object() || !a->state.is_object()) return QStringLiteral("is damaged: the account %1 is not readable").arg(r.id);
        for (const QByteArray& h : a->tokenHashes) byToken_.insert(h, a.get());
        saved_.insert(a.get(), flat(rowOf(*a)));
        accounts_.push_back(std::move(a));
    }
    world = kept.world.empty() ? Json::object() : Json::parse(kept.world, nullptr, false);
    if (!world.is_object()) return QStringLiteral("is damaged: the shared state is not readable");
    savedWorld_ = dumped(world);
    // Both start equal, so the next id is written only after createAccount() advances it.
    nextId_ = savedNextId_ = kept.nextId;
    return std::nullopt;
}

// Null is ignored, since accountByToken() may return it, and an account is listed once however
// often it is found.
void DevServer::touch(Account* a) {
    if (a && std::find(touched_.begin(), touched_.end(), a) == touched_.end()) touched_.push_back(a);
}

// Writes, in one transaction, the accounts the request found or made that differ from what the
// file holds, the shared state when it changed and the next id.
std::optional<QString> DevServer::save() {
    std::vector<Account*> touched;
    // Swapping empties touched_ for the next request even when there is no store, in which case
    // the list is simply dropped.
    touched.swap(touched_);
    if (!store_) return std::nullopt;
    Store::Change change;
    std::vector<std::pair<const Account*, std::string>> written;
    std::vector<const Account*> removed;
    for (Account* a : touched) {
        // A closed account is removed from the file only if it was written before; one made and
        // closed in the same request just disappears.
        if (a->gone) {
            if (saved_.contains(a)) {
                change.removed.push_back(a->id);
                removed.push_back(a);
            }
            continue;
        }
        Store::Row row = rowOf(*a);
        std::string now = flat(row);
        const auto it = saved_.constFind(a);
        if (it != saved_.constEnd() && *it == now) continue;
        written.emplace_back(a, std::move(now));
        change.put.push_back(std::move(row));
    }
    std::string w = dumped(world);
    if (w != savedWorld_) change.world = w;
    if (nextId_ != savedNextId_) change.nextId = nextId_;
    // With nothing changed no transaction is opened at all.
    if (change.put.empty() && change.removed.isEmpty() && !change.world && !change.nextId) return std::nullopt;
    if (auto e = store_->commit(change)) {
        // Tried again with the next request.
        touched_.insert(touched_.end(), touched.begin(), touched.end());
        return e;
    }
    // Snapshots move only after the commit succeeds; after a failure they keep the old text, so
    // the same differences appear again at the next save.
    for (auto& [a, text] : written) saved_.insert(a, std::move(text));
    for (const Account* a : removed) saved_.remove(a);
    savedWorld_ = std::move(w);
    savedNextId_ = nextId_;
    return std::nullopt;
}

// The handler runs first, then save(); if saving fails, the handler's reply is replaced by a 500
// while its changes stay in memory for the next attempt.
Reply DevServer::answer(Request& req, Reply (DevServer::*handle)(Request&)) {
    Reply reply = (this->*handle)(req);
    if (const auto e = save()) {
        std::fprintf(stderr, "parlemontier-devserver: %s: could not keep what %s %s changed: %s\n", qPrintable(store_->path()), qPrintable(req.method),
                     qPrintable(req.path), qPrintable(*e));
        return Reply::error(500, QStringLiteral("The server could not save this. Please try again."));
    }
    return reply;
}

quint16 DevServer::listen(quint16 port) {
    const quint16 bound = http_.listen(QHostAddress::LocalHost, port);
    if (!bound) return 0;
    // The socket beside a chosen port, so that a build's two defaults go together; a free
    // one when any port would do (the suites, side by side).
    const quint16 wanted = port == 0 ? 0 : port < 65535 ? quint16(port + 1) : 0;
    // With port 8080 the speech socket asks for 8081; with 65535, wanted is 0 while port is not,
    // so the socket is not opened and speechPort_ stays 0, as it does with no opener set.
    speechPort_ = openSpeech_ && (port == 0 || wanted != 0) ? openSpeech_(wanted) : 0;
    return bound;
}

// The pattern is split once here so route() compares segment lists; routes are tried in the order
// they were added.
void DevServer::on(const QString& method, const QString& pattern, Handler handler) { routes_.push_back({method, pattern, segmentsOf(pattern), std::move(handler)}); }

void DevServer::after(const QString& method, const QString& path, Observer observer) { watches_.push_back({method, path, std::move(observer)}); }

// The check uses req.account, which dispatch() resolves from the bearer token before any route
// runs.
void DevServer::authed(const QString& method, const QString& pattern, Handler handler) {
    on(method, pattern, [handler = std::move(handler)](Request& req) {
        if (!req.account) return Reply::error(401, QStringLiteral("Please sign in again."));
        return handler(req);
    });
}

// Each name is read at most once: a missing or invalid file is cached as null too, and callers get
// a copy of the cached value.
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
    // Ids are "u" plus the counter: with nextId_ at 3 this gives "u3" and leaves 4 for the next
    // account.
    a->id = QStringLiteral("u%1").arg(nextId_++);
    a->guest = guest;
    a->user = Json{{"id", a->id.toStdString()}, {"name", "Learner"}, {"lang", "en"}, {"onboarded", false}, {"speed", 0.75}, {"streak", 0}, {"xp", 0}, {"guest", guest}};
    accounts_.push_back(std::move(a));
    // Touched so save() writes the new account at the end of this request.
    touch(accounts_.back().get());
    return *accounts_.back();
}

QString DevServer::issueToken(Account& account) {
    // A braceless UUID followed by a second one in Id128 form; only its SHA-256 is kept, so the
    // token cannot be shown again later.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces) + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray hash = tokenHash(token);
    account.tokenHashes.push_back(hash);
    byToken_.insert(hash, &account);
    touch(&account);
    return token;
}

// The Account stays in accounts_, so pointers held in touched_ and saved_ stay valid until save()
// sees the gone flag.
void DevServer::closeAccount(Account& account) {
    for (const QByteArray& h : account.tokenHashes) byToken_.remove(h);
    account.tokenHashes.clear();
    account.gone = true;
    touch(&account);
}

Account* DevServer::accountByToken(const QString& token) {
    if (token.isEmpty()) return nullptr;
    Account* a = byToken_.value(tokenHash(token));
    touch(a);
    return a;
}

// The given email is trimmed and compared case-insensitively; accounts without an email are
// skipped and the first match wins.
Account* DevServer::accountByEmail(const QString& email) {
    for (auto& a : accounts_)
        if (!a->gone && !a->email.isEmpty() && a->email.compare(email.trimmed(), Qt::CaseInsensitive) == 0) {
            touch(a.get());
            return a.get();
        }
    return nullptr;
}

Account* DevServer::accountById(const QString& id) {
    for (auto& a : accounts_)
        if (a->id == id && !a->gone) {
            touch(a.get());
            return a.get();
        }
    return nullptr;
}

QByteArray DevServer::hashPassword(const QByteArray& salt, const QString& password) {
    // PBKDF2 with HMAC-SHA256, 20000 iterations and a 32-byte key: the same salt and password
    // always give the same bytes, so a login can compare hashes.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 20000, 32);
}

// nextId_ is kept and handed to the Store, so ids made after a reset do not repeat earlier ones;
// registered routes, observers and the content cache survive.
std::optional<QString> DevServer::reset() {
    touched_.clear();
    accounts_.clear();
    byToken_.clear();
    saved_.clear();
    world = Json::object();
    faults_.clear();
    log_ = Json::array();
    held_.clear();
    if (!store_) return std::nullopt;
    savedWorld_ = dumped(world);
    savedNextId_ = nextId_;
    return store_->clear(nextId_);
}

// A status-only write when body and type are both empty; a body without a type goes out as
// application/octet-stream.
void DevServer::respond(QHttpServerResponder& responder, const Reply& reply) {
    const auto status = QHttpServerResponder::StatusCode(reply.status);
    if (reply.contentType.isEmpty() && reply.body.isEmpty()) responder.write(status);
    else responder.write(reply.body, reply.contentType.isEmpty() ? QByteArray("application/octet-stream") : reply.contentType, status);
}

// The first route matching both path and method answers. A route matching only the path sets
// pathKnown, which turns the final 404 into a 405. A <name> segment is captured percent-decoded:
// "/api/verbs/a%20b/complete" gives id "a b".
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
        // Observers run only on 2xx replies, matched by the exact path or by the route's pattern
        // text.
        if (reply.status / 100 == 2)
            for (auto& w : watches_)
                if (w.method == req.method && (w.path == req.path || w.path == r.pattern)) w.observer(req, reply);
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
        // -1 never counts down, so such a Fault applies until the faults are cleared.
        f.times = j.value("times", -1);
        faults_.push_back(f);
        return Reply::empty();
    }
    if (req.path == QLatin1String("/_dev/fault") && req.method == QLatin1String("DELETE")) {
        faults_.clear();
        return Reply::empty();
    }
    if (req.path == QLatin1String("/_dev/reset") && req.method == QLatin1String("POST")) {
        if (const auto e = reset()) {
            std::fprintf(stderr, "parlemontier-devserver: %s: could not be cleared: %s\n", qPrintable(store_->path()), qPrintable(*e));
            return Reply::error(500, QStringLiteral("The stand-in could not clear its data file."));
        }
        return Reply::empty();
    }
    // An account with a given record, for tests that start as a returning learner.
    if (req.path == QLatin1String("/_dev/account") && req.method == QLatin1String("POST")) {
        // A guest unless told otherwise; given user fields overwrite the defaults key by key, so
        // keys left out keep their defaults.
        Account& a = createAccount(req.json.value("guest", true));
        if (req.json.contains("user") && req.json["user"].is_object())
            for (auto it = req.json["user"].begin(); it != req.json["user"].end(); ++it) a.user[it.key()] = it.value();
        if (req.json.contains("email") && req.json.contains("password")) {
            a.email = QString::fromStdString(req.json.value("email", std::string()));
            // The 16 bytes of a fresh random UUID serve as salt.
            a.salt = QUuid::createUuid().toRfc4122();
            a.passwordHash = hashPassword(a.salt, QString::fromStdString(req.json.value("password", std::string())));
            a.user["email"] = a.email.toStdString();
        }
        return Reply::json(Json{{"token", issueToken(a).toStdString()}, {"user", a.user}});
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
    // A body that is not JSON leaves json null, so handlers need no parse errors of their own.
    if (!req.body.isEmpty()) {
        req.json = Json::parse(req.body.constBegin(), req.body.constEnd(), nullptr, false);
        if (req.json.is_discarded()) req.json = Json();
    }
    const QByteArray auth = req.header("authorization");
    // The seven characters of "Bearer " are cut off; an unknown token leaves account null, which
    // authed() routes answer with 401.
    if (auth.startsWith("Bearer ")) req.account = accountByToken(QString::fromUtf8(auth.mid(7)));

    // /_dev requests are neither logged nor subject to faults, so tests can set up and inspect
    // without changing the log.
    if (req.path.startsWith(QLatin1String("/_dev/"))) {
        respond(responder, answer(req, &DevServer::control));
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
        // times counts down and the Fault is erased at 0: with 2, the first request leaves 1 and
        // the second erases it. The loop returns right after, so the erased iterator is not used
        // again.
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        // The responder moves into shared ownership so it outlives this call, either in held_ or
        // in the timer's lambda.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        if (f.hang) {
            // Kept in held_ so the connection stays open unanswered until reset() clears the list.
            held_.push_back(held);
            return;
        }
        // A fault with a status answers in place of the route; without one it only delays it.
        Reply reply = f.status ? Reply{f.status, f.body, f.contentType} : answer(req, &DevServer::route);
        // The client may leave before a delayed answer (a test that ends, a request given
        // up): the server then deletes the connection's socket, and writing to it would crash.
        QPointer<QTcpSocket> socket(held->socket());
        QTimer::singleShot(f.delayMs, this, [this, held, socket, reply, what = req.method + QLatin1Char(' ') + req.path] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) respond(*held, reply);
            else std::fprintf(stderr, "parlemontier-devserver: the caller of %s went before its delayed answer\n", qPrintable(what));
        });
        return;
    }
    respond(responder, answer(req, &DevServer::route));
}
