/*
 * Raises desktop notifications through D-Bus calls, compiled only where VANDRIMEL_HAVE_DBUS is
 * defined. Both initialize and show build a method call and await callAsync, which turns a missing
 * session bus or an error reply into DesktopNotifierError. The reply's content is dropped, so
 * completing without an exception is the whole success report.
 */
#include "platform/desktop_notifier.h"

#ifdef VANDRIMEL_HAVE_DBUS

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <qcoro/qcorosignal.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Takes the message by value so that the coroutine frame owns it while suspended.
QCoro::Task<QDBusMessage> callAsync(QDBusMessage message, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw DesktopNotifierError("no session bus");
    QDBusPendingCall pending = bus.asyncCall(message, timeoutMs);
    QDBusPendingCallWatcher watcher(pending);
    // A call that has already finished must not be awaited through the signal: the wait could miss
    // it and never resume.
    if (!watcher.isFinished()) {
        auto finished = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        co_await finished;
    }
    const QDBusMessage reply = watcher.reply();
    // A time-out also arrives as an error reply, so it throws here as well.
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw DesktopNotifierError(
            (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString());
    co_return reply;
}

} // namespace

DbusDesktopNotifier::DbusDesktopNotifier(QString appName, int timeoutMs)
    : m_appName(std::move(appName)), m_timeoutMs(timeoutMs)
{
}

QCoro::Task<void> DbusDesktopNotifier::initialize()
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                    QStringLiteral("GetServerInformation"));
    auto call = callAsync(m, m_timeoutMs);
    co_await call;
}

QCoro::Task<void> DbusDesktopNotifier::show(int id, QString title, QString body, QString payload)
{
    Q_UNUSED(id); // the facility numbers its own notifications; 0 asks for a new one
    QDBusMessage m =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("x-vandrimel-payload"), payload);
    // The order is fixed by the Notify signature: sender, replaced id, icon, title, body, actions,
    // hints, expiry. The empty icon and action list ask for neither, and -1 leaves the display
    // time to the server.
    m << m_appName << uint(0) << QString() << title << body << QStringList() << hints
      << int(-1);
    auto call = callAsync(m, m_timeoutMs);
    co_await call;
}

#endif // VANDRIMEL_HAVE_DBUS
