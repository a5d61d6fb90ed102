// The one process-wide wrapper of the desktop notifications. The start-up initialises it
// once (bounded and failure-tolerant); the poll and the admin console raise through it.
#pragma once

#include "platform/desktop_notifier.h"

#include <QString>
#include <qcoro/qcorotask.h>

class LocalNotificationService
{
public:
    static LocalNotificationService &instance();

    // The name the desktop shows as the sender.
    static QString applicationName();

    // Installs the platform's notifier (not owned; main on Windows, tests with a fake).
    // nullptr restores the default of the platform.
    void setNotifier(DesktopNotifier *notifier);
    DesktopNotifier *notifier();

    // Prepares the facility; a failure is thrown.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }
    // Nothing to ask on the desktop.
    bool requestPermissions() const { return true; }
    // Raises one notification; a failure of the facility reaches the caller.
    QCoro::Task<void> showNotification(int id, QString title, QString body, QString payload);

private:
    LocalNotificationService() = default;
    DesktopNotifier *m_notifier = nullptr;
    bool m_initialized = false;
};
