// From a tap to the first sound of the French speech voice, just after a launch: the host's
// speech engine (QtTextToSpeech "speechd") with a speech-dispatcher of its own that the
// launch starts, heard on a private PulseAudio's null sink through its monitor (parec).
// Each repetition is one launch: Today is painted, the learner taps a letter's "Listen"
// some seconds later (PM_TAP_AFTER_MS, 3000 by default), then a second letter a second
// after the first has been said. Two ways:
//  - firstSound/ahead: the voice opened once Today is painted, as the app does;
//  - firstSound/cold: nothing opened ahead, the first tap opens the voice itself.
// Counters: first_ms and second_ms (tap to first sound), open_ms (Today painted to the
// voice open, ahead only, -1 when the first tap came first), words_lead_ms (how long before its first sound the first
// sentence's words began to light; 0 or less is right). The manual time is first_ms.
// scripts/bench-first-sound runs it; without PM_FIRST_SOUND (as under CTest) it only says so.

#include "app/base/services.h"
#include "app/speech/voice.h"
#include "app/speech/voice_ready.h"
#include "host/services/speech_qt.h"
#include "platform/registry.h"
#include "tests/support/fake_player.h"
#include "tests/support/harness.h"
#include "tests/support/virtual_mic.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRate = 16000;
constexpr int kLoud = 300;  // of 32767: the null sink carries exact zeros in silence
constexpr int kSoundLimitMs = 20000;

QElapsedTimer gClock;  // every time below is read on this clock

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The sink's monitor as 16 kHz mono samples; the time of the first loud sample after arm().
class Ear : public QObject {
public:
    bool start() {
        bytes_ = 0;
        rec_.setProgram(QStandardPaths::findExecutable(QStringLiteral("parec")));
        rec_.setArguments({QStringLiteral("-d"), QString::fromLatin1(VirtualMic::kSink) + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                           QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
        harness::endWithSuite(rec_);
        connect(&rec_, &QProcess::readyReadStandardOutput, this, [this] { read(); });
        rec_.start();
        return rec_.waitForStarted(5000) && QTest::qWaitFor([this] { return bytes_ > 0; }, 5000);
    }
    void stop() {
        rec_.kill();
        rec_.waitForFinished(2000);
    }
    void arm() {
        heardAt_ = -1;
        armed_ = true;
    }
    qint64 heardAt() const { return heardAt_; }

private:
    void read() {
        const qint64 now = gClock.elapsed();
        pending_ += rec_.readAllStandardOutput();
        bytes_ += pending_.size();
        const qsizetype samples = pending_.size() / 2;
        if (armed_ && heardAt_ < 0) {
            const auto* s = reinterpret_cast<const qint16*>(pending_.constData());
            for (qsizetype i = 0; i < samples; ++i) {
                if (qAbs(int(s[i])) > kLoud) {
                    // The samples after this one had been played by the time they arrived.
                    heardAt_ = now - (samples - i) * 1000 / kRate;
                    armed_ = false;
                    break;
                }
            }
        }
        pending_.remove(0, samples * 2);
    }

    QProcess rec_;
    QByteArray pending_;
    qint64 bytes_ = 0;
    bool armed_ = false;
    qint64 heardAt_ = -1;
};

struct World {
    VirtualMic speaker;
    std::unique_ptr<Ear> ear;  // one per launch
    platform::Registry* registry = nullptr;
    bool ready = false;
    QString problem;
};

World& world() {
    static World* w = [] {
        auto* made = new World;
        gClock.start();
        if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
            made->problem = QStringLiteral("speech-dispatcher or parec is not installed");
        } else if (!made->speaker.start()) {
            made->problem = made->speaker.reason();
        } else {
            made->registry = harness::installFakes();
            made->registry->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
            made->ready = true;
        }
        return made;
    }();
    return *w;
}

struct Tap {
    qint64 soundMs = -1;  // tap to first sound
    qint64 litMs = -1;    // tap to the first word lit
};

Tap tap(const QString& text) {
    World& w = world();
    Tap out;
    w.ear->arm();
    const qint64 at = gClock.elapsed();
    qint64 litAt = -1;
    harness::run(Voice::I().speak(text, {.onProgress =
                                             [&litAt](double v) {
                                                 if (v > 0 && litAt < 0) litAt = gClock.elapsed();
                                             }}),
                 kSoundLimitMs + 10000);
    // The sound may still be on its way through the sink.
    (void)QTest::qWaitFor([&w] { return w.ear->heardAt() >= 0; }, 1000);
    if (w.ear->heardAt() >= 0) out.soundMs = w.ear->heardAt() - at;
    if (litAt >= 0) out.litMs = litAt - at;

    return out;
}

// One launch: a fresh runtime folder (so a speech-dispatcher of its own), a fresh engine.
void firstSound(benchmark::State& state, bool ahead) {
    World& w = world();
    if (!w.ready) {
        state.SkipWithError(qPrintable(w.problem));
        return;
    }
    const int tapAfter = qEnvironmentVariableIntValue("PM_TAP_AFTER_MS") > 0 ? qEnvironmentVariableIntValue("PM_TAP_AFTER_MS") : 3000;
    for (auto _ : state) {
        w.ear = std::make_unique<Ear>();
        if (!w.ear->start()) {
            state.SkipWithError("parec does not read the sink's monitor");
            return;
        }
        QTemporaryDir runtime(QStringLiteral("/tmp/pm-fs-XXXXXX"));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        auto* engine = new QtSpeechSynthesis;
        w.registry->add(QString::fromLatin1(platform::kSpeech), engine);
        Voice::I().forgetPace();
        int began = 0, failed = 0;
        QObject::connect(engine, &platform::SpeechSynthesis::started, engine, [&began] { ++began; });
        QObject::connect(engine, &platform::SpeechSynthesis::failed, engine, [&failed](const QString& why) {
            ++failed;
            std::fprintf(stderr, "  the engine failed after %lld ms: %s\n", static_cast<long long>(gClock.elapsed()), qPrintable(why));
        });

        // Today is painted now.
        const qint64 painted = gClock.elapsed();
        qint64 openMs = -1;
        if (ahead) readySpeech();
        const qint64 until = painted + tapAfter;
        while (gClock.elapsed() < until) {
            wait(int(std::min<qint64>(20, until - gClock.elapsed())));
            if (ahead && openMs < 0 && engine->answeredOnce()) openMs = gClock.elapsed() - painted;
        }
        const Tap first = tap(QStringLiteral("A"));
        wait(1000);
        const Tap second = tap(QStringLiteral("B"));

        state.SetIterationTime(double(first.soundMs) / 1000.0);
        state.counters["first_ms"] = double(first.soundMs);
        state.counters["second_ms"] = double(second.soundMs);
        state.counters["words_lead_ms"] = first.litMs >= 0 && first.soundMs >= 0 ? double(first.soundMs - first.litMs) : 0;
        if (ahead) state.counters["open_ms"] = double(openMs);
        std::fprintf(stderr, "%s: first %lld ms, second %lld ms, words lit %lld ms after the tap, opened %lld ms after Today (engine began %d, failed %d)\n",
                     ahead ? "ahead" : "cold", static_cast<long long>(first.soundMs), static_cast<long long>(second.soundMs), static_cast<long long>(first.litMs),
                     static_cast<long long>(openMs), began, failed);

        // The launch ends: its engine, then its speech-dispatcher.
        w.registry->add(QString::fromLatin1(platform::kSpeech), new QtSpeechSynthesis);
        wait(100);
        QFile pid(runtime.path() + QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"));
        if (pid.open(QIODevice::ReadOnly))
            if (const qint64 p = pid.readAll().trimmed().toLongLong(); p > 0) ::kill(pid_t(p), SIGTERM);
        wait(300);
        w.ear->stop();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("PM_FIRST_SOUND")) {
        std::printf("bench_first_sound: run by scripts/bench-first-sound (it needs PulseAudio and speech-dispatcher)\n");
        return 0;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("firstSound/cold", [](benchmark::State& s) { firstSound(s, false); })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("firstSound/ahead", [](benchmark::State& s) { firstSound(s, true); })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world().ear.reset();
    world().speaker.stop();
    return 0;
}
