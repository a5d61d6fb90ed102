// The transaction list's data: the workspace's transactions of one scope (recorded today in
// Kabul, or all), read page by page through the local-first API client, shown at once from the
// in-memory cache, re-read when that cache is older than two minutes or marked dirty, and
// reloaded on the workspace-data-changed notice. A generation drops superseded loads.
#pragma once

#include "models/client_balance_row.h"
#include "models/reply.h"
#include "models/transaction.h"

#include <QList>
#include <QObject>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>

class TransactionListLoader : public QObject
{
    Q_OBJECT
public:
    enum class Scope { today, all };
    static constexpr qint64 kFreshMs = 120000;

    // One page of transactions from offset; a stored row that does not read refuses the page.
    using PageReader =
        std::function<QCoro::Task<Reply<QList<Transaction>>>(int offset, bool createdToday)>;

    // reader: the ledger's transaction list unless given.
    explicit TransactionListLoader(PageReader reader = {}, QObject *parent = nullptr);
    ~TransactionListLoader() override;

    const QList<Transaction> &transactions() const { return m_transactions; }
    bool isLoading() const { return m_isLoading; }
    bool isRefreshing() const { return m_isRefreshing; }
    Scope scope() const { return m_scope; }
    // The last load failed to read, a page or a row of it (the list keeps what it showed
    // before rather than pass for the whole ledger).
    bool lastLoadFailed() const { return m_failed; }

    // A different scope loads it; the same scope does nothing.
    void setScope(Scope scope);
    // Starts a load; the task completes when it has ended (callers need not wait).
    QCoro::Task<void> loadTransactions();
    // Drops the rows of a voided transaction from the shown list.
    void removeTransaction(const QString &id);
    // While deleting, the list is hidden behind the loading indicator.
    void setLoading(bool loading);
    // The client's balance summary a receipt of the list prints; throws what the read threw.
    static QCoro::Task<ClientBalanceRow> receiptBalance(QString clientId);

Q_SIGNALS:
    void changed();

private:
    PageReader m_reader;
    QList<Transaction> m_transactions;
    bool m_isLoading = true;
    bool m_isRefreshing = false;
    bool m_failed = false;
    Scope m_scope = Scope::all;
    int m_loadGeneration = 0;
};
