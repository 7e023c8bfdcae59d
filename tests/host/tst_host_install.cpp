// `cmake --install` of this build into a scratch prefix: exactly the expected files, the
// relative link in bin/, the $ORIGIN run path of the program and both libraries, and the
// desktop entry and metainfo passing their validators.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <set>

namespace {

const QString kId = QStringLiteral("org.parlemontier.Parlemontier");

// The suite binary lies one folder below the build tree, so the parent, resolved by canonicalPath,
// is the tree that cmake --install reads; canonicalPath gives an empty string when that folder
// does not exist, and the install in initTestCase then fails.
QString buildDir() { return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath(); }

// code stays -1 for a timeout or a crash, so a check for 0 fails in both cases; out holds stdout
// and stderr merged.
struct Run {
    int code = -1;
    QString out;
};
Run run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits up to two minutes; on a timeout the process is killed and reaped, and a default Run
    // (code -1, empty output) comes back.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // A crashed process has no meaningful exit code, so it is reported as -1 like a timeout.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// The run path an ELF file carries (RUNPATH or RPATH), from readelf.
QString runPath(const QString& file) {
    const Run r = run(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    for (const QString& line : r.out.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("(RUNPATH)")) && !line.contains(QLatin1String("(RPATH)"))) continue;
        // readelf prints the entry as "(RUNPATH) Library runpath: [$ORIGIN]", so the text between
        // the first '[' and the last ']' is returned. Only the first RUNPATH or RPATH line counts,
        // and a file without one gives an empty string.
        const int open = line.indexOf(QLatin1Char('['));
        return line.mid(open + 1, line.lastIndexOf(QLatin1Char(']')) - open - 1);
    }
    return {};
}

}  // namespace

// The install runs once into a temporary prefix that is removed with the object; every other slot
// only inspects that tree and relies on initTestCase having passed.
class TestHostInstall : public QObject {
    Q_OBJECT
    QTemporaryDir prefix_;

private slots:
    void initTestCase() {
        QVERIFY(prefix_.isValid());
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY(!cmake.isEmpty());
        const Run r = run(cmake, {QStringLiteral("--install"), buildDir(), QStringLiteral("--prefix"), prefix_.path()});
        QVERIFY2(r.code == 0, qPrintable(r.out));
    }

    void exactlyTheExpectedFiles() {
        std::set<QString> expected{
            QStringLiteral("bin/parlemontier"),
            QStringLiteral("lib/parlemontier/parlemontier"),
            QStringLiteral("lib/parlemontier/libparlemontier-app.so"),
            QStringLiteral("lib/parlemontier/libparlemontier-platform.so"),
            QStringLiteral("share/applications/%1.desktop").arg(kId),
            QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kId),
            QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kId),
            QStringLiteral("share/doc/parlemontier/copyright"),
        };
        // Eight PNG sizes, e.g. 48 gives share/icons/hicolor/48x48/apps/<id>.png, which with the
        // eight paths above makes sixteen expected files.
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) expected.insert(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId));
        std::set<QString> found;
        const QDir root(prefix_.path());
        // System is included so that symbolic links, bin/parlemontier among them, are listed, and
        // Hidden so that dot files count. Paths relative to the prefix are compared with the
        // expected set both ways: an extra file and a missing one each fail with its path.
        QDirIterator it(prefix_.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) found.insert(root.relativeFilePath(it.next()));
        for (const QString& f : found) QVERIFY2(expected.count(f), qPrintable(QStringLiteral("not expected: ") + f));
        for (const QString& f : expected) QVERIFY2(found.count(f), qPrintable(QStringLiteral("missing: ") + f));
    }

    void relativeLinkToTheProgram() {
        const QFileInfo link(prefix_.filePath(QStringLiteral("bin/parlemontier")));
        QVERIFY(link.isSymLink());
        QCOMPARE(QFileInfo(link.symLinkTarget()).canonicalFilePath(), QFileInfo(prefix_.filePath(QStringLiteral("lib/parlemontier/parlemontier"))).canonicalFilePath());
        // Relative, so the tree can be unpacked anywhere.
        const Run r = run(QStringLiteral("readlink"), {link.filePath()});
        // readlink prints the target as it is stored, whereas symLinkTarget above gives it already
        // resolved to an absolute path.
        QCOMPARE(r.out.trimmed(), QStringLiteral("../lib/parlemontier/parlemontier"));
        QVERIFY(QFileInfo(prefix_.filePath(QStringLiteral("lib/parlemontier/parlemontier"))).isExecutable());
    }

    void runPathIsOrigin_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("program") << "lib/parlemontier/parlemontier";
        QTest::newRow("App") << "lib/parlemontier/libparlemontier-app.so";
        QTest::newRow("platform") << "lib/parlemontier/libparlemontier-platform.so";
    }
    void runPathIsOrigin() {
        QFETCH(QString, file);
        // Exactly $ORIGIN, so the loader looks for the libraries in the folder of the file itself,
        // lib/parlemontier, and no build path remains.
        QCOMPARE(runPath(prefix_.filePath(file)), QStringLiteral("$ORIGIN"));
    }

    void copyrightHoldsTheFontLicence() {
        QFile f(prefix_.filePath(QStringLiteral("share/doc/parlemontier/copyright")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The licence header must appear exactly twice, once for each of the two font families
        // checked on the next line.
        QCOMPARE(text.count(QStringLiteral("SIL OPEN FONT LICENSE Version 1.1")), 2);
        QVERIFY(text.contains(QStringLiteral("Plus Jakarta Sans")) && text.contains(QStringLiteral("Fraunces")));
    }

    void validators_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList() << QStringLiteral("share/applications/%1.desktop").arg(kId);
        QTest::newRow("metainfo") << "appstreamcli" << QStringList{"validate", "--no-net"} << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kId);
    }
    void validators() {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        const QString exe = QStandardPaths::findExecutable(tool);
        // A validator that is not installed skips its row instead of failing it.
        if (exe.isEmpty()) QSKIP(qPrintable(tool + QStringLiteral(" is not installed (scripts/install-deps lists it)")));
        // args is the fetched local copy, so appending the file does not touch the data row.
        const Run r = run(exe, args << prefix_.filePath(file));
        QVERIFY2(r.code == 0, qPrintable(r.out));
        // Neither errors nor warnings; AppStream's pedantic notes are allowed.
        QVERIFY2(!r.out.contains(QLatin1String("W: ")) && !r.out.contains(QLatin1String("E: ")), qPrintable(r.out));
        // desktop-file-validate prints nothing for a valid file, so any output fails here;
        // appstreamcli may still print notes and its summary.
        if (tool == QLatin1String("desktop-file-validate")) QVERIFY2(r.out.trimmed().isEmpty(), qPrintable(r.out));
    }
};

PM_TEST_GUILESS_MAIN(TestHostInstall)
#include "tst_host_install.moc"
