// The local-first ledger operations of the service facade: reads and writes answered from the
// offline store, never over the network (the server's operations are in net/api_service.h).
// They answer a typed reply and never throw, except getRecentTransactions, whose store errors
// reach the caller. A read whose store fails is refused with the store's own message (and code
// for a coded store error). A write first passes the offline permission gate; once the store
// has committed it is agreed, whatever happens to the cache mark, the data-changed notice or
// the sync request after it (those failures are logged), so a caller never retries a write that
// is already stored.
#pragma once

#include "models/accountant_client_dashboard.h"
#include "models/accounting_period_scope.h"
#include "models/client.h"
#include "models/client_balance_row.h"
#include "models/client_correction.h"
#include "models/client_transaction_row.h"
#include "models/created_client.h"
#include "models/new_client.h"
#include "models/reply.h"
#include "models/report_data.h"
#include "models/stored_transaction.h"
#include "models/transaction_draft.h"

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

// Why the offline gate turned a write away.
struct LedgerRefusal
{
    QString code;
    QString message;

    template <typename T> Reply<T> reply() const { return Reply<T>::refused(message, code); }
    bool operator==(const LedgerRefusal &) const = default;
};

class LocalLedger
{
public:
    LocalLedger() = delete;

    // Nothing when the signed-in accountant may do action ("create_transaction",
    // "edit_transaction", "delete_transaction", "create_client", "edit_client"), else the
    // refusal. Decides from the stored user type and profile alone.
    static QCoro::Task<std::optional<LedgerRefusal>> offlineMutationDenial(QString action);

    // The live active clients by name. A stored row that is no readable client refuses the
    // list rather than hide that client.
    static QCoro::Task<Reply<QList<Client>>> getClients();
    // How many clients getClients lists.
    static QCoro::Task<Reply<int>> getClientCount();
    // At most 500 transactions, newest first, from offset; with createdTodayKabul only rows
    // recorded on the current Kabul day. A stored row its record cannot read refuses the page
    // with the reading's words (the report too; getRecentTransactions throws them).
    static QCoro::Task<Reply<QList<Transaction>>> getTransactions(int offset = 0,
                                                                  bool createdTodayKabul = false);
    // The newest transactions: 10, or fewer when fewer are asked for (the home lists three and
    // reads no more than it lists).
    static constexpr int kRecentTransactions = 10;
    static QCoro::Task<QList<Transaction>> getRecentTransactions(int count = kRecentTransactions);
    // The client's dashboard; "Client not found" for no live active client.
    static QCoro::Task<Reply<AccountantClientDashboard>>
    getClientDashboardForAccountant(QString clientId);
    // Page (from 1) of 100 rows of the client's statement; "Client not found" for no live client.
    static QCoro::Task<Reply<QList<ClientTransactionRow>>>
    getClientTransactionsForAccountant(QString clientId, int page,
                                       std::optional<AccountingPeriodScope> periodScope = {});
    // One balance row per live active client, by name.
    static QCoro::Task<Reply<QList<ClientBalanceRow>>> getAllClientsBalances();
    // The report of the period ("yyyy-MM-dd" bounds, each optional), with at most rowLimit
    // of its newest rows when a limit is given.
    static QCoro::Task<Reply<ReportData>>
    getReportsData(std::optional<QString> startDate, std::optional<QString> endDate,
                   AccountingPeriodScope periodScope = AccountingPeriodScope::current,
                   std::optional<int> rowLimit = std::nullopt);

    // Voids a transaction (and the other leg of a transfer).
    static QCoro::Task<Reply<Done>> deleteTransaction(QString txId);
    // Store failures answer their code and Persian message.
    static QCoro::Task<Reply<CreatedClient>>
    createClient(NewClient client, std::optional<QString> preparedPasswordHash = std::nullopt);
    static QCoro::Task<Reply<StoredTransaction>> createTransaction(TransactionDraft draft);
    // The updated row (no balance summary: an edit prints no receipt).
    static QCoro::Task<Reply<StoredTransaction>> updateTransaction(QString txId,
                                                                   TransactionDraft draft);
    // The corrected client. A phone change needs a user name the workspace generated; coded
    // refusals answer their code. A stored row that no longer reads as a client is refused
    // without a code.
    static QCoro::Task<Reply<Client>> updateClient(QString clientId, ClientCorrection correction);
};
