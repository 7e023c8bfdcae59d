#pragma once
// Audio player: plays an address or a file. One player per owner: the factory
// registered by the host makes them (the voice owns one, the speech check a second).

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

namespace platform {

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Loads a source; true once it can play (duration() is then known, 0 when the
    // media reports none), false when it cannot be loaded. A newer load or stop()
    // settles an older load with false.
    virtual QFuture<bool> load(const QUrl& source) = 0;
    virtual void setRate(double rate) = 0;
    virtual void play() = 0;
    // Stops playing; a playing player reports stopped().
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual qint64 position() const = 0;  // ms
    virtual qint64 duration() const = 0;  // ms, 0 while unknown
    // Readies what the first load needs (the media backend), so that it is not paid then.
    virtual void prepare() {}

signals:
    void started();
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void completed();  // reached the end
    void stopped();    // stopped before the end
    void failed(const QString& reason);
};

class AudioPlayerFactory : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A new player owned by owner.
    virtual AudioPlayer* createPlayer(QObject* owner) = 0;
    // False when there is nothing to play on (no output device): a sound, spoken or
    // played, would only keep its listener waiting.
    virtual bool canPlay() const { return true; }
};

}  // namespace platform
