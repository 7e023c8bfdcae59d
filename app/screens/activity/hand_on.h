#pragma once
// How the keyboard's place goes on to the control that follows a step: with its ring when
// the control that had the place showed one (the keyboard brought the learner there), and
// quietly when the pointer did. Read it before the step, while that control is still there.

#include "app/ui/kit/accessible.h"

#include <QApplication>

inline Qt::FocusReason handOnReason() { return pmFocusRing(QApplication::focusWidget()) ? Qt::TabFocusReason : Qt::OtherFocusReason; }
