/*
 * Runs a dbus-daemon of the suite's own and a wallet service on it. PrivateBus writes a bus config
 * into a temporary directory, starts the daemon, and takes the bus address from its output.
 * WalletService opens a named connection to that bus and exports a WalletStandIn, moved to a
 * thread of its own, at the wallet's object path and service name. WalletStandIn keeps its entries
 * in a hash keyed "folder/key". A mutex guards the hash because the test's thread reads and sets
 * entries while bus calls arrive on the wallet thread. Wallet names, handles and app ids are
 * ignored.
 */
#include "tests/support/private_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QMutexLocker>
#include <QStandardPaths>

// The daemon is asked to end and given three seconds; after that it is killed.
PrivateBus::~PrivateBus() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000)) daemon_.kill();
    }
}

// Fails when no dbus-daemon is on the PATH or the temporary directory could not be made.
bool PrivateBus::start(const QString& activatable) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty() || !dir_.isValid()) return false;
    QString services;
    if (!activatable.isEmpty()) {
        QFile file(dir_.filePath(activatable + QStringLiteral(".service")));
        if (!file.open(QIODevice::WriteOnly)) return false;
        // The bus lists this name as one it can start on demand. Starting it runs /bin/false,
        // which exits at once with a failure.
        file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/false\n").arg(activatable).toUtf8());
        services = QStringLiteral("<servicedir>%1</servicedir>").arg(dir_.path());
    }
    QFile config(dir_.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)) return false;
    // A session bus listening on a socket in the temporary directory, with a policy that allows
    // any send, eavesdropping and owning any name.
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                                "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>%2"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                     .arg(dir_.path(), services)
                     .toUtf8());
    config.close();
    // --nofork keeps the daemon a child of this process, so the destructor can stop it.
    // --print-address writes the bus address to standard output.
    daemon_.start(program, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(5000)) return false;
    QByteArray out;
    // Reads for up to 50 rounds of 100 ms, about five seconds, until a full line has arrived. An
    // empty address makes start() fail.
    for (int i = 0; i < 50 && !out.contains('\n'); ++i) {
        daemon_.waitForReadyRead(100);
        out += daemon_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(out).trimmed();
    return !address_.isEmpty();
}

// The connection is kept under name, so QDBusConnection(name) reaches the same connection later.
QDBusConnection PrivateBus::connect(const QString& name) { return QDBusConnection::connectToBus(address_, name); }

namespace {
QString slot(const QString& folder, const QString& key) { return folder + QLatin1Char('/') + key; }
const QString kWalletName = QStringLiteral("org.kde.kwalletd5");
}  // namespace

QHash<QString, QString> WalletStandIn::entries() const {
    QMutexLocker lock(&mutex_);
    return entries_;
}

void WalletStandIn::setEntry(const QString& folder, const QString& key, const QString& value) {
    QMutexLocker lock(&mutex_);
    entries_.insert(slot(folder, key), value);
}

void WalletStandIn::clear() {
    QMutexLocker lock(&mutex_);
    entries_.clear();
}

// Any wallet opens with the same handle, which the other calls ignore.
int WalletStandIn::open(const QString&, qlonglong, const QString&) { return 7; }
bool WalletStandIn::hasFolder(int, const QString&, const QString&) { return true; }
bool WalletStandIn::createFolder(int, const QString&, const QString&) { return true; }

bool WalletStandIn::hasEntry(int, const QString& folder, const QString& key, const QString&) {
    QMutexLocker lock(&mutex_);
    return entries_.contains(slot(folder, key));
}

int WalletStandIn::entryType(int, const QString& folder, const QString& key, const QString&) {
    QMutexLocker lock(&mutex_);
    // Gives 1 for a held entry and 0 otherwise.
    return entries_.contains(slot(folder, key)) ? 1 : 0;  // a password, or unknown
}

QString WalletStandIn::readPassword(int, const QString& folder, const QString& key, const QString&) {
    QMutexLocker lock(&mutex_);
    return entries_.value(slot(folder, key));
}

QByteArray WalletStandIn::readEntry(int, const QString& folder, const QString& key, const QString&) {
    QMutexLocker lock(&mutex_);
    return entries_.value(slot(folder, key)).toUtf8();
}

// Overwrites any earlier value and returns 0 every time.
int WalletStandIn::writePassword(int, const QString& folder, const QString& key, const QString& value, const QString&) {
    QMutexLocker lock(&mutex_);
    entries_.insert(slot(folder, key), value);
    return 0;
}

int WalletStandIn::writeEntry(int, const QString& folder, const QString& key, const QByteArray& value, const QString&) {
    QMutexLocker lock(&mutex_);
    // Binary entries are stored as text decoded from UTF-8, so readEntry() returns the same bytes
    // only for valid UTF-8.
    entries_.insert(slot(folder, key), QString::fromUtf8(value));
    return 0;
}

int WalletStandIn::removeEntry(int, const QString& folder, const QString& key, const QString&) {
    QMutexLocker lock(&mutex_);
    entries_.remove(slot(folder, key));
    return 0;
}

WalletService::WalletService(PrivateBus& bus) : connection_(QStringLiteral("wallet")), wallet_(new WalletStandIn) {
    thread_.setObjectName(QStringLiteral("wallet"));
    thread_.start();
    wallet_->moveToThread(&thread_);
    QDBusConnection c = bus.connect(connection_);
    ok_ = c.isConnected() && c.registerObject(QStringLiteral("/modules/kwalletd5"), wallet_, QDBusConnection::ExportAllSlots) && appear();
}

WalletService::~WalletService() {
    QDBusConnection(connection_).unregisterObject(QStringLiteral("/modules/kwalletd5"));
    QDBusConnection::disconnectFromBus(connection_);
    thread_.quit();
    thread_.wait();
    delete wallet_;
}

// appear() claims the wallet's service name and leave() releases it. Together they let a test take
// the wallet off the bus and bring it back.
bool WalletService::appear() { return QDBusConnection(connection_).registerService(kWalletName); }

bool WalletService::leave() { return QDBusConnection(connection_).unregisterService(kWalletName); }
