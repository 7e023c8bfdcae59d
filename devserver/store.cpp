/*
 * Keeps accounts, their token hashes and a small key-value table in one SQLite file through Qt
 * SQL. open() either builds a new file under a temporary name and hard-links it into place, or
 * vets an existing file's header, permissions and schema. It then takes an exclusive lock that
 * lasts as long as the connection. That named connection, connection_, is reused by load(),
 * commit() and clear(), so those calls assume open() succeeded. Schema upgrades go through
 * migrate(), which applies the steps of migrations() from a file's user_version up to kSchema.
 * Every failure comes back as a reason string, and success as nullopt.
 */
#include "devserver/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVariant>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each step brings a file from the schema of its index to the next one.
const std::vector<std::vector<const char*>>& migrations() {
    // The outer index is the schema a step starts from: steps[0] takes an empty file to schema 1.
    // migrate() reads steps[step] for each step below kSchema, so kSchema must not exceed the
    // number of steps. A new schema means appending one step and raising kSchema.
    static const std::vector<std::vector<const char*>> steps = {
        {
            "CREATE TABLE accounts (id TEXT PRIMARY KEY, guest INTEGER NOT NULL, email TEXT, salt BLOB, "
            "password_hash BLOB, user_record TEXT NOT NULL, state TEXT NOT NULL)",
            "CREATE TABLE tokens (hash BLOB PRIMARY KEY, account TEXT NOT NULL)",
            "CREATE INDEX tokens_by_account ON tokens (account)",
            "CREATE TABLE shared (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        },
    };
    return steps;
}

// Prefers the driver's own message and falls back to Qt's text, then to a fixed phrase, so a
// reason is never empty.
QString why(const QSqlError& e) {
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

// Runs one statement; the reason when it failed.
std::optional<QString> run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) return why(q.lastError());
    return std::nullopt;
}

// Returns the first column of the first row. It returns nullopt when the statement fails or yields
// no row. The name is spliced in unquoted, so callers pass only fixed literals.
std::optional<qint64> pragma(QSqlDatabase& db, const char* name) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))) || !q.next()) return std::nullopt;
    return q.value(0).toLongLong();
}

// Brings an open database inside a transaction from schema `from` to the current one.
std::optional<QString> migrate(QSqlDatabase& db, qint64 from) {
    // Example: a file at user_version 0 runs every statement of steps[0] and is then marked 1. A
    // file already at kSchema runs no step but is still marked. A failing statement returns at
    // once, and undoing the earlier steps is left to the caller's uncommitted transaction.
    for (qint64 step = from; step < Store::kSchema; ++step)
        for (const char* sql : migrations()[size_t(step)])
            if (auto e = run(db, QString::fromLatin1(sql))) return e;
    return run(db, QStringLiteral("PRAGMA user_version = %1").arg(Store::kSchema));
}

}  // namespace

// The object's address in hex makes the Qt connection name differ between Store objects alive at
// the same time in one process.
Store::Store() : connection_(QStringLiteral("stand-in-%1").arg(quintptr(this), 0, 16)) {}

Store::~Store() { close(); }

QString Store::defaultPath() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/parlemontier-devserver/stand-in.sqlite"); }

// Does nothing when no connection under this name exists, as when open() failed before adding it.
// The connection is closed and only then removed from Qt's registry.
void Store::close() {
    if (!QSqlDatabase::contains(connection_)) return;
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

std::optional<QString> Store::open(const QString& path) {
    // The absolute form is kept so that check(), link() and path() all name the same file even if
    // the working directory changes later.
    path_ = QFileInfo(path).absoluteFilePath();
    // Only a missing file is created. Both a new and an existing file then go through check(),
    // which is where the lock is taken.
    if (!QFileInfo::exists(path_))
        if (auto e = create()) return e;
    return check();
}

// A new file is made whole under a temporary name beside it and then linked into place, so
// that an interrupted start leaves no half-made file under the real name.
std::optional<QString> Store::create() {
    const QFileInfo info(path_);
    const QString folder = info.absolutePath();
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) return QStringLiteral("its folder cannot be made");
        // Owner-only rights are set only on a folder made here; an existing folder keeps its
        // rights.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The temporary file sits in the same folder because link() needs both names on one file
    // system. QTemporaryFile removes its own name when it is destroyed, leaving only the linked
    // name.
    QTemporaryFile temp(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open()) return QStringLiteral("cannot be made: %1").arg(temp.errorString());
    temp.close();  // owner-only (0600); SQLite's journal beside it takes the same rights
    // A separate connection name keeps this short-lived handle apart from connection_, which
    // check() adds next.
    const QString name = connection_ + QStringLiteral("-new");
    std::optional<QString> failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp.fileName());
        if (!db.open()) failed = why(db.lastError());
        // WAL is chosen before BEGIN because SQLite cannot switch into WAL inside a transaction.
        if (!failed) failed = run(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        if (!failed) failed = run(db, QStringLiteral("BEGIN"));
        // The application id goes in with the schema, in the same transaction; check() later reads
        // it from byte 68 of the header.
        if (!failed) failed = run(db, QStringLiteral("PRAGMA application_id = %1").arg(Store::kApplicationId));
        if (!failed) failed = migrate(db, 0);
        if (!failed) failed = run(db, QStringLiteral("COMMIT"));
        db.close();
    }
    // Removal comes after the block so that no QSqlDatabase handle to this connection is still
    // alive.
    QSqlDatabase::removeDatabase(name);
    // On any failure, QTemporaryFile deletes the temporary file, so nothing appears under the real
    // name.
    if (failed) return QStringLiteral("cannot be made: %1").arg(*failed);
    // link() never replaces a file: a stand-in that made one meanwhile keeps it.
    if (::link(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path_).constData()) != 0 && errno != EEXIST)
        return QStringLiteral("cannot be made: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // An EEXIST from link() counts as success; check() then judges whatever file already holds the
    // name.
    return std::nullopt;
}

// Everything that can be told from outside is checked before SQLite opens the file; then the
// file is locked for this stand-in alone and its schema read, all without writing to it.
std::optional<QString> Store::check() {
    const QFileInfo info(path_);
    // Cheap checks come first: kind, size, then the 100-byte SQLite header with its 16-byte magic
    // string.
    if (!info.isFile()) return QStringLiteral("is not a file");
    if (info.size() == 0) return QStringLiteral("is empty, not a stand-in database");
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("cannot be read: %1").arg(f.errorString());
    const QByteArray head = f.read(100);
    f.close();
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3", 16))) return QStringLiteral("is not a stand-in database (not an SQLite file)");
    // SQLite stores application_id big-endian at offset 68, so a foreign SQLite file is refused
    // without being opened.
    if (qFromBigEndian<quint32>(head.constData() + 68) != Store::kApplicationId)
        return QStringLiteral("is an SQLite database of another program, not a stand-in database");
    struct stat st {};
    const QByteArray encoded = QFile::encodeName(path_);
    // A file marked read-only stays so, also for a stand-in run by root.
    if (::stat(encoded.constData(), &st) != 0 || !(st.st_mode & S_IWUSR) || ::access(encoded.constData(), W_OK) != 0) return QStringLiteral("is read-only");
    // The WAL and shared-memory files are created in the same folder, so write access there is
    // needed even when the file itself is writable.
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0)
        return QStringLiteral("is in a folder this stand-in cannot write to (its journal goes beside it)");

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path_);
    // A busy timeout of zero makes a lock held by another process fail at once instead of making
    // this one wait.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    // Resets the local handle before close() so that removeDatabase finds no copy still in use.
    // The open transaction is abandoned uncommitted, leaving the file as it was.
    auto fail = [&](const QString& reason) {
        db = QSqlDatabase();
        close();
        return std::optional<QString>(reason);
    };
    if (!db.open()) return fail(QStringLiteral("cannot be opened: %1").arg(why(db.lastError())));
    // The lock is taken by the first transaction and held until the stand-in ends.
    if (auto e = run(db, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"))) return fail(QStringLiteral("cannot be opened: %1").arg(*e));
    // Under locking_mode EXCLUSIVE, this BEGIN takes the lock and never gives it up. The error
    // text is matched on "locked" or "busy" to tell a held lock from any other failure, which is
    // reported as damage.
    if (auto e = run(db, QStringLiteral("BEGIN EXCLUSIVE"))) {
        if (e->contains(QLatin1String("locked")) || e->contains(QLatin1String("busy"))) return fail(QStringLiteral("is in use by another running stand-in"));
        return fail(QStringLiteral("is damaged: %1").arg(*e));
    }
    const auto version = pragma(db, "user_version");
    if (!version) return fail(QStringLiteral("is damaged: its schema cannot be read"));
    // Example: user_version 2 while kSchema is 1 is refused before anything is written, and the
    // uncommitted transaction leaves the file unchanged.
    if (*version > kSchema) return fail(QStringLiteral("was written by a newer stand-in (schema %1; this one knows up to %2)").arg(*version).arg(kSchema));
    if (*version < kSchema)
        if (auto e = migrate(db, *version)) return fail(QStringLiteral("cannot be brought up to date: %1").arg(*e));
    // A count over each table proves that all three exist and can be read before the file is
    // accepted.
    for (const char* table : {"accounts", "tokens", "shared"})
        if (auto e = run(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))) return fail(QStringLiteral("is damaged: %1").arg(*e));
    // Commits any migration; because of the exclusive locking mode, the lock stays held
    // afterwards.
    if (auto e = run(db, QStringLiteral("COMMIT"))) return fail(QStringLiteral("cannot be written: %1").arg(*e));
    // Each commit is in the journal file before the reply goes out, so a stand-in that is killed
    // loses nothing it answered; the journal is not forced to the disk at every commit (a power
    // cut may lose the last few, never the file's consistency), which costs some 5 ms a write.
    if (auto e = run(db, QStringLiteral("PRAGMA journal_mode = WAL"))) return fail(QStringLiteral("cannot be written: %1").arg(*e));
    if (auto e = run(db, QStringLiteral("PRAGMA synchronous = NORMAL"))) return fail(QStringLiteral("cannot be written: %1").arg(*e));
    return std::nullopt;
}

// Appends to out rather than replacing it. It uses the connection opened by check() and does not
// reopen it. Rows are read in rowid order, so accounts keep the order they were made in.
std::optional<QString> Store::load(Contents& out) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id, guest, email, salt, password_hash, user_record, state FROM accounts ORDER BY rowid"))) return why(q.lastError());
    // Maps each account id to its index in out.accounts so that token rows can be attached in one
    // pass.
    QHash<QString, size_t> at;
    while (q.next()) {
        Row r;
        r.id = q.value(0).toString();
        r.guest = q.value(1).toBool();
        r.email = q.value(2).toString();
        r.salt = q.value(3).toByteArray();
        r.passwordHash = q.value(4).toByteArray();
        r.user = q.value(5).toString().toStdString();
        r.state = q.value(6).toString().toStdString();
        at.insert(r.id, out.accounts.size());
        out.accounts.push_back(std::move(r));
    }
    if (!q.exec(QStringLiteral("SELECT hash, account FROM tokens ORDER BY rowid"))) return why(q.lastError());
    while (q.next()) {
        const auto it = at.constFind(q.value(1).toString());
        // A token whose account is not among the loaded rows is skipped.
        if (it != at.constEnd()) out.accounts[*it].tokenHashes.push_back(q.value(0).toByteArray());
    }
    if (!q.exec(QStringLiteral("SELECT key, value FROM shared"))) return why(q.lastError());
    while (q.next()) {
        // Only "world" and "next_id" are read, and any other key is ignored. A non-numeric next_id
        // reads as 0, and std::max then raises it to 1.
        const QString key = q.value(0).toString();
        if (key == QLatin1String("world")) out.world = q.value(1).toString().toStdString();
        else if (key == QLatin1String("next_id")) out.nextId = std::max(1, q.value(1).toInt());
    }
    return std::nullopt;
}

namespace {

// Inserts the key, or overwrites its value when the key is already present.
std::optional<QString> putShared(QSqlDatabase& db, const QString& key, const QString& value) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO shared (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    q.addBindValue(key);
    q.addBindValue(value);
    if (!q.exec()) return why(q.lastError());
    return std::nullopt;
}

std::optional<QString> dropTokens(QSqlDatabase& db, const QString& id) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM tokens WHERE account = ?"));
    q.addBindValue(id);
    if (!q.exec()) return why(q.lastError());
    return std::nullopt;
}

// The three statements are prepared once and reused for every row. Each exec is fed its values
// positionally, in column order.
std::optional<QString> write(QSqlDatabase& db, const Store::Change& change) {
    QSqlQuery put(db), token(db), drop(db);
    put.prepare(
        QStringLiteral("INSERT INTO accounts (id, guest, email, salt, password_hash, user_record, state) VALUES (?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (id) DO UPDATE SET guest = excluded.guest, email = excluded.email, salt = excluded.salt, "
                       "password_hash = excluded.password_hash, user_record = excluded.user_record, state = excluded.state"));
    // The hash is the primary key, so a hash already stored under another account moves to this
    // one.
    token.prepare(QStringLiteral("INSERT OR REPLACE INTO tokens (hash, account) VALUES (?, ?)"));
    drop.prepare(QStringLiteral("DELETE FROM accounts WHERE id = ?"));
    // Each row replaces the whole account: upsert first, then every stored token is dropped and
    // rewritten from tokenHashes. Example: a row carrying 2 hashes, over a file that held 3 for
    // that id, leaves exactly those 2.
    for (const Store::Row& r : change.put) {
        put.addBindValue(r.id);
        put.addBindValue(r.guest ? 1 : 0);
        put.addBindValue(r.email);
        put.addBindValue(r.salt);
        put.addBindValue(r.passwordHash);
        put.addBindValue(QString::fromStdString(r.user));
        put.addBindValue(QString::fromStdString(r.state));
        if (!put.exec()) return why(put.lastError());
        if (auto e = dropTokens(db, r.id)) return e;
        for (const QByteArray& hash : r.tokenHashes) {
            token.addBindValue(hash);
            token.addBindValue(r.id);
            if (!token.exec()) return why(token.lastError());
        }
    }
    // Tokens are dropped together with the account. An id that is not stored deletes nothing and
    // is not an error.
    for (const QString& id : change.removed) {
        drop.addBindValue(id);
        if (!drop.exec()) return why(drop.lastError());
        if (auto e = dropTokens(db, id)) return e;
    }
    // The shared values are written only when the change carries them; otherwise the stored values
    // stay.
    if (change.world)
        if (auto e = putShared(db, QStringLiteral("world"), QString::fromStdString(*change.world))) return e;
    if (change.nextId)
        if (auto e = putShared(db, QStringLiteral("next_id"), QString::number(*change.nextId))) return e;
    return std::nullopt;
}

}  // namespace

// All of write() runs in one transaction. Any failing step, or a failing commit, rolls back, so
// none of the change is kept.
std::optional<QString> Store::commit(const Change& change) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) return why(db.lastError());
    if (auto e = write(db, change)) {
        db.rollback();
        return e;
    }
    if (!db.commit()) {
        const QString e = why(db.lastError());
        db.rollback();
        return e;
    }
    return std::nullopt;
}

// Empties all three tables and then rewrites only next_id, with the value given, all in one
// transaction. The stored world is gone afterwards, and any failure rolls everything back.
std::optional<QString> Store::clear(int nextId) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) return why(db.lastError());
    std::optional<QString> e = run(db, QStringLiteral("DELETE FROM tokens"));
    if (!e) e = run(db, QStringLiteral("DELETE FROM accounts"));
    if (!e) e = run(db, QStringLiteral("DELETE FROM shared"));
    if (!e) e = putShared(db, QStringLiteral("next_id"), QString::number(nextId));
    if (!e && !db.commit()) e = why(db.lastError());
    if (e) db.rollback();
    return e;
}
