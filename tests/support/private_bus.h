#pragma once
// A session bus of a suite's own (dbus-daemon), and a credential store standing in for
// the desktop's wallet on it, answering in a thread of its own so that a blocking call
// from the suite's thread still gets its answer.

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

class QDBusConnection;

class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    // Starts the bus; a service named by activatable is one it starts on demand (and cannot).
    bool start(const QString& activatable = {});
    QString address() const { return address_; }
    // A named connection to the bus.
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// The wallet's side of the desktop credential store: the calls QtKeychain makes of it.
class WalletStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWallet")
public:
    // Every entry the wallet holds, as "folder/key" → value.
    QHash<QString, QString> entries() const;
    void setEntry(const QString& folder, const QString& key, const QString& value);
    void clear();

public slots:
    bool isEnabled() { return true; }
    QString networkWallet() { return QStringLiteral("kdewallet"); }
    QString localWallet() { return QStringLiteral("kdewallet"); }
    int open(const QString& wallet, qlonglong wId, const QString& appid);
    bool hasFolder(int handle, const QString& folder, const QString& appid);
    bool createFolder(int handle, const QString& folder, const QString& appid);
    bool hasEntry(int handle, const QString& folder, const QString& key, const QString& appid);
    int entryType(int handle, const QString& folder, const QString& key, const QString& appid);
    QString readPassword(int handle, const QString& folder, const QString& key, const QString& appid);
    QByteArray readEntry(int handle, const QString& folder, const QString& key, const QString& appid);
    int writePassword(int handle, const QString& folder, const QString& key, const QString& value, const QString& appid);
    int writeEntry(int handle, const QString& folder, const QString& key, const QByteArray& value, const QString& appid);
    int removeEntry(int handle, const QString& folder, const QString& key, const QString& appid);

private:
    mutable QMutex mutex_;
    QHash<QString, QString> entries_;
};

// The wallet service on a private bus, under the name the desktop's uses; it can leave the
// bus and come back, as a desktop's can.
class WalletService {
public:
    explicit WalletService(PrivateBus& bus);
    ~WalletService();
    bool ok() const { return ok_; }
    WalletStandIn& wallet() { return *wallet_; }
    bool appear();
    bool leave();

private:
    QString connection_;
    QThread thread_;
    WalletStandIn* wallet_;
    bool ok_ = false;
};
