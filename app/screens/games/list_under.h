#pragma once
// A game whose list opens a page of its own (a case, a task) keeps the list under that page,
// hidden: back shows it as it was, scrolled and focused on the row that was opened.

class QWidget;

// Hides list and gives back the control inside it that had the keyboard focus, with the
// focus taken off it (a focus left on a hidden control would wander); null when the focus
// was elsewhere.
QWidget* hideListUnder(QWidget* list);
