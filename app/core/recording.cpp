/*
 * Recording helpers with fixed results: wav returns the PCM unchanged, levels are 0, paths and
 * extensions are empty, and both tasks finish at once with empty values.
 */
#include "app/core/recording.h"

namespace recording {
QByteArray wav(const QByteArray& pcm) { return pcm; }
double rms(const QByteArray&) { return 0; }
double levelOfDbfs(double) { return 0; }
QString privateDir() { return {}; }
QString newFilePath() { return {}; }
QString extensionFor(const QString&) { return {}; }
}  // namespace recording

QCoro::Task<QByteArray> readRecording(QString) { co_return QByteArray(); }
QCoro::Task<QUrl> recordingUri(QByteArray, QString) { co_return QUrl(); }
void removeRecordingUri() {}
