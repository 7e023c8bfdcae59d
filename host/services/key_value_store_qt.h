#pragma once
// The key-value store of this machine. "token" is the bearer token of the server origin
// the App talks to: it goes to the OS credential store (QtKeychain) under an entry named
// by that origin and this configuration folder, or, where no credential service runs, to
// an owner-only file of that origin in the configuration folder. Every other key lives in
// the app's settings file. A token kept under the one plain entry "token" of earlier
// versions is moved once to the entry of the origin in force when it is first read.

#include "platform/key_value_store.h"

#include <QCoroTask>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

template <class T>
class QPromise;

class QtKeyValueStore : public platform::KeyValueStore {
    Q_OBJECT
public:
    explicit QtKeyValueStore(QObject* parent = nullptr);
    ~QtKeyValueStore() override;

    QFuture<platform::StoreResult> read(const QString& key) override;
    QFuture<platform::StoreResult> write(const QString& key, const QVariant& value) override;
    QFuture<platform::StoreResult> remove(const QString& key) override;
    void setTokenOrigin(const QString& origin) override;
    QString tokenOrigin() const { return origin_; }

    // The configuration folder: where the settings file and the token files are.
    QString configDir() const;
    // Where the current origin's token goes when no credential service answers, and its
    // entry in the credential store.
    QString tokenFilePath() const;
    QString tokenEntry() const;
    // Where earlier versions kept the one token, whatever its server.
    QString plainTokenFilePath() const;
    static QString plainTokenEntry();

    // Tests and machines without a credential service use the file only. Until the
    // credential service is known (asked off the UI thread at construction), a token kept
    // in the file is read from it at once; anything else waits for the answer.
    void setUseKeychain(bool use);
    bool usesKeychain() const { return useKeychain_ == Keychain::yes; }
    bool keychainKnown() const { return useKeychain_ != Keychain::unknown; }

private:
    static bool isSecret(const QString& key);
    QCoro::Task<platform::StoreResult> readToken();
    QCoro::Task<platform::StoreResult> writeToken(QString value);
    QCoro::Task<platform::StoreResult> removeToken();
    // Keeps value as the current origin's token, in the credential store or else the file.
    QCoro::Task<platform::StoreResult> keepToken(QString value);
    // The plain entry of earlier versions, moved to the current origin when this has none.
    QCoro::Task<std::optional<QString>> takePlainToken();
    // Waits until the credential service is known; false when the store went meanwhile.
    QCoro::Task<bool> known();

    // Takes the background check's answer when it is in but not yet delivered.
    void adoptAnswer();

    enum class Keychain { unknown, yes, no };
    Keychain useKeychain_ = Keychain::unknown;
    QString origin_;
    std::vector<std::shared_ptr<QPromise<void>>> waiting_;
    // Written by the background check: -1 until it answers, then 0 or 1. A call made before
    // the answer has crossed the event loop reads it here, so the start of a fresh install
    // (no token yet) need not wait for a turn of a loop that is busy with the first frame.
    std::shared_ptr<std::atomic<int>> answer_ = std::make_shared<std::atomic<int>>(-1);
};
