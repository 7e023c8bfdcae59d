#include "host/services/speech_worker.h"

#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

QTextToSpeech* SpeechWorker::engine() {
    // An engine that could not reach the speech service (it was still starting on a busy
    // machine) would stay silent for the whole run: the next call opens a fresh one.
    if (tts_ && tts_->state() == QTextToSpeech::Error) delete tts_.data();
    if (tts_) return tts_;
    // Opening speechd connects to speech-dispatcher: this is where a silent service blocks.
    const QString preferred = QStringLiteral("speechd");
    tts_ = QTextToSpeech::availableEngines().contains(preferred) ? new QTextToSpeech(preferred, this) : new QTextToSpeech(this);
    connect(tts_, &QTextToSpeech::stateChanged, this,
            [this](QTextToSpeech::State s) { emit stateChanged(generation_, int(s), s == QTextToSpeech::Error && tts_ ? tts_->errorString() : QString()); });
    return tts_;
}

void SpeechWorker::setLanguage(int id, const QString& bcp47) {
    QTextToSpeech* t = engine();
    const QLocale wanted(QString(bcp47).replace(QLatin1Char('-'), QLatin1Char('_')));
    t->setLocale(wanted);
    // Prefer a voice of the language itself when the engine kept another.
    if (t->voice().locale().language() != wanted.language())
        for (const QVoice& v : t->availableVoices())
            if (v.locale().language() == wanted.language()) {
                t->setVoice(v);
                break;
            }
    emit answered(generation_, id, t->state() != QTextToSpeech::Error && t->locale().language() == wanted.language());
}

void SpeechWorker::open(int id, const QString& bcp47) {
    engine();
    setLanguage(id, bcp47);  // a fresh engine again if that one could not connect
}

void SpeechWorker::setRate(int id, double engineRate) {
    engine()->setRate(engineRate);
    emit answered(generation_, id, true);
}

void SpeechWorker::speak(int id, const QString& text) {
    QTextToSpeech* t = engine();
    if (t->state() == QTextToSpeech::Error) {
        emit answered(generation_, id, false);
        return;
    }
    t->say(text);
    emit answered(generation_, id, true);
}

void SpeechWorker::stop(int id) {
    if (tts_) tts_->stop(QTextToSpeech::BoundaryHint::Immediate);
    emit answered(generation_, id, true);
}
