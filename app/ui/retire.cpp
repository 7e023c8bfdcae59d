/*
 * Hides, unparents and later deletes a widget; null is ignored.
 */
#include "app/ui/retire.h"

#include <QWidget>

void pmRetire(QWidget* w) {
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}
