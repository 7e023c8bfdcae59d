#pragma once
// Starting a coroutine from a slot without waiting for it ("fire and forget").
// The coroutine itself must catch every failure: nothing may reach the event loop.

#include <QCoroTask>

#include <utility>

// Lets a started task run to its end on its own.
inline void pmDetach(QCoro::Task<void>&& task) { [[maybe_unused]] auto running = std::move(task); }
