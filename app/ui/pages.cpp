/*
 * Searches w's visible, non-window descendants breadth first, one level at a time, for widgets
 * whose "pmPage" property is true, without looking inside a marked one, and stops at the first
 * level that holds one.
 */
#include "app/ui/pages.h"

#include <QList>
#include <QVariant>
#include <QWidget>

QWidget* pmPageInside(QWidget* w) {
    QWidget* found = nullptr;
    QList<QWidget*> level{w};
    while (!level.isEmpty() && !found) {
        QList<QWidget*> next;
        for (QWidget* x : level)
            for (QObject* o : x->children()) {
                auto* c = qobject_cast<QWidget*>(o);
                if (!c || c->isWindow() || !c->isVisible()) continue;
                if (!c->property("pmPage").toBool()) {
                    next.append(c);
                    continue;
                }
                // A second page on the same level leaves no single answer, so the result is null.
                if (found) return nullptr;
                found = c;
            }
        level = next;
    }
    return found;
}
