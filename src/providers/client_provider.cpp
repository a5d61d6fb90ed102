#include "providers/client_provider.h"

#include "net/api_service.h"
#include "utils/service_reply.h"

#include <QPointer>

namespace {
const QString kSuccess = QStringLiteral("success");
const QString kData = QStringLiteral("data");
} // namespace

ClientProvider::ClientProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<void> ClientProvider::refreshData()
{
    // Tasks start when made: the three requests are in flight together.
    auto dashboard = fetchDashboardData();
    auto transactions = fetchTransactions();
    auto notifications = fetchTransactionNotifications();
    co_await dashboard;
    co_await transactions;
    co_await notifications;
}

QCoro::Task<void> ClientProvider::fetchDashboardData()
{
    QPointer<ClientProvider> self(this);
    Q_EMIT changed();
    auto call = ApiService::getClientDashboard();
    const QVariantMap answer = co_await call;
    if (!self)
        co_return;
    if (ServiceReply::isTrue(answer.value(kSuccess))) {
        const QVariant d = answer.value(kData);
        if (d.typeId() == QMetaType::QVariantMap)
            m_data = d.toMap();
        else
            m_data.reset();
    }
    Q_EMIT changed();
}

QCoro::Task<void> ClientProvider::fetchTransactions()
{
    QPointer<ClientProvider> self(this);
    Q_EMIT changed();
    auto call = ApiService::getClientTransactions();
    const QVariantMap answer = co_await call;
    if (!self)
        co_return;
    if (ServiceReply::isTrue(answer.value(kSuccess))) {
        const QVariant d = answer.value(kData);
        // An answer of another shape is a failed one: the earlier list stays.
        if (d.typeId() == QMetaType::QVariantMap) {
            const QVariant list = d.toMap().value(QStringLiteral("transactions"));
            if (list.typeId() == QMetaType::QVariantList)
                m_transactions = list.toList();
            else
                m_transactions.reset();
        }
    }
    Q_EMIT changed();
}

QCoro::Task<void> ClientProvider::fetchTransactionNotifications()
{
    QPointer<ClientProvider> self(this);
    auto call = ApiService::getClientTransactionNotifications();
    const QVariantMap answer = co_await call;
    if (!self)
        co_return;
    m_notifications.clear();
    if (ServiceReply::isTrue(answer.value(kSuccess)))
        m_notifications =
            answer.value(kData).toMap().value(QStringLiteral("notifications")).toList();
    Q_EMIT changed();
}

QCoro::Task<bool> ClientProvider::markTransactionNotificationAsRead(QString notificationId)
{
    QPointer<ClientProvider> self(this);
    auto call = ApiService::markTransactionNotificationAsRead(notificationId);
    const QVariantMap answer = co_await call;
    if (!self || !ServiceReply::isTrue(answer.value(kSuccess)))
        co_return false;
    auto refetch = fetchTransactionNotifications();
    co_await refetch;
    co_return true;
}

void ClientProvider::clearData()
{
    m_data.reset();
    m_transactions.reset();
    m_notifications.clear();
    Q_EMIT changed();
}
