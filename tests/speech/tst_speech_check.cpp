// The microphone cycle and its verdict: scored on the device from the live transcript,
// or by the server from the uploaded recording; the verdict card and coloured words.

#include "app/base/api.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/text.h"
#include "app/speech/live.h"
#include "app/base/origins.h"
#include "app/speech/recording.h"
#include "app/speech/speech_check.h"
#include "app/ui/speech/match_note.h"
#include "app/speech/voice.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/tone.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace kit;

namespace {

// Lists a verdict's word texts in order, so a row can compare them with one QStringList.
QStringList texts(const Check& c) {
    QStringList out;
    for (const auto& w : c.words) out << w.text;
    return out;
}
// Lists each word's ok flag, in the same order as texts.
QList<bool> oks(const Check& c) {
    QList<bool> out;
    for (const auto& w : c.words) out << w.ok;
    return out;
}
}  // namespace

class TestSpeechCheck : public QObject {
    Q_OBJECT
    TestServer server;
    // An account token made once in initTestCase and set again on the API in each init.
    QString token;
    // Added to the registry in init and kept here so a test can change how the fake behaves.
    FakeRecorder* recorder = nullptr;
    FakePlayers* players = nullptr;
    // Messages SpeechCheck reports through its callback. Tests expect the list to be empty or to
    // hold exactly one text.
    QStringList errors;

    Json received() { return server.call(QStringLiteral("GET"), QStringLiteral("/_stt/received")).json; }
    void script(Json j) { server.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), j); }

    // First tap, until the recording runs and the stand-in took the connection.
    void startRecording(SpeechCheck& check, bool waitForOpen = true) {
        // The first tap only starts recording, so it yields no verdict.
        const auto none = harness::run(check.tap(QStringLiteral("x")));
        QVERIFY(!none);
        QCOMPARE(check.state(), MicState::recording);
        // Waiting for the live session to open keeps the later stop from racing the connection.
        // Tests where the socket is refused or closes early pass false.
        if (waitForOpen) QTRY_VERIFY(Live::I().isOpen());
        QTest::qWait(80);  // the fake recorder delivers its source
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        token = server.accountToken(Json::object());
        Origins::setCurrent(Origins::from(server.origin(), QStringLiteral("ws://127.0.0.1:%1").arg(received()["port"].get<int>())));
    }

    void init() {
        // A fresh fake registry for each test, so one test's changes to the recorder or players
        // cannot leak into the next.
        auto* r = harness::installFakes();
        recorder = new FakeRecorder;
        players = new FakePlayers;
        r->add(QString::fromLatin1(platform::kRecorder), recorder);
        r->add(QString::fromLatin1(platform::kPlayer), players);
        r->add(QString::fromLatin1(platform::kSpeech), new FakeSpeech);
        // This 16000-byte tone moves the level. It is also what the upload test measures, as 44
        // header bytes plus these.
        recorder->source = pcmTone(16000);
        // Players finish 20 ms after they start playing. A test that sets -1 makes them never end
        // on their own.
        players->completeAfterMs = 20;
        Api::I().setBase(server.origin());
        harness::run(Api::I().setToken(token));
        // Ends any live session left over from the previous test, before faults, the log and the
        // script are reset.
        Live::I().cancel();
        server.clearFaults();
        server.clearLog();
        script(Json::object());
        errors.clear();
    }

    // ---- the road with a transcript: scored here, nothing uploaded ----

    void transcriptScoredOnTheDevice_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<int>("score");
        QTest::addColumn<QList<bool>>("ok");
        QTest::newRow("whole sentence") << "Je voudrais un croissant."
                                        << "je voudrais un croissant" << 100 << QList<bool>{true, true, true, true};
        // "crois" does not match "croissant.", so 3 of the 4 words are heard: 75.
        QTest::newRow("cut short") << "Je voudrais un croissant."
                                   << "je voudrais un crois" << 75 << QList<bool>{true, true, true, false};
        // Accents and case are ignored in matching. The "!" is a target word of its own and still
        // counts as heard.
        QTest::newRow("accents and case") << "Très bien !"
                                          << "TRES bien" << 100 << QList<bool>{true, true, true};
        // Bracketed noise is dropped from the transcript, which leaves "bonjour": 1 of 2 words,
        // 50.
        QTest::newRow("noise in brackets") << "Bonjour madame"
                                           << "(rires) bonjour [musique]" << 50 << QList<bool>{true, false};
    }
    void transcriptScoredOnTheDevice() {
        QFETCH(QString, target);
        QFETCH(QString, heard);
        QFETCH(int, score);
        QFETCH(QList<bool>, ok);
        // Only a committed transcript is scripted, so the verdict must come from the device rather
        // than an upload.
        script(Json{{"committed", ss(heard)}});
        SpeechCheck check([this](const QString& m) { errors << m; });
        QSignalSpy changed(&check, &SpeechCheck::changed);
        startRecording(check);
        QVERIFY(check.level() > 0);  // the tone moved the level
        const auto verdict = harness::run(check.tap(target));
        QVERIFY(verdict);
        QCOMPARE(verdict->score, score);
        QCOMPARE(oks(*verdict), ok);
        // The verdict's words are the target split on single spaces, with punctuation kept.
        QCOMPARE(texts(*verdict), target.split(QLatin1Char(' ')));
        QCOMPARE(verdict->heard, Live::clean(heard));
        QCOMPARE(check.state(), MicState::ready);
        // Stopping returns the level to zero and the state to ready.
        QCOMPARE(check.level(), 0.0);
        QVERIFY(errors.isEmpty());
        QVERIFY(check.hasRecording());
        // The stream mode keeps its recording as a WAV for replay.
        QCOMPARE(check.lastMime(), QStringLiteral("audio/wav"));
        // Scoring on the device sends no request to the server's check.
        QVERIFY(server.requests(QStringLiteral("/api/speech/check")).empty());
        QVERIFY(changed.count() >= 3);  // recording, levels, thinking, ready
    }

    // ---- the road without a transcript: the recording goes to the server ----

    void noTranscriptUploadsTheWav() {
        script(Json{{"check", Json::parse(R"({"heard":"je voudrais","score":55,
            "words":[{"text":"Je","ok":true},{"text":"voudrais","ok":true},{"text":"un","ok":false},{"text":"croissant.","ok":false}]})")}});
        SpeechCheck check([this](const QString& m) { errors << m; });
        startRecording(check);
        const auto verdict = harness::run(check.tap(QStringLiteral("Je voudrais un croissant.")));
        QVERIFY(verdict);
        QCOMPARE(verdict->heard, QStringLiteral("je voudrais"));
        QCOMPARE(verdict->score, 55);
        QCOMPARE(oks(*verdict), (QList<bool>{true, true, false, false}));
        QCOMPARE(check.state(), MicState::ready);
        QVERIFY(errors.isEmpty());
        const Json uploads = received()["uploads"];
        QCOMPARE(uploads.size(), size_t(1));
        QCOMPARE(uploads[0]["target"].get<std::string>(), std::string("Je voudrais un croissant."));
        QCOMPARE(uploads[0]["filename"].get<std::string>(), std::string("speech.wav"));
        QVERIFY(uploads[0]["riff"].get<bool>());
        // The WAV's 44-byte header plus the 16000 bytes of tone set in init.
        QCOMPARE(uploads[0]["bytes"].get<int>(), 44 + 16000);
    }

    // The service ending the session (an error, a close) hands the recording to the upload
    // check at once instead of waiting out the transcript.
    void serviceEndHandsOverToTheUpload_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("when");
        QTest::newRow("an error at the commit") << "error"
                                                << "commit";
        QTest::newRow("an error while recording") << "error"
                                                  << "audio";
        QTest::newRow("a close while recording") << "close"
                                                 << "audio";
        QTest::newRow("a close at the commit") << "close"
                                               << "commit";
    }
    void serviceEndHandsOverToTheUpload() {
        QFETCH(QString, what);
        QFETCH(QString, when);
        Json spec = Json::object();
        // An error is sent as a transcriber_error message at the chosen moment. Otherwise the
        // socket simply closes at that moment.
        if (what == QLatin1String("error")) {
            Json error = Json::object();
            error["message_type"] = "transcriber_error";
            error["error"] = "The transcriber failed.";
            spec["error"] = error;
            spec["error_on"] = when.toStdString();
        } else {
            spec["close"] = when.toStdString();
        }
        Json verdict = Json::object();
        verdict["heard"] = "bonjour madame";
        verdict["score"] = 77;
        verdict["words"] = Json::array();
        // A committed "bonjour" is scripted too. On the device it would score 1 of 2 words, 50, so
        // a result of 77 shows the upload's verdict was used instead.
        spec["committed"] = "bonjour";
        spec["check"] = verdict;
        script(spec);
        SpeechCheck check([this](const QString& m) { errors << m; });
        // Ended at the first sound: the socket may close before it is seen open.
        const bool whileRecording = when == QLatin1String("audio");
        startRecording(check, !whileRecording);
        // When the end comes at the first frame, wait until the live session has ended before
        // stopping.
        if (whileRecording) QTRY_VERIFY(Live::I().hasEnded());
        QElapsedTimer t;
        t.start();
        const auto result = harness::run(check.tap(QStringLiteral("Bonjour madame")));
        QVERIFY(result);
        QCOMPARE(result->score, 77);
        QCOMPARE(result->heard, QStringLiteral("bonjour madame"));
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));  // the wait for a transcript is 2.2 s
        // The recording was uploaded exactly once.
        QCOMPARE(received()["uploads"].size(), size_t(1));
        QVERIFY(errors.isEmpty());
    }

    // The stand-in's check hears what a service would: a recording without a voice scores 0
    // with nothing heard, whatever the script; a voice gets the script, or the target without one.
    void uploadCheckHearsOnlyAVoice_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("scripted");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("heard");
        // Silence of 48000 zero bytes scores 0, whether or not a verdict is scripted.
        QTest::newRow("silence, scripted") << QByteArray(48000, '\0') << true << 0 << QString();
        QTest::newRow("silence, no script") << QByteArray(48000, '\0') << false << 0 << QString();
        // A short burst of 1600 bytes of tone followed by silence still does not count as a voice.
        QTest::newRow("a click, scripted") << pcmTone(1600) + QByteArray(16000, '\0') << true << 0 << QString();
        QTest::newRow("voice, scripted") << pcmTone(16000) << true << 55 << QStringLiteral("je voudrais");
        QTest::newRow("voice, no script") << pcmTone(16000) << false << 100 << QStringLiteral("Je voudrais un croissant.");
    }
    void uploadCheckHearsOnlyAVoice() {
        QFETCH(QByteArray, source);
        QFETCH(bool, scripted);
        QFETCH(int, score);
        QFETCH(QString, heard);
        recorder->source = source;
        // No transcription: the recording goes to the check at once.
        server.fault(QStringLiteral("/api/live-token"), Json{{"status", 503}, {"body", "{}"}});
        if (scripted) {
            Json verdict = Json::object();
            verdict["heard"] = "je voudrais";
            verdict["score"] = 55;
            verdict["words"] = Json::array();
            script(Json{{"check", verdict}});
        }
        SpeechCheck check([this](const QString& m) { errors << m; });
        // Does not wait for the socket, which never opens here.
        startRecording(check, false);
        const auto result = harness::run(check.tap(QStringLiteral("Je voudrais un croissant.")));
        QVERIFY(result);
        QCOMPARE(result->score, score);
        QCOMPARE(result->heard, heard);
        // A zero verdict still lists all four target words, each marked not heard.
        if (score == 0) {
            QCOMPARE(result->words.size(), 4);
            for (const auto& w : result->words) QVERIFY(!w.ok);
        }
        QCOMPARE(received()["uploads"].size(), size_t(1));
    }

    void fileModeUploadsTheM4a() {
        // With streaming refused, the recorder falls back to recording a file, and that file is
        // uploaded.
        recorder->streamOk = false;
        recorder->fileBytes = 2000;
        SpeechCheck check([this](const QString& m) { errors << m; });
        startRecording(check, false);
        const auto verdict = harness::run(check.tap(QStringLiteral("Bonjour madame")));
        QVERIFY(verdict);
        QCOMPARE(verdict->score, 100);  // the stand-in's default: the target, all heard
        QCOMPARE(texts(*verdict), (QStringList{"Bonjour", "madame"}));
        QCOMPARE(check.lastMime(), QStringLiteral("audio/m4a"));
        const Json uploads = received()["uploads"];
        QCOMPARE(uploads.size(), size_t(1));
        // The upload is the file's own 2000 bytes, with no WAV header added.
        QCOMPARE(uploads[0]["bytes"].get<int>(), 2000);
        QCOMPARE(uploads[0]["filename"].get<std::string>(), std::string("speech.m4a"));
        // File mode never asks for a live token.
        QVERIFY(server.requests(QStringLiteral("/api/live-token")).empty());
        // The file-mode recording does not stay behind in the temporary folder.
        QVERIFY(!QFileInfo::exists(recorder->lastFilePath));
        // The file was in the private recording folder before it was removed.
        QCOMPARE(QFileInfo(recorder->lastFilePath).absolutePath(), recording::privateDir());
    }

    void failingServerCheck_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("server message") << 500 << R"({"message":"The checker is asleep."})"
                                        << "The checker is asleep.";
        QTest::newRow("refused recording") << 422 << R"({"message":"Please send a recording."})"
                                           << "Please send a recording.";
        QTest::newRow("no message") << 502 << "<html>bad gateway</html>"
                                    << "Something went wrong. Please try again.";
    }
    void failingServerCheck() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        recorder->streamOk = false;
        server.fault(QStringLiteral("/api/speech/check"), Json{{"status", status}, {"body", ss(body)}});
        SpeechCheck check([this](const QString& m) { errors << m; });
        startRecording(check, false);
        const auto verdict = harness::run(check.tap(QStringLiteral("Bonjour")));
        // A failed check yields no verdict, exactly one message, the ready state and a stopped
        // recorder.
        QVERIFY(!verdict);
        QCOMPARE(errors, QStringList{message});
        QCOMPARE(check.state(), MicState::ready);
        QVERIFY(!Voice::I().isRecording());
    }

    void unreachableServer() {
        recorder->streamOk = false;
        Api::I().setBase(QStringLiteral("http://127.0.0.1:9"));
        SpeechCheck check([this](const QString& m) { errors << m; });
        startRecording(check, false);
        QVERIFY(!harness::run(check.tap(QStringLiteral("Bonjour"))));
        QCOMPARE(errors, QStringList{kUnreachableText});
        QCOMPARE(check.state(), MicState::ready);
    }

    // ---- the microphone ----

    void blockedMicrophone_data() {
        QTest::addColumn<bool>("permission");
        QTest::addColumn<bool>("streamOk");
        QTest::addColumn<bool>("fileOk");
        QTest::newRow("not allowed") << false << true << true;
        // Refused permission, or both stream and file mode failing, marks the microphone blocked
        // without an error message.
        QTest::newRow("busy: neither mode starts") << true << false << false;
    }
    void blockedMicrophone() {
        QFETCH(bool, permission);
        QFETCH(bool, streamOk);
        QFETCH(bool, fileOk);
        recorder->permission = permission;
        recorder->streamOk = streamOk;
        recorder->fileOk = fileOk;
        SpeechCheck check([this](const QString& m) { errors << m; });
        // The blocked tap returns no verdict and leaves the check ready.
        QVERIFY(!harness::run(check.tap(QStringLiteral("Bonjour"))));
        QVERIFY(check.micBlocked());
        QCOMPARE(check.state(), MicState::ready);
        QVERIFY(errors.isEmpty());
        QVERIFY(!Voice::I().isRecording());
        // The microphone comes back: the next start clears the flag.
        recorder->permission = recorder->streamOk = recorder->fileOk = true;
        QVERIFY(!harness::run(check.tap(QStringLiteral("Bonjour"))));
        QVERIFY(!check.micBlocked());
        QCOMPARE(check.state(), MicState::recording);
        // Dispose stops the recording that the successful tap started.
        check.dispose();
        QTRY_VERIFY(!Voice::I().isRecording());
    }

    void tooShortIsNotHeard() {
        // A tone of 6398 bytes is too short to count as speech, so no check is made and no
        // recording is kept.
        recorder->source = pcmTone(6398);
        SpeechCheck check([this](const QString& m) { errors << m; });
        startRecording(check);
        QVERIFY(!harness::run(check.tap(QStringLiteral("Bonjour"))));
        QCOMPARE(errors, QStringList{QStringLiteral("We did not hear anything. Tap and try again.")});
        QCOMPARE(check.state(), MicState::ready);
        QVERIFY(!check.hasRecording());
        // Nothing reached the server either.
        QVERIFY(received()["uploads"].empty());
    }

    void tapsWhileThinkingAreIgnored() {
        SpeechCheck check([this](const QString& m) { errors << m; });
        startRecording(check);
        std::optional<Check> first;
        bool done = false;
        // A named lambda: the coroutine keeps referring to its captures.
        auto stop = [&]() -> QCoro::Task<void> {
            first = co_await check.tap(QStringLiteral("Bonjour"));
            done = true;
        };
        // The coroutine runs to its first suspension, so the state is already thinking when this
        // call returns.
        auto stopping = stop();
        QCOMPARE(check.state(), MicState::thinking);
        // A second tap while thinking returns nothing at once and does not disturb the pending
        // stop.
        QVERIFY(!harness::run(check.tap(QStringLiteral("Bonjour"))));
        QCOMPARE(check.state(), MicState::thinking);
        QTRY_VERIFY_WITH_TIMEOUT(done, 8000);
        QVERIFY(first);  // the upload's verdict
        QCOMPARE(check.state(), MicState::ready);
    }

    void disposingWhileStartingStopsTheMicrophone() {
        // Delays the recorder's start by 100 ms, so dispose lands while the tap is still waiting
        // for it.
        recorder->startDelayMs = 100;
        auto* check = new SpeechCheck([this](const QString& m) { errors << m; });
        QSignalSpy changed(check, &SpeechCheck::changed);
        bool done = false;
        auto tap = [&]() -> QCoro::Task<void> {
            co_await check->tap(QStringLiteral("Bonjour"));
            done = true;
        };
        auto tapping = tap();
        QVERIFY(!done);
        check->dispose();
        QTRY_VERIFY(done);
        QTRY_VERIFY(!Voice::I().isRecording());
        // A disposed check emits no change signal, not even for the start that completed after
        // dispose.
        QCOMPARE(changed.count(), 0);
        // After dispose, a tap returns no verdict.
        QVERIFY(!harness::run(check->tap(QStringLiteral("Bonjour"))));
        delete check;
    }

    void disposingWhileRecordingStopsTheMicrophone() {
        auto* check = new SpeechCheck([this](const QString& m) { errors << m; });
        startRecording(*check);
        // Deleting the check without calling dispose must stop the recording as well.
        delete check;
        QTRY_VERIFY(!Voice::I().isRecording());
        QVERIFY(errors.isEmpty());
    }

    // ---- replaying the learner's own recording ----

    void replayWithoutRecordingDoesNothing() {
        SpeechCheck check([this](const QString& m) { errors << m; });
        // With no recording, playMine makes no player and reports nothing.
        harness::run(check.playMine());
        QVERIFY(errors.isEmpty());
        QVERIFY(players->made.isEmpty());
    }

    void replay_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("error");
        QTest::newRow("plays to the end") << "complete" << false;
        QTest::newRow("stopped by the learner") << "stop" << false;
        QTest::newRow("player fails") << "fail" << true;
        QTest::newRow("cannot load") << "load" << true;
        // A player that hangs is given up on, and the replay reports an error.
        QTest::newRow("never ends") << "hang" << true;
    }
    void replay() {
        QFETCH(QString, ending);
        QFETCH(bool, error);
        script(Json{{"committed", "bonjour"}});
        SpeechCheck check([this](const QString& m) { errors << m; });
        startRecording(check);
        QVERIFY(harness::run(check.tap(QStringLiteral("Bonjour"))));
        // From here on, players never finish by themselves, so each row decides how the replay
        // ends.
        players->completeAfterMs = -1;
        players->loadOk = ending != QLatin1String("load");
        bool done = false;
        auto play = [&]() -> QCoro::Task<void> {
            co_await check.playMine();
            done = true;
        };
        auto playing = play();
        auto findMine = [&]() -> FakePlayer* {
            // The replay player is the one parented to the check. Other players may exist as well.
            for (const auto& p : players->made)
                if (p && p->parent() == &check) return p.data();
            return nullptr;
        };
        QTRY_VERIFY(findMine());
        FakePlayer* mine = findMine();
        if (ending != QLatin1String("load")) {
            QTRY_VERIFY(mine->isPlaying());
            // The replay plays at the normal rate of 1.0.
            QCOMPARE(mine->rates.last(), 1.0);
        }
        if (ending == QLatin1String("complete")) mine->complete();
        if (ending == QLatin1String("stop")) harness::run(check.stopMine());
        if (ending == QLatin1String("fail")) mine->breakDown();
        // A player that neither ends nor fails lets go once the recording's length is past.
        QTRY_VERIFY_WITH_TIMEOUT(done, int(mine->durationMs) + 3000);
        QCOMPARE(errors, error ? QStringList{QStringLiteral("We could not play your recording on this device.")} : QStringList{});
        // The replay file is the WAV in the private folder, and it goes with the checker.
        const QString file = mine->sources.last().toLocalFile();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("pmt_mine.wav"));
        QCOMPARE(QFileInfo(file).absolutePath(), recording::privateDir());
        // 0x0077 covers every group and other permission bit in QFileDevice, so none of them may
        // be set.
        QCOMPARE(QFileInfo(recording::privateDir()).permissions() & 0x0077, QFileDevice::Permissions());
        // Disposing the checker deletes the replay file.
        check.dispose();
        QVERIFY(!QFileInfo::exists(file));
    }

    // With no sound output the replay says it could not play at once, loads nothing, and the check goes on:
    // the next tap records again.
    void replayWithoutOutput() {
        script(Json{{"committed", "bonjour"}});
        SpeechCheck check([this](const QString& m) { errors << m; });
        startRecording(check);
        QVERIFY(harness::run(check.tap(QStringLiteral("Bonjour"))));
        players->hasOutput = false;
        players->completeAfterMs = -1;
        QElapsedTimer t;
        t.start();
        harness::run(check.playMine());
        // With no output device, the failure is reported in under 300 ms, without waiting on a
        // player.
        QVERIFY2(t.elapsed() < 300, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0], QStringLiteral("We could not play your recording on this device."));
        // No player belonging to the check was given a source.
        for (const auto& p : players->made) QVERIFY(!p || p->parent() != &check || p->sources.isEmpty());
        QCOMPARE(check.state(), MicState::ready);
        QVERIFY(check.hasRecording());
        script(Json{{"committed", "bonjour"}});
        // The check is ready again: a fresh tap records, and the new transcript scores 100.
        startRecording(check);
        QCOMPARE(check.state(), MicState::recording);
        const auto again = harness::run(check.tap(QStringLiteral("Bonjour")));
        QVERIFY(again);
        QCOMPARE(again->score, 100);
    }

    // ---- the server's verdict, read leniently ----

    void checkFrom_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<int>("score");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QList<bool>>("ok");
        QTest::newRow("full") << R"({"heard":"bonjour","score":100,"words":[{"text":"Bonjour","ok":true}]})"
                              << "bonjour" << 100 << QStringList{"Bonjour"} << QList<bool>{true};
        // Scores are clamped to 0..100: 140 becomes 100 and -3 becomes 0.
        QTest::newRow("score above") << R"({"score":140})"
                                     << "" << 100 << QStringList{} << QList<bool>{};
        QTest::newRow("score below") << R"({"score":-3})"
                                     << "" << 0 << QStringList{} << QList<bool>{};
        // A numeric string is parsed. A real number is rounded, so 79.5 becomes 80. A string that
        // is not a number gives 0.
        QTest::newRow("score as text") << R"({"score":"72"})"
                                       << "" << 72 << QStringList{} << QList<bool>{};
        QTest::newRow("real score rounds") << R"({"score":79.5})"
                                           << "" << 80 << QStringList{} << QList<bool>{};
        QTest::newRow("unreadable score") << R"({"score":"lots"})"
                                          << "" << 0 << QStringList{} << QList<bool>{};
        // Only a JSON true marks a word ok. The string "true", the number 1 and a missing flag all
        // count as false.
        QTest::newRow("ok must be true itself") << R"({"words":[{"text":"a","ok":"true"},{"text":"b","ok":1},{"text":"c"}]})"
                                                << "" << 0 << QStringList{"a", "b", "c"} << QList<bool>{false, false, false};
        // Entries that are not objects are skipped. A number text becomes "7", and a missing text
        // becomes empty.
        QTest::newRow("non-maps skipped, text form") << R"({"words":[3,{"text":7,"ok":true},null,{"ok":true}]})"
                                                     << "" << 0 << QStringList{"7", ""} << QList<bool>{true, true};
        // A numeric heard value becomes its text.
        QTest::newRow("heard as number") << R"({"heard":12})"
                                         << "12" << 0 << QStringList{} << QList<bool>{};
        // A words field that is not an array gives no words, while heard is still read.
        QTest::newRow("words not a list") << R"({"heard":"oui","words":{"text":"x"}})"
                                          << "oui" << 0 << QStringList{} << QList<bool>{};
        // A reply that is not an object yields the empty verdict with a score of 0.
        QTest::newRow("not an object") << R"([1,2,3])"
                                       << "" << 0 << QStringList{} << QList<bool>{};
        QTest::newRow("null") << "null"
                              << "" << 0 << QStringList{} << QList<bool>{};
    }
    void checkFrom() {
        QFETCH(QString, reply);
        QFETCH(QString, heard);
        QFETCH(int, score);
        QFETCH(QStringList, words);
        QFETCH(QList<bool>, ok);
        const Check c = Check::from(Json::parse(ss(reply)));
        QCOMPARE(c.heard, heard);
        QCOMPARE(c.score, score);
        QCOMPARE(texts(c), words);
        QCOMPARE(oks(c), ok);
    }

    // ---- the verdict card and the coloured target ----

    void matchNote_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QRgb>("card");
        const QString almost = QStringLiteral("The red words were not heard clearly. Listen once more and try again.");
        const QString again = QStringLiteral("Listen to it slowly, then say it once more. There is no rush.");
        // The bands are 80 and above, 55 to 79, and below 55, each with its own title, line and
        // card colour. The rows sit on both sides of each edge.
        QTest::newRow("100") << 100 << "🎉  Très bien !"
                             << "Every word came through clearly." << 0xFFE3F7EFu;
        QTest::newRow("80") << 80 << "🎉  Très bien !"
                            << "Every word came through clearly." << 0xFFE3F7EFu;
        QTest::newRow("79") << 79 << "👍  Almost there" << almost << 0xFFFFF3D6u;
        QTest::newRow("55") << 55 << "👍  Almost there" << almost << 0xFFFFF3D6u;
        QTest::newRow("54") << 54 << "🌱  Let's try again" << again << 0xFFF1EBFFu;
        QTest::newRow("0") << 0 << "🌱  Let's try again" << again << 0xFFF1EBFFu;
    }
    void matchNote() {
        QFETCH(int, score);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(QRgb, card);
        MatchNote note(Check{QStringLiteral("bonjour"), score, {}});
        QCOMPARE(note.findChild<PmText*>(QStringLiteral("matchTitle"))->text(), title);
        QCOMPARE(note.findChild<PmText*>(QStringLiteral("matchLine"))->text(), line);
        // The chip's accessible name gives the score as a percentage, for example "Match 79%".
        QCOMPARE(note.findChild<QWidget*>(QStringLiteral("matchChip"))->accessibleName(), QStringLiteral("Match %1%").arg(score));
        QCOMPARE(MatchNote::bandFor(score).card.rgba(), card);
        note.resize(360, 140);
        // The card enters with a Pop as soon as it is shown.
        auto* pop = note.findChild<Pop*>();
        QVERIFY(pop);
        // With no delay, the Pop waits only for the card to be shown, then runs until it is done.
        QCOMPARE(pop->delay(), 0);
        QCOMPARE(pop->phase(), Pop::Phase::waiting);
        note.show();
        QVERIFY(pop->phase() != Pop::Phase::waiting);
        QTRY_COMPARE(pop->phase(), Pop::Phase::done);
        const QImage shot = note.grab().toImage();
        QCOMPARE(shot.pixelColor(4, 70).rgba(), card);  // the card's own colour, inside its rounded edge
    }

    void heardLine_data() {
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("line");
        QTest::newRow("something") << "je voudrais"
                                   << "We heard: « je voudrais »";
        QTest::newRow("nothing") << ""
                                 << "We heard: nothing clear";
        // Markup in the heard text is shown literally, not interpreted.
        QTest::newRow("markup stays text") << "<b>oui</b>"
                                           << "We heard: « <b>oui</b> »";
    }
    void heardLine() {
        QFETCH(QString, heard);
        QFETCH(QString, line);
        MatchNote note(Check{heard, 50, {}});
        QCOMPARE(note.findChild<PmText*>(QStringLiteral("matchHeard"))->text(), line);
    }

    void words_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<QStringList>("items");  // "text:ok"; empty: split the target
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QList<bool>>("green");
        // When the server sends words, their texts replace the target's words, with markup shown
        // as text.
        QTest::newRow("server words") << 50 << QStringList{"Je:1", "voudrais:0", "<b>un</b>:1"} << "Je voudrais <b>un</b>" << QList<bool>{true, false, true};
        // Without words, the whole target is coloured by the score: 80 turns it green, 79 turns it
        // red, the same edge as the top band.
        QTest::newRow("no words, 80: all green") << 80 << QStringList{} << "Bonjour madame" << QList<bool>{true, true};
        QTest::newRow("no words, 79: all red") << 79 << QStringList{} << "Bonjour madame" << QList<bool>{false, false};
    }
    void words() {
        QFETCH(int, score);
        QFETCH(QStringList, items);
        QFETCH(QString, plain);
        QFETCH(QList<bool>, green);
        Check c{QString(), score, {}};
        // An item is ok when it ends with ":1". Its text is everything before the last colon.
        for (const QString& i : items) c.words.push_back({i.endsWith(QLatin1String(":1")), i.left(i.lastIndexOf(QLatin1Char(':')))});
        // The target's extra spaces and tab are collapsed into single spaces in the plain text.
        Words w(QStringLiteral("  Bonjour \t madame "), c);
        QList<bool> seen;
        for (const auto& r : w.RunsText::runs()) {
            // Single-space runs are the gaps between words, so only word runs are checked.
            if (r.text == QLatin1String(" ")) continue;
            // Red words, and only red words, get the wavy underline.
            QCOMPARE(r.wavy, r.color == Pm::red);
            seen << (r.color == Pm::green);
        }
        QCOMPARE(seen, green);
        QCOMPARE(w.plainText(), plain);
    }
};

PM_TEST_MAIN(TestSpeechCheck)
#include "tst_speech_check.moc"
