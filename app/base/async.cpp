/*
 * Routes exceptions that leave a started task to one replaceable handler. drive() awaits the
 * wrapped task and catches whatever it throws. It then hands the exception to escaped(), together
 * with the owner if that object still lives (tracked by QPointer). escaped() calls the installed
 * handler or, when none is set, logs a warning.
 */
#include "app/base/async.h"

#include <QDebug>

#include <stdexcept>

namespace tasks {
namespace {

EscapeHandler& handler() {
    // Empty until setEscapeHandler installs one.
    static EscapeHandler h;
    return h;
}

// Rethrows only to read the message; what() of a std::exception, else a fixed phrase.
QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("an exception of unknown type");
    }
}

}  // namespace

EscapeHandler setEscapeHandler(EscapeHandler h) { return std::exchange(handler(), std::move(h)); }

void escaped(const Escape& escape) {
    if (handler()) {
        handler()(escape);
        return;
    }
    qWarning().noquote() << "A started task failed and nobody caught it:" << describe(escape.error);
}

namespace detail {

QCoro::Task<void> drive(QPointer<QObject> owner, bool owned, QCoro::Task<void> task) {
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    // Called only when the task threw; a normal end reports nothing.
    if (error) escaped({.error = error, .owner = owner.data(), .owned = owned});
}

}  // namespace detail
}  // namespace tasks
