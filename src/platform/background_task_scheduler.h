// The operating system's background-task scheduler: book a one-off task under a unique name,
// cancel it by that name, and name the handler that runs a task when it is due. Desktop
// systems offer none to this application, so the in-process form below serves while the
// application runs: its tasks live in this process and run on the clock's timers.
#pragma once

#include "platform/clock.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class BackgroundTaskScheduler
{
public:
    // Answers whether the task is done.
    using Handler = std::function<QCoro::Task<bool>(QString taskName, QVariantMap input)>;

    virtual ~BackgroundTaskScheduler() = default;
    // A task booked again under the same unique name replaces the earlier one.
    virtual QCoro::Task<void> registerOneOffTask(QString uniqueName, QString taskName,
                                                 QVariantMap input, qint64 initialDelayMs) = 0;
    virtual QCoro::Task<void> cancelByUniqueName(QString uniqueName) = 0;
    virtual void executeTask(Handler handler) = 0;

    // Process-wide scheduler (the in-process one unless a test installed another).
    static BackgroundTaskScheduler &instance();
    static void setInstance(BackgroundTaskScheduler *scheduler);
};

class InProcessTaskScheduler final : public BackgroundTaskScheduler
{
public:
    QCoro::Task<void> registerOneOffTask(QString uniqueName, QString taskName, QVariantMap input,
                                         qint64 initialDelayMs) override;
    QCoro::Task<void> cancelByUniqueName(QString uniqueName) override;
    void executeTask(Handler handler) override { m_handler = std::move(handler); }

    bool isBooked(const QString &uniqueName) const { return m_tasks.contains(uniqueName); }

private:
    void run(QString uniqueName);

    struct Task
    {
        QString taskName;
        QVariantMap input;
        std::shared_ptr<Clock::Handle> timer;
    };
    QHash<QString, Task> m_tasks;
    Handler m_handler;
};
