#pragma once
// Players that load and end on cue, and their factory, which keeps every player made.

#include "platform/audio_player.h"

#include <QPointer>
#include <QVector>

class FakePlayer : public platform::AudioPlayer {
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;
    QFuture<bool> load(const QUrl& source) override;
    void setRate(double r) override { rates.push_back(r); }
    void play() override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    qint64 position() const override { return position_; }
    qint64 duration() const override { return loadOk ? durationMs : 0; }

    void moveTo(qint64 ms);                               // reports a position
    void learnDuration(qint64 ms, bool announce = true);  // the length becomes known while playing
    void complete();                                      // reaches the end
    void breakDown();                                     // fails while playing

    bool loadOk = true;
    qint64 durationMs = 1000;
    int completeAfterMs = -1;  // -1: only on cue
    QVector<QUrl> sources;
    QVector<double> rates;
    int plays = 0;

private:
    bool playing_ = false;
    qint64 position_ = 0;
};

class FakePlayers : public platform::AudioPlayerFactory {
    Q_OBJECT
public:
    using AudioPlayerFactory::AudioPlayerFactory;
    platform::AudioPlayer* createPlayer(QObject* owner) override;
    bool canPlay() const override { return hasOutput; }
    bool hasOutput = true;  // false: a machine with no sound output
    // Settings copied into each new player.
    bool loadOk = true;
    qint64 durationMs = 1000;
    int completeAfterMs = -1;
    QVector<QPointer<FakePlayer>> made;
};
