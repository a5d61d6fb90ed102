/*
 * Forwards notifications from one shared service to whichever notifier is current. Each call asks
 * notifier() anew, which prefers the installed one and otherwise falls back to the build's
 * default: D-Bus where compiled in, else one that fails each call. Exceptions pass through the
 * awaits to the caller.
 */
#include "platform/local_notification_service.h"

#include <memory>

namespace {

#ifndef VANDRIMEL_HAVE_DBUS
// No facility here (a platform without a notifier installed): every raise fails, so the
// poll neither counts nor marks the notification and tries again later.
class UnavailableNotifier final : public DesktopNotifier
{
public:
    QCoro::Task<void> initialize() override
    {
        throw DesktopNotifierError("no desktop notification facility");
        // Never reached, but it makes this function a coroutine: the exception is then kept in the
        // task and thrown at the await, not at the call.
        co_return;
    }
    QCoro::Task<void> show(int, QString, QString, QString) override
    {
        throw DesktopNotifierError("no desktop notification facility");
        co_return;
    }
};
#endif

DesktopNotifier &platformDefault()
{
#ifdef VANDRIMEL_HAVE_DBUS
    // Built on first use, so a process that installs its own notifier before raising anything
    // never creates it.
    static DbusDesktopNotifier notifier(LocalNotificationService::applicationName());
#else
    static UnavailableNotifier notifier;
#endif
    return notifier;
}

} // namespace

LocalNotificationService &LocalNotificationService::instance()
{
    static LocalNotificationService service;
    return service;
}

QString LocalNotificationService::applicationName()
{
    return QStringLiteral("وندری مل");
}

void LocalNotificationService::setNotifier(DesktopNotifier *notifier)
{
    m_notifier = notifier;
}

DesktopNotifier *LocalNotificationService::notifier()
{
    return m_notifier ? m_notifier : &platformDefault();
}

QCoro::Task<void> LocalNotificationService::initialize()
{
    DesktopNotifier *n = notifier();
    auto init = n->initialize();
    co_await init;
    // Set only once the await returns normally; a failed attempt leaves the flag as it was.
    m_initialized = true;
}

QCoro::Task<void> LocalNotificationService::showNotification(int id, QString title, QString body,
                                                             QString payload)
{
    DesktopNotifier *n = notifier();
    auto raise = n->show(id, title, body, payload);
    co_await raise;
}
