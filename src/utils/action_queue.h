// Runs actions one after another in the order they were queued. A failing action fails only
// its own caller; later actions still run.
#pragma once

#include "utils/async_completion.h"

#include <qcoro/qcorotask.h>

#include <functional>

class ActionQueue
{
public:
    // Runs action once every earlier one has ended; the task fails if the action throws.
    QCoro::Task<void> enqueue(std::function<void()> action)
    {
        const AsyncCompletion<void> previous = m_tail;
        AsyncCompletion<void> mine;
        m_tail = mine;
        co_await previous; // never fails: every tail is completed with success
        try {
            action();
        } catch (...) {
            mine.setValue();
            throw;
        }
        mine.setValue();
    }

private:
    AsyncCompletion<void> m_tail = completed();

    static AsyncCompletion<void> completed()
    {
        AsyncCompletion<void> done;
        done.setValue();
        return done;
    }
};
