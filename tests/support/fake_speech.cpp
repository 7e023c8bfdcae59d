#include "tests/support/fake_speech.h"

#include <QPromise>

QFuture<bool> FakeSpeech::setLanguage(const QString& bcp47) {
    language = bcp47;
    QPromise<bool> promise;
    promise.start();
    promise.addResult(true);
    promise.finish();
    return promise.future();
}

void FakeSpeech::speak(const QString& text) {
    spoken << text;
    rates << rate_;
    speaking_ = true;
    emit started();
}

void FakeSpeech::stop() {
    if (!speaking_) return;
    finish();
}

void FakeSpeech::finish() {
    speaking_ = false;
    emit finished();
}
