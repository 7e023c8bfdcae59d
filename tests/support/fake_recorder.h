#pragma once
// A recorder fed from PCM bytes (a fixture) in chunks on a timer, or by push(); file
// mode writes a file of fileBytes bytes when it stops.

#include "platform/audio_recorder.h"

#include <QByteArray>
#include <QTimer>

class FakeRecorder : public platform::AudioRecorder {
    Q_OBJECT
public:
    explicit FakeRecorder(QObject* parent = nullptr);
    QFuture<bool> hasPermission() override { return QtFuture::makeReadyFuture(permission); }
    QFuture<bool> startStream(int sampleRate, int channels) override;
    QFuture<bool> startFile(const QString& path, int bitRate, int sampleRate, int channels, int amplitudeIntervalMs) override;
    QFuture<QString> stop() override;
    bool isRecording() const override { return streaming_ || !filePath_.isEmpty(); }

    void push(const QByteArray& chunk) { emit pcm(chunk); }

    bool permission = true;
    bool streamOk = true;
    bool fileOk = true;
    QByteArray source;      // fed in chunks while streaming
    int chunkBytes = 3200;  // 100 ms
    int chunkEveryMs = 10;
    int fileBytes = 2000;
    int startDelayMs = 0;   // the stream's start settles this much later (a slow device)
    QList<int> streamArgs;  // sampleRate, channels
    QList<int> fileArgs;    // bitRate, sampleRate, channels, amplitude interval
    QString lastFilePath;

private:
    QTimer feeder_;
    qsizetype at_ = 0;
    bool streaming_ = false;
    QString filePath_;
};
