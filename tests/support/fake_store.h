#pragma once
// An in-memory key-value store that can be told to fail.

#include "platform/key_value_store.h"

#include <QHash>

class FakeStore : public platform::KeyValueStore {
    Q_OBJECT
public:
    using KeyValueStore::KeyValueStore;
    QFuture<platform::StoreResult> read(const QString& key) override;
    QFuture<platform::StoreResult> write(const QString& key, const QVariant& value) override;
    QFuture<platform::StoreResult> remove(const QString& key) override;
    void setTokenOrigin(const QString& origin) override { tokenOrigin = origin; }

    QHash<QString, QVariant> values;  // "token" is the token of tokenOrigin
    QString tokenOrigin;
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;
};
