// Deleting one transaction from a list page, apart from the widgets: the local-first delete
// and, after a success, the caches it leaves stale marked so (the balances always, the
// transaction list's pages where the page shows them). A page owns one; it dies with the page,
// so an answer that arrives later is dropped.
#pragma once

#include "models/reply.h"
#include "providers/page_outcome.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>

class TransactionDeletion : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        std::function<QCoro::Task<Reply<Done>>(QString id)> remove;
        std::function<QCoro::Task<void>()> markBalancesDirty;
        // May be empty: the page keeps no transaction pages of its own.
        std::function<QCoro::Task<void>()> markTransactionsDirty;

        // withTransactionPages: also marks the transaction list's cached pages stale.
        static Sources standard(bool withTransactionPages);
    };

    explicit TransactionDeletion(Sources sources, QObject *parent = nullptr);

    bool isDeleting() const { return m_deleting; }

    // "failed" when the delete could not be made (nothing else known), else the answer read
    // (the store's message when it gave one). The caches are marked after a success, before
    // the outcome returns.
    QCoro::Task<PageOutcome> remove(QString id);

Q_SIGNALS:
    void changed();

private:
    Sources m_sources;
    bool m_deleting = false;
};
