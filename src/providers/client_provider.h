// The signed-in client's own data as the service serves it: dashboard map, transactions (read
// into records as they arrive) and transaction notifications. A failed dashboard or transactions request keeps the earlier
// value; a failed notifications request empties the list. Nothing is kept on disk.
#pragma once

#include "models/client_portal_transaction.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

class ClientProvider : public QObject
{
    Q_OBJECT
public:
    explicit ClientProvider(QObject *parent = nullptr);

    const std::optional<QVariantMap> &data() const { return m_data; }
    const std::optional<QList<ClientPortalTransaction>> &transactions() const
    {
        return m_transactions;
    }
    const QVariantList &notifications() const { return m_notifications; }

    // The three requests at once; completes when all three have.
    QCoro::Task<void> refreshData();
    QCoro::Task<void> fetchDashboardData();
    QCoro::Task<void> fetchTransactions();
    QCoro::Task<void> fetchTransactionNotifications();
    QCoro::Task<bool> markTransactionNotificationAsRead(QString notificationId);
    void clearData();

Q_SIGNALS:
    void changed();

private:
    std::optional<QVariantMap> m_data;
    std::optional<QList<ClientPortalTransaction>> m_transactions;
    QVariantList m_notifications;
};
