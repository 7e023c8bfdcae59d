#include "host/services/recorder_qt.h"

// Not available yet: the app sees no microphone.
QFuture<bool> QtAudioRecorder::hasPermission() { return QtFuture::makeReadyFuture(false); }
QFuture<bool> QtAudioRecorder::startStream(int, int) { return QtFuture::makeReadyFuture(false); }
QFuture<bool> QtAudioRecorder::startFile(const QString&, int, int, int, int) { return QtFuture::makeReadyFuture(false); }
QFuture<QString> QtAudioRecorder::stop() { return QtFuture::makeReadyFuture(QString()); }
