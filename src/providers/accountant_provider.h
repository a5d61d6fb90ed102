// The accountant's client list and client count as the local store reports them, for the
// dashboard, the statement screen and the at-a-glance list. A failed load keeps what the holder
// had. The dashboard shows the count when it came from a total, else the list's length
// (displayedClientCount).
#pragma once

#include <QList>
#include <QObject>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>

class AccountantProvider : public QObject
{
    Q_OBJECT
public:
    // Where the answers come from: the API client's local-first reads, or a test's script.
    struct Sources
    {
        std::function<QCoro::Task<QVariantMap>()> getClients;
        std::function<QCoro::Task<QVariantMap>()> getClientCount;

        static Sources standard();
    };

    explicit AccountantProvider(QObject *parent = nullptr);
    explicit AccountantProvider(Sources sources, QObject *parent = nullptr);
    ~AccountantProvider() override;

    const QList<QVariantMap> &clients() const { return m_clients; }
    int clientCount() const { return m_clientCount; }
    // Whether clientCount came from the answer's "total_clients".
    bool countFromTotal() const { return m_countFromTotal; }
    int displayedClientCount() const;

    // Loads the live clients; an empty list when the load fails (the held list stays).
    QCoro::Task<QList<QVariantMap>> getClients();
    // Refreshes the count, falling back to the client list when no total is answered.
    QCoro::Task<int> refreshClientCount();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> refreshClientCountFromClientList();

    Sources m_sources;
    QList<QVariantMap> m_clients;
    int m_clientCount = 0;
    bool m_countFromTotal = false;
};
