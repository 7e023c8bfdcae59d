/*
 * Plays by setting a flag and emitting signals. Playback ends when the test calls complete() or
 * after completeAfterMs. FakePlayers copies its settings onto each player it creates and keeps a
 * pointer to it.
 */
#include "tests/support/fake_player.h"

#include <QTimer>

QFuture<bool> FakePlayer::load(const QUrl& source) {
    sources.push_back(source);
    // Loading resets the player to stopped at position 0, whatever it was doing.
    playing_ = false;
    position_ = 0;
    return QtFuture::makeReadyFuture(loadOk);
}

void FakePlayer::play() {
    ++plays;
    playing_ = true;
    emit started();
    if (completeAfterMs >= 0)
        QTimer::singleShot(completeAfterMs, this, [this] {
            // Checks playing_ when the timer fires, so a player stopped before then does not
            // complete.
            if (playing_) complete();
        });
}

void FakePlayer::stop() {
    if (!playing_) return;
    playing_ = false;
    emit stopped();
}

void FakePlayer::moveTo(qint64 ms) {
    position_ = ms;
    emit positionChanged(ms);
}

void FakePlayer::learnDuration(qint64 ms, bool announce) {
    durationMs = ms;
    if (announce) emit durationChanged(ms);
}

void FakePlayer::complete() {
    playing_ = false;
    emit completed();
}

void FakePlayer::breakDown() {
    playing_ = false;
    emit failed(QStringLiteral("broken"));
}

platform::AudioPlayer* FakePlayers::createPlayer(QObject* owner) {
    auto* p = new FakePlayer(owner);
    p->loadOk = loadOk;
    p->durationMs = durationMs;
    p->completeAfterMs = completeAfterMs;
    made.push_back(p);
    return p;
}
