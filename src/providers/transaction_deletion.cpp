/*
 * Runs one delete through replaceable functions, which standard() binds to the local ledger and
 * the cache services. remove() raises the deleting flag, awaits the delete, lowers the flag and
 * turns the reply into a PageOutcome; only an ok outcome goes on to the cache marks. The object
 * can be destroyed during an await, so a guarded pointer tells whether the page is still there.
 */
#include "providers/transaction_deletion.h"

#include "ledger/balance_cache_service.h"
#include "ledger/local_ledger.h"
#include "ledger/transaction_cache_service.h"

#include <QPointer>

#include <exception>

TransactionDeletion::Sources TransactionDeletion::Sources::standard(bool withTransactionPages)
{
    Sources s;
    s.remove = [](QString id) { return LocalLedger::deleteTransaction(id); };
    s.markBalancesDirty = [] { return BalanceCacheService::markDirty(); };
    // Otherwise the function stays empty, which remove() tests before calling it.
    if (withTransactionPages)
        s.markTransactionsDirty = [] { return TransactionCacheService::markDirty(); };
    return s;
}

TransactionDeletion::TransactionDeletion(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

QCoro::Task<PageOutcome> TransactionDeletion::remove(QString id)
{
    QPointer<TransactionDeletion> self(this);
    m_deleting = true;
    Q_EMIT changed();
    Reply<Done> answer;
    bool failed = false;
    try {
        // Tasks are named before they are awaited (GCC 12 and capturing temporaries).
        QCoro::Task<Reply<Done>> call = m_sources.remove(id);
        answer = co_await std::move(call);
    } catch (const std::exception &e) {
        qWarning("Deleting a transaction failed: %s", e.what());
        // Only noted here, so that the flag is lowered and announced in one place for both
        // endings.
        failed = true;
    }
    if (!self)
        co_return PageOutcome::closed();
    // Lowered before the caches are marked: isDeleting() covers the delete alone.
    m_deleting = false;
    Q_EMIT changed();
    if (failed)
        co_return PageOutcome::refused(QStringLiteral("failed"));
    const PageOutcome outcome = PageOutcome::of(answer);
    if (outcome.ok) {
        QCoro::Task<void> balances = m_sources.markBalancesDirty();
        co_await std::move(balances);
        if (m_sources.markTransactionsDirty) {
            QCoro::Task<void> pages = m_sources.markTransactionsDirty();
            co_await std::move(pages);
        }
        if (!self)
            co_return PageOutcome::closed();
    }
    co_return outcome;
}
