#pragma once
// The bottom sheet that asks a guest with no e-mail before signing out, since nothing can
// bring that account back. It closes with "out" (sign out anyway), "save" (go and save an
// e-mail first) or nothing (kept, by back or a tap beside it).

#include "app/ui/kit/sheet_panel.h"

class SignOutSheet : public kit::SheetPanel {
    Q_OBJECT
public:
    explicit SignOutSheet(QWidget* parent = nullptr);
};
