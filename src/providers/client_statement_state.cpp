/*
 * Holds the client statement's data and derives from it what the screen shows. loadData() fills
 * the client list and passes one client to loadClientData(), which reads the pages, builds
 * m_formatted, and from that m_filtered and m_summary. The date range methods redo just the last
 * two, without another read. loadClientData() raises m_generation on entry, so a slower earlier
 * load can tell that it was overtaken. The state announces itself through changed, and a failed
 * row read also through failed.
 */
#include "providers/client_statement_state.h"

#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "utils/owned_task.h"

#include <QPointer>

ClientStatementState::Sources ClientStatementState::Sources::standard()
{
    Sources sources;
    sources.clients = [] { return LocalLedger::getClients(); };
    sources.pages = ClientStatementPages::storePageSource();
    return sources;
}

ClientStatementState::ClientStatementState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
    const Sources fallback = Sources::standard();
    // Each source is filled in on its own, so a caller may supply one and keep the store's other.
    if (!m_sources.clients)
        m_sources.clients = fallback.clients;
    if (!m_sources.pages)
        m_sources.pages = fallback.pages;
}

void ClientStatementState::setRowTexts(const QString &localeName, const QString &undated)
{
    m_localeName = localeName;
    m_undated = undated;
}

QList<StatementRow> ClientStatementState::pendingTransactions() const
{
    return ClientStatement::pendingRows(m_filtered);
}

QList<StatementRow> ClientStatementState::visible(const QList<StatementRow> &rows) const
{
    // Every load drops the rows without a readable date, with or without a range; only
    // clearing the range shows them again.
    const auto day = [](const std::optional<QDateTime> &d) {
        // The time of day is cut off here: a bound of 14:30 reaches the filter as its plain date.
        return d ? std::optional<QDate>(d->date()) : std::nullopt;
    };
    return ClientStatement::filterByDateRange(rows, day(m_startDate), day(m_endDate));
}

QCoro::Task<void> ClientStatementState::loadData(std::optional<QString> initialClientId)
{
    QPointer<ClientStatementState> self(this);
    QList<Client> clients;
    try {
        QCoro::Task<Reply<QList<Client>>> call = m_sources.clients();
        const Reply<QList<Client>> answer = co_await std::move(call);
        // A refused answer carries no value and ends as an empty list, just like a read that
        // threw.
        clients = answer.value.value_or(QList<Client>());
    } catch (const std::exception &e) {
        qWarning("The statement's client list could not be read: %s", e.what());
    }
    if (!self)
        co_return;
    m_clients = clients;
    m_isLoading = false;
    Q_EMIT changed();
    const int index = ClientStatement::initialClientIndex(m_clients, initialClientId);
    // m_selected may have been set while the list was being read; that choice is not overwritten.
    // A negative index must not reach at().
    if (index < 0 || m_selected)
        co_return;
    QCoro::Task<void> load = loadClientData(m_clients.at(index));
    co_await std::move(load);
}

QCoro::Task<void> ClientStatementState::loadClientData(Client client)
{
    QPointer<ClientStatementState> self(this);
    // The number is taken before the wait. If client A loads as 1 and client B then raises the
    // counter to 2, A's rows arrive with 1 and are dropped, leaving B's loading flag as it is.
    const quint64 generation = ++m_generation;
    m_selected = client;
    m_formatted.clear();
    m_filtered.clear();
    m_summary = StatementSummary();
    m_loadingRows = true;
    Q_EMIT changed();

    QList<ClientTransactionRow> stored;
    bool readFailed = false;
    try {
        QCoro::Task<QList<ClientTransactionRow>> read =
            ClientStatementPages::loadAllPages(m_sources.pages, client.id, m_scope);
        stored = co_await std::move(read);
    } catch (const std::exception &e) {
        qWarning("The statement's rows could not be read: %s", e.what());
        // Only noted here, because the ownership check has to come first: an overtaken load must
        // not emit failed.
        readFailed = true;
    }
    // A later selection (client or scope) owns the state now.
    if (!self || generation != m_generation)
        co_return;
    m_loadingRows = false;
    if (readFailed) {
        Q_EMIT changed();
        Q_EMIT failed(Failure::data);
        co_return;
    }
    m_formatted = ClientStatement::formatRows(stored, client.id, m_localeName, m_undated);
    m_filtered = visible(m_formatted);
    m_summary = ClientStatement::summarize(m_filtered);
    Q_EMIT changed();
}

void ClientStatementState::setPeriodScope(AccountingPeriodScope scope)
{
    if (scope == m_scope)
        return;
    // Set before the load starts, because loadClientData() passes m_scope to the page read.
    m_scope = scope;
    if (m_selected) {
        OwnedTask::start(this, loadClientData(*m_selected), "loadClientData");
    } else {
        Q_EMIT changed();
    }
}

void ClientStatementState::applyDateRange(const QDateTime &start, const QDateTime &end)
{
    m_startDate = start;
    m_endDate = end;
    // Filtered from m_formatted, not from m_filtered, so widening the range brings back rows that
    // a narrower one hid.
    m_filtered = visible(m_formatted);
    m_summary = ClientStatement::summarize(m_filtered);
    Q_EMIT changed();
}

void ClientStatementState::clearDateRange()
{
    m_startDate.reset();
    m_endDate.reset();
    // Rows without a readable date come back too.
    m_filtered = m_formatted;
    m_summary = ClientStatement::summarize(m_filtered);
    Q_EMIT changed();
}

QCoro::Task<QList<StatementRow>> ClientStatementState::reloadRows(bool pendingOnly)
{
    if (!m_selected)
        co_return QList<StatementRow>();
    // Copied because m_selected may change during the wait; the rows are then formatted for the
    // client they were read for. No member is changed by this method.
    const QString clientId = m_selected->id;
    QPointer<ClientStatementState> self(this);
    QCoro::Task<QList<ClientTransactionRow>> read =
        ClientStatementPages::loadAllPages(m_sources.pages, clientId, m_scope);
    const QList<ClientTransactionRow> stored = co_await std::move(read);
    if (!self)
        co_return QList<StatementRow>();
    QList<StatementRow> rows =
        ClientStatement::formatRows(stored, clientId, m_localeName, m_undated);
    co_return pendingOnly ? ClientStatement::pendingRows(rows) : rows;
}

QCoro::Task<ClientBalanceRow> ClientStatementState::receiptBalance(QString clientId)
{
    QCoro::Task<QVariantMap> read = OfflineStore::clientBalanceSummary(clientId);
    co_return ClientBalanceRow::fromSummary(clientId, co_await std::move(read));
}
