#pragma once
// What every suite shares: a registry of fakes installed for App, and a way to run a
// coroutine to its end inside a test.

#include <QCoroTask>
#include <QObject>

#include <exception>
#include <optional>

namespace platform {
class Registry;
}
class FakeStore;

namespace harness {

// Installs a fresh registry holding a FakeStore (and any other fakes added later);
// loads the typefaces. Call once per test function or in init().
platform::Registry* installFakes();
FakeStore* store();

// Runs a task to completion on the event loop; rethrows what it threw.
template <class T>
T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}
inline void run(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

}  // namespace harness
