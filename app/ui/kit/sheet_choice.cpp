/*
 * Builds a picker sheet's bottom row: a ghost Cancel button that asks the sheet's navigator to
 * close it, and a Choose button that runs the given callback.
 */
#include "app/ui/kit/sheet_choice.h"

#include "app/ui/kit/button.h"
#include "app/ui/navigator.h"

#include <QHBoxLayout>

QHBoxLayout* pmSheetChoice(QWidget* sheet, const QString& prefix, std::function<void()> choose) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* cancel = new PmButton(
        QStringLiteral("Cancel"),
        [sheet] {
            // Does nothing when no navigator holds the sheet.
            if (auto* nav = Navigator::of(sheet)) nav->close(sheet);
        },
        {.ghost = true}, sheet);
    cancel->setObjectName(prefix + QStringLiteral("Cancel"));
    auto* ok = new PmButton(QStringLiteral("Choose"), std::move(choose), {}, sheet);
    ok->setObjectName(prefix + QStringLiteral("Choose"));
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}
