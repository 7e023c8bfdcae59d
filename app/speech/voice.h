#pragma once
// French voice output (server audio when a path is given, the speech voice otherwise)
// and the microphone. One instance for the whole run; only one sound plays at a time.

#include "app/speech/recording.h"

#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace platform {
class AudioPlayer;
class AudioPlayerFactory;
class SpeechSynthesis;
class AudioRecorder;
}  // namespace platform
class OneShot;

class Voice : public QObject {
    Q_OBJECT
public:
    static Voice& I();

    struct SpeakOptions {
        QString audioPath;                       // server path or absolute address; "" for none
        std::function<void(double)> onProgress;  // 0..1; the last report of a call is 1.0
        std::optional<double> speedOverride;     // in place of speed()
    };

    // Plays the server audio, or speaks text with the French voice when there is none or
    // it cannot be played. Completes when done or given up; never throws.
    QCoro::Task<void> speak(QString text, SpeakOptions options = {});
    // Silences the player and the speech voice; failures are ignored.
    QCoro::Task<void> stop();

    // The learner's speech speed from the user record; 0.75 until one is set.
    double speed() const { return speed_; }
    void setSpeed(double speed) { speed_ = speed; }

    // The microphone may be used (a device exists and opens).
    QCoro::Task<bool> canRecord();
    // True when a recording runs afterwards: a PCM stream fed to Live, else an AAC file.
    QCoro::Task<bool> startRecording();
    // Ends the running recording; nullopt when none ran, too little was recorded, or it failed.
    QCoro::Task<std::optional<Recording>> stopRecording();
    // A recording is running (its start time is set).
    bool isRecording() const { return recordingSince_.isValid(); }

    // Sane bounds for a speech rate from the server's record.
    static double clampRate(double rate);
    // Speaking time of text at rate, in ms: round(70 × UTF-16 length / rate).
    static qint64 estimateMs(const QString& text, double rate);
    // The speaking time the voice is expected to take, from what it took for the sentences
    // it finished before at the same engine rate (the estimate until it finished one).
    qint64 expectedMs(const QString& text, double rate) const;
    // The engine's pace learned so far, in ms per UTF-16 unit at rate 1, for an engine rate.
    std::optional<double> learnedPace(double engineRate) const;
    void forgetPace() { paces_.clear(); }

signals:
    // The microphone level 0..1 while recording: every chunk (stream) or every 90 ms (file).
    void loudness(double level);

private:
    using QObject::QObject;
    platform::AudioPlayer* player();
    QCoro::Task<bool> playServerAudio(QString address, double rate, std::function<void(double)> onProgress);
    QCoro::Task<void> speakWithEngine(QString text, double rate, std::function<void(double)> onProgress);
    void onPcm(const QByteArray& chunk);
    void onAmplitude(double dbfs);
    void detachRecorder();

    double speed_ = 0.75;
    QPointer<platform::AudioPlayer> player_;
    QPointer<platform::AudioPlayerFactory> playerFactory_;
    QPointer<QObject> speechShot_;   // the completion signal of the call whose handlers the engine holds
    QPointer<OneShot> speechBegun_;  // that call's "the voice is heard" signal
    quint64 speechStops_ = 0;        // raised by every stop: an utterance cut short teaches no pace
    std::map<int, double> paces_;    // ms per UTF-16 unit at rate 1, by engine rate in thousandths

    // Recording
    QElapsedTimer recordingSince_;   // valid exactly while a recording runs
    std::optional<QByteArray> pcm_;  // present only in stream mode
    QString filePath_;               // file mode
    QPointer<platform::AudioRecorder> recorder_;
    QMetaObject::Connection pcmConnection_;
    QMetaObject::Connection amplitudeConnection_;
    double level_ = 0;
};
