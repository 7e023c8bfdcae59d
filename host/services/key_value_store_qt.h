#pragma once
// The key-value store of this machine: "token" goes to the OS credential store
// (QtKeychain), or, where no credential service runs, to an owner-only file in the
// app's config folder; every other key lives in the app's settings file.

#include "platform/key_value_store.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QtKeyValueStore : public platform::KeyValueStore {
    Q_OBJECT
public:
    explicit QtKeyValueStore(QObject* parent = nullptr);

    QFuture<platform::StoreResult> read(const QString& key) override;
    QFuture<platform::StoreResult> write(const QString& key, const QVariant& value) override;
    QFuture<platform::StoreResult> remove(const QString& key) override;

    // Where secrets go when no credential service answers.
    QString secretFilePath(const QString& key) const;
    // Tests and machines without a credential service use the file only. Until the
    // credential service is known (asked off the UI thread at construction), a secret
    // kept in the file is read from it at once; anything else waits for the answer.
    void setUseKeychain(bool use);
    bool usesKeychain() const { return useKeychain_ == Keychain::yes; }
    bool keychainKnown() const { return useKeychain_ != Keychain::unknown; }

private:
    static bool isSecret(const QString& key);
    QFuture<platform::StoreResult> readSecret(const QString& key);
    QFuture<platform::StoreResult> writeSecret(const QString& key, const QString& value);
    QFuture<platform::StoreResult> removeSecret(const QString& key);
    platform::StoreResult readFile(const QString& key) const;
    platform::StoreResult writeFile(const QString& key, const QString& value) const;
    platform::StoreResult removeFile(const QString& key) const;
    QString configDir() const;

    // Runs now when the credential service is known, else once it is.
    void whenKnown(std::function<void()> fn);
    // Takes the background check's answer when it is in but not yet delivered.
    void adoptAnswer();

    enum class Keychain { unknown, yes, no };
    Keychain useKeychain_ = Keychain::unknown;
    std::vector<std::function<void()>> waiting_;
    // Written by the background check: -1 until it answers, then 0 or 1. A call made before
    // the answer has crossed the event loop reads it here, so the start of a fresh install
    // (no token yet) need not wait for a turn of a loop that is busy with the first frame.
    std::shared_ptr<std::atomic<int>> answer_ = std::make_shared<std::atomic<int>>(-1);
};
