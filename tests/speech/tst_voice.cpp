// Voice output and recording against fake engine, players and recorder.

#include "app/base/api.h"
#include "app/speech/live.h"
#include "app/speech/voice.h"
#include "app/speech/voice_ready.h"
#include "app/base/services.h"
#include "host/services/player_qt.h"
#include "platform/registry.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/paths.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// An engine that takes its time before it is heard (a speech service still starting), then
// speaks for lengthMs.
class LateSpeech : public FakeSpeech {
public:
    // Delay in ms between speak and the started signal, the stretch in which the engine is not yet
    // heard.
    int startAfterMs = 0;
    // Once started, the engine speaks for this many ms before it calls finish.
    int lengthMs = 0;
    QElapsedTimer since;  // from the last speak
    // Both are ms since the last speak; -1 means that moment has not come yet, so the test can
    // tell whether the voice was heard and whether it ended.
    qint64 heardAtMs = -1;
    qint64 endedAtMs = -1;

    // Records the text, restarts the clock and clears both marks, then chains two precise
    // single-shot timers: started fires after startAfterMs and finish after lengthMs more. With
    // 4500 and 600, the voice is heard at about 4500 ms and ends at about 5100 ms.
    void speak(const QString& text) override {
        spoken << text;
        since.start();
        heardAtMs = endedAtMs = -1;
        QTimer::singleShot(startAfterMs, Qt::PreciseTimer, this, [this] {
            heardAtMs = since.elapsed();
            emit started();
            QTimer::singleShot(lengthMs, Qt::PreciseTimer, this, [this] {
                endedAtMs = since.elapsed();
                finish();
            });
        });
    }
    // Only counts the call; timers already set by speak still fire.
    void stop() override { ++stops; }
};

class TestVoice : public QObject {
    Q_OBJECT
    FakeSpeech* speech = nullptr;
    FakePlayers* players = nullptr;
    FakeRecorder* recorder = nullptr;

    // Returns the newest player made, or null when none was made; data() also gives null for an
    // entry whose player is gone.
    FakePlayer* lastPlayer() { return players->made.isEmpty() ? nullptr : players->made.last().data(); }

private slots:
    // Runs before each test and registers fresh fakes, so players, recordings and spoken text are
    // never carried from one test into the next.
    void init() {
        auto* r = harness::installFakes();
        speech = new FakeSpeech;
        players = new FakePlayers;
        recorder = new FakeRecorder;
        r->add(QString::fromLatin1(platform::kSpeech), speech);
        r->add(QString::fromLatin1(platform::kPlayer), players);
        r->add(QString::fromLatin1(platform::kRecorder), recorder);
        // Nothing listens here: token requests fail at once, so Live stays without a channel.
        Api::I().setBase(QStringLiteral("http://127.0.0.1:9"));
        // Voice is one shared instance, so a speed changed by a test, as engineRate does, has to
        // be set back here.
        Voice::I().setSpeed(0.75);
        // Fake speech ends 5 ms after it begins, which keeps every spoken call short.
        speech->finishAfterMs = 5;
    }

    // The data imply that the engine rate is the speed, or the override when one is given, times
    // 0.55, with the speed held between 0.1 and 2.0: 0.75 gives 0.4125, 0.5 gives 0.275, 0 and -2
    // give 0.055, and 50 gives 1.1.
    void engineRate_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("override");  // < -10: none
        QTest::addColumn<double>("rate");
        QTest::newRow("default") << 0.75 << -99.0 << 0.4125;
        QTest::newRow("override") << 0.75 << 0.5 << 0.275;
        QTest::newRow("zero is clamped") << 0.0 << -99.0 << 0.055;
        QTest::newRow("negative is clamped") << -2.0 << -99.0 << 0.055;
        QTest::newRow("huge is clamped") << 50.0 << -99.0 << 1.1;
    }
    void engineRate() {
        QFETCH(double, speed);
        QFETCH(double, override);
        QFETCH(double, rate);
        Voice::I().setSpeed(speed);
        Voice::SpeakOptions o;
        // The -99 sentinel in the data leaves speedOverride unset.
        if (override > -10) o.speedOverride = override;
        QVector<double> progress;
        o.onProgress = [&](double v) { progress << v; };
        harness::run(Voice::I().speak(QStringLiteral("Bonjour"), o));
        QCOMPARE(speech->spoken, QStringList{QStringLiteral("Bonjour")});
        QCOMPARE(speech->languages.last(), QStringLiteral("fr-FR"));
        QVERIFY(qAbs(speech->rates.last() - rate) < 1e-9);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 1.0);
        // At every rate, progress stays within 0..1 and finishes exactly at 1.0.
        for (double v : progress) QVERIFY(v >= 0 && v <= 1);
    }

    void estimate() {
        // The estimate works out to 70 ms per character divided by the speed: 20 × 70 / 0.75 =
        // 1866.7, which rounds to 1867.
        QCOMPARE(Voice::estimateMs(QString(20, QLatin1Char('a')), 0.75), qint64(1867));
        QVERIFY(Voice::estimateMs(QStringLiteral("abc"), 0) > 0);  // no division by zero
    }

    // The words light with the voice: after the voice finished one sentence, the next one's
    // progress runs at the pace it showed, not at the estimate's (half as fast, then all at once).
    void progressFollowsTheVoicesPace() {
        // Drops any pace learned by earlier tests, so the first sentence has only the estimate to
        // go by.
        Voice::I().forgetPace();
        speech->finishAfterMs = 400;
        const QString sentence = QStringLiteral("Je voudrais un croissant, s'il vous plaît.");
        // 42 characters × 70 / 0.75 = 3920 ms, almost ten times the 400 ms the fake voice actually
        // takes.
        QCOMPARE(Voice::estimateMs(sentence, 0.75), qint64(3920));
        // Returns the second-to-last progress value, the last one reported before the closing 1.0,
        // or 0 when there are fewer than two.
        const auto lastBeforeEnd = [](const QVector<double>& p) {
            double v = 0;
            for (qsizetype i = 0; i + 1 < p.size(); ++i) v = p[i];
            return v;
        };
        QVector<double> first, second;
        harness::run(Voice::I().speak(sentence, {.onProgress = [&](double v) { first << v; }}));
        // Going by the estimate, only about 400 / 3920 ≈ 0.10 of the sentence is lit when the
        // voice stops.
        QVERIFY2(lastBeforeEnd(first) < 0.2, qPrintable(QString::number(lastBeforeEnd(first))));  // only the estimate to go by
        // A pace is stored per engine rate, here 0.75 × 0.55.
        const std::optional<double> pace = Voice::I().learnedPace(0.4125);
        QVERIFY(pace);
        QVERIFY2(*pace > 6 && *pace < 12, qPrintable(QString::number(*pace)));  // 400 ms × 0.75 / 42
        // With the learned pace, the 42-character sentence is expected to take about 400 ms.
        QVERIFY(Voice::I().expectedMs(sentence, 0.75) < 700);
        harness::run(Voice::I().speak(sentence, {.onProgress = [&](double v) { second << v; }}));
        // Following that pace, progress passes half way before the end arrives.
        QVERIFY2(lastBeforeEnd(second) > 0.5, qPrintable(QString::number(lastBeforeEnd(second))));
        QCOMPARE(second.last(), 1.0);
        for (double v : second) QVERIFY(v >= 0 && v <= 1);
        // Another speed has a pace of its own.
        QVERIFY(!Voice::I().learnedPace(0.55 * 0.5));
        // When no pace is known for a rate, expectedMs gives the plain estimate.
        QCOMPARE(Voice::I().expectedMs(sentence, 0.5), Voice::estimateMs(sentence, 0.5));

        // A sentence cut short, or a word too short to tell, teaches nothing.
        const std::optional<double> taught = Voice::I().learnedPace(0.4125);
        speech->finishAfterMs = -1;
        bool done = false;
        auto cut = [&]() -> QCoro::Task<void> {
            co_await Voice::I().speak(sentence + sentence);
            done = true;
        };
        // Held in a local so the coroutine keeps running while the test waits on it.
        auto running = cut();
        QTRY_VERIFY(speech->isSpeaking());
        // Stopping in mid-sentence must still let the pending speak return, which sets done.
        harness::run(Voice::I().stop());
        QTRY_VERIFY(done);
        QCOMPARE(Voice::I().learnedPace(0.4125), taught);
        speech->finishAfterMs = 300;
        // Three characters spoken in 300 ms are too short a sample to learn from.
        harness::run(Voice::I().speak(QStringLiteral("Oui")));
        QCOMPARE(Voice::I().learnedPace(0.4125), taught);
    }

    void emptyTextDoesNothing() {
        int calls = 0;
        harness::run(Voice::I().speak(QString(), {.onProgress = [&](double) { ++calls; }}));
        QCOMPARE(calls, 0);
        QVERIFY(speech->spoken.isEmpty());
    }

    void serverAudioReportsPosition() {
        QVector<double> progress;
        // The player is driven 20 ms into the call, after speak has made it and started playback.
        QTimer::singleShot(20, this, [this] {
            lastPlayer()->moveTo(250);
            lastPlayer()->moveTo(2000);
            lastPlayer()->complete();
        });
        harness::run(Voice::I().speak(QStringLiteral("Salut"),
                                      {.audioPath = QStringLiteral("/audio/a.mp3"), .onProgress = [&](double v) { progress << v; }, .speedOverride = 0.5}));
        // Position 250 maps to 0.25, so the fake's default length is 1000 ms. Position 2000 is
        // past that length and is capped at 1.0, and completion reports 1.0 once more.
        QCOMPARE(progress, (QVector<double>{0.25, 1.0, 1.0}));
        // The audio path is joined to the Api base set in init.
        QCOMPARE(lastPlayer()->sources.last().toString(), QStringLiteral("http://127.0.0.1:9/audio/a.mp3"));
        // The override reaches the player as given, without the 0.55 factor the speech engine
        // gets.
        QCOMPARE(lastPlayer()->rates.last(), 0.5);
        QVERIFY(speech->spoken.isEmpty());
    }

    void unknownDurationReportsOnlyTheEnd() {
        // A length of 0 counts as unknown, so positions cannot be turned into fractions and only
        // the end is reported.
        players->durationMs = 0;
        QVector<double> progress;
        QTimer::singleShot(20, this, [this] {
            lastPlayer()->moveTo(100);
            lastPlayer()->complete();
        });
        harness::run(Voice::I().speak(QStringLiteral("x"), {.audioPath = QStringLiteral("/a.mp3"), .onProgress = [&](double v) { progress << v; }}));
        QCOMPARE(progress, QVector<double>{1.0});
    }

    // Recorded files (Ogg) often report their length only once playing.
    void durationKnownAfterLoadStillReportsProgress_data() {
        // true: the length arrives with a durationChanged signal; false: it can only be read once
        // the position moves.
        QTest::addColumn<bool>("announced");
        QTest::newRow("durationChanged") << true;
        QTest::newRow("read at a position") << false;
    }
    void durationKnownAfterLoadStillReportsProgress() {
        QFETCH(bool, announced);
        players->durationMs = 0;
        QVector<double> progress;
        QTimer::singleShot(20, this, [this, announced] {
            lastPlayer()->moveTo(100);  // length still unknown: no report
            // From here on, 500 of 2000 gives 0.25 and 1500 gives 0.75.
            lastPlayer()->learnDuration(2000, announced);
            lastPlayer()->moveTo(500);
            lastPlayer()->moveTo(1500);
            lastPlayer()->complete();
        });
        harness::run(Voice::I().speak(QStringLiteral("x"), {.audioPath = QStringLiteral("/a.ogg"), .onProgress = [&](double v) { progress << v; }}), 5000);
        QCOMPARE(progress, (QVector<double>{0.25, 0.75, 1.0}));
    }

    void unplayableAudioFallsBackToTheVoice_data() {
        QTest::addColumn<bool>("loadFails");
        QTest::newRow("load fails") << true;
        QTest::newRow("playback fails") << false;
    }
    void unplayableAudioFallsBackToTheVoice() {
        QFETCH(bool, loadFails);
        // Either the load is refused, or the player breaks down 20 ms into playback.
        players->loadOk = !loadFails;
        if (!loadFails) QTimer::singleShot(20, this, [this] { lastPlayer()->breakDown(); });
        harness::run(Voice::I().speak(QStringLiteral("Merci"), {.audioPath = QStringLiteral("/a.mp3")}));
        // In both cases the engine speaks the same text instead, at the normal rate of 0.75 × 0.55
        // = 0.4125.
        QCOMPARE(speech->spoken, QStringList{QStringLiteral("Merci")});
        QVERIFY(qAbs(speech->rates.last() - 0.4125) < 1e-9);
    }

    // With nothing to play on, a sound, recorded or spoken, ends at once as a failed one:
    // nothing is loaded or spoken, and the progress reaches its end.
    void noOutputDeviceEndsAtOnce_data() {
        // An empty audio path sends the text to the speech engine.
        QTest::addColumn<QString>("audio");
        QTest::newRow("recorded audio") << "/audio/a.mp3";
        QTest::newRow("spoken text") << "";
    }
    void noOutputDeviceEndsAtOnce() {
        QFETCH(QString, audio);
        players->hasOutput = false;
        speech->silent = true;  // a voice speaking into nothing would hold for its whole length
        QVector<double> progress;
        QElapsedTimer t;
        t.start();
        harness::run(Voice::I().speak(QStringLiteral("Une assez longue phrase pour attendre."), {.audioPath = audio, .onProgress = [&](double v) { progress << v; }}));
        // The sentence's estimate is 38 × 70 / 0.75 ≈ 3547 ms, so finishing under 300 ms shows the
        // call did not wait it out.
        QVERIFY2(t.elapsed() < 300, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(progress, QVector<double>{1.0});
        QVERIFY(speech->spoken.isEmpty());
        // Entries can be null once a player is gone; any player that remains must never have been
        // given a source.
        for (const auto& p : players->made) QVERIFY(!p || p->sources.isEmpty());
    }

    // The host's player on a machine without a sound output says so, and the voice lets go at once.
    void hostPlayerWithoutOutput() {
        // The check only holds without audio outputs; otherwise the real player could play.
        if (!QMediaDevices::audioOutputs().isEmpty()) QSKIP("this machine has a sound output");
        // The real Qt-backed factory replaces the fake player factory for this test.
        auto* host = new QtAudioPlayerFactory;
        services::registry()->add(QString::fromLatin1(platform::kPlayer), host);
        QVERIFY(!host->canPlay());
        speech->silent = true;
        QElapsedTimer t;
        t.start();
        harness::run(Voice::I().speak(QStringLiteral("Bonjour à tous."), {.audioPath = QStringLiteral("/audio/a.ogg")}));
        QVERIFY2(t.elapsed() < 300, qPrintable(QString::number(t.elapsed())));
        QVERIFY(speech->spoken.isEmpty());
    }

    // Readying the sound output makes a player (and so loads the backend) before the first
    // sound, once per set of services, and only where something can be heard.
    void readyingLoadsThePlayerAhead() {
        readyVoice();
        QVERIFY(players->made.isEmpty());  // after the caller's turn of the event loop
        // The warm-up player is made once the event loop turns.
        QTRY_COMPARE(players->made.size(), 1);
        QVERIFY(!players->made.first());  // a warm-up, gone again
        // A second call for the same set of services makes nothing new.
        readyVoice();
        QTest::qWait(20);
        QCOMPARE(players->made.size(), 1);
        // This factory is new but has no output, so it gets no warm-up player.
        auto* mute = new FakePlayers;
        mute->hasOutput = false;
        services::registry()->add(QString::fromLatin1(platform::kPlayer), mute);
        readyVoice();
        QTest::qWait(20);
        QVERIFY(mute->made.isEmpty());
    }

    // The speech voice opened ahead: once per engine, after the caller's turn, saying nothing.
    void readyingOpensTheSpeechVoiceAhead() {
        readySpeech();
        QVERIFY(speech->languages.isEmpty());
        QTRY_COMPARE(speech->languages, QStringList{QStringLiteral("fr-FR")});
        readySpeech();
        QTest::qWait(20);
        QCOMPARE(speech->languages.size(), 1);
        QVERIFY(speech->spoken.isEmpty());
        // A newly registered engine gets its own opening.
        auto* other = new FakeSpeech;
        services::registry()->add(QString::fromLatin1(platform::kSpeech), other);
        readySpeech();
        QTRY_COMPARE(other->languages, QStringList{QStringLiteral("fr-FR")});
        QVERIFY(other->spoken.isEmpty());
    }

    // A voice slow to be heard (its service still starting) holds the words: nothing is lit
    // before its first sound, and the call lasts until it has spoken, however late it began,
    // instead of ending at the estimate's limit while the voice is still to come.
    void aVoiceSlowToBeginHoldsTheWords() {
        Voice::I().forgetPace();
        auto* late = new LateSpeech;
        late->startAfterMs = 4500;  // beyond a short sentence's estimate and its margin
        // Once heard, the voice lasts 600 ms.
        late->lengthMs = 600;
        services::registry()->add(QString::fromLatin1(platform::kSpeech), late);
        QElapsedTimer clock;
        QVector<QPair<qint64, double>> progress;
        clock.start();
        // Each value is stored with its time so it can be compared with heardAtMs. The 20 s limit
        // leaves room for the 4.5 s delay.
        harness::run(Voice::I().speak(QStringLiteral("Oui"), {.onProgress = [&](double v) { progress.append({clock.elapsed(), v}); }}), 20000);
        const qint64 took = clock.elapsed();
        QVERIFY(late->heardAtMs >= late->startAfterMs);
        // The call must not end at the 280 ms estimate for "Oui" (3 × 70 / 0.75); it ends only
        // after the voice has finished.
        QVERIFY2(late->endedAtMs >= 0 && took >= late->endedAtMs, qPrintable(QStringLiteral("ended after %1 ms, spoken %2 ms").arg(took).arg(late->endedAtMs)));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().second, 1.0);
        bool litAfterSound = false;
        for (const auto& [at, v] : progress) {
            if (at < late->heardAtMs) QVERIFY2(v == 0, qPrintable(QStringLiteral("%1 lit at %2 ms, heard at %3").arg(v).arg(at).arg(late->heardAtMs)));
            else if (v > 0 && v < 1) litAfterSound = true;
        }
        // At least one partial value after the first sound shows the words were lit while the
        // voice spoke.
        QVERIFY(litAfterSound);
    }

    void aSilentEngineDoesNotHoldForEver() {
        // A silent engine must not keep the call open: the call still ends, within 8 s, with
        // progress at 1.0.
        speech->silent = true;
        QElapsedTimer t;
        t.start();
        QVector<double> progress;
        harness::run(Voice::I().speak(QStringLiteral("ab"), {.onProgress = [&](double v) { progress << v; }}));
        QVERIFY(t.elapsed() < 8000);
        QCOMPARE(progress.last(), 1.0);
    }

    void audioThatNeverEndsIsCapped() {
        // The player reports 100 ms but is never completed, so the call can only end by Voice's
        // own cap, and the player must be stopped by then.
        players->durationMs = 100;
        QElapsedTimer t;
        t.start();
        harness::run(Voice::I().speak(QString(), {.audioPath = QStringLiteral("/a.mp3"), .speedOverride = 1.0}));
        QVERIFY(t.elapsed() < 9000);
        QVERIFY(!lastPlayer()->isPlaying());
    }

    void aNewCallEndsTheOlderAudio() {
        bool firstDone = false;
        auto first = [&]() -> QCoro::Task<void> {
            // Named: GCC 12 destroys an aggregate temporary inside a co_await expression twice.
            Voice::SpeakOptions options{.audioPath = QStringLiteral("/1.mp3")};
            co_await Voice::I().speak(QStringLiteral("un"), std::move(options));
            firstDone = true;
        };
        auto running = first();
        QTRY_VERIFY(lastPlayer() && lastPlayer()->isPlaying());
        // Completes the newest player, the second call's, so that call can return.
        QTimer::singleShot(20, this, [this] { lastPlayer()->complete(); });
        harness::run(Voice::I().speak(QStringLiteral("deux"), {.audioPath = QStringLiteral("/2.mp3")}));
        // The first call must also return, because the second call ended its audio.
        QTRY_VERIFY(firstDone);
        QCOMPARE(lastPlayer()->sources.last().path(), QStringLiteral("/2.mp3"));
    }

    // ---- recording ----

    void noMicrophone() {
        // With permission refused, recording neither starts nor yields anything.
        recorder->permission = false;
        QVERIFY(!harness::run(Voice::I().startRecording()));
        QVERIFY(!Voice::I().isRecording());
        QVERIFY(!harness::run(Voice::I().stopRecording()));
    }

    void streamThresholds_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("kept");
        // Stream recordings are kept from 6400 bytes of sound upward; one byte fewer is dropped.
        QTest::newRow("6400") << 6400 << true;
        QTest::newRow("6399") << 6399 << false;
    }
    void streamThresholds() {
        QFETCH(int, bytes);
        QFETCH(bool, kept);
        recorder->source = QByteArray(bytes, '\0');
        QSignalSpy levels(&Voice::I(), &Voice::loudness);
        QVERIFY(harness::run(Voice::I().startRecording()));
        // Pins the exact arguments Voice passes to open the stream.
        QCOMPARE(recorder->streamArgs, (QList<int>{16000, 1}));
        QVERIFY(Voice::I().isRecording());
        const auto rec = harness::run(Voice::I().stopRecording());
        QCOMPARE(rec.has_value(), kept);
        QVERIFY(!Voice::I().isRecording());
        if (kept) {
            QCOMPARE(rec->mime, QStringLiteral("audio/wav"));
            // The kept bytes are the sound plus a 44-byte WAV header.
            QCOMPARE(rec->bytes.size(), bytes + 44);
            QCOMPARE(rec->text, QString());
            QVERIFY(levels.count() > 0);
        }
        // Token requests to the unused port fail, so Live never produces any text.
        QCOMPARE(Live::I().text(), QString());
    }

    void fixtureLevelRises() {
        QFile f(testpaths::fixture(QStringLiteral("bonjour_16k.pcm")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        recorder->source = f.readAll();
        QSignalSpy levels(&Voice::I(), &Voice::loudness);
        QVERIFY(harness::run(Voice::I().startRecording()));
        QTRY_VERIFY(levels.count() >= 5);
        double top = 0;
        for (const auto& l : levels) top = std::max(top, l.at(0).toDouble());
        // The spoken sample's loudest level must rise above 0.2, well beyond silence.
        QVERIFY(top > 0.2);
        const auto rec = harness::run(Voice::I().stopRecording());
        QVERIFY(rec);
        QCOMPARE(rec->bytes.size(), recorder->source.size() + 44);
    }

    void fileFallback_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("800") << 800 << true;
        QTest::newRow("799") << 799 << false;
    }
    void fileFallback() {
        QFETCH(int, bytes);
        QFETCH(bool, kept);
        // With the stream refused, Voice falls back to recording into a file.
        recorder->streamOk = false;
        recorder->fileBytes = bytes;
        QSignalSpy levels(&Voice::I(), &Voice::loudness);
        QVERIFY(harness::run(Voice::I().startRecording()));
        QCOMPARE(recorder->fileArgs, (QList<int>{64000, 44100, 1, 90}));
        const QFileInfo path(recorder->lastFilePath);
        QVERIFY(path.fileName().startsWith(QLatin1String("pmt_")));
        QVERIFY(path.fileName().endsWith(QLatin1String(".m4a")));
        // The amplitude signal is turned into a loudness level; -25 must give 0.5.
        emit recorder->amplitude(-25);
        QCOMPARE(levels.count(), 1);
        QCOMPARE(levels.at(0).at(0).toDouble(), 0.5);
        const auto rec = harness::run(Voice::I().stopRecording());
        // File recordings are kept from 800 bytes upward; 799 is dropped.
        QCOMPARE(rec.has_value(), kept);
        if (kept) {
            QCOMPARE(rec->mime, QStringLiteral("audio/m4a"));
            QCOMPARE(rec->bytes.size(), bytes);
            QCOMPARE(rec->text, QString());
        }
        QVERIFY(!QFileInfo::exists(path.filePath()));  // the bytes are in memory; the file goes
    }

    void bothModesFail() {
        recorder->streamOk = false;
        recorder->fileOk = false;
        // With neither mode available, the start fails and nothing is recording.
        QVERIFY(!harness::run(Voice::I().startRecording()));
        QVERIFY(!Voice::I().isRecording());
    }
};

PM_TEST_GUILESS_MAIN(TestVoice)
#include "tst_voice.moc"
