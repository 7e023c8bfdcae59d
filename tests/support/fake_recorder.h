#pragma once
// A microphone that can be refused, streams PCM when fed by the test, and writes no files.

#include "platform/audio_recorder.h"

class FakeRecorder : public platform::AudioRecorder {
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;
    QFuture<bool> hasPermission() override;
    QFuture<bool> startStream(int sampleRate, int channels) override;
    QFuture<bool> startFile(const QString& path, int bitRate, int sampleRate, int channels, int amplitudeIntervalMs) override;
    QFuture<QString> stop() override;
    bool isRecording() const override { return recording_; }

    // Emits ms of a loud 16 kHz mono tone while recording.
    void feed(int ms);

    bool permission = true;
    int starts = 0;

private:
    bool recording_ = false;
};
