#pragma once
// The last row of a picker's sheet: "Cancel" (a ghost button) closes the sheet with
// nothing, "Choose" calls the picker's choice. Both are the sheet's children, so they
// come last in its Tab order.

#include <QString>

#include <functional>

class QHBoxLayout;
class QWidget;

// The row to add under the sheet's content; its buttons are named prefix + "Cancel" and
// prefix + "Choose".
QHBoxLayout* pmSheetChoice(QWidget* sheet, const QString& prefix, std::function<void()> choose);
