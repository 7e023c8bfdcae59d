#pragma once
// A virtual microphone for end-to-end tests of the speaking road: a private PulseAudio
// daemon (its own runtime folder, no system or user configuration) with a null sink and
// a remapped source over the sink's monitor as the default input, and espeak-ng speaking
// French into it. QtMultimedia lists no monitor sources, hence the remap.
//
//     VirtualMic mic;
//     if (!mic.start()) QSKIP(qPrintable(mic.reason()));
//     ... start recording ...
//     QVERIFY(mic.say("Bonjour, je m'appelle Marie."));
//
// start() points this process at the daemon (PULSE_SERVER), so it must run before
// QMediaDevices, QAudioSource or QMediaPlayer are first used in the process. The daemon
// is stopped and the environment restored by stop() or the destructor.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class VirtualMic {
public:
    VirtualMic();
    ~VirtualMic();
    VirtualMic(const VirtualMic&) = delete;
    VirtualMic& operator=(const VirtualMic&) = delete;

    // Starts the daemon and makes its source the default input; false when PulseAudio or
    // espeak-ng is missing or the daemon does not come up (reason() says which).
    bool start();
    void stop();
    bool running() const;
    QString reason() const { return reason_; }
    // "unix:<socket>" of the private daemon.
    QString server() const { return server_; }

    // Speaks text with espeak-ng (voice "fr" unless given) into the microphone and returns
    // once it has been played; the event loop keeps running meanwhile, so a recorder in
    // this process keeps reading. False when speaking or playing failed.
    bool say(const QString& text, const QString& voice = QStringLiteral("fr"));
    // Plays a WAV file into the microphone, waiting as say() does.
    bool play(const QString& wavPath);
    // The WAV espeak-ng makes of text (empty on failure), without playing it.
    QByteArray synthesize(const QString& text, const QString& voice = QStringLiteral("fr"));

    // Names used inside the daemon.
    static constexpr const char* kSink = "pm_speaker";
    static constexpr const char* kSource = "pm_mic";

private:
    bool runTool(const QString& program, const QStringList& args, int timeoutMs, QByteArray* out = nullptr);

    std::unique_ptr<QTemporaryDir> dir_;
    QProcess daemon_;
    QString server_;
    QString reason_;
    QByteArray savedPulseServer_;
    bool hadPulseServer_ = false;
    bool envSet_ = false;
    int said_ = 0;
};
