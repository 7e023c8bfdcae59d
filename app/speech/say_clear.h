#pragma once
// A clearly spoken recording of a French text from the server, played through Voice; the
// French speech voice stands in when the server has none or cannot be reached.

#include <QCoroTask>
#include <QString>

#include <optional>

struct SayClearOptions {
    std::optional<double> rate;  // replaces the learner's speed for this one utterance
    bool skipEmpty = false;      // a text that is empty once trimmed is neither fetched nor spoken
};

// Completes once the text has been spoken; never throws and shows nothing. Taps start it
// without waiting: each call stops what played before, so the last reply is the one heard.
QCoro::Task<void> sayClear(QString text, SayClearOptions options = {});

// Fire and forget, for taps.
void sayClearLater(const QString& text, SayClearOptions options = {});
