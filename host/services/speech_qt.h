#pragma once
// French text-to-speech.

#include "platform/speech_synthesis.h"

class QtSpeechSynthesis : public platform::SpeechSynthesis {
    Q_OBJECT
public:
    using SpeechSynthesis::SpeechSynthesis;
    QFuture<bool> setLanguage(const QString& bcp47) override;
    void setRate(double rate) override;
    void speak(const QString& text) override;
    void stop() override;
    bool isSpeaking() const override { return false; }
};
