// The whole road of a spoken answer with real parts: a private PulseAudio with a virtual
// microphone, espeak-ng speaking French into it, the real recorder through QtMultimedia,
// Live over a real websocket to the stand-in speech-to-text service, and the verdict.

#include "app/base/api.h"
#include "app/speech/live.h"
#include "app/speech/speech_check.h"
#include "app/speech/voice.h"
#include "host/services/recorder_qt.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/road.h"
#include "tests/support/virtual_mic.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>

namespace {
const QString kSentence = QStringLiteral("Bonjour, je m'appelle Marie.");
// Silence through the remapped monitor is exactly 0; espeak-ng's speech is in the thousands.
constexpr double kSpeechRms = 300;
}  // namespace

class TestSpeechRoad : public QObject {
    Q_OBJECT
    Road road;
    // Binds to the server owned by road, which works only because road is declared, and so
    // constructed, first; moving this member above road would bind it to an object not yet built.
    TestServer& server = road.server();
    QString token;
    // Collects the messages SpeechCheck reports; cleared in init and joined into the failure text
    // when no verdict comes back.
    QStringList errors;

    // Taps, speaks the sentence into the microphone, taps again: the verdict.
    std::optional<Check> sayIt(SpeechCheck& check) {
        // The first tap should start recording; a verdict from it means the check ended at once,
        // so there is nothing to say into the microphone.
        if (harness::run(check.tap(kSentence))) return std::nullopt;
        if (check.state() != MicState::recording) return std::nullopt;
        // Without the sentence spoken into the microphone the second tap would judge silence, so
        // the road gives no verdict.
        if (!road.speak(kSentence)) return std::nullopt;
        return harness::run(check.tap(kSentence));
    }

private slots:
    void initTestCase() {
        if (!road.startMic()) {
            // In CI the microphone must run: a skip there would pass without the road.
            if (Road::inCi()) QFAIL(qPrintable(QStringLiteral("No virtual microphone in CI: ") + road.mic().reason()));
            QSKIP(qPrintable(QStringLiteral("No virtual microphone: ") + road.mic().reason()));
        }
        // The recorder takes the default input, so it must be the virtual microphone's source or
        // the spoken sentence is never recorded.
        const QAudioDevice input = QMediaDevices::defaultAudioInput();
        QVERIFY2(!input.isNull(), "QtMultimedia sees no input in the private PulseAudio");
        QCOMPARE(input.description(), QString::fromLatin1(VirtualMic::kSource));

        QVERIFY2(road.startServer(), qPrintable(road.error()));
        // One account for the suite; init applies its token again after each rebuild of the
        // registry.
        token = server.accountToken(Json::object());
    }

    void init() {
        auto* r = harness::installFakes();
        r->add(QString::fromLatin1(platform::kRecorder), new QtAudioRecorder);
        r->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
        r->add(QString::fromLatin1(platform::kSpeech), new FakeSpeech);
        Api::I().setBase(server.origin());
        harness::run(Api::I().setToken(token));
        // Ends any live session left by an earlier test, so each test opens its own websocket.
        Live::I().cancel();
        server.clearFaults();
        errors.clear();
    }

    void cleanupTestCase() { road.stop(); }

    void transcriptScoredOnTheDevice() {
        // A committed transcript equal to the target lets the device score it, which is why no
        // request reaches /api/speech/check.
        road.script(Json{{"partial", "bonjour je"}, {"committed", "Bonjour, je m'appelle Marie."}});
        SpeechCheck check([this](const QString& m) { errors << m; });
        double loudest = 0;
        connect(&check, &SpeechCheck::changed, this, [&] { loudest = std::max(loudest, check.level()); });
        const auto verdict = sayIt(check);
        QVERIFY2(verdict, qPrintable(errors.join(QLatin1Char(' '))));
        QCOMPARE(verdict->score, 100);
        QCOMPARE(verdict->heard, kSentence);
        QCOMPARE(verdict->words.size(), 4);
        for (const auto& w : verdict->words) QVERIFY(w.ok);
        QVERIFY(loudest > 0.1);  // the level followed the voice
        QVERIFY(server.requests(QStringLiteral("/api/speech/check")).empty());

        // What went over the websocket is the spoken sentence, not silence.
        const Json r = road.sttReceived();
        QCOMPARE(r["connections"].size(), size_t(1));
        QVERIFY(r["connections"][0]["accepted"].get<bool>());
        const Json& frames = r["frames"];
        QVERIFY(frames.size() >= 3);
        // Sums the PCM of the audio frames and keeps their loudest RMS, skipping commit frames.
        qint64 audio = 0;
        double peak = 0;
        for (const Json& f : frames) {
            if (f["commit"].get<bool>()) continue;
            audio += f["bytes"].get<qint64>();
            peak = std::max(peak, f["rms"].get<double>());
            QCOMPARE(f["sample_rate"].get<int>(), 16000);
        }
        // 16 kHz of 16-bit samples is 32000 bytes a second, so this asks for at least one second
        // of audio.
        QVERIFY2(audio >= 32000, qPrintable(QStringLiteral("only %1 PCM bytes").arg(audio)));  // at least a second
        qInfo("%lld PCM bytes over the websocket, loudest frame RMS %.0f", audio, peak);
        QVERIFY2(peak > kSpeechRms, qPrintable(QStringLiteral("loudest frame RMS %1").arg(peak)));
        QVERIFY(frames.back()["commit"].get<bool>());
        // The closing commit frame carries 6400 bytes, a fifth of a second at 32000 bytes a
        // second.
        QCOMPARE(frames.back()["bytes"].get<int>(), 6400);
    }

    void withoutTranscriptTheServerChecks() {
        // Only a server check is scripted, with no committed transcript, so the verdict comes from
        // the server after the recording is uploaded.
        road.script(Json{{"check", Json::parse(R"({"heard":"bonjour je m'appelle","score":75,"words":[
            {"text":"Bonjour,","ok":true},{"text":"je","ok":true},{"text":"m'appelle","ok":true},{"text":"Marie.","ok":false}]})")}});
        SpeechCheck check([this](const QString& m) { errors << m; });
        const auto verdict = sayIt(check);
        QVERIFY2(verdict, qPrintable(errors.join(QLatin1Char(' '))));
        QCOMPARE(verdict->score, 75);
        QCOMPARE(verdict->heard, QStringLiteral("bonjour je m'appelle"));
        QCOMPARE(verdict->words.size(), 4);
        QVERIFY(!verdict->words[3].ok);

        const Json uploads = road.sttReceived()["uploads"];
        QCOMPARE(uploads.size(), size_t(1));
        QCOMPARE(qs(uploads[0]["target"].get<std::string>()), kSentence);
        QCOMPARE(uploads[0]["filename"].get<std::string>(), std::string("speech.wav"));
        QVERIFY(uploads[0]["riff"].get<bool>());
        // A 44-byte RIFF header plus more than one second of PCM.
        QVERIFY(uploads[0]["bytes"].get<int>() > 44 + 32000);
        qInfo("uploaded WAV: %d bytes, RMS %.0f", uploads[0]["bytes"].get<int>(), uploads[0]["rms"].get<double>());
        // This RMS is taken over the whole recording rather than its loudest frame, and its limit
        // is a quarter of the frame limit.
        QVERIFY2(uploads[0]["rms"].get<double>() > kSpeechRms / 4, qPrintable(QStringLiteral("uploaded RMS %1").arg(uploads[0]["rms"].get<double>())));
    }
};

PM_TEST_MAIN(TestSpeechRoad)
#include "tst_speech_road.moc"
