#pragma once
// The stand-in server: one dispatcher for every path, accounts and the shared state kept in
// a data file (see store.h) or in memory alone, content from the JSON files compiled in, a
// request log and fault injection for tests.
//
// The areas' routes change accounts and the shared state in memory; after each request the
// dispatcher writes what changed in one transaction, before the reply goes out.
//
// Each area adds its paths in a file of its own with a Routes registrar:
//     static Routes lessons([](DevServer& s) { s.on("GET", "/api/lessons", ...); });

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QHttpServer>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrlQuery>

class Store;

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using Json = nlohmann::ordered_json;

struct Account {
    QString id;
    QList<QByteArray> tokenHashes;  // SHA-256 of each token handed out; tokens are kept no other way
    bool gone = false;              // deleted: found by no lookup
    bool guest = true;
    QString email;
    QByteArray salt;  // password kept only as a salted hash
    QByteArray passwordHash;
    Json user = Json::object();   // the record /api/me returns
    Json state = Json::object();  // per-learner progress kept by the areas' routes
};

struct Request {
    QString method;
    QString path;
    QUrlQuery query;
    QHash<QString, QString> params;  // captured <name> segments, decoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Json json;                   // the body parsed, or null
    Account* account = nullptr;  // from the bearer token, when valid

    QByteArray header(const QByteArray& name) const;
    QString param(const QString& name) const { return params.value(name); }
};

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";

    static Reply json(const Json& j, int status = 200);
    static Reply error(int status, const QString& message);
    static Reply empty(int status = 204);
    static Reply bytes(QByteArray data, QByteArray contentType);
};

class DevServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<Reply(Request&)>;

    explicit DevServer(QObject* parent = nullptr);
    ~DevServer() override;
    // Keeps the state in that file from now on and loads what it holds (":memory:" keeps
    // nothing); the reason when the file cannot be used, the file then left as it was.
    std::optional<QString> openData(const QString& path);
    // The data file, or "" when nothing is kept.
    QString dataPath() const;
    // Serves HTTP on 127.0.0.1:port (0: any free port) and opens the speech-to-text socket
    // beside it, on the next port (any free one when port is 0); the HTTP port, or 0 when
    // it could not listen. speechPort() is 0 when the socket could not.
    quint16 listen(quint16 port);
    quint16 speechPort() const { return speechPort_; }
    // Opens the speech-to-text socket on that port (0: any) and gives the port it holds, 0
    // on failure: set by the speech routes, called by listen().
    void setSpeechSocket(std::function<quint16(quint16 port)> open) { openSpeech_ = std::move(open); }

    // A path pattern: literal segments and <name> captures, e.g. "/api/lessons/<id>/complete".
    void on(const QString& method, const QString& pattern, Handler handler);
    // The same, refusing requests without a valid bearer token with 401.
    void authed(const QString& method, const QString& pattern, Handler handler);
    // Runs after the route of that exact path (or of that pattern, as given to on()) has
    // answered with success: how one area counts what another area's route did (the journal
    // counts the editor's corrections).
    using Observer = std::function<void(Request&, const Reply&)>;
    void after(const QString& method, const QString& path, Observer observer);

    // Content files compiled in from devserver/content.
    Json content(const QString& name) const;

    // Accounts are found through these alone, so that what a request can have changed is known.
    Account& createAccount(bool guest);
    // A new token for the account, for the reply that hands it over; only its hash is kept.
    QString issueToken(Account& account);
    // The account is deleted: its tokens stop working and no lookup finds it.
    void closeAccount(Account& account);
    Account* accountByToken(const QString& token);
    Account* accountByEmail(const QString& email);
    Account* accountById(const QString& id);
    static QByteArray hashPassword(const QByteArray& salt, const QString& password);
    // Forgets every account and the shared state, in the data file too; the reason when the file
    // could not be cleared.
    std::optional<QString> reset();

    QHttpServer& http() { return http_; }

    // State that belongs to no one account (classes), kept by the areas' routes; a reset clears it.
    Json world = Json::object();

private:
    struct Route {
        QString method;
        QString pattern;
        QStringList segments;
        Handler handler;
    };
    struct Fault {
        QString method;  // "" for any
        QString path;    // exact path
        int status = 0;  // 0: pass through to the real handler after the delay
        QByteArray body;
        QByteArray contentType;
        int delayMs = 0;
        bool hang = false;  // never answer
        int times = -1;     // how many requests it applies to; -1 for all
    };

    void dispatch(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    // The route's reply once what it changed is kept; an error when it could not be.
    Reply answer(Request& req, Reply (DevServer::*handle)(Request&));
    std::optional<QString> save();
    std::optional<QString> load();
    void touch(Account* a);
    Reply route(Request& req);
    Reply control(Request& req);
    void respond(QHttpServerResponder& responder, const Reply& reply);

    QHttpServer http_;
    std::vector<Route> routes_;
    struct Watch {
        QString method;
        QString path;
        Observer observer;
    };
    std::vector<Watch> watches_;
    std::vector<Fault> faults_;
    Json log_ = Json::array();
    std::vector<std::unique_ptr<Account>> accounts_;
    QHash<QByteArray, Account*> byToken_;  // by the token's hash
    // The data file and what it holds of each account (as written), of world and the next id.
    std::unique_ptr<Store> store_;
    QHash<const Account*, std::string> saved_;
    std::string savedWorld_;
    int savedNextId_ = 1;
    std::vector<Account*> touched_;                            // found or made by the request being answered
    std::vector<std::shared_ptr<QHttpServerResponder>> held_;  // hung requests
    mutable QHash<QString, Json> contentCache_;
    int nextId_ = 1;
    std::function<quint16(quint16)> openSpeech_;
    quint16 speechPort_ = 0;
};

// Registers an area's routes with every server made.
class Routes {
public:
    using Install = std::function<void(DevServer&)>;
    explicit Routes(Install install);
    static void installAll(DevServer& server);

private:
    static std::vector<Install>& all();
};
