/*
 * Keeps the count of unread server notifications and adds the unread transaction notifications of
 * an attached ClientProvider on request. Only the server count is stored; totalUnreadCount() walks
 * the provider's list anew, and the provider's changed() is forwarded so that listeners ask again.
 * The two loads replace the stored count with the server's figure.
 */
#include "providers/client_notification_provider.h"

#include "net/notification_api_service.h"
#include "providers/client_provider.h"
#include "providers/notification_screen_rules.h"

ClientNotificationProvider::ClientNotificationProvider(QObject *parent) : QObject(parent) {}

void ClientNotificationProvider::setClientProvider(ClientProvider *provider)
{
    // Without this, a replaced provider would go on triggering changed(), and setting the same one
    // twice would forward its signal twice.
    if (m_clientProvider)
        disconnect(m_clientProvider, nullptr, this, nullptr);
    m_clientProvider = provider;
    // Badges follow the transaction notifications as they arrive.
    if (provider)
        connect(provider, &ClientProvider::changed, this, &ClientNotificationProvider::changed);
    Q_EMIT changed();
}

int ClientNotificationProvider::totalUnreadCount() const
{
    int total = m_unreadCount;
    // No provider was set or it has been destroyed, which empties the QPointer; the server count
    // then stands alone.
    if (!m_clientProvider)
        return total;
    // The list's rule: a mark the list shows unread (a text "true", a number) counts here too.
    using NotificationRules::TransactionNotice;
    for (const QVariant &item : m_clientProvider->notifications()) {
        if (!TransactionNotice::isReadMark(item.toMap().value(QStringLiteral("is_read"))))
            ++total;
    }
    return total;
}

void ClientNotificationProvider::incrementUnreadCount()
{
    ++m_unreadCount;
    Q_EMIT changed();
}

void ClientNotificationProvider::decrementUnreadCount()
{
    // Keeps the count from going below zero, and sends no signal when nothing changes.
    if (m_unreadCount <= 0)
        return;
    --m_unreadCount;
    Q_EMIT changed();
}

void ClientNotificationProvider::resetUnreadCount()
{
    m_unreadCount = 0;
    Q_EMIT changed();
}

QCoro::Task<void> ClientNotificationProvider::loadUnreadCount()
{
    QPointer<ClientNotificationProvider> self(this);
    Q_EMIT changed();
    auto call = NotificationApiService::getClientUnreadCount();
    const int count = co_await call;
    if (!self)
        co_return;
    // Replaces the count outright, including increments made while the answer was awaited.
    m_unreadCount = count;
    Q_EMIT changed();
}

QCoro::Task<void> ClientNotificationProvider::loadTotalUnreadCount()
{
    QPointer<ClientNotificationProvider> self(this);
    Q_EMIT changed();
    auto call = NotificationApiService::getClientUnreadCount();
    const int count = co_await call;
    if (!self)
        co_return;
    // Stored before the provider's fetch, so a changed() forwarded during it already gives a total
    // with the new server count.
    m_unreadCount = count;
    if (QPointer<ClientProvider> provider = m_clientProvider) {
        auto fetch = provider->fetchTransactionNotifications();
        co_await fetch;
        if (!self)
            co_return;
    }
    Q_EMIT changed();
    Q_EMIT changed();
}
