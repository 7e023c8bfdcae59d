#pragma once
// Starting a coroutine without waiting for it ("fire and forget"). QCoro keeps an exception
// that leaves such a task in the task's promise and drops it with the frame: the program
// goes on and nothing shows. So every task started from a slot goes through pmDetach, or
// pmSpawn when it belongs to an object, and whatever escapes it reaches the one escape
// handler: the program shows the generic failure (see app/ui/start.h), the suites fail the
// running test. A task still catches the failures it expects (ApiError) and shows them
// as its screen does; the handler is for what nobody caught.

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <utility>

namespace tasks {

struct Escape {
    std::exception_ptr error;
    // The object the task belonged to, while it lives; null for a task without one.
    QObject* owner = nullptr;
    // True when the task belonged to an object, also one that is gone by now.
    bool owned = false;
    // True when the starter already showed the learner a failure for it.
    bool shown = false;
};
using EscapeHandler = std::function<void(const Escape&)>;

// Installs the handler of escaped exceptions and returns the one it replaces. Without
// one, an escape is written to the log.
EscapeHandler setEscapeHandler(EscapeHandler handler);
// Hands an escaped exception to the handler.
void escaped(const Escape& escape);

namespace detail {
QCoro::Task<void> drive(QPointer<QObject> owner, bool owned, QCoro::Task<void> task);
}  // namespace detail

}  // namespace tasks

// Lets a started task run to its end on its own; what escapes it goes to the handler.
inline void pmDetach(QCoro::Task<void>&& task) { [[maybe_unused]] auto running = tasks::detail::drive(nullptr, false, std::move(task)); }

// The same for a task of owner's: what escapes it reaches the handler with owner (null
// once owner is gone). The task itself still guards each use of owner after a wait.
inline void pmSpawn(QObject* owner, QCoro::Task<void>&& task) { [[maybe_unused]] auto running = tasks::detail::drive(owner, true, std::move(task)); }
