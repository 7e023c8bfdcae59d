#pragma once
// Pictures of screens for the pictures suites: each is checked to show something, looked
// over by the layout inspector (tests/support/layout_inspector.h) and, with PM_SHOTS_DIR
// set, written there as <name>.png (nothing is written otherwise):
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_<area>_pictures
// With PM_LAYOUT_LOG set, every finding, known ones included, is appended to that file.

#include <QImage>
#include <QString>

class QWidget;

namespace pictures {

// Writes img as <name>.png into $PM_SHOTS_DIR when it is set; a failed write fails the test.
void save(const QImage& img, const QString& name);

// Something is drawn: more than eight colours on a 7 px grid.
bool showsSomething(const QImage& img);

// The inspector's findings on w as it is shown now that are not known ones (see
// pictures.cpp), one per line; empty when it is laid out right.
QString layoutFaults(QWidget* w, const QImage& picture, const QString& name);

// Grabs w as it is laid out now, checks that the picture shows something and that the
// inspector finds nothing new in it, and saves it.
void snap(QWidget* w, const QString& name);

// Waits minMs (for what the screen asked the server), then until nothing in w's window is
// on its way to rest on the real clock: no entrance, fade, count, sheet or page coming in or
// going, and no delayed start still due. Loops and falling confetti are not waited for. Past
// a generous limit the test fails, naming what still moves. With a hand-driven animation
// clock installed it waits minMs only. False when it failed the test.
bool settle(QWidget* w, int minMs);

// Settles w (minMs = settleMs), then snaps it; a picture that does not settle is not taken.
void shoot(QWidget* w, const QString& name, int settleMs = 700);

}  // namespace pictures
