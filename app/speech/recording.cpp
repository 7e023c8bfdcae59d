/*
 * Builds and measures learner recordings and runs the recording half of Voice. In stream mode the
 * recorder's PCM chunks build up in pcm_ and feed Live, and the result is wrapped as a WAV file.
 * In file mode the recorder writes an m4a file, and its amplitude reports drive the level.
 * startRecording tries stream mode and falls back to file mode. stopRecording tells the modes
 * apart by whether pcm_ holds a value, and recordingSince_ being valid marks a recording in
 * progress.
 */
#include "app/speech/recording.h"

#include "app/speech/live.h"
#include "app/base/services.h"
#include "app/speech/voice.h"
#include "platform/audio_recorder.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
constexpr int kSampleRate = 16000;
// At 16000 samples a second and 2 bytes a sample, 200 ms is 16000 × 2 × 0.2 = 6400 bytes.
constexpr qsizetype kMinPcmBytes = 6400;  // 200 ms
// Smaller file-mode recordings are dropped as nothing heard.
constexpr qsizetype kMinFileBytes = 800;

void put32(QByteArray& b, quint32 v) {
    char le[4];
    qToLittleEndian(v, le);
    b.append(le, 4);
}
void put16(QByteArray& b, quint16 v) {
    char le[2];
    qToLittleEndian(v, le);
    b.append(le, 2);
}
}  // namespace

namespace recording {

QByteArray wav(const QByteArray& pcm) {
    QByteArray out;
    out.reserve(44 + pcm.size());
    out += "RIFF";
    // The RIFF size counts everything after this field: "WAVE" (4) plus the fmt chunk (24) plus
    // the data header (8), which makes 36, plus the PCM bytes.
    put32(out, quint32(pcm.size() + 36));
    out += "WAVE";
    out += "fmt ";
    put32(out, 16);
    // Format 1 (integer PCM), then 1 channel.
    put16(out, 1);
    put16(out, 1);
    put32(out, kSampleRate);
    // The byte rate is 16000 × 2 = 32000 for mono 16-bit audio, and the block align is 2 bytes.
    put32(out, kSampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, quint32(pcm.size()));
    out += pcm;
    return out;
}

double rms(const QByteArray& chunk) {
    // An odd trailing byte is ignored, and a chunk under 2 bytes reads as silence.
    const qsizetype n = chunk.size() / 2;
    if (n == 0) return 0;
    const auto* data = reinterpret_cast<const uchar*>(chunk.constData());
    double sum = 0;
    qsizetype taken = 0;
    // Only every fourth sample is read: a chunk of 4 samples (8 bytes) uses only sample 0, so
    // taken is 1.
    for (qsizetype i = 0; i < n; i += 4, ++taken) {
        const double s = double(qFromLittleEndian<qint16>(data + 2 * i)) / 32768.0;
        sum += s * s;
    }
    // The × 6 gain makes an RMS of 1/6 of full scale or louder read as 1.0.
    return std::clamp(std::sqrt(sum / double(taken)) * 6.0, 0.0, 1.0);
}

// -50 dBFS or quieter gives 0, -25 gives 0.5, 0 gives 1.
double levelOfDbfs(double dbfs) { return std::clamp((dbfs + 50.0) / 50.0, 0.0, 1.0); }

QString privateDir() {
    // Owner-only, with an unpredictable name, and removed when the program ends.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/parlemontier-XXXXXX"));
    // If the folder could not be made, callers get "" and each one gives up on it.
    if (!dir.isValid()) return {};
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir.path();
}

QString newFilePath() {
    const QString dir = privateDir();
    if (dir.isEmpty()) return {};
    return dir + QStringLiteral("/pmt_") + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".m4a");
}

QString extensionFor(const QString& mime) {
    // "audio/wav" gives "wav", "audio/m4a" falls through to "m4a", and so does any unknown type.
    if (mime.contains(QLatin1String("wav"))) return QStringLiteral("wav");
    if (mime.contains(QLatin1String("webm"))) return QStringLiteral("webm");
    return QStringLiteral("m4a");
}

}  // namespace recording

QCoro::Task<QByteArray> readRecording(QString path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) co_return QByteArray();
    co_return f.readAll();
}

void removeRecordingUri() {
    const QString dir = recording::privateDir();
    if (dir.isEmpty()) return;
    // All three extensions are removed, so a replay file of an earlier type does not linger.
    for (const char* ext : {"wav", "webm", "m4a"}) QFile::remove(dir + QStringLiteral("/pmt_mine.") + QLatin1String(ext));
}

QCoro::Task<QUrl> recordingUri(QByteArray bytes, QString mime) {
    const QString dir = recording::privateDir();
    if (dir.isEmpty()) co_return QUrl();
    // The older replay file goes first, so only one pmt_mine file exists at a time.
    removeRecordingUri();
    const QString path = dir + QStringLiteral("/pmt_mine.") + recording::extensionFor(mime);
    QSaveFile f(path);
    // QSaveFile writes to a side file and renames it only on commit, and a short write also counts
    // as failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) co_return QUrl();
    co_return QUrl::fromLocalFile(path);
}

// ---- the recording half of Voice ----

QCoro::Task<bool> Voice::canRecord() {
    // With no recorder service, recording is impossible and no permission is asked.
    QPointer<platform::AudioRecorder> rec = services::recorder();
    if (!rec) co_return false;
    const bool ok = co_await rec->hasPermission();
    co_return ok;
}

void Voice::detachRecorder() {
    QObject::disconnect(pcmConnection_);
    QObject::disconnect(amplitudeConnection_);
}

void Voice::onPcm(const QByteArray& chunk) {
    // A pcm_ with no value means no stream is being recorded, so late chunks are dropped.
    if (!pcm_) return;
    pcm_->append(chunk);
    Live::I().feed(chunk);
    // The level falls by at most a fifth per chunk: a peak of 1.0 followed by silence reads 0.8,
    // then 0.64.
    level_ = std::max(recording::rms(chunk), 0.8 * level_);
    emit loudness(level_);
}

void Voice::onAmplitude(double dbfs) { emit loudness(recording::levelOfDbfs(dbfs)); }

QCoro::Task<bool> Voice::startRecording() {
    co_await stop();
    const bool allowed = co_await canRecord();
    if (!allowed) co_return false;
    QPointer<platform::AudioRecorder> rec = services::recorder();
    if (!rec) co_return false;
    recorder_ = rec;
    // Any transcription left from an earlier recording is dropped before a new one starts.
    Live::I().cancel();

    // Stream mode. Listening starts before the stream so that no early chunk is lost;
    // the transcription starts once the stream runs, so a file-mode fallback asks no token.
    detachRecorder();
    // pcm_ holds an empty array before connecting, so onPcm keeps the chunks that arrive while
    // startStream is still awaited.
    pcm_ = QByteArray();
    level_ = 0;
    pcmConnection_ = QObject::connect(rec, &platform::AudioRecorder::pcm, this, &Voice::onPcm);
    bool streaming = co_await rec->startStream(kSampleRate, 1);
    // The recorder may be gone, or pcm_ cleared, while the stream opened, so both are checked
    // again.
    if (streaming && rec && pcm_) {
        Live::I().start();
        if (!pcm_->isEmpty()) Live::I().feed(*pcm_);  // chunks that came while the stream opened
        recordingSince_.start();
        co_return true;
    }

    // File mode.
    detachRecorder();
    // A pcm_ with no value is what later tells stopRecording that this is file mode.
    pcm_.reset();
    Live::I().cancel();
    if (!rec) co_return false;
    const QString path = recording::newFilePath();
    if (path.isEmpty()) co_return false;
    amplitudeConnection_ = QObject::connect(rec, &platform::AudioRecorder::amplitude, this, &Voice::onAmplitude);
    const bool filing = co_await rec->startFile(path, 64000, 44100, 1, 90);
    if (!filing || !rec) {
        detachRecorder();
        recordingSince_.invalidate();
        // A partly created file is removed when file recording fails.
        QFile::remove(path);
        co_return false;
    }
    filePath_ = path;
    recordingSince_.start();
    co_return true;
}

QCoro::Task<std::optional<Recording>> Voice::stopRecording() {
    // Without a recording in progress there is nothing to stop.
    if (!recordingSince_.isValid()) co_return std::nullopt;
    const std::chrono::milliseconds duration(recordingSince_.elapsed());
    // The timer is invalidated first, so a second stop during the awaits below returns nothing.
    recordingSince_.invalidate();
    QPointer<platform::AudioRecorder> rec = recorder_;

    if (!pcm_) {
        QObject::disconnect(amplitudeConnection_);
        const QString expected = std::exchange(filePath_, QString());
        QString path;
        // The recorder reports the path it actually wrote; an empty path means no file came out.
        if (rec) path = co_await rec->stop();
        if (path.isEmpty()) {
            QFile::remove(expected);
            co_return std::nullopt;
        }
        const QByteArray bytes = co_await readRecording(path);
        QFile::remove(path);
        // The reported and the expected paths may differ, so both are removed.
        if (path != expected) QFile::remove(expected);
        if (bytes.size() < kMinFileBytes) co_return std::nullopt;
        co_return Recording{bytes, QStringLiteral("audio/m4a"), duration, QString()};
    }

    // Stream mode: chunks delivered while the recorder stops still count.
    if (rec) co_await rec->stop();
    QObject::disconnect(pcmConnection_);
    const QByteArray pcm = pcm_ ? *pcm_ : QByteArray();
    pcm_.reset();
    // Under 6400 bytes (200 ms) is treated as nothing heard, and the live transcription is
    // cancelled rather than awaited.
    if (pcm.size() < kMinPcmBytes) {
        Live::I().cancel();
        co_return std::nullopt;
    }
    const QString transcript = co_await Live::I().stop();
    co_return Recording{recording::wav(pcm), QStringLiteral("audio/wav"), duration, transcript};
}
