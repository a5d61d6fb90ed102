// A one-shot result that any number of coroutines can await. Used where concurrent callers
// must join one running operation instead of starting their own, and to race an operation
// against a time-out. Waiters are resumed from the event loop, never from inside the code
// that completes the result, so completing never re-enters a caller.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

template <typename T> class AsyncCompletion
{
    struct Empty
    {
    };
    using Stored = std::conditional_t<std::is_void_v<T>, Empty, T>;

    struct State
    {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    AsyncCompletion() : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->done; }

    // The first completion wins; later ones are ignored (a late answer after a time-out).
    template <typename U = T>
    requires(!std::is_void_v<U>) void setValue(U value)
    {
        if (m_state->done)
            return;
        m_state->value = std::move(value);
        finish();
    }

    template <typename U = T>
    requires std::is_void_v<U>
    void setValue()
    {
        if (m_state->done)
            return;
        m_state->value = Empty{};
        finish();
    }

    void setError(std::exception_ptr error)
    {
        if (m_state->done)
            return;
        m_state->error = std::move(error);
        finish();
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
            T await_resume()
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>)
                    return *state->value;
            }
        };
        return Awaiter{m_state};
    }

private:
    void finish()
    {
        m_state->done = true;
        auto waiters = std::exchange(m_state->waiters, {});
        for (auto h : waiters) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> m_state;
};
