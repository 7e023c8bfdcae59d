#include "tests/support/fake_recorder.h"

#include <QPromise>
#include <QtEndian>

#include <cmath>

namespace {
template <class T>
QFuture<T> ready(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}
}  // namespace

QFuture<bool> FakeRecorder::hasPermission() { return ready(permission); }

QFuture<bool> FakeRecorder::startStream(int, int) {
    ++starts;
    recording_ = permission;
    return ready(permission);
}

QFuture<bool> FakeRecorder::startFile(const QString&, int, int, int, int) { return ready(false); }

QFuture<QString> FakeRecorder::stop() {
    recording_ = false;
    return ready(QString());
}

void FakeRecorder::feed(int ms) {
    if (!recording_) return;
    const int samples = 16 * ms;
    QByteArray chunk(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const auto v = qint16(12000 * std::sin(2 * M_PI * 440 * i / 16000.0));
        qToLittleEndian(v, chunk.data() + 2 * i);
    }
    emit pcm(chunk);
}
