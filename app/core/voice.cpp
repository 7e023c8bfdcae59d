/*
 * Voice's single instance and its speech and recording calls, all finishing at once. Recording is
 * reported unavailable, stopRecording yields nothing, clampRate returns the rate as given, and
 * estimateMs gives 0.
 */
#include "app/core/voice.h"

#include <QCoreApplication>

Voice& Voice::I() {
    // Made on the first call, with the application object as its parent.
    static Voice* instance = new Voice(qApp);
    return *instance;
}

QCoro::Task<void> Voice::speak(QString, SpeakOptions) { co_return; }
QCoro::Task<void> Voice::stop() { co_return; }
QCoro::Task<bool> Voice::canRecord() { co_return false; }
QCoro::Task<bool> Voice::startRecording() { co_return false; }
QCoro::Task<std::optional<Recording>> Voice::stopRecording() { co_return std::nullopt; }
double Voice::clampRate(double rate) { return rate; }
qint64 Voice::estimateMs(const QString&, double) { return 0; }
