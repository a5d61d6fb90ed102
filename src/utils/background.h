// Runs a function on the application's background pool and lets a coroutine await its result.
// QtConcurrent wraps an exception thrown in the worker in QUnhandledException; awaiting through
// this helper hands the caller the original exception, so coded errors keep their type.
#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace Background {

// The application's own pool for work off the window's thread (documents, key derivations,
// backups). It is not Qt's global pool: the toolkit hands slices of its fills to that one and
// waits for them, so a long job there could hold up a paint. It is waited for when the
// application ends, as the global pool is.
QThreadPool &pool();

// Awaits a QtConcurrent future; a worker's exception is rethrown as itself.
template <typename R> QCoro::Task<R> awaitFuture(QFuture<R> future)
{
    try {
        if constexpr (std::is_void_v<R>) {
            co_await future;
            future.waitForFinished(); // rethrows a stored exception
            co_return;
        } else {
            co_await future;
            co_return future.result();
        }
    } catch (const QUnhandledException &e) {
        if (e.exception())
            std::rethrow_exception(e.exception());
        throw;
    }
}

// Not a coroutine itself: fn is handed to the pool before anything is awaited.
template <typename F> auto run(F &&fn) -> QCoro::Task<std::invoke_result_t<std::decay_t<F> &>>
{
    using R = std::invoke_result_t<std::decay_t<F> &>;
    return awaitFuture<R>(QtConcurrent::run(&pool(), std::forward<F>(fn)));
}

// The same on a given pool.
template <typename F>
auto runOn(QThreadPool &pool, F &&fn) -> QCoro::Task<std::invoke_result_t<std::decay_t<F> &>>
{
    using R = std::invoke_result_t<std::decay_t<F> &>;
    return awaitFuture<R>(QtConcurrent::run(&pool, std::forward<F>(fn)));
}

} // namespace Background
