/*
 * Counts words after stripping white space from both ends, and posts a correction request to the
 * newsroom endpoint. Any failure other than an ApiError reaches the caller as an ApiError with
 * status 0 and the busy sentence.
 */
#include "app/screens/activity/editor.h"

#include "app/base/api.h"

#include <QRegularExpression>

int countWords(const QString& text) {
    // \s alone matches ASCII white space only; the Unicode option takes in U+00A0 and U+202F.
    static const QRegularExpression gaps(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression edges(QStringLiteral("^\\s+|\\s+$"), QRegularExpression::UseUnicodePropertiesOption);
    QString trimmed = text;
    trimmed.remove(edges);
    // For example, "  la  ville " trims to "la  ville" and splits into 2 pieces.
    if (trimmed.isEmpty()) return 0;
    return int(trimmed.split(gaps, Qt::SkipEmptyParts).size());
}

QCoro::Task<Json> requestCorrection(CorrectionRequest request) {
    Json body = Json::object();
    body["task_id"] = request.taskId;
    body["text"] = ss(request.text);
    if (request.minWords) body["min_words"] = *request.minWords;
    Json reply;
    try {
        reply = co_await Api::I().post(QStringLiteral("/api/games/newsroom/correct"), body);
    } catch (const ApiError&) {
        // An ApiError is passed on untouched so that the server's own sentence reaches the
        // learner. Every other exception becomes kEditorBusyText.
        throw;
    } catch (...) {
        throw ApiError(0, kEditorBusyText);
    }
    co_return asMap(reply);
}
