#pragma once
// The stand-in's data file: every account (its tokens only as SHA-256 hashes), the shared
// state and the next id, in one SQLite database through Qt SQL. The file is held by one
// stand-in at a time (an exclusive lock for as long as it runs), written in WAL journal mode,
// and one commit() is one transaction. A file that is not the stand-in's, or is of a newer
// schema, is refused and left as it was; an older schema is brought up to date in place.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class Store {
public:
    // One account as it is kept: user and state are JSON texts.
    struct Row {
        QString id;
        bool guest = true;
        QString email;
        QByteArray salt;
        QByteArray passwordHash;
        QList<QByteArray> tokenHashes;
        std::string user;
        std::string state;
    };
    struct Contents {
        std::vector<Row> accounts;  // in the order they were made
        std::string world;          // "" when none was kept yet
        int nextId = 1;
    };
    // What one transaction writes: accounts put whole, accounts removed, and the shared
    // state and the next id when they changed.
    struct Change {
        std::vector<Row> put;
        QStringList removed;
        std::optional<std::string> world;
        std::optional<int> nextId;
    };

    // The schema this stand-in writes; files of older ones are brought up to it.
    static constexpr int kSchema = 1;
    // The stand-in's mark in the file's header (SQLite's application id): "PMSD".
    static constexpr quint32 kApplicationId = 0x504D5344;

    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The learner's file: $XDG_DATA_HOME/parlemontier-devserver/stand-in.sqlite.
    static QString defaultPath();

    // Opens the file, making it (owner-only) when there is none; the reason when it cannot
    // be used, the file then left byte for byte as it was.
    std::optional<QString> open(const QString& path);
    QString path() const { return path_; }

    // What the file holds; the reason when it cannot be read.
    std::optional<QString> load(Contents& out);
    // One transaction; the reason when it did not commit (nothing of it is then kept).
    std::optional<QString> commit(const Change& change);
    // Removes every account and token and the shared state; keeps the next id.
    std::optional<QString> clear(int nextId);

private:
    std::optional<QString> create();
    std::optional<QString> check();
    void close();

    QString path_;
    QString connection_;
};
