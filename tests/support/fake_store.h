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

    QHash<QString, QVariant> values;
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;
};
