#pragma once
// The microphone: a QAudioSource stream of 16-bit PCM, or an AAC file through
// QMediaRecorder with its input level measured beside it.

#include "platform/audio_recorder.h"

#include <QPointer>
#include <QPromise>

#include <memory>

class QAudioSource;
class QIODevice;
class QMediaCaptureSession;
class QMediaRecorder;
class QAudioInput;
class QTimer;

class QtAudioRecorder : public platform::AudioRecorder {
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;
    ~QtAudioRecorder() override;
    QFuture<bool> hasPermission() override;
    QFuture<bool> startStream(int sampleRate, int channels) override;
    QFuture<bool> startFile(const QString& path, int bitRate, int sampleRate, int channels, int amplitudeIntervalMs) override;
    QFuture<QString> stop() override;
    bool isRecording() const override;

    // Peak level in dBFS of signed 16-bit samples; −100 for silence.
    static double peakDbfs(const QByteArray& pcm);

private:
    void drain();
    void releaseAll();
    void settleStart(bool ok);
    void settleStop(const QString& path);

    QPointer<QAudioSource> source_;  // stream, or the level meter in file mode
    QPointer<QIODevice> io_;
    QPointer<QMediaCaptureSession> session_;
    QPointer<QMediaRecorder> recorder_;
    QPointer<QAudioInput> input_;
    QPointer<QTimer> meter_;
    QByteArray meterBuffer_;
    std::shared_ptr<QPromise<bool>> starting_;
    std::shared_ptr<QPromise<QString>> stopping_;
    QString path_;
    bool streaming_ = false;
};
