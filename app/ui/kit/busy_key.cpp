/*
 * Keeps the key of the one action running on a screen and emits changed on every switch. run()
 * clears the key and shows a toast once the awaited call ends, whether it succeeded or failed.
 */
#include "app/ui/kit/busy_key.h"

#include "app/base/errors.h"
#include "app/ui/kit/toast.h"
#include "app/ui/theme.h"

#include <QPointer>
#include <QWidget>

PmBusyKey::PmBusyKey(QWidget* screen) : QObject(screen), screen_(screen) {}

void PmBusyKey::set(const QString& key) {
    if (key == key_) return;
    key_ = key;
    emit changed();
}

bool PmBusyKey::start(const QString& key) {
    // An empty key is refused because an empty key means idle.
    if (!idle() || key.isEmpty()) return false;
    set(key);
    return true;
}

void PmBusyKey::finish() { set(QString()); }

QCoro::Task<bool> PmBusyKey::run(QString key, std::function<QCoro::Task<void>()> call, QString success, PmBusyRunOptions options) {
    if (!idle()) co_return false;
    // The awaited call may outlive this object. If it is gone afterwards, no toast or finish runs
    // and only the outcome is returned.
    QPointer<PmBusyKey> self(this);
    if (options.clearFocus && screen_->focusWidget()) screen_->focusWidget()->clearFocus();
    set(key);
    std::exception_ptr error;
    try {
        QCoro::Task<void> task = call();
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return !error;
    if (error) pmToast(screen_, failureText(error), true);
    else if (!success.isEmpty()) pmToast(screen_, success);
    // A failure always lets the key go; only a success may hold it.
    if (error || !options.holdOnSuccess) finish();
    co_return !error;
}
