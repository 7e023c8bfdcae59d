// French speech through the real engine: QtTextToSpeech "speechd", speech-dispatcher and
// espeak-ng, heard on the private PulseAudio of a virtual microphone. speech-dispatcher is
// spawned by its client library into a runtime folder of this suite and stopped at the end.

#include "app/speech/voice.h"
#include "host/services/speech_qt.h"
#include "platform/registry.h"
#include "tests/support/fake_player.h"
#include "tests/support/harness.h"
#include "tests/support/virtual_mic.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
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
        auto* r = harness::installFakes();
        engine = new QtSpeechSynthesis;
        r->add(QString::fromLatin1(platform::kSpeech), engine);
        r->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
    }

    void cleanupTestCase() {
        if (const qint64 pid = dispatcherPid(); pid > 0) ::kill(pid_t(pid), SIGTERM);
        speaker.stop();
    }

    void frenchIsSpokenThenReady() {
        const bool french = engine->setLanguage(QStringLiteral("fr-FR")).result();
        if (!french) QSKIP("speech-dispatcher did not start in this sandbox or offers no French voice");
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
        if (!engine->setLanguage(QStringLiteral("fr-FR")).result())
            QSKIP("speech-dispatcher did not start in this sandbox or offers no French voice");
        QList<double> progress;
        QElapsedTimer clock;
        clock.start();
        harness::run(Voice::I().speak(QStringLiteral("Merci beaucoup."), {.onProgress = [&](double p) { progress << p; }}));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 1.0);
        // Ended by the engine's report, well before the estimate's limit (+4 s).
        QVERIFY(clock.elapsed() < Voice::estimateMs(QStringLiteral("Merci beaucoup."), 0.75) + 4000);
    }
};

QTEST_MAIN(TestSpeechEngine)
#include "tst_speech_engine.moc"
