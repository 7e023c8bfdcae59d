#include "app/speech/voice.h"

#include "app/base/api.h"
#include "app/base/oneshot.h"
#include "app/base/services.h"
#include "app/base/teardown.h"
#include "platform/audio_player.h"
#include "platform/speech_synthesis.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Server audio whose length is unknown still ends: no sentence runs this long.
constexpr qint64 kUnknownLengthLimitMs = 120000;
constexpr qint64 kAudioMarginMs = 5000;
constexpr qint64 kSpeechMarginMs = 4000;
// How long an accepted sentence may take to be heard before the voice is given up on.
constexpr qint64 kSpeechStartLimitMs = 5000;
constexpr int kProgressTickMs = 80;
// An utterance teaches the voice's pace only when it is a sentence and was really heard.
constexpr int kPaceMinLength = 10;
constexpr qint64 kPaceMinMs = 200;
constexpr double kEngineRateFactor = 0.55;
int rateKey(double engineRate) { return int(std::lround(engineRate * 1000)); }
}  // namespace

Voice& Voice::I() {
    static Voice* instance = teardown::beforeApplication(new Voice);
    return *instance;
}

double Voice::clampRate(double rate) {
    // The rate comes from the server's record: 0, negatives or nonsense must not divide by zero.
    if (!std::isfinite(rate)) return 0.75;
    return std::clamp(rate, 0.1, 2.0);
}

qint64 Voice::estimateMs(const QString& text, double rate) { return std::llround(70.0 * double(text.size()) / clampRate(rate)); }

std::optional<double> Voice::learnedPace(double engineRate) const {
    const auto it = paces_.find(rateKey(engineRate));
    if (it == paces_.end()) return std::nullopt;
    return it->second;
}

qint64 Voice::expectedMs(const QString& text, double rate) const {
    const double r = clampRate(rate);
    const std::optional<double> pace = learnedPace(kEngineRateFactor * r);
    if (!pace) return estimateMs(text, r);
    return std::llround(*pace * double(text.size()) / r);
}

platform::AudioPlayer* Voice::player() {
    auto* factory = services::players();
    if (factory != playerFactory_) {
        // A new set of services (tests swap them): the old player goes with its maker.
        delete player_.data();
        player_ = nullptr;
        playerFactory_ = factory;
    }
    if (!player_ && factory) player_ = factory->createPlayer(this);
    return player_;
}

QCoro::Task<void> Voice::stop() {
    ++speechStops_;
    if (player_) player_->stop();
    if (auto* engine = services::speech()) engine->stop();
    co_return;
}

QCoro::Task<void> Voice::speak(QString text, SpeakOptions options) {
    co_await stop();
    // Nothing can be heard here (no output device): the speech ends at once, as one that
    // failed, instead of holding the learner for its whole length.
    if (auto* factory = services::players(); factory && !factory->canPlay()) {
        if (options.onProgress) options.onProgress(1.0);
        co_return;
    }
    const double rate = clampRate(options.speedOverride.value_or(speed_));
    if (!options.audioPath.isEmpty()) {
        const QString address = Api::I().url(options.audioPath);
        const bool played = co_await playServerAudio(address, rate, options.onProgress);
        if (played) co_return;
    }
    if (text.isEmpty()) co_return;
    co_await speakWithEngine(text, rate, options.onProgress);
}

QCoro::Task<bool> Voice::playServerAudio(QString address, double rate, std::function<void(double)> onProgress) {
    QPointer<platform::AudioPlayer> p = player();
    if (!p || address.isEmpty()) co_return false;
    const bool loaded = co_await p->load(QUrl(address));
    if (!loaded || !p) co_return false;
    // Many recorded files (Ogg among them) report their length only once they play: the
    // progress follows the player's position against its duration as soon as both are known.
    auto duration = std::make_shared<qint64>(p->duration());
    p->setRate(rate);

    OneShot end;
    bool failed = false;
    QObject::connect(p, &platform::AudioPlayer::durationChanged, &end, [duration](qint64 ms) {
        if (ms > 0) *duration = ms;
    });
    if (onProgress)
        QObject::connect(p, &platform::AudioPlayer::positionChanged, &end, [p, duration, onProgress](qint64 ms) {
            if (*duration < 1 && p) *duration = p->duration();
            if (*duration >= 1) onProgress(std::clamp(double(ms) / double(*duration), 0.0, 1.0));
        });
    QObject::connect(p, &platform::AudioPlayer::completed, &end, &OneShot::fire);
    QObject::connect(p, &platform::AudioPlayer::stopped, &end, &OneShot::fire);
    QObject::connect(p, &platform::AudioPlayer::destroyed, &end, &OneShot::fire);
    QObject::connect(p, &platform::AudioPlayer::failed, &end, [&end, &failed] {
        failed = true;
        end.fire();
    });
    p->play();
    // Audio that never ends must not hold the caller for ever.
    const qint64 limit = *duration > 0 ? qint64(double(*duration) / rate) + kAudioMarginMs : kUnknownLengthLimitMs;
    const bool ended = co_await waitFor(&end, limit);
    if (!ended && p) p->stop();
    if (failed) co_return false;
    if (onProgress) onProgress(1.0);
    co_return true;
}

QCoro::Task<void> Voice::speakWithEngine(QString text, double rate, std::function<void(double)> onProgress) {
    auto report = [&onProgress](double v) {
        if (onProgress) onProgress(v);
    };
    QPointer<platform::SpeechSynthesis> engine = services::speech();
    if (!engine) {
        report(1.0);
        co_return;
    }
    OneShot done;
    // A speech service that does not answer reports a failure instead of the language.
    bool engineFailed = false;
    const auto failure = QObject::connect(engine, &platform::SpeechSynthesis::failed, &done, [&engineFailed] { engineFailed = true; });
    co_await engine->setLanguage(QStringLiteral("fr-FR"));
    QObject::disconnect(failure);
    if (!engine || engineFailed) {
        report(1.0);
        co_return;
    }
    const double engineRate = kEngineRateFactor * rate;
    engine->setRate(engineRate);
    // The engine holds one pair of handlers: this call's replace the previous call's, which
    // then no longer waits for its sound to begin.
    if (speechShot_) QObject::disconnect(engine, nullptr, speechShot_, nullptr);
    if (speechBegun_) speechBegun_->fire();
    speechShot_ = &done;
    bool finished = false, failed = false;
    QObject::connect(engine, &platform::SpeechSynthesis::finished, &done, [&done, &finished] {
        finished = true;
        done.fire();
    });
    QObject::connect(engine, &platform::SpeechSynthesis::failed, &done, [&done, &failed] {
        failed = true;
        done.fire();
    });
    // The words light with the voice: the clock runs from the moment it is heard, at the
    // pace it showed for the sentences it finished before.
    QElapsedTimer heard;
    OneShot begun;
    speechBegun_ = &begun;
    QObject::connect(engine, &platform::SpeechSynthesis::started, &done, [&heard, &begun] {
        if (!heard.isValid()) heard.start();
        begun.fire();
    });
    QObject::connect(&done, &OneShot::fired, &begun, &OneShot::fire);
    const quint64 stops = speechStops_;
    engine->speak(text);

    const qint64 estimate = estimateMs(text, rate);
    const qint64 expected = expectedMs(text, rate);
    QTimer tick;
    if (onProgress) {
        tick.setInterval(kProgressTickMs);
        QObject::connect(&tick, &QTimer::timeout, &done, [&] {
            const qint64 elapsed = heard.isValid() ? heard.elapsed() : 0;
            onProgress(expected > 0 ? std::clamp(double(elapsed) / double(expected), 0.0, 1.0) : 1.0);
        });
        tick.start();
    }
    // A voice that is slow to begin (its engine still starting) holds the words unlit, and
    // its time runs from its first sound: the words never run ahead of it. The limit keeps
    // to the estimate: a pace learned from a quick voice must not cut a slow one.
    co_await waitFor(&begun, kSpeechStartLimitMs);
    const bool ended = co_await waitFor(&done, std::max(estimate, expected) + kSpeechMarginMs);
    tick.stop();
    // A sentence the voice spoke to its end, from first sound to last, teaches its pace.
    if (ended && finished && !failed && heard.isValid() && stops == speechStops_ && speechShot_ == &done && text.size() >= kPaceMinLength) {
        const qint64 ms = heard.elapsed();
        if (ms >= kPaceMinMs) paces_[rateKey(engineRate)] = double(ms) * rate / double(text.size());
    }
    report(1.0);
}
