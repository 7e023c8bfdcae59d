#pragma once
// The one line every speaking screen shows when the live transcription service cannot be
// reached: the learner's words will not appear, and the recording is checked without them.

#include <QString>

class QWidget;

// Shows the line as a toast on the page the learner is on (the focused widget's, else
// root's), once for each recording whose service cannot be reached. Installed once.
void pmTellWhenLiveIsUnavailable(QWidget* root);

inline const QString kLiveUnavailableText = QStringLiteral(
    "Live transcription is unavailable: your words will not appear as you speak, but your recording is still checked.");
