// Helpers for driving coroutines from tests. QCoro::waitFor never returns when the awaited
// task throws, so tests use these instead: they hand back the value or rethrow the error,
// and give up after a few real seconds rather than hang the test run.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

template <typename T> struct TaskWatch
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;

    // The value, or the task's own exception.
    Value get() const
    {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
};

namespace TaskWatchDetail {
template <typename T> QCoro::Task<void> run(QCoro::Task<T> task, std::shared_ptr<TaskWatch<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value.emplace(true);
        } else {
            // emplace, not assignment: T may itself be an optional.
            out->value.emplace(co_await task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
} // namespace TaskWatchDetail

// Starts watching a task without blocking, so the test can move a fake clock meanwhile.
template <typename T> std::shared_ptr<TaskWatch<T>> watchTask(QCoro::Task<T> task)
{
    auto out = std::make_shared<TaskWatch<T>>();
    TaskWatchDetail::run(std::move(task), out);
    return out;
}

// Spins the event loop until the watched task ends; throws when it does not within ms.
template <typename T> void settle(const std::shared_ptr<TaskWatch<T>> &watch, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!watch->done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!watch->done)
        throw std::runtime_error("task did not finish in time");
}

// Runs a task to its end and gives its value or rethrows its error.
template <typename T> auto awaitTask(QCoro::Task<T> task)
{
    auto watch = watchTask(std::move(task));
    settle(watch);
    if constexpr (std::is_void_v<T>) {
        if (watch->error)
            std::rethrow_exception(watch->error);
    } else {
        return watch->get();
    }
}
