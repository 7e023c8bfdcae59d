#pragma once
// A speech engine that records what it was asked and finishes on cue (or when stopped).

#include "platform/speech_synthesis.h"

#include <QStringList>
#include <QVector>

class FakeSpeech : public platform::SpeechSynthesis {
    Q_OBJECT
public:
    using SpeechSynthesis::SpeechSynthesis;
    QFuture<bool> setLanguage(const QString& bcp47) override;
    void setRate(double rate) override { rate_ = rate; }
    void speak(const QString& text) override;
    void stop() override;
    bool isSpeaking() const override { return speaking_; }

    // Ends the utterance being spoken.
    void finish();

    QStringList spoken;
    QVector<double> rates;  // the engine rate of each utterance
    QString language;

private:
    double rate_ = 0.5;
    bool speaking_ = false;
};
