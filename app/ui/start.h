#pragma once
// Starting a task from a widget (or another object of the UI) with its follow-ups: pmStart
// runs done with the task's value or failed with its failure; a task that has none goes
// through pmSpawn (app/base/async.h). Its life bounds the task's effects: done and failed
// run only while it lives, so a screen's follow-up needs no guard of its own. A failure
// while it lives goes to failed with the ApiError's message, or "Something went wrong.
// Please try again." for anything else; without failed, and for anything but an ApiError
// in any case, it also reaches the escape handler (app/base/async.h), which the program
// points at pmShowEscapes. What done or failed themselves throw reaches it too. done's
// value type follows the task's, so a lambda can be passed as it is.

#include "app/base/async.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

using PmFailed = std::function<void(const QString& message)>;

namespace startdetail {
// Shows or hands on a failure of owner's task.
void fail(QObject* owner, const std::exception_ptr& error, const PmFailed& failed);
// Runs a follow-up of owner's task; what it throws is handed on, never dropped with the task.
void follow(QObject* owner, const std::function<void()>& step);

template <class T>
QCoro::Task<void> run(QPointer<QObject> owner, QCoro::Task<T> task, std::function<void(T)> done, PmFailed failed) {
    std::optional<T> value;
    std::exception_ptr error;
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) follow(owner, [&] { fail(owner, error, failed); });
    else if (owner && done) follow(owner, [&] { done(std::move(*value)); });
}

QCoro::Task<void> run(QPointer<QObject> owner, QCoro::Task<void> task, std::function<void()> done, PmFailed failed);
}  // namespace startdetail

template <class T>
void pmStart(QObject* owner, QCoro::Task<T>&& task, std::type_identity_t<std::function<void(T)>> done, PmFailed failed = {}) {
    [[maybe_unused]] auto running = startdetail::run<T>(owner, std::move(task), std::move(done), std::move(failed));
}
void pmStart(QObject* owner, QCoro::Task<void>&& task, std::function<void()> done, PmFailed failed = {});

// The program's escape handler: a task's failure that nobody caught shows the error toast
// on its widget's page, with the ApiError's message or "Something went wrong. Please try
// again."; a task without a widget shows it on root. Once its widget is gone, nothing shows.
void pmShowEscapes(QWidget* root);
