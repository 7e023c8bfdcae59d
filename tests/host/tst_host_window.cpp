// The desktop host: the services in their fixed order, the window's first frame and
// minimum kept across making the engine view its content (also when App cannot be
// loaded), closing the window or the quit key ending the loop with 0, and the macOS bundle's property
// lists (the sandbox rights and the bundle's information).

#include "host/app_delegate.h"
#include "host/engine_view.h"
#include "host/main_window.h"
#include "host/platform_services.h"
#include "host/services/host_services.h"
#include "platform/registry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <map>
#include <optional>

namespace {

const QString kAppId = QStringLiteral("org.parlemontier.Parlemontier");

// A value of the build's CMake cache ("" when absent); the suite runs from build/tests.
QString cacheValue(const QString& key) {
    // The cache is read from the parent of the suite's folder, and a missing file gives an empty
    // string.
    QFile f(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../CMakeCache.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Cache lines have the form KEY:TYPE=VALUE, so a line starting with "key:" matches and
        // everything after the first '=' is returned, e.g. "Foo:PATH=/src" gives "/src".
        if (line.startsWith(key + QLatin1Char(':'))) return line.section(QLatin1Char('='), 1);
    }
    return {};
}

// Without the cache entry the directory is empty, and the path is then taken relative to the
// current folder.
QString sourceFile(const QString& path) { return QDir(cacheValue(QStringLiteral("Parlemontier_SOURCE_DIR"))).filePath(path); }

// A property list's top dictionary: each key with its value's element name and text.
struct Value {
    // The value's element name. Only key and string elements have their text read, so text is
    // empty for every other kind.
    QString kind;  // "string", "true", "false", …
    QString text;
};
// depth counts open elements: plist must be at 1 and dict at 2, otherwise nullopt comes back. Each
// key at 3 names the next element at 3, stored as {element name, text}; e.g. <key>a</key><true/>
// gives a → {"true", ""}. Children of nested arrays or dicts sit at 4 and deeper and are ignored.
std::optional<std::map<QString, Value>> readPlist(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    std::map<QString, Value> out;
    int depth = 0;
    QString key;
    bool inDict = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const QString name = xml.name().toString();
            if (depth == 1 && name != QLatin1String("plist")) return std::nullopt;
            if (depth == 2) {
                if (name != QLatin1String("dict")) return std::nullopt;
                inDict = true;
            } else if (depth == 3 && inDict) {
                const QString text = name == QLatin1String("key") || name == QLatin1String("string") ? xml.readElementText() : QString();
                if (name == QLatin1String("key")) key = text;
                else out[key] = {name, text};
                // readElementText also consumes the end element, so the loop never sees that end
                // tag, and depth is lowered here instead.
                if (name == QLatin1String("key") || name == QLatin1String("string")) --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // Malformed XML makes the whole read fail, not just return the entries read so far.
    if (xml.hasError()) return std::nullopt;
    return out;
}

// An unreadable file gives empty bytes, which the callers' checks then fail on.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestHostWindow : public QObject {
    Q_OBJECT
private slots:
    void servicesInTheirFixedOrder() {
        // Compared as a list, so both the set of services and their order of registration must
        // match.
        const QStringList expected{platform::kAudioSession, platform::kNotifications, platform::kTimeZone, platform::kSpeech,
                                   platform::kPlayer,       platform::kRecorder,      platform::kStore};
        platform::Registry registry;
        hostservices::registerAll(registry);
        QCOMPARE(registry.keys(), expected);
        // And the same through the engine view, as the window does it.
        EngineView view;
        registerPlatformServices(&view);
        QCOMPARE(view.registry()->keys(), expected);
    }

    // The rows expect the frame to be limited to 1280x820, reduced to the available screen, and
    // raised to a minimum of 360x560: 1366x728 gives 1280x728, 320x480 gives 360x560, and an
    // invalid size gives the default 1280x820.
    void firstFrameFitsTheScreen_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("frame");
        QTest::newRow("large screen") << QSize(1920, 1040) << QSize(1280, 820);
        QTest::newRow("exactly") << QSize(1280, 820) << QSize(1280, 820);
        QTest::newRow("small laptop") << QSize(1366, 728) << QSize(1280, 728);
        QTest::newRow("narrow") << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("below the minimum") << QSize(320, 480) << QSize(360, 560);
        QTest::newRow("no screen") << QSize() << QSize(1280, 820);
    }
    void firstFrameFitsTheScreen() {
        QFETCH(QSize, available);
        QFETCH(QSize, frame);
        QCOMPARE(MainWindow::frameFor(available), frame);
    }

    // This suite's folder holds no App library: the window says so and keeps its frame.
    void frameKeptWhenAppCannotLoad() {
        AppDelegate delegate(*qApp);
        MainWindow window;
        // The same function as in the data-driven test, so the check after show proves that
        // showing did not resize the frame.
        const QSize expected = MainWindow::frameFor(QGuiApplication::primaryScreen()->availableGeometry().size());
        QCOMPARE(window.size(), expected);
        QCOMPARE(window.minimumSize(), MainWindow::kMinimum);
        QCOMPARE(window.windowTitle(), QStringLiteral("Parlemontier"));
        QCOMPARE(window.centralWidget(), window.engineView());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), expected);
        auto* label = window.engineView()->findChild<QLabel*>();
        QVERIFY(label);
        QVERIFY(label->text().startsWith(QStringLiteral("Parlemontier could not start: ")));
        // Plain text, so an error message that contains markup characters is shown as written.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The icon is there at the sizes a panel asks for (read while the window starts).
        QTRY_COMPARE(window.windowIcon().availableSizes().size(), qsizetype(8));
        for (int size : {16, 32, 48, 256}) QVERIFY(!window.windowIcon().pixmap(size, size).isNull());
        // Checked again after the pixmap calls, so that asking for sizes leaves the icon with its
        // eight sizes.
        QCOMPARE(window.windowIcon().availableSizes().size(), qsizetype(8));
        QCOMPARE(QGuiApplication::desktopFileName(), kAppId);
        window.resize(200, 200);
        // A resize below the minimum is held at MainWindow::kMinimum.
        QCOMPARE(window.size(), MainWindow::kMinimum);
    }

    void entitlementsHoldExactlyTheThreeRights() {
        const auto plist = readPlist(readAll(sourceFile(QStringLiteral("host/Parlemontier.entitlements"))));
        QVERIFY(plist);
        // Exactly three entries, so any further right fails even when the three below are present.
        QCOMPARE(plist->size(), size_t(3));
        for (const char* right : {"com.apple.security.app-sandbox", "com.apple.security.device.audio-input", "com.apple.security.network.client"}) {
            const auto it = plist->find(QString::fromLatin1(right));
            QVERIFY2(it != plist->end(), right);
            // Each right must be a <true/> element; <false/> or a string fails.
            QCOMPARE(it->second.kind, QStringLiteral("true"));
        }
    }

    void bundleInformation() {
        QString text = QString::fromUtf8(readAll(sourceFile(QStringLiteral("host/Info.plist.in"))));
        QVERIFY(!text.isEmpty());
        const QString version = cacheValue(QStringLiteral("CMAKE_PROJECT_VERSION"));
        QVERIFY(!version.isEmpty());
        text.replace(QStringLiteral("@PARLEMONTIER_APP_ID@"), kAppId);
        text.replace(QStringLiteral("@PROJECT_VERSION@"), version);
        // After both substitutions, any '@' still in the file fails the check, not only an
        // unfilled placeholder.
        QVERIFY2(!text.contains(QLatin1Char('@')), "a placeholder that configure_file does not fill");
        const auto plist = readPlist(text.toUtf8());
        QVERIFY(plist);
        const std::map<QString, QString> expected{
            {"CFBundleIdentifier", kAppId},          {"CFBundleName", "Parlemontier"},          {"CFBundleExecutable", "Parlemontier"},
            {"CFBundleShortVersionString", version}, {"CFBundleIconFile", "Parlemontier.icns"}, {"LSMinimumSystemVersion", "12.0"},
            {"NSPrincipalClass", "NSApplication"},
        };
        // Each key must be a string element with exactly this text; a missing key fails with its
        // name.
        for (const auto& [key, value] : expected) {
            const auto it = plist->find(key);
            QVERIFY2(it != plist->end(), qPrintable(key));
            QCOMPARE(it->second.kind, QStringLiteral("string"));
            QCOMPARE(it->second.text, value);
        }
        const auto mic = plist->find(QStringLiteral("NSMicrophoneUsageDescription"));
        QVERIFY(mic != plist->end());
        // The microphone description is only checked for two words, so it can be reworded freely
        // around them.
        QVERIFY(mic->second.text.contains(QStringLiteral("microphone")) && mic->second.text.contains(QStringLiteral("French")));
    }

    // The platform's quit key closes the window and ends the loop, wherever the focus is.
    void theQuitKeyEndsTheLoop() {
        AppDelegate delegate(*qApp);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* action = window.findChild<QAction*>(QStringLiteral("quitAction"));
        QVERIFY(action);
        // Ctrl+Q must be among the shortcuts, but the key pressed below is the action's primary
        // shortcut, which can differ per platform.
        QVERIFY(action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
        const QKeySequence quit = action->shortcut();
        // A zero timer fires only once exec has started, so the key event is handled inside the
        // loop. It goes to the focused widget, or to the window when nothing has focus.
        QTimer::singleShot(0, &window, [&] {
            QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
            QTest::keyClick(at, Qt::Key(quit[0].key()), quit[0].keyboardModifiers());
        });
        // A quit key that did nothing ends the loop with another code.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(3); });
        // The loop returns 0 only by way of the quit action; the 5 s fallback ends it with 3.
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(!window.isVisible());
    }

    // Last: it runs the application's own loop.
    void closingTheWindowEndsTheLoopWithZero() {
        AppDelegate delegate(*qApp);
        QVERIFY(QApplication::quitOnLastWindowClosed());
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Posted to run inside exec. With quitOnLastWindowClosed true, closing the only window
        // ends the loop with 0.
        QTimer::singleShot(0, &window, &QWidget::close);
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(!window.isVisible());
    }
};

PM_TEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"
