#pragma once
// The QtTextToSpeech engine on a thread of its own. speech-dispatcher's client library
// blocks in its calls (opening the connection, stopping) while the service does not
// answer, so none of them may run on the UI thread. Each call is queued here with an id
// and answered with answered(id, ok); the engine's states come back as stateChanged.

#include <QObject>
#include <QPointer>
#include <QString>

class QTextToSpeech;

class SpeechWorker : public QObject {
    Q_OBJECT
public:
    explicit SpeechWorker(int generation) : generation_(generation) {}

    // Run on the worker's thread, through queued calls.
    Q_INVOKABLE void setLanguage(int id, const QString& bcp47);
    // setLanguage ahead of any utterance, opening the engine a second time when the first
    // opening started the speech service but gave up before it listened.
    Q_INVOKABLE void open(int id, const QString& bcp47);
    Q_INVOKABLE void setRate(int id, double engineRate);
    Q_INVOKABLE void speak(int id, const QString& text);
    Q_INVOKABLE void stop(int id);

signals:
    void answered(int generation, int id, bool ok);
    // A QTextToSpeech::State, with the engine's error text in the Error state.
    void stateChanged(int generation, int state, const QString& error);

private:
    QTextToSpeech* engine();

    const int generation_;
    QPointer<QTextToSpeech> tts_;
};
