// Lets a test wait for a coroutine without being one: spins the event loop until the task is
// done and hands back its result, rethrowing what it threw (QCoro::waitFor would hang on an
// exception). Fails the wait with std::runtime_error after timeoutMs.
#pragma once

#include <QDeadlineTimer>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace TestAwait {

template <typename T> T wait(QCoro::Task<T> task, int timeoutMs = 20000)
{
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace TestAwait
