#pragma once
// The microphone.

#include "platform/audio_recorder.h"

class QtAudioRecorder : public platform::AudioRecorder {
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;
    QFuture<bool> hasPermission() override;
    QFuture<bool> startStream(int sampleRate, int channels) override;
    QFuture<bool> startFile(const QString& path, int bitRate, int sampleRate, int channels, int amplitudeIntervalMs) override;
    QFuture<QString> stop() override;
    bool isRecording() const override { return false; }
};
