/*
 * Fills one list in two stages: rows from the cache first, when there are some, then a full read
 * unless those rows are still fresh. A change of scope and the workspace notice both start
 * loadTransactions, so loads can overlap. Each takes a number from m_loadGeneration and leaves the
 * object alone once a newer number has been handed out. Views learn of new rows and flags through
 * changed().
 */
#include "providers/transaction_list_loader.h"

#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "ledger/transaction_cache_service.h"
#include "ledger/workspace_data_refresh_notifier.h"
#include "utils/owned_task.h"

#include <QPointer>

#include <exception>

TransactionListLoader::TransactionListLoader(PageReader reader, QObject *parent)
    : QObject(parent), m_reader(std::move(reader))
{
    if (!m_reader) {
        m_reader = [](int offset, bool today) {
            return LocalLedger::getTransactions(offset, today);
        };
    }
    connect(&WorkspaceDataRefreshNotifier::instance(), &WorkspaceDataRefreshNotifier::changed, this,
            [this] { OwnedTask::start(this, loadTransactions(), "loadTransactions"); });
}

TransactionListLoader::~TransactionListLoader() = default;

void TransactionListLoader::setScope(Scope scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    // Sent before the load has run, so a listener sees the new scope while transactions() may
    // still hold the old scope's rows.
    Q_EMIT changed();
    OwnedTask::start(this, loadTransactions(), "loadTransactions");
}

void TransactionListLoader::removeTransaction(const QString &id)
{
    // Touches the shown list and not the cache; the next load replaces the list with what it
    // reads.
    m_transactions.removeIf([&id](const Transaction &t) { return t.id == id; });
    Q_EMIT changed();
}

void TransactionListLoader::setLoading(bool loading)
{
    m_isLoading = loading;
    Q_EMIT changed();
}

QCoro::Task<void> TransactionListLoader::loadTransactions()
{
    QPointer<TransactionListLoader> self(this);
    const int g = ++m_loadGeneration;
    const bool today = m_scope == Scope::today;
    const QString key = today ? QStringLiteral("today") : QStringLiteral("all");
    // Taken before any waiting and handed to save at the end, so the save carries the generation
    // the read started from.
    const int cacheGeneration = TransactionCacheService::generation();
    // A copy in the coroutine's own frame, because the page loop can go on after the loader is
    // destroyed.
    const PageReader reader = m_reader;

    std::optional<QList<Transaction>> cached;
    // Starts as true so that a cache read that throws leads to the full read.
    bool dirty = true;
    std::optional<qint64> age;
    try {
        QCoro::Task<std::optional<QList<Transaction>>> loadCache =
            TransactionCacheService::load(key);
        cached = co_await std::move(loadCache);
        QCoro::Task<bool> readDirty = TransactionCacheService::isDirty();
        dirty = co_await std::move(readDirty);
        age = TransactionCacheService::ageMillis(key);
    } catch (const std::exception &e) {
        qWarning("Transaction cache could not be read: %s", e.what());
    }
    // The wait may have outlived the loader, so self is tested before any member is read.
    if (!self || g != m_loadGeneration)
        co_return;
    const bool fresh = !dirty && age && *age < kFreshMs;
    // An empty cached list counts as no cache: it shows the loading state and is read again
    // however recent it is.
    if (!cached || cached->isEmpty()) {
        m_isLoading = true;
    } else {
        m_transactions = *cached;
        m_isLoading = false;
        if (fresh) {
            m_failed = false;
            Q_EMIT changed();
            co_return;
        }
        m_isRefreshing = true;
    }
    Q_EMIT changed();

    bool failed = false;
    try {
        QList<Transaction> result;
        int offset = 0;
        while (true) {
            QCoro::Task<Reply<QList<Transaction>>> read = reader(offset, today);
            Reply<QList<Transaction>> answer = co_await std::move(read);
            if (!answer.value) {
                const QString why = answer.message.value_or(QStringLiteral("no reason given"));
                throw std::runtime_error("the page read was refused: " + why.toStdString());
            }
            // The size is taken before the rows are moved out. Reading ends at the first empty
            // page: pages of 50, 20 and 0 rows are asked for at offsets 0, 50 and 70.
            const qsizetype size = answer.value->size();
            if (size == 0)
                break;
            result.append(std::move(*answer.value));
            offset += size;
        }
        if (self && g == m_loadGeneration) {
            m_transactions = result;
            m_failed = false;
            QCoro::Task<void> save = TransactionCacheService::save(key, result, cacheGeneration);
            co_await std::move(save);
        }
    } catch (const std::exception &e) {
        qWarning("Transaction list could not be read: %s", e.what());
        failed = true;
    }
    // Checked again because saving waits too; a superseded load must not clear the flags of the
    // newer one.
    if (self && g == m_loadGeneration) {
        if (failed)
            m_failed = true;
        m_isLoading = false;
        m_isRefreshing = false;
        Q_EMIT changed();
    }
}

QCoro::Task<ClientBalanceRow> TransactionListLoader::receiptBalance(QString clientId)
{
    QCoro::Task<QVariantMap> read = OfflineStore::clientBalanceSummary(clientId);
    co_return ClientBalanceRow::fromSummary(clientId, co_await std::move(read));
}
