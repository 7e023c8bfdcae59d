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
    // rate: 1.0 is the engine's normal speed, 0.5 half as fast.
    virtual void setRate(double rate) = 0;
    virtual void speak(const QString& text) = 0;
    virtual void stop() = 0;

signals:
    void finished();               // the utterance ended or was stopped
    void failed(const QString& reason);
};

}  // namespace platform
