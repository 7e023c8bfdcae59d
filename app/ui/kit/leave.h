#pragma once
// Leaving the current screen, as the top bar's back button does without an action of its
// own. The navigation installs the handler; it returns whether the screen was left.

#include <functional>

class QWidget;

void pmSetLeaveHandler(std::function<bool(QWidget* from)> handler);
bool pmLeave(QWidget* from);
