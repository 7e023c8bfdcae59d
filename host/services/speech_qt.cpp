#include "host/services/speech_qt.h"

#include <QLocale>
#include <QMetaObject>
#include <QTextToSpeech>
#include <QVoice>

#include <algorithm>

double QtSpeechSynthesis::engineRate(double rate) { return std::clamp((rate - 0.5) * 2.0, -1.0, 1.0); }

QTextToSpeech* QtSpeechSynthesis::engine() {
    if (tts_) return tts_;
    const QString preferred = QStringLiteral("speechd");
    tts_ = QTextToSpeech::availableEngines().contains(preferred) ? new QTextToSpeech(preferred, this) : new QTextToSpeech(this);
    connect(tts_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
        if (s == QTextToSpeech::Speaking) {
            speaking_ = true;
            emit started();
        } else if (s == QTextToSpeech::Ready && speaking_) {
            speaking_ = false;
            emit finished();
        } else if (s == QTextToSpeech::Error) {
            speaking_ = false;
            emit failed(tts_ ? tts_->errorString() : QString());
        }
    });
    return tts_;
}

QFuture<bool> QtSpeechSynthesis::setLanguage(const QString& bcp47) {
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
    return QtFuture::makeReadyFuture(t->state() != QTextToSpeech::Error && t->locale().language() == wanted.language());
}

void QtSpeechSynthesis::setRate(double rate) { engine()->setRate(engineRate(rate)); }

void QtSpeechSynthesis::speak(const QString& text) {
    QTextToSpeech* t = engine();
    if (t->state() == QTextToSpeech::Error) {
        QMetaObject::invokeMethod(this, [this] { emit failed(QStringLiteral("no speech voice")); }, Qt::QueuedConnection);
        return;
    }
    t->say(text);
}

void QtSpeechSynthesis::stop() {
    if (tts_) tts_->stop(QTextToSpeech::BoundaryHint::Immediate);
}

bool QtSpeechSynthesis::isSpeaking() const { return tts_ && tts_->state() == QTextToSpeech::Speaking; }
