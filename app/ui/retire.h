#pragma once
// A widget that leaves the screen while the learner stays on it (a finished step, an old
// answer row): hidden and taken out of its parent at once, so that no layout, focus chain or
// search still meets it, and deleted on a later turn, once whatever signal is being delivered
// to it has returned.

class QWidget;

void pmRetire(QWidget* w);
