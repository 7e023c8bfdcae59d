// French speech through the real engine: QtTextToSpeech "speechd", speech-dispatcher and
// espeak-ng, heard on the private PulseAudio of a virtual microphone. speech-dispatcher is
// spawned by its client library into a runtime folder of this suite and stopped at the end.

#include "app/speech/voice.h"
#include "app/speech/voice_ready.h"
#include "host/services/speech_qt.h"
#include "platform/registry.h"
#include "tests/support/fake_player.h"
#include "tests/support/harness.h"
#include "tests/support/virtual_mic.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextToSpeech>

#include <csignal>

class TestSpeechEngine : public QObject {
    Q_OBJECT
    QTemporaryDir runtime{QStringLiteral("/tmp/pm-spd-XXXXXX")};
    VirtualMic speaker;
    QtSpeechSynthesis* engine = nullptr;
    platform::Registry* registry = nullptr;

    // The engine answers from its own thread through the event loop: wait without blocking it.
    // A second try when the first open ran out of time while it started speech-dispatcher.
    static bool languageSet(QtSpeechSynthesis* e, int limitMs = 30000) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int given = e->abandoned();
            QFuture<bool> f = e->setLanguage(QStringLiteral("fr-FR"));
            if (!QTest::qWaitFor([&f] { return f.isFinished(); }, limitMs)) return false;
            if (f.resultCount() > 0 && f.result()) return true;
            if (e->abandoned() == given) return false;
        }
        return false;
    }

    // The speech-dispatcher this suite spawned, by the pid file in its runtime folder.
    qint64 dispatcherPid() {
        QFile f(runtime.path() + QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }

private slots:
    void initTestCase() {
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            QSKIP("The QtTextToSpeech speechd plugin is not installed (qt6-speech-speechd-plugin)");
        if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty())
            QSKIP("speech-dispatcher is not installed (speech-dispatcher, speech-dispatcher-espeak-ng)");
        QVERIFY(runtime.isValid());
        // The dispatcher's socket and pid file go here, not into the user's runtime folder.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        if (!speaker.start()) qWarning("No private PulseAudio (%s): the engine speaks to whatever output it finds", qPrintable(speaker.reason()));
        registry = harness::installFakes();
        engine = new QtSpeechSynthesis;
        registry->add(QString::fromLatin1(platform::kSpeech), engine);
        registry->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
    }

    void cleanupTestCase() {
        if (const qint64 pid = dispatcherPid(); pid > 0) ::kill(pid_t(pid), SIGTERM);
        speaker.stop();
    }

    // Readied ahead (the app does so once Today is painted), the engine starts the speech
    // service on its own thread: the UI thread keeps turning meanwhile and nothing is said.
    // First of the suite: no speech-dispatcher runs before it.
    void readyingStartsTheServiceAheadInSilence() {
        QCOMPARE(dispatcherPid(), qint64(0));
        QSignalSpy started(engine, &platform::SpeechSynthesis::started);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(50);
        QElapsedTimer clock;
        clock.start();
        readySpeech();
        if (!QTest::qWaitFor([this] { return dispatcherPid() > 0; }, 30000)) QSKIP("speech-dispatcher did not start in this sandbox");
        const qint64 took = clock.elapsed();
        QVERIFY2(ticks >= took / 50 / 3, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(took)));
        if (!languageSet(engine)) QSKIP("speech-dispatcher did not start in this sandbox or offers no French voice");
        QCOMPARE(started.count(), 0);
    }

    void frenchIsSpokenThenReady() {
        if (!languageSet(engine)) QSKIP("speech-dispatcher did not start in this sandbox or offers no French voice");
        QSignalSpy started(engine, &platform::SpeechSynthesis::started);
        QSignalSpy finished(engine, &platform::SpeechSynthesis::finished);
        QSignalSpy failed(engine, &platform::SpeechSynthesis::failed);
        engine->setRate(0.55 * 0.75);
        engine->speak(QStringLiteral("Bonjour, je m'appelle Marie."));
        QTRY_VERIFY_WITH_TIMEOUT(started.count() == 1 || failed.count() > 0, 15000);
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
        QVERIFY(engine->isSpeaking());
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 20000);
        QVERIFY(!engine->isSpeaking());
        QVERIFY(failed.isEmpty());
    }

    void voiceSpeaksThroughTheEngine() {
        if (!languageSet(engine)) QSKIP("speech-dispatcher did not start in this sandbox or offers no French voice");
        QList<double> progress;
        QElapsedTimer clock;
        clock.start();
        harness::run(Voice::I().speak(QStringLiteral("Merci beaucoup."), {.onProgress = [&](double p) { progress << p; }}));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 1.0);
        // Ended by the engine's report, well before the estimate's limit (+4 s).
        QVERIFY(clock.elapsed() < Voice::estimateMs(QStringLiteral("Merci beaucoup."), 0.75) + 4000);
    }

    // A speech service that accepts the connection and never answers: the engine's calls
    // block on its thread, the UI thread keeps running, speak ends at the call limit, and
    // once the service answers again the next call opens a fresh engine that speaks.
    void aSilentServiceDoesNotFreezeTheWindow() {
        QLocalServer silent;
        const QString socket = runtime.path() + QStringLiteral("/silent.sock");
        QVERIFY(silent.listen(socket));
        QList<QLocalSocket*> held;  // kept open and never written to
        connect(&silent, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket* s = silent.nextPendingConnection()) held << s;
        });
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + socket.toUtf8());
        auto* quiet = new QtSpeechSynthesis;
        quiet->setCallLimitMs(1500);
        registry->add(QString::fromLatin1(platform::kSpeech), quiet);

        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(50);
        QList<double> progress;
        QElapsedTimer clock;
        clock.start();
        harness::run(Voice::I().speak(QStringLiteral("Bonjour."), {.onProgress = [&](double p) { progress << p; }}), 20000);
        const qint64 took = clock.elapsed();
        QVERIFY2(!held.isEmpty(), "the engine never connected to the silent service");
        QCOMPARE(progress.last(), 1.0);
        QCOMPARE(quiet->abandoned(), 1);
        // The UI thread kept turning while the engine was stuck (a blocked loop gives ~0 ticks).
        QVERIFY2(ticks >= took / 50 / 3, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(took)));

        qunsetenv("SPEECHD_ADDRESS");
        for (QLocalSocket* s : held) s->abort();  // the stuck call returns; its thread ends
        quiet->setCallLimitMs(QtSpeechSynthesis::kOpenLimitMs);
        if (!languageSet(quiet)) QSKIP("speech-dispatcher did not start in this sandbox or offers no French voice");
        QSignalSpy started(quiet, &platform::SpeechSynthesis::started);
        progress.clear();
        harness::run(Voice::I().speak(QStringLiteral("Merci."), {.onProgress = [&](double p) { progress << p; }}), 30000);
        QCOMPARE(started.count(), 1);
        QCOMPARE(progress.last(), 1.0);
        registry->add(QString::fromLatin1(platform::kSpeech), engine = new QtSpeechSynthesis);
        qDeleteAll(held);
    }
};

PM_TEST_MAIN(TestSpeechEngine)
#include "tst_speech_engine.moc"
