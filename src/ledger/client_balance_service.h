// Every active client's net balance in the seven currencies, as at-a-glance entries. The fast
// way takes the store's balance list through the API client in one call; the per-client way
// reads each client's current-period transactions page by page and sums them by the store's
// own balance rule, so a client's figures are the same whichever way produced them. It is the
// fallback for when the fast way fails and nothing is cached.
#pragma once

#include "models/client_balance_entry.h"
#include "models/client.h"
#include "models/client_balance_row.h"
#include "models/client_transaction_row.h"
#include "models/currency.h"
#include "models/reply.h"

#include <QHash>
#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

class ClientBalanceService
{
public:
    // The API client's answers, or a test's script.
    struct Sources
    {
        std::function<QCoro::Task<Reply<QList<ClientBalanceRow>>>()> allClientsBalances;
        // One page (from 1) of a client's current-period transactions.
        std::function<QCoro::Task<Reply<QList<ClientTransactionRow>>>(QString clientId, int page)>
            clientTransactions;

        static Sources standard();
    };

    struct FastResult
    {
        QList<ClientBalanceEntry> entries;
        qint64 generatedAt = 0; // ms since the epoch
    };

    // Fails with LoadError carrying the answer's message.
    class LoadError : public std::runtime_error
    {
    public:
        explicit LoadError(const QString &message)
            : std::runtime_error(message.toStdString()), m_message(message)
        {
        }
        const QString &message() const { return m_message; }

    private:
        QString m_message;
    };

    static QCoro::Task<FastResult> loadAllFast(Sources sources = Sources::standard());
    // One entry per client, in order; onProgress(done, total) after each client. A client
    // whose transactions cannot be read is marked unavailable, never shown as settled.
    static QCoro::Task<QList<ClientBalanceEntry>>
    loadAll(QList<Client> clients, std::function<void(int, int)> onProgress,
            Sources sources = Sources::standard());

    // All of one client's rows, page after page; a failed page ends the reading.
    // Throws when the first page cannot be read at all.
    static QCoro::Task<QList<ClientTransactionRow>> fetchAllClientTransactions(QString clientId,
                                                                               Sources sources);
    // Per-currency net of one client over its transaction rows.
    static QHash<Currency, double> summarize(const QList<ClientTransactionRow> &rows,
                                             const QString &clientId);
    static ClientBalanceEntry entryFromRow(const ClientBalanceRow &row);
};
