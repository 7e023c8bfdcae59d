#pragma once
// Speech synthesis: a French text-to-speech voice.

#include <QFuture>
#include <QObject>
#include <QString>

namespace platform {

class SpeechSynthesis : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Chooses the voice for a language such as "fr-FR"; false when none is available.
    virtual QFuture<bool> setLanguage(const QString& bcp47) = 0;
    // Opens the engine for a language ahead of its first utterance, saying nothing; no caller
    // waits for it, so an engine may give it longer than a call.
    virtual void prepare(const QString& bcp47) { setLanguage(bcp47); }
    // rate from 0 (slowest) through 0.5 (the engine's normal speed) to 1 (fastest).
    virtual void setRate(double rate) = 0;
    // Speaks; the utterance ends with finished(), or failed() when it cannot be spoken.
    virtual void speak(const QString& text) = 0;
    virtual void stop() = 0;
    virtual bool isSpeaking() const = 0;

signals:
    void started();   // the engine began speaking
    void finished();  // the utterance ended or was stopped
    void failed(const QString& reason);
};

}  // namespace platform
