/*
 * Makes a screen's layout readable at once: pmSettle walks the widget tree under a visible root,
 * shows each child that a layout holds but that is not yet visible and was not hidden on purpose,
 * then flushes pending layout requests so geometry matches the change.
 */
#include "app/ui/kit/settle.h"

#include <QCoreApplication>
#include <QLayout>
#include <QWidget>

#include <functional>

namespace {

// True only for a widget hidden by an explicit hide call, not one merely never shown; the walk
// skips it and its whole subtree.
bool explicitlyHidden(const QWidget* w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); }

// Searches nested layouts depth first, so a widget inside a sub-layout of parent's layout counts
// as held.
bool heldBy(QLayout* layout, QWidget* w) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (item->layout() && heldBy(item->layout(), w)) return true;
    }
    return false;
}

}  // namespace

void pmSettle(QWidget* root) {
    if (!root) return;
    if (!root->isVisible()) return;
    std::function<void(QWidget*)> show = [&](QWidget* parent) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow() || explicitlyHidden(w)) continue;
            // As the layout would on its next turn: only widgets that a layout holds.
            if (!w->isVisible() && parent->isVisible() && heldBy(parent->layout(), w)) w->setVisible(true);
            show(w);
        }
    };
    show(root);
    // Several passes, since a layout that settles may post new requests to its parents or children
    // that one pass would leave pending.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
