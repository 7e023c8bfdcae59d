#pragma once
// Key-value store: "token" (kept in the OS credential store by the host) and
// "reminders_on". Every call completes asynchronously and never throws; a failure
// comes back as ok == false with a reason.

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
};

}  // namespace platform
