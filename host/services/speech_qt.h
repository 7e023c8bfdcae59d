#pragma once
// French text-to-speech through QtTextToSpeech (engine "speechd": speech-dispatcher with
// espeak-ng on Linux).

#include "platform/speech_synthesis.h"

#include <QPointer>

class QTextToSpeech;

class QtSpeechSynthesis : public platform::SpeechSynthesis {
    Q_OBJECT
public:
    using SpeechSynthesis::SpeechSynthesis;
    QFuture<bool> setLanguage(const QString& bcp47) override;
    void setRate(double rate) override;
    void speak(const QString& text) override;
    void stop() override;
    bool isSpeaking() const override;

    // The QtTextToSpeech rate (−1..1) for a rate of this interface (0..1, 0.5 normal).
    static double engineRate(double rate);

private:
    QTextToSpeech* engine();
    QPointer<QTextToSpeech> tts_;
    bool speaking_ = false;
};
