#pragma once
// The one look of a scroll bar in the app: a thin rounded thumb with no track and no
// arrows, lying over the content's right edge and shown only while the content overflows,
// in place of the platform's bar (which would take a strip of the page beside it).

#include <QColor>

class QAbstractScrollArea;

// Gives area a thin vertical bar (6 px, over the content) and no horizontal one. thumb is its colour:
// ink at 22 % on light pages, white at 30 % on dark ones.
void pmThinScrollBars(QAbstractScrollArea* area, QColor thumb);
