#include "app/app_startup.h"

#include "app/process_services.h"
#include "net/api_service.h"
#include "utils/owned_task.h"
#include "utils/timeout.h"

#include <QCoreApplication>

NativeServiceSteps NativeServiceSteps::standard()
{
    return {ProcessServices::startSyncCoordinator, ProcessServices::initializeNotifications,
            ProcessServices::announceBackHandling};
}

namespace {

// One bounded step: waits for it at most kServiceWaitMs and swallows whatever goes wrong,
// including a step that throws before it even starts.
QCoro::Task<void> boundedStep(std::function<QCoro::Task<void>()> step, QString name)
{
    try {
        QCoro::Task<void> started = step();
        QCoro::Task<void> bounded =
            Timeout::bounded(std::move(started), AppStartup::kServiceWaitMs, name);
        co_await bounded;
    } catch (...) {
        // Start-up goes on whatever the service does.
    }
}

QCoro::Task<void> dropFailure(QCoro::Task<void> task)
{
    try {
        co_await task;
    } catch (...) {
    }
}

} // namespace

namespace AppStartup {

QCoro::Task<void> initializeNativeServices(NativeServiceSteps steps)
{
    try {
        steps.startSyncCoordinator();
    } catch (...) {
        co_return;
    }
    QCoro::Task<void> notifications =
        boundedStep(steps.initializeNotifications, QStringLiteral("notifications"));
    co_await notifications;
    QCoro::Task<void> backNotice =
        boundedStep(steps.announceBackHandling, QStringLiteral("back action notice"));
    co_await backNotice;
}

void startApiClient()
{
    OwnedTask::start(QCoreApplication::instance(), dropFailure(ApiService::initialize()),
                     "dropFailure");
}

} // namespace AppStartup
