#pragma once
// The layout of a screen read at once, after a change: what its layouts would show on their
// next turn.

class QString;
class QWidget;

// Shows what the layouts under root would show on their next turn and lets them settle, so
// that positions can be read (and scrolled to) now.
void pmSettle(QWidget* root);

// Names w's entrance (a property, nothing more). An entrance plays when its widget is first
// shown and a widget that stays does not play it again, so the name decides nothing.
void pmSetEntranceKey(QWidget* w, const QString& key);
