#pragma once
// Audio recorder: the microphone as a 16 kHz mono 16-bit PCM stream, or an AAC file.

#include <QFuture>
#include <QObject>
#include <QString>

namespace platform {

class AudioRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // "Can record": an input device exists and opens.
    virtual QFuture<bool> hasPermission() = 0;
    // PCM stream (signed 16-bit little-endian): chunks arrive through pcm(); false when
    // it cannot start. No automatic gain, echo cancellation or noise suppression.
    virtual QFuture<bool> startStream(int sampleRate, int channels) = 0;
    // AAC-LC file at the given path; the input level arrives through amplitude()
    // every amplitudeIntervalMs.
    virtual QFuture<bool> startFile(const QString& path, int bitRate, int sampleRate, int channels, int amplitudeIntervalMs) = 0;
    // Stops either mode. Gives the path of the file written (complete when the future
    // finishes), or "" for a stream or when no file was written.
    virtual QFuture<QString> stop() = 0;
    virtual bool isRecording() const = 0;

signals:
    void pcm(const QByteArray& chunk);
    void amplitude(double dbfs);  // current input level in dBFS (≤ 0)
    void failed(const QString& reason);
};

}  // namespace platform
