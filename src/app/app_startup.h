// Start-up: the steps that run after the first frame is on screen. None of them is waited
// for by the window, and none of their failures is shown, logged or kept.
#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

struct NativeServiceSteps
{
    // Not guarded: when it throws, the remaining steps do not run.
    std::function<void()> startSyncCoordinator;
    // Each waited for at most 10 s on the process clock; a failure or time-out is dropped.
    std::function<QCoro::Task<void>()> initializeNotifications;
    std::function<QCoro::Task<void>()> announceBackHandling;

    // The application's own services (app/process_services.h).
    static NativeServiceSteps standard();
};

namespace AppStartup {

constexpr int kServiceWaitMs = 10000;

// Starts the sync coordinator, then initialises desktop notifications, then sends the
// back-action notice. Never throws to its caller.
QCoro::Task<void> initializeNativeServices(NativeServiceSteps steps = NativeServiceSteps::standard());

// Starts loading the stored sign-in token; a failure is dropped.
void startApiClient();

} // namespace AppStartup
