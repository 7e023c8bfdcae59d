/*
 * Builds the sheet that warns a guest before signing out: an icon, a title and an explanation
 * stacked in the sheet's column, then two buttons. Each button closes the sheet through the
 * navigator with a string answer, "save" or "out".
 */
#include "app/screens/settings/sign_out_sheet.h"

#include "app/base/json.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QVBoxLayout>

using namespace kit;

SignOutSheet::SignOutSheet(QWidget* parent) : SheetPanel(true, parent) {
    setObjectName(QStringLiteral("signOutSheet"));
    QVBoxLayout* l = column();
    // Zero spacing lets the explicit addSpacing calls alone set every gap.
    l->setSpacing(0);
    auto* sign = new PmText(QStringLiteral("🎒"), Pm::text(40, {.height = 1.1}));
    sign->setAlignment(Qt::AlignHCenter);
    l->addWidget(sign);
    l->addSpacing(8);
    auto* title = new PmText(QStringLiteral("Sign out and lose this progress?"), Pm::display(21));
    title->setObjectName(QStringLiteral("signOutTitle"));
    title->setAlignment(Qt::AlignHCenter);
    l->addWidget(title);
    l->addSpacing(8);
    auto* body = new PmText(QStringLiteral("This guest account has no e-mail, so your streak, your missions and your class cannot come back "
                                           "after you sign out. To keep them, save an e-mail and a password first."),
                            Pm::text(15, {.color = Pm::muted}));
    body->setObjectName(QStringLiteral("signOutText"));
    body->setAlignment(Qt::AlignHCenter);
    l->addWidget(body);
    l->addSpacing(18);
    // Held by the sheet's own buttons, which go with it.
    auto answer = [this](const char* value) {
        // The captured value points at a string literal, so it stays valid however late the button
        // is tapped.
        return [this, value] {
            // With no navigator above the sheet, a tap does nothing and the sheet stays open.
            if (auto* nav = Navigator::of(this)) nav->close(this, Json(value));
        };
    };
    auto* save = new PmButton(QStringLiteral("Save my progress first"), answer("save"));
    save->setObjectName(QStringLiteral("saveFirst"));
    l->addWidget(save);
    l->addSpacing(10);
    auto* out = new PmButton(QStringLiteral("Sign out anyway"), answer("out"), {.ghost = true});
    out->setObjectName(QStringLiteral("signOutAnyway"));
    l->addWidget(out);
}
