#pragma once
// A speech engine that records what it was asked and ends an utterance on cue
// (or after finishAfterMs when that is 0 or more).

#include "platform/speech_synthesis.h"

#include <QStringList>
#include <QVector>

class FakeSpeech : public platform::SpeechSynthesis {
    Q_OBJECT
public:
    using SpeechSynthesis::SpeechSynthesis;
    QFuture<bool> setLanguage(const QString& bcp47) override;
    void setRate(double rate) override { rates.push_back(rate); }
    void speak(const QString& text) override;
    void stop() override;
    bool isSpeaking() const override { return speaking_; }

    void finish();  // the utterance ends
    void fail();    // the engine reports an error

    QStringList languages;
    QVector<double> rates;
    QStringList spoken;
    int stops = 0;
    int finishAfterMs = -1;  // -1: only on cue
    bool silent = false;     // never reports the end

private:
    bool speaking_ = false;
};
