/*
 * Notes which control under a scope had the keyboard focus before a change, then returns the focus
 * to it, or to a fallback, afterwards. firstControl supplies such a fallback by walking the focus
 * chain.
 */
#include "app/ui/kit/focus_handoff.h"

#include "app/ui/kit/pressable.h"

#include <QApplication>

using namespace kit;

PmFocusHandoff::PmFocusHandoff(const QWidget* scope) {
    QWidget* focused = QApplication::focusWidget();
    // held_ records that the focus was inside scope when this was built. Because was_ is a
    // QPointer, settle can tell a deleted control from focus that was never there.
    held_ = focused && scope && scope->isAncestorOf(focused);
    if (held_) was_ = focused;
}

void PmFocusHandoff::settle(QWidget* to, Qt::FocusReason reason) const {
    if (!held_) return;
    // The old control wins whenever it is still visible, and setFocus is skipped if it already has
    // the focus.
    if (was_ && was_->isVisible()) {
        if (!was_->hasFocus()) was_->setFocus(reason);
        return;
    }
    if (to && to->isVisible()) to->setFocus(reason);
}

QWidget* PmFocusHandoff::firstControl(QWidget* root) {
    // Walks the chain from just after root and stops at the first widget not under root, or on
    // coming back round to root.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (!root->isAncestorOf(w)) break;
        // Only Pressables count. isVisibleTo(root) lets this work while root itself is still
        // hidden.
        if (qobject_cast<Pressable*>(w) && w->isVisibleTo(root) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    }
    return nullptr;
}
