#pragma once
// Pictures of screens for the pictures suites: each is checked to show something and, with
// PM_SHOTS_DIR set, written there as <name>.png (nothing is written otherwise):
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_<area>_pictures

#include <QImage>
#include <QString>

class QWidget;

namespace pictures {

// Writes img as <name>.png into $PM_SHOTS_DIR when it is set; a failed write fails the test.
void save(const QImage& img, const QString& name);

// Something is drawn: more than eight colours on a 7 px grid.
bool showsSomething(const QImage& img);

// Grabs w as it is laid out now, checks that the picture shows something and saves it.
void snap(QWidget* w, const QString& name);

// Waits settleMs (entrances and counters end), then snaps w.
void shoot(QWidget* w, const QString& name, int settleMs = 700);

}  // namespace pictures
