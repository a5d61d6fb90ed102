// The client statement's state: the accountant's clients, the selected client, every statement
// row of that client for the period scope, the rows inside the date range and their summary.
// Loads are tagged: the result of an earlier client or scope never replaces a newer selection.
#pragma once

#include "documents/client_statement.h"
#include "models/client.h"
#include "models/client_balance_row.h"
#include "models/reply.h"
#include "providers/client_statement_pages.h"

#include <QList>
#include <QObject>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ClientStatementState : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        // The workspace's active clients by name; a refused or failed read shows none.
        std::function<QCoro::Task<Reply<QList<Client>>>()> clients;
        ClientStatementPages::PageSource pages;
        // The store's, for the sources left empty.
        static Sources standard();
    };

    enum class Failure { clientData, data };

    explicit ClientStatementState(Sources sources = Sources::standard(), QObject *parent = nullptr);

    // How rows are written: the locale of the party markers and the undated rows' date.
    void setRowTexts(const QString &localeName, const QString &undated);

    // Loads the client list once and selects initialClientId's client, else the first.
    QCoro::Task<void> loadData(std::optional<QString> initialClientId = std::nullopt);
    // Selects client and reads its rows; the date range stays.
    QCoro::Task<void> loadClientData(Client client);
    // A new scope reloads the selected client; the same scope does nothing.
    void setPeriodScope(AccountingPeriodScope scope);
    void applyDateRange(const QDateTime &start, const QDateTime &end);
    void clearDateRange();
    // Every row of the selected client for the scope, freshly built, without the date range;
    // pendingOnly keeps the pending ones. Throws what the page read threw.
    QCoro::Task<QList<StatementRow>> reloadRows(bool pendingOnly);
    // The client's balance summary a receipt of one statement row prints: the store's own
    // figure, not the statement's range. Throws what the read threw.
    static QCoro::Task<ClientBalanceRow> receiptBalance(QString clientId);

    bool isLoading() const { return m_isLoading; }
    bool isLoadingRows() const { return m_loadingRows; }
    const QList<Client> &clients() const { return m_clients; }
    const std::optional<Client> &selectedClient() const { return m_selected; }
    const QList<StatementRow> &formattedTransactions() const { return m_formatted; }
    const QList<StatementRow> &filteredTransactions() const { return m_filtered; }
    QList<StatementRow> pendingTransactions() const;
    const StatementSummary &transactionSummary() const { return m_summary; }
    const std::optional<QDateTime> &startDate() const { return m_startDate; }
    const std::optional<QDateTime> &endDate() const { return m_endDate; }
    bool hasDateRange() const { return m_startDate || m_endDate; }
    AccountingPeriodScope periodScope() const { return m_scope; }

Q_SIGNALS:
    void changed();
    void failed(ClientStatementState::Failure failure);

private:
    QList<StatementRow> visible(const QList<StatementRow> &rows) const;

    Sources m_sources;
    QString m_localeName = QStringLiteral("fa");
    QString m_undated;
    bool m_isLoading = true;
    bool m_loadingRows = false;
    QList<Client> m_clients;
    std::optional<Client> m_selected;
    QList<StatementRow> m_formatted;
    QList<StatementRow> m_filtered;
    StatementSummary m_summary;
    std::optional<QDateTime> m_startDate;
    std::optional<QDateTime> m_endDate;
    AccountingPeriodScope m_scope = AccountingPeriodScope::current;
    quint64 m_generation = 0;
};
