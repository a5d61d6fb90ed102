// Bounds an asynchronous operation by a time limit measured on the process clock, so tests
// can pass the limit with a fake clock. The operation itself is not cancelled: its late
// answer is dropped.
#pragma once

#include "platform/clock.h"
#include "utils/async_completion.h"
#include "utils/owned_task.h"

#include <QCoreApplication>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>

class TimeoutException : public std::exception
{
public:
    explicit TimeoutException(QString message)
        : m_message(std::move(message)), m_what(("TimeoutException: " + m_message).toUtf8())
    {
    }
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

namespace Timeout {

namespace detail {
template <typename T> QCoro::Task<void> forward(QCoro::Task<T> task, AsyncCompletion<T> done)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            done.setValue();
        } else {
            done.setValue(co_await task);
        }
    } catch (...) {
        done.setError(std::current_exception());
    }
}
} // namespace detail

// Yields the task's result, or throws TimeoutException(message) once ms have passed first.
template <typename T> QCoro::Task<T> bounded(QCoro::Task<T> task, int ms, QString message)
{
    AsyncCompletion<T> done;
    // The forwarding task finishes (or hangs) on its own; it hands every outcome to done.
    OwnedTask::start(QCoreApplication::instance(), detail::forward(std::move(task), done),
                     "bounded");
    if (done.isDone())
        co_return co_await done;
    auto timer = Clock::instance().schedule(ms, [done, message]() mutable {
        done.setError(std::make_exception_ptr(TimeoutException(message)));
    });
    co_return co_await done;
}

} // namespace Timeout
