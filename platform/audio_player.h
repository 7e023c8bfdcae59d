#pragma once
// Audio player: plays an address or a file. One player per owner: the factory
// registered by the host makes them.

#include <QObject>
#include <QString>
#include <QUrl>

namespace platform {

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void setSource(const QUrl& source) = 0;
    virtual void setRate(double rate) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual qint64 position() const = 0;  // ms
    virtual qint64 duration() const = 0;  // ms, 0 while unknown

signals:
    void started();
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void completed();               // reached the end
    void failed(const QString& reason);
};

class AudioPlayerFactory : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AudioPlayer* createPlayer(QObject* owner) = 0;
};

}  // namespace platform
