// The stand-in's data file: a file that is not one it can use is refused in one line with a
// non-zero exit and left byte for byte as it was; a new file is the learner's alone; an older
// schema is brought up to date in place; no token or password stands in the file; and the
// server's address answers with a page saying what it is.

#include "devserver/store.h"
#include "tests/support/devserver.h"
#include "tests/support/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Runs statements on an SQLite file of the test's own; false when one fails.
bool sql(const QString& path, const QStringList& statements) {
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString& s : statements) {
            QSqlQuery q(db);
            if (ok && !q.exec(s)) {
                qWarning("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

QVariant pragma(const QString& path, const QString& name) {
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA ") + name) && q.next()) v = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return v;
}

// The rights of a file or folder: owner, group and others.
unsigned rights(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0xffffu;
}

}  // namespace

class TestStoreFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // The stand-in started on its own with these arguments and a data folder of the test's.
    void prepare(QProcess& p, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data-home")));
        p.setProcessEnvironment(env);
        p.setProgram(testpaths::devserver());
        p.setArguments(args);
    }

    // A file the stand-in made and closed, holding one guest.
    void standInFile(const QString& path) {
        TestServer server;
        QVERIFY(server.start(path));
        QVERIFY(!server.guestToken().isEmpty());
        QVERIFY(server.stop());
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void refusesAFileItCannotUse_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("garbage bytes") << "garbage"
                                       << "is not a stand-in database";
        QTest::newRow("an empty file") << "empty"
                                       << "is empty";
        QTest::newRow("another program's SQLite database") << "other"
                                                           << "of another program";
        QTest::newRow("a newer schema") << "newer"
                                        << "newer stand-in";
        QTest::newRow("a read-only file") << "read-only"
                                          << "is read-only";
        QTest::newRow("a file a running stand-in holds") << "held"
                                                         << "in use by another running stand-in";
    }
    void refusesAFileItCannotUse() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        const QString file = dir_.filePath(kind + QStringLiteral(".sqlite"));
        TestServer holder;
        if (kind == QLatin1String("garbage")) {
            QRandomGenerator random(56);
            QByteArray bytes(8192, '\0');
            for (char& c : bytes) c = char(random.bounded(256));
            writeBytes(file, bytes);
        } else if (kind == QLatin1String("empty")) {
            writeBytes(file, {});
        } else if (kind == QLatin1String("other")) {
            QVERIFY(sql(file, {QStringLiteral("CREATE TABLE notes (body TEXT)"), QStringLiteral("INSERT INTO notes VALUES ('à faire')")}));
        } else if (kind == QLatin1String("newer")) {
            standInFile(file);
            QVERIFY(sql(file, {QStringLiteral("PRAGMA user_version = %1").arg(Store::kSchema + 1)}));
        } else if (kind == QLatin1String("read-only")) {
            standInFile(file);
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        } else {
            QVERIFY(holder.start(file));
            QVERIFY(!holder.guestToken().isEmpty());
        }
        const QByteArray before = bytesOf(file);
        const QFileDevice::Permissions rights = QFileInfo(file).permissions();

        QProcess second;
        prepare(second, {QStringLiteral("0"), QStringLiteral("--data"), file});
        second.start();
        QVERIFY(second.waitForFinished(15000));
        const QString out = QString::fromUtf8(second.readAllStandardOutput());
        const QString err = QString::fromUtf8(second.readAllStandardError()).trimmed();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() != 0, qPrintable(err));
        QVERIFY2(!out.contains(QLatin1String("listening")), qPrintable(out));
        QVERIFY2(!err.contains(QLatin1Char('\n')), qPrintable(err));
        QVERIFY2(err.contains(file) && err.contains(cause), qPrintable(err));
        QCOMPARE(bytesOf(file), before);
        QCOMPARE(QFileInfo(file).permissions(), rights);
        // The one holding it goes on as before.
        if (holder.port()) QCOMPARE(holder.call(QStringLiteral("POST"), QStringLiteral("/api/auth/guest")).status, 200);
    }

    // Without --data the learner's file is used, made owner-only in a folder of its own;
    // ":memory:" writes nothing there.
    void theDefaultFileIsTheLearnersAlone() {
        const QString home = dir_.filePath(QStringLiteral("data-home"));
        const QString folder = home + QStringLiteral("/parlemontier-devserver");
        for (const QStringList& args : {QStringList{QStringLiteral("0"), QStringLiteral("--data"), QStringLiteral(":memory:")}, QStringList{QStringLiteral("0")}}) {
            QProcess p;
            prepare(p, args);
            p.start();
            QVERIFY(p.waitForStarted(5000));
            QVERIFY(QTest::qWaitFor([&] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, 30000));
            QVERIFY2(p.readLine().startsWith("listening on http://127.0.0.1:"), p.readAllStandardError().constData());
            p.terminate();
            QVERIFY(p.waitForFinished(10000));
            QCOMPARE(p.exitCode(), 0);
            if (args.contains(QStringLiteral(":memory:"))) QVERIFY(!QFileInfo::exists(folder));
        }
        QCOMPARE(rights(folder), 0700u);
        const QString file = folder + QStringLiteral("/stand-in.sqlite");
        QCOMPARE(rights(file), 0600u);
        QCOMPARE(pragma(file, QStringLiteral("application_id")).toLongLong(), qint64(Store::kApplicationId));
        QCOMPARE(pragma(file, QStringLiteral("journal_mode")).toString(), QStringLiteral("wal"));
        // Nothing else was left beside it (no half-made file).
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("stand-in.sqlite")});
    }

    // A stand-in file of an older schema is brought up to date in place and then used.
    void anOlderSchemaIsBroughtUpToDate() {
        const QString file = dir_.filePath(QStringLiteral("older.sqlite"));
        QVERIFY(sql(file, {QStringLiteral("PRAGMA application_id = %1").arg(Store::kApplicationId), QStringLiteral("PRAGMA user_version = 0")}));
        TestServer server;
        QVERIFY(server.start(file));
        const QString token = server.guestToken();
        QVERIFY(server.stop());
        QCOMPARE(pragma(file, QStringLiteral("user_version")).toLongLong(), qint64(Store::kSchema));
        QCOMPARE(pragma(file, QStringLiteral("application_id")).toLongLong(), qint64(Store::kApplicationId));
        QVERIFY(server.start(file));
        QCOMPARE(server.call(QStringLiteral("GET"), QStringLiteral("/api/me"), nullptr, token).status, 200);
    }

    // Tokens are kept as hashes and passwords as salted hashes: neither is in the file or its
    // journal, while the stand-in runs and after it was killed.
    void noTokenOrPasswordStandsInTheFile() {
        const QString file = dir_.filePath(QStringLiteral("secrets.sqlite"));
        TestServer server;
        QVERIFY(server.start(file));
        QStringList secrets = {server.guestToken(), server.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo")), QStringLiteral("bonjour-demo")};
        const QString claimed = server.guestToken();
        const QString password = QStringLiteral("mon-secret-42");
        QCOMPARE(server.call(QStringLiteral("POST"), QStringLiteral("/api/me/claim"), Json{{"email", "zoe@example.org"}, {"password", ss(password)}}, claimed).status, 200);
        secrets << claimed << password << server.logIn(QStringLiteral("zoe@example.org"), password);
        for (const QString& s : secrets) QVERIFY(!s.isEmpty());
        auto everything = [&] { return bytesOf(file) + bytesOf(file + QStringLiteral("-wal")); };
        QVERIFY(everything().contains("zoe@example.org"));  // the file is the one written to
        for (const QString& s : secrets) QVERIFY2(!everything().contains(s.toUtf8()), qPrintable(s.left(6)));
        QVERIFY(server.kill());
        for (const QString& s : secrets) QVERIFY2(!everything().contains(s.toUtf8()), qPrintable(s.left(6)));
        QVERIFY(server.start(file));
        QCOMPARE(server.call(QStringLiteral("GET"), QStringLiteral("/api/me"), nullptr, secrets[0]).status, 200);
        QVERIFY(!server.logIn(QStringLiteral("zoe@example.org"), password).isEmpty());
    }

    // The address the schedule page gives for reminders answers with a page: what the server
    // is, where the learner's work is kept, and how reminders are had.
    void theAddressLeadsToAPage() {
        const QString file = dir_.filePath(QStringLiteral("page.sqlite"));
        TestServer server;
        QVERIFY(server.start(file));
        const auto page = server.call(QStringLiteral("GET"), QStringLiteral("/"));
        QCOMPARE(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        QVERIFY(html.startsWith(QLatin1String("<!doctype html>")));
        for (const QString& part : {QStringLiteral("Parlemontier"), QStringLiteral("reminders"), QStringLiteral("Schedule"), QFileInfo(file).absoluteFilePath()})
            QVERIFY2(html.contains(part), qPrintable(part));
    }
};

PM_TEST_GUILESS_MAIN(TestStoreFiles)
#include "tst_store_files.moc"
