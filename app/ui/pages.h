#pragma once
// Pages are the widgets marked with the "pmPage" property: the phone frame's card, the wide
// layout's panel, the first run. Sheets and toasts keep to the page they belong to.

class QWidget;

// The outermost visible page inside w, when there is exactly one (the phone frame's card of a
// screen that holds its own frame), else null.
QWidget* pmPageInside(QWidget* w);
