// The database thread: every SQL statement of the application runs on this one thread, one job
// at a time, in the order the jobs were handed in. A job is a plain function; callers on the UI
// thread co_await its result, and an exception thrown inside the job reaches them unchanged
// (QtConcurrent's QUnhandledException wrapper is taken off).
#pragma once

#include "utils/background.h"

#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace DbThread {

// A pool of exactly one thread that never expires, so every job runs on the same thread.
QThreadPool &pool();

// True on the database thread.
bool isCurrent();

// Not a coroutine itself: the job is copied into the pool before anything is awaited. Inside a
// coroutine, name a lambda that captures by value before awaiting the job: GCC 12 destroys such
// a temporary twice when it is written inside the co_await expression.
template <typename F> auto run(F &&fn) -> QCoro::Task<std::invoke_result_t<std::decay_t<F> &>>
{
    return Background::runOn(pool(), std::forward<F>(fn));
}

// Runs fn on the database thread and blocks the caller until it is done (for destructors that
// must release a connection before returning). Runs fn directly on the database thread itself.
template <typename F> void runBlocking(F &&fn)
{
    if (isCurrent()) {
        fn();
        return;
    }
    QtConcurrent::run(&pool(), std::forward<F>(fn)).waitForFinished();
}

} // namespace DbThread
