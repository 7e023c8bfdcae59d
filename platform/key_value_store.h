#pragma once
// Key-value store: "token" (kept in the OS credential store by the host) and
// "reminders_on". Every call completes asynchronously and never throws; a failure
// comes back as ok == false with a reason.
//
// "token" is the bearer token of one server: the store keeps one per server origin
// (and per configuration folder), and "token" names the one of the origin last given
// to setTokenOrigin, so that a token is only ever read back for the server that issued it.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

struct StoreResult {
    bool ok = true;
    QString error;                  // why it failed, for the caller's own handling; never shown raw
    std::optional<QVariant> value;  // read: absent when the key is missing
};

class KeyValueStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QFuture<StoreResult> read(const QString& key) = 0;
    virtual QFuture<StoreResult> write(const QString& key, const QVariant& value) = 0;
    virtual QFuture<StoreResult> remove(const QString& key) = 0;
    // The server origin ("https://host[:port]") whose token "token" reads and writes from
    // now on; "" when no server is configured (then there is no token to read).
    virtual void setTokenOrigin(const QString& origin) = 0;
};

}  // namespace platform
