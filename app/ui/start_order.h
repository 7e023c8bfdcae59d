#pragma once
// Today first: while the main frame's first page has not painted its first frame, the
// work of what it does not show (the other tabs' loads, their pictures) waits, so that
// nothing else runs on the UI thread between Today's reply and its first frame.

#include <functional>

class QWidget;

namespace PmStart {

// The frame holds the start while it builds its tabs, and releases it once its first page
// has painted (or when the frame goes). Holds do not nest: the newest frame decides.
void hold();
void release();
// Ends the hold without running what waits (the frame that held it goes).
void drop();
bool held();

// Runs fn at once when nothing is held; otherwise once, when w is first shown or at the
// release, whichever comes first. Nothing runs once w has gone.
void whenFree(QWidget* w, std::function<void()> fn);
// Whether work given for w still waits (a reload asked for meanwhile can leave it to that).
bool waits(const QWidget* w);

}  // namespace PmStart
