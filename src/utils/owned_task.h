// Starting a coroutine that nobody awaits: a click handler, a timer, a first load after the
// first frame. A task that is simply dropped still runs, but an exception it throws is kept
// in a promise that nobody reads and vanishes. Started through here, the task is held until
// it ends, what escapes it is logged with what the task was for, and the optional
// continuation runs only while the owner still lives (the owner's widgets may be gone).
#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcOwnedTask)

namespace OwnedTask {

namespace detail {

// Logs an exception that escaped a started task; answers its text (for tests).
void reportEscaped(const char *what, const QObject *owner, std::exception_ptr error);

template <typename T, typename Then>
QCoro::Task<void> watch(QPointer<const QObject> owner, QCoro::Task<T> task, const char *what,
                        Then then)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (owner)
                then();
        } else {
            T value = co_await std::move(task);
            if (owner)
                then(std::move(value));
        }
    } catch (...) {
        reportEscaped(what, owner.data(), std::current_exception());
    }
}

} // namespace detail

// Starts task for owner without waiting for it. `what` names the task in the log when an
// exception escapes it (a string literal: it must outlive the task).
template <typename T>
void start(const QObject *owner, QCoro::Task<T> &&task, const char *what = "task")
{
    // The watcher is eager and runs to its end after its handle goes out of scope; it never
    // throws.
    if constexpr (std::is_void_v<T>) {
        [[maybe_unused]] auto watcher =
            detail::watch(QPointer<const QObject>(owner), std::move(task), what, [] {});
    } else {
        [[maybe_unused]] auto watcher =
            detail::watch(QPointer<const QObject>(owner), std::move(task), what, [](auto &&) {});
    }
}

// As start(), and then(value) (or then() for a task without a value) once the task ends,
// only while owner still lives.
template <typename T, typename Then>
void start(const QObject *owner, QCoro::Task<T> &&task, const char *what, Then then)
{
    [[maybe_unused]] auto watcher =
        detail::watch(QPointer<const QObject>(owner), std::move(task), what, std::move(then));
}

} // namespace OwnedTask
