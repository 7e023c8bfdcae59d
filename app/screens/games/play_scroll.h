#pragma once
// The scrolling column a game's play page sets its rounds in: no frame, see-through, the
// kit's thin bar and nothing sideways; and its going when the result takes its place.

#include <QMargins>

class QScrollArea;
class QVBoxLayout;
class QWidget;

// A scroll area in parent whose content is a column with margins and no spacing; the
// column comes back through column.
QScrollArea* pmPlayScroll(QWidget* parent, QMargins margins, QVBoxLayout*& column);

// Hides scroll and lets it go (then null); nothing when it is already gone.
void pmDropPlayScroll(QScrollArea*& scroll);
