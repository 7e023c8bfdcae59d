#pragma once
// One finished recording of the learner, and the file routines around it. Recordings
// live in a private (0700) folder inside the temporary folder.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>

struct Recording {
    QByteArray bytes;  // a complete WAV file, or the AAC file's bytes
    QString mime;      // "audio/wav" or "audio/m4a"
    std::chrono::milliseconds duration{0};
    QString text;  // the live transcript; "" when none (always in file mode)
};

namespace recording {

// The 44-byte PCM WAV header (16 kHz, mono, 16-bit) followed by the PCM bytes.
QByteArray wav(const QByteArray& pcm);
// Input level 0..1 of a PCM chunk, from every fourth sample.
double rms(const QByteArray& chunk);
// Level 0..1 of an amplitude report: (dBFS + 50) / 50, clamped.
double levelOfDbfs(double dbfs);

// The private folder for recordings, created 0700 on first use; "" when it cannot be made.
QString privateDir();
// Path of a new file-mode recording: "pmt_" + ms since the epoch + ".m4a" in that folder.
QString newFilePath();
// Extension of the replay file for a MIME type: "wav", "webm" or "m4a".
QString extensionFor(const QString& mime);

}  // namespace recording

// The whole file's bytes; empty when it cannot be read.
QCoro::Task<QByteArray> readRecording(QString path);
// Writes bytes to "pmt_mine." + extension in the private folder (replacing an older one,
// flushed) and gives its file address; an empty address when it cannot be written.
QCoro::Task<QUrl> recordingUri(QByteArray bytes, QString mime);
// Removes the replay file, if any.
void removeRecordingUri();
