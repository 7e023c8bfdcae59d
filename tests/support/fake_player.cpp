#include "tests/support/fake_player.h"

#include <QPromise>

QFuture<bool> FakePlayer::load(const QUrl& source) {
    loads << source;
    QPromise<bool> promise;
    promise.start();
    promise.addResult(true);
    promise.finish();
    return promise.future();
}

void FakePlayer::play() {
    ++plays;
    playing_ = true;
    emit started();
}

void FakePlayer::stop() {
    if (!playing_) return;
    playing_ = false;
    emit stopped();
}

void FakePlayer::complete() {
    if (!playing_) return;
    playing_ = false;
    emit completed();
}

platform::AudioPlayer* FakePlayers::createPlayer(QObject* owner) {
    auto* p = new FakePlayer(owner);
    made << p;
    return p;
}
