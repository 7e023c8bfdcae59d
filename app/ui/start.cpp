#include "app/ui/start.h"

#include "app/base/api.h"
#include "app/ui/kit/toast.h"

namespace startdetail {

void fail(QObject* owner, const std::exception_ptr& error, const PmFailed& failed) {
    bool known = false;
    const QString message = failureText(error, &known);
    const bool shown = owner && failed;
    if (shown) failed(message);
    // An ApiError its starter handles is a failure it expected (also once its widget is
    // gone); anything else is a fault.
    if (!(known && failed)) tasks::escaped({.error = error, .owner = owner, .owned = true, .shown = shown});
}

void follow(QObject* owner, const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        tasks::escaped({.error = std::current_exception(), .owner = owner, .owned = true, .shown = false});
    }
}

QCoro::Task<void> run(QPointer<QObject> owner, QCoro::Task<void> task, std::function<void()> done, PmFailed failed) {
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) follow(owner, [&] { fail(owner, error, failed); });
    else if (owner && done) follow(owner, done);
}

}  // namespace startdetail

void pmStart(QObject* owner, QCoro::Task<void>&& task, std::function<void()> done, PmFailed failed) {
    [[maybe_unused]] auto running = startdetail::run(owner, std::move(task), std::move(done), std::move(failed));
}

void pmShowEscapes(QWidget* root) {
    QPointer<QWidget> shownOn(root);
    tasks::setEscapeHandler([shownOn](const tasks::Escape& escape) {
        // Shown already, or its owner is gone and with it the place to show it.
        if (escape.shown || (escape.owned && !escape.owner)) return;
        QWidget* on = qobject_cast<QWidget*>(escape.owner);
        if (!on) on = shownOn.data();
        if (!on) return;
        bool known = false;
        pmToast(on, failureText(escape.error, &known), true);
    });
}
