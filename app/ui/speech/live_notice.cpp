/*
 * Keeps one handler for Live::unreachable and replaces any earlier one; it toasts the notice on
 * the focused widget, or on root when there is no focus or focus is in another window.
 */
#include "app/ui/speech/live_notice.h"

#include "app/speech/live.h"
#include "app/ui/kit/toast.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

void pmTellWhenLiveIsUnavailable(QWidget* root) {
    static QMetaObject::Connection told;
    QObject::disconnect(told);
    QPointer<QWidget> shownOn(root);
    told = QObject::connect(&Live::I(), &Live::unreachable, &Live::I(), [shownOn] {
        QWidget* on = QApplication::focusWidget();
        if (!on || (shownOn && on->window() != shownOn->window())) on = shownOn.data();
        if (on) pmToast(on, kLiveUnavailableText, true);
    });
}
