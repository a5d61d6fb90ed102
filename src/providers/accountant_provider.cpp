/*
 * Reads the client list and the client count through two replaceable sources and announces them
 * with changed(). A refused or throwing read leaves the held values as they were. Each coroutine
 * watches its object through a QPointer and touches members after an await only if the object
 * still exists.
 */
#include "providers/accountant_provider.h"

#include "ledger/local_ledger.h"

#include <QDebug>
#include <QPointer>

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

QCoro::Task<QList<Client>> AccountantProvider::getClients()
{
    // The holder may be gone when the store answers (the root closed meanwhile).
    QPointer<AccountantProvider> self(this);
    // Listeners hear changed() here with the old list still held, and again once the read has
    // ended, whether it succeeded or not.
    Q_EMIT changed();
    QList<Client> loaded;
    try {
        QCoro::Task<Reply<QList<Client>>> load = m_sources.getClients();
        const Reply<QList<Client>> answer = co_await load;
        if (!self)
            co_return loaded;
        if (answer.value) {
            m_clients = *answer.value;
            // The list also sets the count, replacing one read earlier: 12 loaded clients make
            // clientCount() 12.
            m_clientCount = static_cast<int>(m_clients.size());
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
        QCoro::Task<Reply<int>> load = m_sources.getClientCount();
        const Reply<int> answer = co_await load;
        if (!self)
            co_return 0;
        if (answer.value) {
            m_clientCount = *answer.value;
        } else {
            // A refusal comes here, while an exception skips the fallback and keeps the held
            // count. An exception from the fallback itself ends in the same catch.
            QCoro::Task<void> fallback = refreshClientCountFromClientList();
            co_await fallback;
        }
    } catch (const std::exception &e) {
        qWarning("Client count could not be refreshed: %s", e.what());
    }
    if (!self)
        co_return 0;
    Q_EMIT changed();
    // After a failure this is the count held before, so the caller cannot tell a failed refresh
    // from an unchanged count.
    co_return m_clientCount;
}

QCoro::Task<void> AccountantProvider::refreshClientCountFromClientList()
{
    QPointer<AccountantProvider> self(this);
    QCoro::Task<Reply<QList<Client>>> load = m_sources.getClients();
    const Reply<QList<Client>> answer = co_await load;
    // Only the length is used; m_clients stays as it was, so clients() and clientCount() may
    // differ after a fallback.
    if (self && answer.value)
        m_clientCount = static_cast<int>(answer.value->size());
}
