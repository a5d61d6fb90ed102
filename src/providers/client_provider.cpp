/*
 * Fetches the client's dashboard, transactions and notifications and keeps the results in memory.
 * Each fetch awaits one ApiService call, passes the reply to ServiceAnswer::read with a reader
 * from the anonymous namespace, stores the outcome and emits changed. The dashboard and
 * transactions fetches also emit changed before their request. A QPointer is checked after the
 * wait, so a fetch whose provider was destroyed stops without touching members.
 */
#include "providers/client_provider.h"

#include "models/service_answer.h"
#include "net/api_service.h"

#include <QPointer>

#include <stdexcept>

namespace {

const QString kData = QStringLiteral("data");

// The dashboard of an agreed answer; none when "data" is no object.
std::optional<QVariantMap> readDashboard(const QVariantMap &answer)
{
    const QVariant d = answer.value(kData);
    return d.typeId() == QMetaType::QVariantMap ? std::optional<QVariantMap>(d.toMap())
                                                : std::nullopt;
}

// The transactions of an agreed answer; none when "transactions" is no list. A "data" that is
// no object is refused: the earlier list stays.
std::optional<QList<ClientPortalTransaction>> readTransactions(const QVariantMap &answer)
{
    const QVariant d = answer.value(kData);
    if (d.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("client transactions: data is not an object");
    const QVariant list = d.toMap().value(QStringLiteral("transactions"));
    if (list.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return ClientPortalTransaction::readList(list.toList());
}

QVariantList readNotifications(const QVariantMap &answer)
{
    // A field that cannot be converted gives an empty map or list here, so a malformed answer
    // reads as no notifications and not as a failure.
    return answer.value(kData).toMap().value(QStringLiteral("notifications")).toList();
}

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
    const QVariantMap replied = co_await call;
    // The value is an optional inside an optional: the outer one is empty on a refusal, the inner
    // one when "data" is no object. An agreed answer without an object therefore resets m_data.
    const auto answer = ServiceAnswer::read<std::optional<QVariantMap>>(replied, readDashboard);
    if (!self)
        co_return;
    // A refusal keeps the earlier dashboard.
    if (answer.value)
        m_data = *answer.value;
    Q_EMIT changed();
}

QCoro::Task<void> ClientProvider::fetchTransactions()
{
    QPointer<ClientProvider> self(this);
    Q_EMIT changed();
    auto call = ApiService::getClientTransactions();
    const QVariantMap replied = co_await call;
    const auto answer =
        ServiceAnswer::read<std::optional<QList<ClientPortalTransaction>>>(replied, readTransactions);
    if (!self)
        co_return;
    // As with the dashboard, an agreed answer whose "transactions" is no list holds an inner
    // nullopt, which resets m_transactions.
    if (answer.value)
        m_transactions = *answer.value;
    Q_EMIT changed();
}

QCoro::Task<void> ClientProvider::fetchTransactionNotifications()
{
    QPointer<ClientProvider> self(this);
    auto call = ApiService::getClientTransactionNotifications();
    const QVariantMap replied = co_await call;
    const Reply<QVariantList> answer =
        ServiceAnswer::read<QVariantList>(replied, readNotifications);
    if (!self)
        co_return;
    // Assigned without a condition, unlike the two fetches above.
    m_notifications = answer.value.value_or(QVariantList());
    Q_EMIT changed();
}

QCoro::Task<bool> ClientProvider::markTransactionNotificationAsRead(QString notificationId)
{
    QPointer<ClientProvider> self(this);
    auto call = ApiService::markTransactionNotificationAsRead(notificationId);
    const QVariantMap replied = co_await call;
    // The reader ignores the map, so the mere presence of a value tells that the marking was
    // accepted.
    const Reply<Done> answer =
        ServiceAnswer::read<Done>(replied, [](const QVariantMap &) { return Done{}; });
    if (!self || !answer.value)
        co_return false;
    // The stored list is not edited but read again. The result true speaks for the marking alone;
    // the outcome of this second request is not looked at.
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
