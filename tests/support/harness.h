#pragma once
// What every suite shares: a registry of fakes installed for App, a way to run a
// coroutine to its end inside a test, and started tasks that cannot fail unseen.

#include "app/base/async.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QObject>
#include <QProcess>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace platform {
class Registry;
}
class FakeStore;

namespace harness {

// Installs a fresh registry holding a FakeStore (and any other fakes added later);
// loads the typefaces. Call once per test function or in init().
platform::Registry* installFakes();
FakeStore* store();

// A task started with pmDetach, pmSpawn or pmStart whose exception nobody catches fails the running
// test (installed for every suite, and again by installFakes). escapes() counts them.
void failTestsOnEscapes();
int escapes();

// For as long as it lives, takes the escapes of started tasks in place of the test's failure.
struct CaughtEscapes {
    std::optional<tasks::Escape> last;
    int count = 0;
    tasks::EscapeHandler previous;
    CaughtEscapes() {
        previous = tasks::setEscapeHandler([this](const tasks::Escape& e) {
            last = e;
            ++count;
        });
    }
    ~CaughtEscapes() { tasks::setEscapeHandler(previous); }
    CaughtEscapes(const CaughtEscapes&) = delete;
    CaughtEscapes& operator=(const CaughtEscapes&) = delete;
};

// Makes a helper process this suite starts (the stand-in server, PulseAudio) end with the
// suite, also when the suite crashes: otherwise it lives on holding CTest's output pipe.
void endWithSuite(QProcess& child);

namespace detail {
struct Outcome {
    bool done = false;
    std::exception_ptr error;
    QEventLoop* loop = nullptr;
};

template <class T, class Slot>
QCoro::Task<void> drive(QCoro::Task<T> task, Outcome* out, Slot* slot) {
    try {
        if constexpr (std::is_void_v<T>) co_await std::move(task);
        else slot->emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (out->loop) out->loop->quit();
}

void waitDone(Outcome& out, int timeoutMs);
}  // namespace detail

// Runs a task to completion on the event loop (at most timeoutMs) and rethrows what it
// threw. QCoro::waitFor would hang on a task that throws.
template <class T>
T run(QCoro::Task<T>&& task, int timeoutMs = 60000) {
    detail::Outcome out;
    std::optional<T> value;
    auto driver = detail::drive(std::move(task), &out, &value);
    detail::waitDone(out, timeoutMs);
    if (out.error) std::rethrow_exception(out.error);
    return std::move(*value);
}

inline void run(QCoro::Task<void>&& task, int timeoutMs = 60000) {
    detail::Outcome out;
    std::optional<int> unused;
    auto driver = detail::drive(std::move(task), &out, &unused);
    detail::waitDone(out, timeoutMs);
    if (out.error) std::rethrow_exception(out.error);
}

}  // namespace harness
