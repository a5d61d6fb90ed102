#include "platform/background_task_scheduler.h"

#include <QTimer>
#include <QtGlobal>

#include <limits>

namespace {
BackgroundTaskScheduler *g_installed = nullptr;
} // namespace

BackgroundTaskScheduler &BackgroundTaskScheduler::instance()
{
    static InProcessTaskScheduler inProcess;
    return g_installed ? *g_installed : inProcess;
}

void BackgroundTaskScheduler::setInstance(BackgroundTaskScheduler *scheduler)
{
    g_installed = scheduler;
}

QCoro::Task<void> InProcessTaskScheduler::registerOneOffTask(QString uniqueName, QString taskName,
                                                             QVariantMap input,
                                                             qint64 initialDelayMs)
{
    const int delay = int(qBound(qint64(0), initialDelayMs, qint64(std::numeric_limits<int>::max())));
    Task task{taskName, input, nullptr};
    m_tasks.insert(uniqueName, task);
    m_tasks[uniqueName].timer = Clock::instance().schedule(delay, [this, uniqueName] {
        run(uniqueName);
    });
    co_return;
}

QCoro::Task<void> InProcessTaskScheduler::cancelByUniqueName(QString uniqueName)
{
    m_tasks.remove(uniqueName);
    co_return;
}

void InProcessTaskScheduler::run(QString uniqueName)
{
    const auto it = m_tasks.constFind(uniqueName);
    if (it == m_tasks.cend())
        return;
    const QString taskName = it->taskName;
    const QVariantMap input = it->input;
    // The timer that called us must outlive this call; the task may book its successor
    // under the same name while it runs.
    std::shared_ptr<Clock::Handle> firing = it->timer;
    m_tasks.remove(uniqueName);
    // Released from the event loop, never inside the timer's own call.
    QTimer::singleShot(0, [firing] {});
    if (!m_handler)
        return;
    auto work = [](Handler handler, QString name, QVariantMap data) -> QCoro::Task<void> {
        try {
            auto task = handler(name, data);
            co_await std::move(task);
        } catch (const std::exception &e) {
            qWarning("Background task %s failed: %s", qPrintable(name), e.what());
        } catch (...) {
            qWarning("Background task %s failed", qPrintable(name));
        }
    };
    // Nobody awaits a due task. Tasks start eagerly and run to their end after their handle
    // goes, and `work` keeps nothing it could throw, so letting the handle go loses nothing.
    [[maybe_unused]] auto running = work(m_handler, taskName, input);
}
