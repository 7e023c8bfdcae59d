/*
 * While streaming, feeds source in chunkBytes slices on a repeating timer. In file mode it
 * remembers a path and writes fileBytes of filler there on stop(). stop() ends whichever mode is
 * active, checking streaming first.
 */
#include "tests/support/fake_recorder.h"

#include <QFile>
#include <QPromise>

#include <memory>

FakeRecorder::FakeRecorder(QObject* parent) : AudioRecorder(parent) {
    connect(&feeder_, &QTimer::timeout, this, [this] {
        // At the end of source the timer stops itself; 10000 bytes in 3200-byte chunks give three
        // full chunks and then one of 400.
        if (at_ >= source.size()) {
            feeder_.stop();
            return;
        }
        const QByteArray chunk = source.mid(at_, chunkBytes);
        at_ += chunk.size();
        emit pcm(chunk);
    });
}

QFuture<bool> FakeRecorder::startStream(int sampleRate, int channels) {
    streamArgs = {sampleRate, channels};
    if (!streamOk) return QtFuture::makeReadyFuture(false);
    streaming_ = true;
    at_ = 0;
    // Chunks start flowing at once, even when the start future below settles later.
    feeder_.start(chunkEveryMs);
    if (startDelayMs <= 0) return QtFuture::makeReadyFuture(true);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // The shared promise lives on in the lambda until the delayed answer is given.
    QTimer::singleShot(startDelayMs, this, [promise] {
        promise->addResult(true);
        promise->finish();
    });
    return promise->future();
}

QFuture<bool> FakeRecorder::startFile(const QString& path, int bitRate, int sampleRate, int channels, int interval) {
    fileArgs = {bitRate, sampleRate, channels, interval};
    lastFilePath = path;
    if (!fileOk) return QtFuture::makeReadyFuture(false);
    filePath_ = path;
    return QtFuture::makeReadyFuture(true);
}

QFuture<QString> FakeRecorder::stop() {
    feeder_.stop();
    if (streaming_) {
        // What is left of the source arrives before the stop completes.
        if (at_ < source.size()) emit pcm(source.mid(at_));
        at_ = source.size();
        streaming_ = false;
        return QtFuture::makeReadyFuture(QString());
    }
    // filePath_ is cleared first, so file mode ends even when the write below fails.
    const QString path = std::exchange(filePath_, QString());
    if (path.isEmpty()) return QtFuture::makeReadyFuture(QString());
    QFile f(path);
    // A path that cannot be opened yields an empty path, the same as no recording.
    if (!f.open(QIODevice::WriteOnly)) return QtFuture::makeReadyFuture(QString());
    f.write(QByteArray(fileBytes, 'a'));
    f.close();
    return QtFuture::makeReadyFuture(path);
}
