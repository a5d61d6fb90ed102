// The accountant's client list and client count as the local store reports them, for the
// dashboard and the at-a-glance list. A failed load keeps what the holder had. The count is
// the newest one read: the store's count, else the length of the newest list.
#pragma once

#include "models/client.h"
#include "models/reply.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>

class AccountantProvider : public QObject
{
    Q_OBJECT
public:
    // Where the answers come from: the local ledger's reads, or a test's script.
    struct Sources
    {
        std::function<QCoro::Task<Reply<QList<Client>>>()> getClients;
        std::function<QCoro::Task<Reply<int>>()> getClientCount;

        static Sources standard();
    };

    explicit AccountantProvider(QObject *parent = nullptr);
    explicit AccountantProvider(Sources sources, QObject *parent = nullptr);
    ~AccountantProvider() override;

    const QList<Client> &clients() const { return m_clients; }
    int clientCount() const { return m_clientCount; }

    // Loads the live clients; an empty list when the load fails (the held list stays).
    QCoro::Task<QList<Client>> getClients();
    // Refreshes the count, falling back to the client list when the count is refused.
    QCoro::Task<int> refreshClientCount();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> refreshClientCountFromClientList();

    Sources m_sources;
    QList<Client> m_clients;
    int m_clientCount = 0;
};
