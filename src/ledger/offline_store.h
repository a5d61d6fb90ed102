// The facade of the local ledger. Every operation first resolves the signed-in accountant's
// workspace (open()) and then touches rows of that workspace only; nothing is cached between
// calls. Writes run as one database transaction that holds the row changes and their outbox
// operation (OutboxRepo over that transaction with the handle's device id):
//
//   const WorkspaceDb h = co_await open();      // (name tasks before awaiting them)
//   auto write = [h, row](Db &t) {
//       t.execute("INSERT INTO client (...) VALUES (...);", {...});
//       ClientAccountPeriodService::ensureClientPeriod(t, id, now, h.wsId);
//       OutboxRepo(t, h.deviceId).enqueue(h.wsId, "client", id, "create", row, 0, 1);
//   };
//   co_await h.database->transaction(std::move(write));
#pragma once

#include "local/local_database.h"
#include "models/accounting_period_scope.h"
#include "models/client_balance_row.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class OfflineStore
{
public:
    // The workspace handle of one operation, made afresh by every open().
    struct WorkspaceDb
    {
        std::shared_ptr<LocalDatabase> database;
        QString wsId;
        QString deviceId;
    };

    // Resolves the workspace: the signed-in identity, the shared database, the device id, then
    // (in a transaction of its own) the workspace row refreshed from the identity when it lacks
    // the identity's name or phone; a row that has them is left as it is, so a read commits
    // nothing. Errors of
    // these steps pass through unchanged (WorkspaceIdentityException, LocalDatabaseOpenException,
    // SecureStorageUnavailable, SqlError). For the facade's own operations.
    static QCoro::Task<WorkspaceDb> open();

    // open() for a write that refreshes the workspace row in its own transaction
    // (refreshWorkspace, before its rows), so that the write commits once instead of twice.
    struct WritableWorkspaceDb : WorkspaceDb
    {
        std::function<void(Db &)> refreshWorkspace;
        // Whether the row already holds what refreshWorkspace would write (reads only).
        std::function<bool(Db &)> workspaceIsCurrent;
    };
    static QCoro::Task<WritableWorkspaceDb> openForWrite();

    // The signed-in accountant's workspace id (refreshes the workspace row like every open).
    static QCoro::Task<QString> workspaceId();

    // --- Transaction writes. Each is one database transaction holding the row or rows, their
    // account-period links, their automatic safe entries and the outbox operation. Their own
    // checks throw std::invalid_argument or std::logic_error with English messages.

    // Records a transaction from the form map of the add-transaction screen; an internal
    // transfer becomes two legs under one transfer group and one "transaction_group" operation.
    // Yields the row with "id" (for a transfer: the sender leg, plus "transactions" with both
    // legs). A "date_time" that is not ISO-8601 throws std::invalid_argument.
    static QCoro::Task<QVariantMap> createTransaction(QVariantMap form);
    // Runs on the database thread; opens its own transaction (a savepoint inside another).
    static QVariantMap createTransactionInDatabase(Db &db, const QString &deviceId,
                                                   const QVariantMap &form, const QString &wsId);
    // Edits one live row ("Transaction not found" otherwise). The date is stored as a UTC stamp
    // like a new row's, and the row's period links follow its current sender and receiver.
    static QCoro::Task<QVariantMap> updateTransaction(QString txId, QVariantMap form);
    static QVariantMap updateTransactionInDatabase(Db &db, const QString &deviceId,
                                                   const QString &txId, const QVariantMap &form,
                                                   const QString &wsId);
    // Voids one live row; a leg of an internal transfer takes its other leg with it, each with
    // its own "void" operation, so a transfer is never half live.
    static QCoro::Task<void> voidTransaction(QString txId);
    static void voidTransactionInDatabase(Db &db, const QString &deviceId, const QString &txId,
                                          const QString &wsId);

    // --- Reads and balances, from the local database alone.

    // Live active clients ordered by name, each with "id".
    static QCoro::Task<QList<QVariantMap>> clients();
    // How many clients clients() lists, counted in the database.
    static QCoro::Task<int> activeClientCount();
    // The live client (closed and archived ones too) with "id", or nothing.
    static QCoro::Task<std::optional<QVariantMap>> client(QString clientId);
    // Live transactions linked to an active period, newest date first, with the parties' names;
    // the first limit rows only when limit is not negative.
    static QCoro::Task<QList<QVariantMap>> transactions(int limit = -1);
    static QList<QVariantMap> transactionsInDatabase(Db &db, const QString &wsId, int limit = -1);
    // One page of 100 rows of a client's statement from offset.
    static QCoro::Task<QList<QVariantMap>>
    clientTransactions(QString clientId, int offset,
                       AccountingPeriodScope scope = AccountingPeriodScope::current);
    // pageSize 1 to 500 and offset 0 or more, else std::invalid_argument.
    static QList<QVariantMap> clientTransactionsInDatabase(const QString &clientId, Db &db,
                                                           int pageSize, int offset,
                                                           AccountingPeriodScope scope,
                                                           const QString &wsId);
    // One row per live active client with the seven net balances, ordered by name.
    static QCoro::Task<QList<ClientBalanceRow>> clientBalances();
    static QList<ClientBalanceRow> clientBalancesInDatabase(Db &db, const QString &wsId);
    // The balance list's statements (active periods, kept totals, clients), each with the
    // named parameter :ws, so a test can ask the engine how it reads them.
    static QStringList balanceListStatements();
    // The 14 deposit and withdrawal totals and the seven nets of one client, as reals.
    static QCoro::Task<QVariantMap> clientBalanceSummary(QString clientId);
    static QVariantMap clientBalanceSummaryInDatabase(const QString &clientId, Db &db,
                                                      const QString &wsId);
    // "summary" and "recent_transactions" of a live active client, or nothing.
    static QCoro::Task<std::optional<QVariantMap>> clientDashboard(QString clientId);

    // --- Client writes.

    // Creates a client with its sign-in user name, first account period and opening balances.
    // preparedPasswordHash: a verifier computed ahead, used instead of hashing the password.
    // Every failure is an OfflineWriteException.
    static QCoro::Task<QVariantMap>
    createClient(QVariantMap form, std::optional<QString> preparedPasswordHash = std::nullopt);
    // Changes name, father's name, national id, phone and address of a live client.
    static QCoro::Task<QVariantMap> updateClient(QString clientId, QVariantMap values);
    // Clients whose creation the server refused for an already registered phone number.
    static QCoro::Task<QSet<QString>> clientPhoneCollisionCreateIds();
    // Removes such a client for good, with its periods and outbox operations; refused while it
    // has transactions or the server acknowledged any of its operations.
    static QCoro::Task<void> discardClientPhoneCollision(QString clientId);
    static void discardClientPhoneCollisionInDatabase(const QString &clientId, Db &db,
                                                      const QString &wsId);
    // "VM00" + last two digits of each phone + day, hour and minute of Kabul time; throws the
    // "offline_client_validation" error when a phone has fewer than two digits.
    static QString clientUsernameBase(const QString &workspacePhone, const QString &clientPhone,
                                      const QDateTime &createdAt);

    // --- Safe (cash box) operations (offline_store_safe.cpp). Their own checks throw
    // std::invalid_argument or std::logic_error with English messages; nothing is written then.

    // Balances, today's confirmed cash in and out (Kabul day of recording), pending count,
    // currencies with an opening, opening conflicts and the newest 100 entries.
    static QCoro::Task<QVariantMap> safeDashboard();
    static QVariantMap safeDashboardInDatabase(Db &db, const QString &wsId);
    // A new "Opening", "ManualAdd", "ManualRemove" or "Correction" entry; yields the row.
    static QCoro::Task<QVariantMap> createSafeEntry(double amount, QString currency,
                                                    QString direction, QString kind,
                                                    std::optional<QString> note, QString status);
    // One confirmed "Opening" entry per (currency, amount), all checked first and written in one
    // database transaction: either every opening is stored or none is. Yields the rows.
    static QCoro::Task<QList<QVariantMap>>
    createSafeOpenings(QList<std::pair<QString, double>> openings);
    // A confirmed correction entry that brings the currency's balance to target.
    static QCoro::Task<QVariantMap> correctSafeBalance(QString currency,
                                                       std::optional<QString> note, double target);
    // action "update" (with status), "void" or "restore" on a manual entry; its own
    // transaction (a savepoint inside another). Yields the changed entry.
    static QVariantMap mutateManualSafeEntryInDatabase(const QString &action, Db &db,
                                                       const QString &deviceId,
                                                       const QString &entryId, const QString &wsId,
                                                       const std::optional<QString> &status = {});
    static QCoro::Task<QVariantMap> setManualSafeEntryStatus(QString entryId);
    static QCoro::Task<QVariantMap> voidManualSafeEntry(QString entryId);
    static QCoro::Task<QVariantMap> restoreManualSafeEntry(QString entryId);

    // --- Dashboard and report figures (offline_store_reports.cpp).

    // "confirmed_today" (recorded today, Kabul time) and "pending_transactions" (any date).
    static QCoro::Task<QVariantMap> dashboardActivitySummary();
    static QVariantMap dashboardActivitySummaryInDatabase(Db &db, const QString &wsId);
    // Totals per currency, commission and counts of the live rows dated (Kabul date) between
    // the optional "yyyy-MM-dd" bounds in the scope, and the rows themselves, newest first.
    // With rowLimit only the newest rowLimit rows come ("transactions_complete" says whether
    // they are all); the totals always count every row. Bad dates throw std::invalid_argument.
    static QCoro::Task<QVariantMap>
    reportData(std::optional<QString> startDate, std::optional<QString> endDate,
               AccountingPeriodScope scope = AccountingPeriodScope::current,
               std::optional<int> rowLimit = std::nullopt);
    static QVariantMap reportDataInDatabase(Db &db, const std::optional<QString> &endDate,
                                            AccountingPeriodScope scope,
                                            const std::optional<QString> &startDate,
                                            const QString &wsId,
                                            std::optional<int> rowLimit = std::nullopt);
};
