// The client's unread server notifications, and with the client-portal holder set, the
// figure on the client's badges: those plus its unread transaction notifications.
#pragma once

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "providers/client_provider.h"

class ClientNotificationProvider : public QObject
{
    Q_OBJECT
public:
    explicit ClientNotificationProvider(QObject *parent = nullptr);

    int unreadCount() const { return m_unreadCount; }
    ClientProvider *clientProvider() const { return m_clientProvider; }
    void setClientProvider(ClientProvider *provider);
    int totalUnreadCount() const;
    void incrementUnreadCount();
    void decrementUnreadCount();
    // Sign-out: the next client starts from nothing.
    void resetUnreadCount();
    QCoro::Task<void> loadUnreadCount();
    QCoro::Task<void> loadTotalUnreadCount();

Q_SIGNALS:
    void changed();

private:
    int m_unreadCount = 0;
    QPointer<ClientProvider> m_clientProvider;
};
