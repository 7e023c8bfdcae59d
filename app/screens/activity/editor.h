#pragma once
// The town newspaper's editor: the correction call shared by the newsroom game and the
// exam's writing part, and the word count both show while the learner types.

#include "app/base/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Pieces of the trimmed text between runs of white space, Unicode spaces included
// (French typing puts a no-break or narrow no-break space before « ? ! : ; »).
int countWords(const QString& text);

struct CorrectionRequest {
    Json taskId;                   // the task's "id" exactly as received
    QString text;                  // exactly as typed, not trimmed
    std::optional<Json> minWords;  // the exam sends it (null when the task has none); the newsroom never
};

// POST /api/games/newsroom/correct; the reply read as a map. Failures arrive as ApiError:
// the server's sentence, or "The editor is busy. Try sending it again." for any other fault.
QCoro::Task<Json> requestCorrection(CorrectionRequest request);

inline const QString kEditorBusyText = QStringLiteral("The editor is busy. Try sending it again.");
