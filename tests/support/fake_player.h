#pragma once
// Audio players that load anything and complete on cue; the factory keeps what it made.

#include "platform/audio_player.h"

#include <QPointer>
#include <QVector>

class FakePlayer : public platform::AudioPlayer {
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;
    QFuture<bool> load(const QUrl& source) override;
    void setRate(double rate) override { rate_ = rate; }
    void play() override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 1000; }

    // Plays to the end.
    void complete();

    QVector<QUrl> loads;
    int plays = 0;
    double rate_ = 1;

private:
    bool playing_ = false;
};

class FakePlayers : public platform::AudioPlayerFactory {
    Q_OBJECT
public:
    using AudioPlayerFactory::AudioPlayerFactory;
    platform::AudioPlayer* createPlayer(QObject* owner) override;
    QVector<QPointer<FakePlayer>> made;
};
