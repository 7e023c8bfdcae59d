#pragma once
// The layout of a screen read at once, after a change: what its layouts would show on their
// next turn.

class QWidget;

// Shows what the layouts under root would show on their next turn and lets them settle, so
// that positions can be read (and scrolled to) now.
void pmSettle(QWidget* root);
