#include "providers/accountant_provider.h"

#include "ledger/local_ledger.h"
#include "utils/service_reply.h"
#include "utils/value_readers.h"

#include <QDebug>
#include <QPointer>

namespace {

QList<QVariantMap> mapsOf(const QVariant &value)
{
    QList<QVariantMap> maps;
    for (const QVariant &entry : value.toList())
        maps.append(entry.toMap());
    return maps;
}

} // namespace

AccountantProvider::Sources AccountantProvider::Sources::standard()
{
    return {[] { return LocalLedger::getClients(); }, [] { return LocalLedger::getClientCount(); }};
}

AccountantProvider::AccountantProvider(QObject *parent)
    : AccountantProvider(Sources::standard(), parent)
{
}

AccountantProvider::AccountantProvider(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

AccountantProvider::~AccountantProvider() = default;

int AccountantProvider::displayedClientCount() const
{
    return m_countFromTotal ? m_clientCount : static_cast<int>(m_clients.size());
}

QCoro::Task<QList<QVariantMap>> AccountantProvider::getClients()
{
    // The holder may be gone when the store answers (the root closed meanwhile).
    QPointer<AccountantProvider> self(this);
    Q_EMIT changed();
    QList<QVariantMap> loaded;
    try {
        QCoro::Task<QVariantMap> load = m_sources.getClients();
        const QVariantMap answer = co_await load;
        if (!self)
            co_return loaded;
        if (ServiceReply::isTrue(answer.value(QStringLiteral("success")))) {
            const QVariantMap data = answer.value(QStringLiteral("data")).toMap();
            m_clients = mapsOf(data.value(QStringLiteral("clients")));
            const std::optional<qint64> total =
                ValueReaders::parseInt(data.value(QStringLiteral("total_clients")));
            m_countFromTotal = total.has_value();
            m_clientCount = total ? static_cast<int>(*total) : static_cast<int>(m_clients.size());
            loaded = m_clients;
        }
    } catch (const std::exception &e) {
        qWarning("Client list could not be loaded: %s", e.what());
    }
    if (self)
        Q_EMIT changed();
    co_return loaded;
}

QCoro::Task<int> AccountantProvider::refreshClientCount()
{
    QPointer<AccountantProvider> self(this);
    try {
        QCoro::Task<QVariantMap> load = m_sources.getClientCount();
        const QVariantMap answer = co_await load;
        if (!self)
            co_return 0;
        const QVariant data = answer.value(QStringLiteral("data"));
        std::optional<qint64> total;
        if (ServiceReply::isTrue(answer.value(QStringLiteral("success"))) &&
            data.typeId() == QMetaType::QVariantMap)
            total = ValueReaders::parseInt(data.toMap().value(QStringLiteral("total_clients")));
        if (total) {
            m_clientCount = static_cast<int>(*total);
            m_countFromTotal = true;
        } else {
            QCoro::Task<void> fallback = refreshClientCountFromClientList();
            co_await fallback;
        }
    } catch (const std::exception &e) {
        qWarning("Client count could not be refreshed: %s", e.what());
    }
    if (!self)
        co_return 0;
    Q_EMIT changed();
    co_return displayedClientCount();
}

QCoro::Task<void> AccountantProvider::refreshClientCountFromClientList()
{
    QPointer<AccountantProvider> self(this);
    QCoro::Task<QVariantMap> load = m_sources.getClients();
    const QVariantMap answer = co_await load;
    if (!self || !ServiceReply::isTrue(answer.value(QStringLiteral("success"))))
        co_return;
    const QVariant data = answer.value(QStringLiteral("data"));
    int count = 0;
    if (data.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = data.toMap();
        const std::optional<qint64> total =
            ValueReaders::parseInt(map.value(QStringLiteral("total_clients")));
        count = total ? static_cast<int>(*total)
                      : static_cast<int>(map.value(QStringLiteral("clients")).toList().size());
    } else if (data.typeId() == QMetaType::QVariantList) {
        count = static_cast<int>(data.toList().size());
    } else {
        co_return;
    }
    m_clientCount = count;
    m_countFromTotal = true;
}
