#include "host/services/speech_qt.h"

#include <QMetaObject>

// Not available yet: speaking ends at once.
QFuture<bool> QtSpeechSynthesis::setLanguage(const QString&) { return QtFuture::makeReadyFuture(false); }
void QtSpeechSynthesis::setRate(double) {}
void QtSpeechSynthesis::speak(const QString&) {
    QMetaObject::invokeMethod(this, [this] { emit failed(QStringLiteral("no speech voice")); }, Qt::QueuedConnection);
}
void QtSpeechSynthesis::stop() {}
