/*
 * Runs the learner's microphone cycle and turns a recording into a Check. The first tap in ready
 * opens the microphone and moves to recording. The next tap moves to thinking, stops the recording
 * and scores it: locally with compareWords when there is a live transcript, otherwise by uploading
 * it to the server. It then returns to ready. Every state change goes through set, which emits
 * changed. After each await, a QPointer to this and alive_ decide whether anything may still
 * change, because the owner can delete or dispose the object meanwhile. playMine replays the last
 * recording through a file in the private folder, with a time limit.
 */
#include "app/speech/speech_check.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/speech/match.h"
#include "app/base/oneshot.h"
#include "app/speech/recording.h"
#include "app/base/services.h"
#include "app/speech/voice.h"
#include "platform/audio_player.h"

#include <QCoroFuture>

#include <algorithm>

namespace {
const QString kNothingHeard = QStringLiteral("We did not hear anything. Tap and try again.");
const QString kCannotReplay = QStringLiteral("We could not play your recording on this device.");
// Beyond the recording's own length, the most a replay may take to end.
constexpr int kReplayMarginMs = 2000;

// Closes an open recording and drops it.
QCoro::Task<void> dropRecording() { co_await Voice::I().stopRecording(); }
}  // namespace

Check Check::from(const Json& reply) {
    const Json map = asMap(reply);
    Check c;
    c.heard = str(field(map, "heard"));
    // The score is clamped: 130 becomes 100, and -5 becomes 0.
    c.score = int(std::clamp<qint64>(asInt(field(map, "score")), 0, 100));
    for (const Json& w : asMaps(field(map, "words"))) {
        const Json& ok = field(w, "ok");
        // A word counts as said only when "ok" is a JSON boolean true; a string "true" or a
        // missing field counts as not said.
        c.words.push_back({ok.is_boolean() && ok.get<bool>(), str(field(w, "text"))});
    }
    return c;
}

SpeechCheck::SpeechCheck(OnError onError, QObject* parent) : QObject(parent), onError_(std::move(onError)) {}

SpeechCheck::~SpeechCheck() { dispose(); }

// Only the fields present in the change are applied, and changed is emitted once per call.
void SpeechCheck::set(const Change& change) {
    if (!alive_) return;
    if (change.state) state_ = *change.state;
    if (change.level) level_ = *change.level;
    if (change.micBlocked) micBlocked_ = *change.micBlocked;
    emit changed();
}

QCoro::Task<std::optional<Check>> SpeechCheck::tap(QString target) {
    // starting_ makes a tap that comes while the microphone is still opening do nothing.
    if (starting_ || !alive_) co_return std::nullopt;
    QPointer<SpeechCheck> self(this);

    if (state_ == MicState::ready) {
        starting_ = true;
        const bool started = co_await Voice::I().startRecording();
        if (!self) {
            // The owner went while the microphone opened: close it again.
            if (started) co_await Voice::I().stopRecording();
            co_return std::nullopt;
        }
        starting_ = false;
        // A dispose during the open leaves no microphone running.
        if (!alive_) {
            if (started) co_await Voice::I().stopRecording();
            co_return std::nullopt;
        }
        if (started) {
            // The old connection is dropped first, so loudness never reaches set twice.
            QObject::disconnect(levelConnection_);
            levelConnection_ = QObject::connect(&Voice::I(), &Voice::loudness, this, [this](double v) { set({.level = v}); });
            set({.state = MicState::recording, .micBlocked = false});
        } else {
            set({.micBlocked = true});
        }
        co_return std::nullopt;
    }

    // Taps during thinking or waiting are ignored.
    if (state_ != MicState::recording) co_return std::nullopt;
    set({.state = MicState::thinking, .level = 0.0});
    // Level updates stop before the recording does, so a late loudness report cannot overwrite the
    // level of 0.
    QObject::disconnect(levelConnection_);
    const std::optional<Recording> rec = co_await Voice::I().stopRecording();
    if (!self || !alive_) co_return std::nullopt;
    // A recording too short or unreadable comes back empty and is reported as nothing heard.
    if (!rec) {
        set({.state = MicState::ready});
        if (onError_) onError_(kNothingHeard);
        co_return std::nullopt;
    }
    // The recording is kept before scoring, so playMine can replay it even when scoring fails.
    lastRecording_ = rec->bytes;
    lastMime_ = rec->mime;

    // With a live transcript, the verdict needs no server call.
    if (!rec->text.isEmpty()) {
        const WordMatch m = compareWords(target, rec->text);
        Check c{rec->text, m.score, {}};
        for (const WordMark& w : m.marks) c.words.push_back({w.ok, w.text});
        set({.state = MicState::ready});
        co_return c;
    }

    QString failure;
    try {
        QMap<QString, QString> fields;
        fields.insert(QStringLiteral("target"), target);
        const Json reply = co_await Api::I().upload(QStringLiteral("/api/speech/check"), rec->bytes, rec->mime, fields);
        if (!self || !alive_) co_return std::nullopt;
        set({.state = MicState::ready});
        co_return Check::from(reply);
    } catch (const ApiError& e) {
        failure = e.message;
    } catch (...) {
        failure = kServerErrorText;
    }
    if (!self || !alive_) co_return std::nullopt;
    set({.state = MicState::ready});
    if (onError_) onError_(failure);
    co_return std::nullopt;
}

QCoro::Task<void> SpeechCheck::playMine() {
    if (!lastRecording_ || !alive_) co_return;
    QPointer<SpeechCheck> self(this);
    // Copies are taken because a new recording may replace them during the awaits.
    const QByteArray bytes = *lastRecording_;
    const QString mime = lastMime_;
    co_await Voice::I().stop();
    if (!self || !alive_) co_return;
    // Nothing can be heard here: say so at once rather than wait on a player that cannot play.
    if (auto* factory = services::players(); factory && !factory->canPlay()) {
        if (onError_) onError_(kCannotReplay);
        co_return;
    }
    if (!replay_) {
        // The player is created on first use and parented to this checker.
        if (auto* factory = services::players()) replay_ = factory->createPlayer(this);
    }
    bool ok = false;
    // p turns null if the player is deleted during any await below, which is why it is checked
    // after each one.
    if (QPointer<platform::AudioPlayer> p = replay_) {
        // The previous replay is stopped before its file is rewritten.
        p->stop();
        const QUrl file = co_await recordingUri(bytes, mime);
        if (!self || !alive_ || !p) co_return;
        bool loaded = false;
        if (!file.isEmpty()) loaded = co_await p->load(file);
        if (loaded && p) {
            p->setRate(1.0);
            // end fires on completion, on a stop, on destruction or on failure, and only failure
            // sets failed.
            OneShot end;
            bool failed = false;
            QObject::connect(p, &platform::AudioPlayer::completed, &end, &OneShot::fire);
            QObject::connect(p, &platform::AudioPlayer::stopped, &end, &OneShot::fire);
            QObject::connect(p, &platform::AudioPlayer::destroyed, &end, &OneShot::fire);
            QObject::connect(p, &platform::AudioPlayer::failed, &end, [&] {
                failed = true;
                end.fire();
            });
            p->play();
            // A player that never starts or never ends holds the learner no longer than the
            // recording lasts.
            const qint64 length = p->duration();
            // A 5000 ms recording may take 7000 ms, a 45000 ms one is capped at 40000, and an
            // unknown length (0) gets the full 40000.
            const int limit = length > 0 ? int(std::min<qint64>(length + kReplayMarginMs, kReplayLimitMs)) : kReplayLimitMs;
            const bool ended = co_await waitFor(&end, limit);
            // Hitting the limit stops the player and is reported as a failure.
            if (!ended && p) p->stop();
            // Ending or being stopped is success; only a failure or the limit is reported.
            ok = ended && !failed;
        }
    }
    if (!self || !alive_) co_return;
    if (!ok && onError_) onError_(kCannotReplay);
}

QCoro::Task<void> SpeechCheck::stopMine() {
    // Stopping fires the stopped signal, which ends a waiting playMine as a success.
    if (replay_) replay_->stop();
    co_return;
}

void SpeechCheck::dispose() {
    // A second dispose, including the destructor's, does nothing.
    if (!alive_) return;
    alive_ = false;
    QObject::disconnect(levelConnection_);
    // An open recording is closed in the background and its result dropped.
    if (Voice::I().isRecording()) pmDetach(dropRecording());
    pmDetach(Voice::I().stop());
    if (replay_) {
        replay_->stop();
        // The player is deleted outright because the checker owns it.
        delete replay_.data();
    }
    // The replay file does not outlive the checker.
    removeRecordingUri();
}
