/*
 * Hides a list and returns its focused descendant, focus cleared; otherwise null.
 */
#include "app/screens/games/list_under.h"

#include <QApplication>
#include <QWidget>

QWidget* hideListUnder(QWidget* list) {
    QWidget* focused = QApplication::focusWidget();
    if (focused && !list->isAncestorOf(focused)) focused = nullptr;
    if (focused) focused->clearFocus();
    list->hide();
    return focused;
}
