// Runs an action once, a turn of the event loop later, however often it is asked for before
// then: a page that hears several changes in a row (a locale and the direction that goes with
// it, a burst of state notices) redraws once. Nothing runs after the context is gone.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

class CoalescedCall
{
public:
    CoalescedCall(QObject *context, std::function<void()> action)
        : m_context(context), m_action(std::move(action))
    {
    }
    CoalescedCall(const CoalescedCall &) = delete;
    CoalescedCall &operator=(const CoalescedCall &) = delete;

    void request()
    {
        if (m_queued)
            return;
        m_queued = true;
        // The call is a member of the context, so both go together; the timer's slot goes
        // with the context.
        QTimer::singleShot(0, m_context, [this] {
            m_queued = false;
            m_action();
        });
    }

private:
    QObject *m_context;
    std::function<void()> m_action;
    bool m_queued = false;
};
