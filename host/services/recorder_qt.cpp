/*
 * Records the default microphone in one of two modes. startStream opens a QAudioSource and emits
 * its 16-bit PCM chunks as they arrive. startFile builds a capture session feeding a
 * QMediaRecorder that writes AAC in MPEG-4, with a second 16 kHz mono QAudioSource whose bytes are
 * pooled and reported as a peak level on each meter tick. A file recording's start and stop are
 * promises settled by the recorder's state changes, its errors or a five-second limit, whichever
 * comes first; only one recording runs at a time, and releaseAll drops every object at the end.
 */
#include "host/services/recorder_qt.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <cmath>

namespace {
// A file recording that has not reached RecordingState in this time resolves its start as false.
constexpr int kFileStartLimitMs = 5000;
// After stop(), a recorder that has not reported StoppedState in this time is settled with path_
// if that file exists, else an empty path.
constexpr int kFileStopLimitMs = 5000;

// Both the stream and the level meter use this signed 16-bit format, which peakDbfs reads two
// bytes per sample.
QAudioFormat pcmFormat(int sampleRate, int channels) {
    QAudioFormat f;
    f.setSampleRate(sampleRate);
    f.setChannelCount(channels);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}
}  // namespace

// Waiting callers are not left hanging: a pending start resolves false and a pending stop resolves
// an empty path.
QtAudioRecorder::~QtAudioRecorder() {
    settleStart(false);
    settleStop(QString());
}

// A trailing odd byte is skipped. A peak of 16384 gives 20·log10(0.5) ≈ −6.02 dBFS; a sample of
// −32768 gives 0; empty input or all-zero samples give −100.
double QtAudioRecorder::peakDbfs(const QByteArray& pcm) {
    const auto* d = reinterpret_cast<const uchar*>(pcm.constData());
    int peak = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(d + i))));
    if (peak == 0) return -100;
    return 20.0 * std::log10(double(peak) / 32768.0);
}

// While we record, the device is ours and is not probed again; otherwise a 16 kHz mono source is
// opened briefly and closed.
QFuture<bool> QtAudioRecorder::hasPermission() {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return QtFuture::makeReadyFuture(false);
    if (isRecording()) return QtFuture::makeReadyFuture(true);
    // It must also open: a device that is listed but busy or gone does not count.
    QAudioSource probe(device, pcmFormat(16000, 1));
    QIODevice* io = probe.start();
    const bool ok = io && probe.error() == QAudio::NoError;
    probe.stop();
    return QtFuture::makeReadyFuture(ok);
}

// A file recording counts until releaseAll, so a stop still waiting for the file keeps this true.
bool QtAudioRecorder::isRecording() const { return streaming_ || recorder_; }

// In file mode chunks are pooled in meterBuffer_ until the meter tick takes their peak.
void QtAudioRecorder::drain() {
    if (!io_) return;
    const QByteArray chunk = io_->readAll();
    if (chunk.isEmpty()) return;
    if (streaming_) emit pcm(chunk);
    else meterBuffer_ += chunk;
}

QFuture<bool> QtAudioRecorder::startStream(int sampleRate, int channels) {
    if (isRecording()) return QtFuture::makeReadyFuture(false);
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return QtFuture::makeReadyFuture(false);
    source_ = new QAudioSource(device, pcmFormat(sampleRate, channels), this);
    // At 16000 Hz mono this is 16000·1·2/5 = 6400 bytes, two bytes per sample.
    source_->setBufferSize(sampleRate * channels * 2 / 5);  // 200 ms
    io_ = source_->start();
    // releaseAll drops the half-made source, so isRecording stays false.
    if (!io_ || source_->error() != QAudio::NoError) {
        releaseAll();
        return QtFuture::makeReadyFuture(false);
    }
    streaming_ = true;
    connect(io_, &QIODevice::readyRead, this, &QtAudioRecorder::drain);
    // Any error other than an underrun emits failed; the stream's objects remain until stop().
    connect(source_, &QAudioSource::stateChanged, this, [this](QAudio::State) {
        if (source_ && source_->error() != QAudio::NoError && source_->error() != QAudio::UnderrunError) emit failed(QStringLiteral("the microphone stopped"));
    });
    return QtFuture::makeReadyFuture(true);
}

// Moving the promise out first makes later calls no-ops, so the state change, the error handler
// and the timer can all call this and only the first result counts.
void QtAudioRecorder::settleStart(bool ok) {
    if (!starting_) return;
    auto p = std::move(starting_);
    starting_.reset();
    p->addResult(ok);
    p->finish();
}

void QtAudioRecorder::settleStop(const QString& path) {
    if (!stopping_) return;
    auto p = std::move(stopping_);
    stopping_.reset();
    p->addResult(path);
    p->finish();
}

QFuture<bool> QtAudioRecorder::startFile(const QString& path, int bitRate, int sampleRate, int channels, int amplitudeIntervalMs) {
    if (isRecording()) return QtFuture::makeReadyFuture(false);
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return QtFuture::makeReadyFuture(false);
    session_ = new QMediaCaptureSession(this);
    input_ = new QAudioInput(device, this);
    recorder_ = new QMediaRecorder(this);
    session_->setAudioInput(input_);
    session_->setRecorder(recorder_);
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder_->setMediaFormat(format);
    recorder_->setAudioBitRate(bitRate);
    recorder_->setAudioSampleRate(sampleRate);
    recorder_->setAudioChannelCount(channels);
    recorder_->setQuality(QMediaRecorder::NormalQuality);
    recorder_->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    recorder_->setOutputLocation(QUrl::fromLocalFile(path));
    path_ = path;

    starting_ = std::make_shared<QPromise<bool>>();
    starting_->start();
    auto future = starting_->future();
    connect(recorder_, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState s) {
        if (s == QMediaRecorder::RecordingState) settleStart(true);
        // StoppedState settles both promises: a start still waiting fails, and a stop gets the
        // recorder's actual location, or path_ when that is empty.
        if (s == QMediaRecorder::StoppedState) {
            const QString written = recorder_ ? recorder_->actualLocation().toLocalFile() : QString();
            settleStart(false);
            settleStop(written.isEmpty() ? path_ : written);
        }
    });
    connect(recorder_, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error, const QString& why) {
        settleStart(false);
        emit failed(why);
    });
    // The timer holds its own promise; once that was settled or replaced the comparison fails and
    // nothing happens.
    QTimer::singleShot(kFileStartLimitMs, this, [this, p = starting_] {
        if (p == starting_) settleStart(false);
    });

    // The recorder reports no level: a small PCM meter beside it does.
    source_ = new QAudioSource(device, pcmFormat(16000, 1), this);
    // An unchecked start: without io_ no bytes arrive and each tick reports −100 from the empty
    // buffer.
    io_ = source_->start();
    if (io_) connect(io_, &QIODevice::readyRead, this, &QtAudioRecorder::drain);
    meter_ = new QTimer(this);
    meter_->setInterval(amplitudeIntervalMs);
    // Each tick drains pending bytes, reports the peak of everything since the last tick, then
    // starts a fresh pool.
    connect(meter_, &QTimer::timeout, this, [this] {
        drain();
        emit amplitude(peakDbfs(meterBuffer_));
        meterBuffer_.clear();
    });
    meter_->start();

    recorder_->record();
    return future;
}

// Every pointer is reset at once, so isRecording turns false before the deferred deletions run.
void QtAudioRecorder::releaseAll() {
    if (source_) {
        source_->stop();
        source_->deleteLater();
    }
    if (meter_) meter_->deleteLater();
    if (recorder_) recorder_->deleteLater();
    if (input_) input_->deleteLater();
    if (session_) session_->deleteLater();
    source_ = nullptr;
    io_ = nullptr;
    meter_ = nullptr;
    recorder_ = nullptr;
    input_ = nullptr;
    session_ = nullptr;
    meterBuffer_.clear();
    streaming_ = false;
}

// A stream stops at once with an empty path; a file recording resolves its path once the recorder
// has stopped or the limit passes.
QFuture<QString> QtAudioRecorder::stop() {
    if (streaming_) {
        drain();  // what was captured before the stop still counts
        releaseAll();
        return QtFuture::makeReadyFuture(QString());
    }
    if (!recorder_) {
        releaseAll();
        return QtFuture::makeReadyFuture(QString());
    }
    // A start still waiting can no longer succeed once the recording ends.
    settleStart(false);
    if (meter_) meter_->stop();
    if (source_) source_->stop();
    stopping_ = std::make_shared<QPromise<QString>>();
    stopping_->start();
    auto future = stopping_->future();
    QPointer<QMediaRecorder> rec = recorder_;
    // An already stopped recorder sends no further state change, so the path is settled here from
    // what exists on disk.
    if (rec->recorderState() == QMediaRecorder::StoppedState) settleStop(QFile::exists(path_) ? path_ : QString());
    else rec->stop();
    QTimer::singleShot(kFileStopLimitMs, this, [this, p = stopping_] {
        if (p == stopping_) settleStop(QFile::exists(path_) ? path_ : QString());
    });
    // Releases once the file is complete.
    auto done = future.then(this, [this](const QString& path) {
        releaseAll();
        return path;
    });
    return done;
}
