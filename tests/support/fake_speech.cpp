/*
 * Records languages, rates and texts, and emits started, finished or failed when told. silent
 * suppresses both automatic ends (the timer and stop()), so only a direct finish() or fail() ends
 * the utterance.
 */
#include "tests/support/fake_speech.h"

#include <QTimer>

QFuture<bool> FakeSpeech::setLanguage(const QString& bcp47) {
    languages << bcp47;
    return QtFuture::makeReadyFuture(true);
}

void FakeSpeech::speak(const QString& text) {
    spoken << text;
    speaking_ = true;
    emit started();
    if (finishAfterMs >= 0 && !silent) QTimer::singleShot(finishAfterMs, this, &FakeSpeech::finish);
}

void FakeSpeech::stop() {
    ++stops;
    if (speaking_ && !silent) finish();
}

void FakeSpeech::finish() {
    speaking_ = false;
    emit finished();
}

void FakeSpeech::fail() {
    speaking_ = false;
    emit failed(QStringLiteral("engine error"));
}
