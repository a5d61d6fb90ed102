/*
 * Keeps one unread number and announces it through changed(). A local increment moves it at once,
 * a load overwrites it with the service's figure, and an accepted read mark lowers it first and
 * then starts a background reload that corrects it. Each coroutine holds a QPointer to its
 * provider and tests it after the wait, since the provider may be destroyed meanwhile.
 */
#include "providers/accountant_notification_provider.h"

#include "models/service_answer.h"
#include "net/notification_api_service.h"
#include "utils/owned_task.h"

#include <QPointer>

AccountantNotificationProvider::AccountantNotificationProvider(QObject *parent) : QObject(parent)
{
}

void AccountantNotificationProvider::incrementUnreadCount()
{
    ++m_unreadCount;
    Q_EMIT changed();
}

QCoro::Task<void> AccountantNotificationProvider::loadUnreadCount()
{
    QPointer<AccountantNotificationProvider> self(this);
    Q_EMIT changed();
    auto call = NotificationApiService::getUnreadCount();
    const int count = co_await call;
    if (!self)
        co_return;
    m_unreadCount = count;
    Q_EMIT changed();
    Q_EMIT changed();
}

QCoro::Task<bool> AccountantNotificationProvider::markNotificationAsRead(QString notificationId)
{
    QPointer<AccountantNotificationProvider> self(this);
    auto call = NotificationApiService::markAsRead(notificationId);
    const QVariantMap replied = co_await call;
    const Reply<Done> answer =
        ServiceAnswer::read<Done>(replied, [](const QVariantMap &) { return Done{}; });
    if (!self || !answer.value)
        co_return false;
    // The test for zero keeps a mark from driving the count negative when nothing was loaded yet.
    if (m_unreadCount > 0) {
        --m_unreadCount;
        Q_EMIT changed();
    }
    OwnedTask::start(this, reloadUnreadCountInBackground(), "reloadUnreadCountInBackground");
    co_return true;
}

QCoro::Task<void> AccountantNotificationProvider::reloadUnreadCountInBackground()
{
    QPointer<AccountantNotificationProvider> self(this);
    auto call = NotificationApiService::getUnreadCount();
    const int count = co_await call;
    // An equal figure emits nothing, so a count of 4 answered by 4 redraws no badge.
    if (self && count != m_unreadCount) {
        m_unreadCount = count;
        Q_EMIT changed();
    }
}
