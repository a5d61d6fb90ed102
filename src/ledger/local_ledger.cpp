// The local-first ledger: reads and writes answered from the offline store, the offline
// permission gate in front of the writes, and the bookkeeping after a write (cache marks, the
// data-changed notice, the sync request). A failure is refused with the store's words and code.
#include "ledger/local_ledger.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "ledger/ledger_fault.h"
#include "ledger/offline_store.h"
#include "ledger/offline_write_exception.h"
#include "ledger/sync_request.h"
#include "ledger/transaction_cache_service.h"
#include "ledger/workspace_data_refresh_notifier.h"
#include "platform/preference_store.h"
#include "utils/accounting_time_service.h"
#include "utils/json_codec.h"
#include "utils/persian_number_utils.h"
#include "utils/service_reply.h"
#include "utils/value_readers.h"

#include <QDebug>

#include <algorithm>

namespace {

// The most rows getTransactions answers at once. Its offset counts rows, not pages.
constexpr int kTransactionPageSize = 500;
// Turns a statement's page number into a row offset. The store is handed only the offset, so this
// must match the number of rows it answers per call, or pages would overlap or leave gaps.
constexpr int kStatementPageSize = 100;

// A failed operation: its text, and its code where it has one. Becomes the refusal of
// whichever reply the operation answers.
struct Refusal
{
    QString message;
    std::optional<QString> code;

    // Lets one failure helper serve replies of every type: co_return storeFailure(error) converts
    // to whatever Reply the method promises.
    template <typename T> operator Reply<T>() const { return Reply<T>::refused(message, code); }
};

LedgerRefusal notAccountantRefusal()
{
    return {QStringLiteral("permission_denied"),
            QStringLiteral("این عملیات فقط برای حساب صراف مجاز است.")};
}

LedgerRefusal profileUnavailableRefusal()
{
    return {QStringLiteral("profile_unavailable"),
            QStringLiteral("اطلاعات دسترسی حساب در این دستگاه موجود نیست.")};
}

// The gate's general answer: for an inactive account, a level that is too low, an action it does
// not know, and a failure while deciding. It shares its code with notAccountantRefusal, so only
// the text tells the two apart.
LedgerRefusal levelRefusal()
{
    return {QStringLiteral("permission_denied"),
            QStringLiteral("سطح دسترسی فعلی شما اجازه این عملیات را نمی\u200Cدهد.")};
}

// A profile field as the gate compares it: text, trimmed, lower case; absent is empty.
QString profileField(const QVariantMap &profile, const QString &key)
{
    // A stored " Full " compares as "full". An absent or null field becomes empty, which matches
    // none of the values the gate accepts.
    const QVariant value = profile.value(key);
    if (ValueReaders::isNull(value))
        return QString();
    return ValueReaders::textForm(value).trimmed().toLower();
}

// Nothing returned means the action is allowed. The checks run from the account's type through the
// stored profile and its status to the access level, and the first that fails gives the refusal.
std::optional<LedgerRefusal> decideDenial(const QString &action)
{
    PreferenceStore &prefs = PreferenceStore::instance();
    if (prefs.string(QStringLiteral("userType")) != QLatin1String("accountant"))
        return notAccountantRefusal();

    const QString stored = prefs.string(QStringLiteral("accountant"));
    // Only a null string counts as no profile here; an empty one goes on to the decoder.
    if (stored.isNull())
        return profileUnavailableRefusal();
    // Broken JSON is a failure while deciding, not a missing profile.
    const QVariant parsed = JsonCodec::decode(stored.toUtf8());
    // JSON that reads well but is no object, such as a list or a number, holds no profile fields.
    if (parsed.typeId() != QMetaType::QVariantMap)
        return profileUnavailableRefusal();
    const QVariantMap profile = parsed.toMap();

    // Status comes before level: an account that is not active is refused even with full access.
    if (profileField(profile, QStringLiteral("status")) != QLatin1String("active"))
        return levelRefusal();
    const QString level = profileField(profile, QStringLiteral("access_level"));
    const bool full = level == QLatin1String("full");
    const bool limited = level == QLatin1String("limited");
    if (action == QLatin1String("create_transaction") ||
        action == QLatin1String("edit_transaction")) {
        // Creating and editing transactions is open to both levels; deleting one, and creating or
        // editing a client, needs full.
        if (full || limited)
            return std::nullopt;
    } else if (action == QLatin1String("delete_transaction") ||
               action == QLatin1String("create_client") ||
               action == QLatin1String("edit_client")) {
        if (full)
            return std::nullopt;
    }
    // An action name that matches neither branch also ends here, even with full access, so a new
    // action stays refused until it is listed above.
    return levelRefusal();
}

// The failure of an operation that met the file underneath (damaged, full disk, read-only,
// moved away or another account's): its code and the catalogue's words.
std::optional<Refusal> fileFault(std::exception_ptr error)
{
    const QString code = LedgerFault::faultCode(error);
    if (code.isEmpty())
        return std::nullopt;
    // The root keeps the default locale on the language the screens show.
    const AppLocalizations l10n = AppLocalizations::forLocale(QLocale());
    // The dereference relies on storageCauseText having words for each fault that faultCode gives
    // a code.
    return Refusal{*LedgerFault::storageCauseText(l10n, error), code};
}

// A store failure of a read: the store's own message, and its code when it has one.
Refusal storeFailure(std::exception_ptr error)
{
    // The file is tested first: a coded store error may wrap a damaged page, and its own message
    // would then hide the fault underneath.
    if (std::optional<Refusal> fault = fileFault(error))
        return *fault;
    try {
        std::rethrow_exception(error);
    } catch (const OfflineWriteException &e) {
        return Refusal{e.message(), e.code()};
    } catch (const std::exception &e) {
        // An exception of another type has words but no code, so the caller can only show the
        // text.
        return Refusal{QString::fromUtf8(e.what()), std::nullopt};
    } catch (...) {
        return Refusal{ServiceReply::friendlyNetworkMessage(QStringLiteral("unknown error")),
                       std::nullopt};
    }
}

// The store's rows as records. Rows come from other devices too; one the record refuses throws
// with the reading's words, so the read is refused rather than pass for the whole without it.
QList<Transaction> transactionsOf(const QList<QVariantMap> &rows)
{
    QList<Transaction> read;
    read.reserve(rows.size());
    for (const QVariantMap &row : rows)
        read.append(Transaction::fromJson(row));
    return read;
}

// Used by the transaction writes, and by updateClient for what its own handler does not take.
// Whatever is no file fault is reworded by friendlyNetworkMessage and loses its code, including
// the code of an OfflineWriteException.
Refusal networkFailure(std::exception_ptr error)
{
    // A store write that met a damaged page or a full disk is no network trouble.
    if (std::optional<Refusal> fault = fileFault(error))
        return *fault;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return Refusal{ServiceReply::friendlyNetworkMessage(QString::fromUtf8(e.what())),
                       std::nullopt};
    } catch (...) {
        return Refusal{ServiceReply::friendlyNetworkMessage(QStringLiteral("unknown error")),
                       std::nullopt};
    }
}

// Used for creating a client, where the caller gets a code with each failure. Damage, a read-only
// file and a moved file are picked out first; everything else, a full disk included, takes the
// message and code that fromCause gives it.
Refusal codedWriteFailure(std::exception_ptr error)
{
    const AppLocalizations l10n = AppLocalizations::forLocale(QLocale());
    if (LedgerFault::isDamage(error))
        return Refusal{l10n.core().databaseDamaged(), LedgerFault::kDatabaseDamaged};
    if (LedgerFault::isReadOnly(error))
        return Refusal{l10n.core().ledgerReadOnly(), LedgerFault::kReadOnly};
    if (LedgerFault::isMoved(error))
        return Refusal{l10n.core().ledgerMoved(), LedgerFault::kMoved};
    const OfflineWriteException coded = OfflineWriteException::fromCause(error);
    return Refusal{coded.message(), coded.code()};
}

// The step is put into the middle of the logged sentence, so it must read as a noun phrase before
// "failed". The error must not be null; the callers pass the exception they are just handling.
void logAfterCommit(const char *step, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning("Ledger write stored, but %s failed: %s", step, e.what());
    } catch (...) {
        qWarning("Ledger write stored, but %s failed", step);
    }
}

// The write is stored: a failure of what follows is logged, never answered, since the
// caller would otherwise record the same write again.
QCoro::Task<void> markTransactionsDirty()
{
    try {
        QCoro::Task<void> mark = TransactionCacheService::markDirty();
        co_await mark;
    } catch (...) {
        logAfterCommit("marking the transaction cache", std::current_exception());
    }
}

// For writes that return the stored row. deleteTransaction has no row to hand over and notifies by
// workspace id instead.
void raiseNotice(const QVariantMap &row)
{
    try {
        WorkspaceDataRefreshNotifier::notifyMutationCommitted(row);
    } catch (...) {
        logAfterCommit("the data-changed notice", std::current_exception());
    }
}

// Not awaited: whoever runs the passes decides when the pass runs.
void requestSyncPass()
{
    try {
        LedgerSyncRequest::request();
    } catch (...) {
        logAfterCommit("the sync request", std::current_exception());
    }
}

// Brings a number to one form before two are compared, so the same number typed with Persian
// digits or with spaces around it does not pass for a change.
QString phoneOf(const QVariant &value)
{
    return PersianNumberUtils::convertToEnglishDigits(ValueReaders::textForm(value)).trimmed();
}

// The flag may arrive as a boolean or as an integer. Of the integers only 1 counts as set, so a 2
// is false like a 0.
bool generatedFlag(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return ValueReaders::isInteger(value) && value.toLongLong() == 1;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Gate

QCoro::Task<std::optional<LedgerRefusal>> LocalLedger::offlineMutationDenial(QString action)
{
    // The gate fails closed: whatever is thrown while deciding, for instance by a broken stored
    // profile, becomes a refusal and never reaches the write that asked.
    std::optional<LedgerRefusal> denial;
    try {
        denial = decideDenial(action);
    } catch (...) {
        denial = levelRefusal();
    }
    co_return denial;
}

// ---------------------------------------------------------------------------------------
// Reads

QCoro::Task<Reply<QList<Client>>> LocalLedger::getClients()
{
    // The pattern of the reads that answer a Reply: load and convert inside the try, keep the
    // exception, and translate it after the handler. Conversion belongs inside, so a row that
    // throws while being read refuses the whole list instead of leaving the method as an
    // exception.
    std::exception_ptr error;
    try {
        QCoro::Task<QList<QVariantMap>> load = OfflineStore::clients();
        const QList<QVariantMap> rows = co_await load;
        QList<Client> clients;
        clients.reserve(rows.size());
        for (const QVariantMap &row : rows)
            clients.append(Client::fromJson(row));
        co_return Reply<QList<Client>>::agreed(std::move(clients));
    } catch (...) {
        error = std::current_exception();
    }
    co_return storeFailure(error);
}

QCoro::Task<Reply<int>> LocalLedger::getClientCount()
{
    std::exception_ptr error;
    try {
        // Counted in the database: the dashboard asks on every reload, and the rows themselves
        // are not needed.
        QCoro::Task<int> counting = OfflineStore::activeClientCount();
        co_return Reply<int>::agreed(co_await counting);
    } catch (...) {
        error = std::current_exception();
    }
    co_return storeFailure(error);
}

// Filters first and cuts the page afterwards, so with createdTodayKabul the offset counts today's
// rows only and not those of the whole ledger.
QCoro::Task<Reply<QList<Transaction>>> LocalLedger::getTransactions(int offset,
                                                                    bool createdTodayKabul)
{
    std::exception_ptr error;
    try {
        QCoro::Task<QList<QVariantMap>> load = OfflineStore::transactions();
        QList<QVariantMap> rows = co_await load;
        if (createdTodayKabul) {
            // The day the row was recorded, not the transaction's own date.
            rows.removeIf([](const QVariantMap &row) {
                return !AccountingTimeService::isCreatedOnKabulDay(
                    row.value(QStringLiteral("created_at")));
            });
        }
        // A negative offset starts at the first row, and one past the end gives an empty page
        // instead of a refusal. With 1200 rows, offset 1000 answers the last 200, and offset 1500
        // is drawn back to 1200 and answers none.
        const qsizetype from = std::clamp<qsizetype>(offset, 0, rows.size());
        // Only the page is read into records: the store answers the whole ledger.
        co_return Reply<QList<Transaction>>::agreed(
            transactionsOf(rows.mid(from, kTransactionPageSize)));
    } catch (...) {
        error = std::current_exception();
    }
    co_return storeFailure(error);
}

// Answers a bare list, not a Reply: a store failure or an unreadable row is thrown to the caller,
// who has to catch it. The count is held between 0 and kRecentTransactions, so asking for more
// gives no more.
QCoro::Task<QList<Transaction>> LocalLedger::getRecentTransactions(int count)
{
    // The newest rows straight from the database: the dashboard must not read the whole ledger.
    QCoro::Task<QList<QVariantMap>> load =
        OfflineStore::transactions(std::clamp(count, 0, kRecentTransactions));
    const QList<QVariantMap> rows = co_await load;
    co_return transactionsOf(rows);
}

QCoro::Task<Reply<AccountantClientDashboard>>
LocalLedger::getClientDashboardForAccountant(QString clientId)
{
    std::exception_ptr error;
    try {
        QCoro::Task<std::optional<QVariantMap>> load = OfflineStore::clientDashboard(clientId);
        const std::optional<QVariantMap> dashboard = co_await load;
        // An unknown client is an answer, not a failure: it is refused with plain words and no
        // code, and does not pass through storeFailure.
        if (!dashboard)
            co_return Reply<AccountantClientDashboard>::refused(QStringLiteral("Client not found"));
        co_return Reply<AccountantClientDashboard>::agreed(
            AccountantClientDashboard::fromStoreMap(*dashboard));
    } catch (...) {
        error = std::current_exception();
    }
    co_return storeFailure(error);
}

QCoro::Task<Reply<QList<ClientTransactionRow>>>
LocalLedger::getClientTransactionsForAccountant(QString clientId, int page,
                                                std::optional<AccountingPeriodScope> periodScope)
{
    std::exception_ptr error;
    try {
        // The client is looked up first because an empty list of rows could not tell an unknown
        // client from one without transactions.
        QCoro::Task<std::optional<QVariantMap>> find = OfflineStore::client(clientId);
        const std::optional<QVariantMap> client = co_await find;
        if (!client)
            co_return Reply<QList<ClientTransactionRow>>::refused(
                QStringLiteral("Client not found"));
        // Pages count from 1: page 1 starts at row 0 and page 3 at row 200. The caller must not
        // pass less, since the result is not clamped here as it is in getTransactions.
        const int offset = (page - 1) * kStatementPageSize;
        QCoro::Task<QList<QVariantMap>> load = OfflineStore::clientTransactions(
            clientId, offset, periodScope.value_or(AccountingPeriodScope::current));
        const QList<QVariantMap> stored = co_await load;
        QList<ClientTransactionRow> rows;
        rows.reserve(stored.size());
        for (const QVariantMap &row : stored)
            rows.append(ClientTransactionRow::fromStoreRow(row));
        co_return Reply<QList<ClientTransactionRow>>::agreed(std::move(rows));
    } catch (...) {
        error = std::current_exception();
    }
    co_return storeFailure(error);
}

QCoro::Task<Reply<QList<ClientBalanceRow>>> LocalLedger::getAllClientsBalances()
{
    std::exception_ptr error;
    try {
        QCoro::Task<QList<ClientBalanceRow>> load = OfflineStore::clientBalances();
        // The store already answers typed rows here, so there is no conversion step as in the
        // other lists.
        QList<ClientBalanceRow> rows = co_await load;
        co_return Reply<QList<ClientBalanceRow>>::agreed(std::move(rows));
    } catch (...) {
        error = std::current_exception();
    }
    co_return storeFailure(error);
}

QCoro::Task<Reply<ReportData>> LocalLedger::getReportsData(std::optional<QString> startDate,
                                                           std::optional<QString> endDate,
                                                           AccountingPeriodScope periodScope,
                                                           std::optional<int> rowLimit)
{
    std::exception_ptr error;
    try {
        // Dates, scope and row limit go to the store as given; nothing is checked or filled in
        // here. A report that throws while being converted is refused like a failed load.
        QCoro::Task<QVariantMap> load =
            OfflineStore::reportData(startDate, endDate, periodScope, rowLimit);
        const QVariantMap report = co_await load;
        co_return Reply<ReportData>::agreed(ReportData::fromApiResponse(report));
    } catch (...) {
        error = std::current_exception();
    }
    co_return storeFailure(error);
}

// ---------------------------------------------------------------------------------------
// Writes

QCoro::Task<Reply<Done>> LocalLedger::deleteTransaction(QString txId)
{
    // Each write asks the gate before it touches the store, so a refused action leaves no trace:
    // no row, no notice, no sync request.
    QCoro::Task<std::optional<LedgerRefusal>> gate =
        offlineMutationDenial(QStringLiteral("delete_transaction"));
    const std::optional<LedgerRefusal> denial = co_await gate;
    if (denial)
        co_return denial->reply<Done>();

    std::exception_ptr error;
    try {
        QCoro::Task<void> write = OfflineStore::voidTransaction(txId);
        co_await write;
    } catch (...) {
        error = std::current_exception();
    }
    // A failed write returns before the bookkeeping. Past this point the change is stored, and
    // nothing below may turn the answer into a refusal.
    if (error)
        co_return networkFailure(error);

    co_await markTransactionsDirty();
    // The void returns no row, so the workspace id is read separately for the notice. If that read
    // fails, only the notice is lost; the sync request below still goes out.
    try {
        QCoro::Task<QString> read = OfflineStore::workspaceId();
        const QString wsId = co_await read;
        WorkspaceDataRefreshNotifier::notifyWorkspaceChanged(wsId);
    } catch (...) {
        logAfterCommit("the data-changed notice", std::current_exception());
    }
    requestSyncPass();
    co_return Reply<Done>::agreed({});
}

QCoro::Task<Reply<CreatedClient>>
LocalLedger::createClient(NewClient client, std::optional<QString> preparedPasswordHash)
{
    QCoro::Task<std::optional<LedgerRefusal>> gate =
        offlineMutationDenial(QStringLiteral("create_client"));
    const std::optional<LedgerRefusal> denial = co_await gate;
    if (denial)
        co_return denial->reply<CreatedClient>();

    // The parameter is the method's own copy. Its digits are converted before toStoreForm, so the
    // stored number is the converted one.
    client.phoneNumber = PersianNumberUtils::convertToEnglishDigits(client.phoneNumber);

    QVariantMap row;
    std::exception_ptr error;
    try {
        QCoro::Task<QVariantMap> write =
            OfflineStore::createClient(client.toStoreForm(), preparedPasswordHash);
        row = co_await write;
    } catch (...) {
        error = std::current_exception();
    }
    // Uses the coded translation, unlike the transaction writes, so the form learns which rule
    // refused the client.
    if (error)
        co_return codedWriteFailure(error);

    // No transaction changed, so the transaction cache is not marked here.
    raiseNotice(row);
    requestSyncPass();
    // The password comes from the caller's argument, not from the stored row.
    CreatedClient created = CreatedClient::read(row, client.password);
    // The client is stored even if its row cannot be read back, so the reply stays an agreed one
    // with no client in it. A refusal would invite a second attempt and with it a second client.
    if (!created.client)
        qWarning("A created client's stored row does not read as a client");
    co_return Reply<CreatedClient>::agreed(std::move(created));
}

// Runs in a fixed order: gate, store, cache mark, notice, sync request, and last the sender's new
// balance. Only the first two can refuse; what fails later is logged and the reply still carries
// the new id.
QCoro::Task<Reply<StoredTransaction>> LocalLedger::createTransaction(TransactionDraft draft)
{
    QCoro::Task<std::optional<LedgerRefusal>> gate =
        offlineMutationDenial(QStringLiteral("create_transaction"));
    const std::optional<LedgerRefusal> denial = co_await gate;
    if (denial)
        co_return denial->reply<StoredTransaction>();

    QVariantMap row;
    std::exception_ptr error;
    try {
        QCoro::Task<QVariantMap> write = OfflineStore::createTransaction(draft.toStoreForm());
        row = co_await write;
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return networkFailure(error);

    // The cache is marked before the notice, so screens reloading on it find it stale.
    co_await markTransactionsDirty();
    raiseNotice(row);
    requestSyncPass();

    StoredTransaction stored{row.value(QStringLiteral("id")).toString(), std::nullopt};
    // A missing or null sender becomes empty text, and the balance is then not asked for.
    const QString senderId = ValueReaders::textOrNothing(row.value(QStringLiteral("sender_id")))
                                 .value_or(QString());
    if (!senderId.isEmpty()) {
        try {
            QCoro::Task<QVariantMap> read = OfflineStore::clientBalanceSummary(senderId);
            // Read after the write, so the summary can take the new transaction into account. If
            // this throws, balanceSummary stays empty and the transaction is still reported as
            // stored.
            stored.balanceSummary = ClientBalanceRow::fromSummary(senderId, co_await read);
        } catch (...) {
            logAfterCommit("reading the sender's balance summary", std::current_exception());
        }
    }
    co_return Reply<StoredTransaction>::agreed(stored);
}

// Follows createTransaction step by step up to the sync request, but reads no balance: the summary
// in the reply is always empty, and a caller that needs the new figure must ask for it.
QCoro::Task<Reply<StoredTransaction>> LocalLedger::updateTransaction(QString txId,
                                                                     TransactionDraft draft)
{
    QCoro::Task<std::optional<LedgerRefusal>> gate =
        offlineMutationDenial(QStringLiteral("edit_transaction"));
    const std::optional<LedgerRefusal> denial = co_await gate;
    if (denial)
        co_return denial->reply<StoredTransaction>();

    QVariantMap row;
    std::exception_ptr error;
    try {
        QCoro::Task<QVariantMap> write = OfflineStore::updateTransaction(txId, draft.toStoreForm());
        row = co_await write;
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return networkFailure(error);

    co_await markTransactionsDirty();
    raiseNotice(row);
    requestSyncPass();
    co_return Reply<StoredTransaction>::agreed({row.value(QStringLiteral("id")).toString(), std::nullopt});
}

// Reads the stored client first, because whether the phone may change depends on its user name,
// and writes only after that check. Any refusal before the write leaves the whole correction
// unstored, the name included, even if only the phone was at fault.
QCoro::Task<Reply<Client>> LocalLedger::updateClient(QString clientId, ClientCorrection correction)
{
    QCoro::Task<std::optional<LedgerRefusal>> gate =
        offlineMutationDenial(QStringLiteral("edit_client"));
    const std::optional<LedgerRefusal> denial = co_await gate;
    if (denial)
        co_return denial->reply<Client>();

    const QString phoneKey = QStringLiteral("phone_number");
    if (correction.phoneNumber)
        correction.phoneNumber =
            PersianNumberUtils::convertToEnglishDigits(*correction.phoneNumber);
    // Taken after the digits are converted, so the check below and the store both see the
    // converted number.
    const QVariantMap copy = correction.toMap();
    const bool hasPhone = correction.phoneNumber.has_value();

    QVariantMap row;
    std::exception_ptr error;
    try {
        QCoro::Task<std::optional<QVariantMap>> find = OfflineStore::client(clientId);
        const std::optional<QVariantMap> current = co_await find;
        if (!current) {
            co_return Reply<Client>::refused(QStringLiteral("مشتری مورد نظر یافت نشد."),
                                             QStringLiteral("client_not_found"));
        }
        // A correction that leaves the phone out skips the check, so a client without a user name
        // can still have its other fields changed.
        if (hasPhone) {
            const QVariant storedValue = current->value(phoneKey);
            const QString stored =
                ValueReaders::isNull(storedValue) ? QString() : phoneOf(storedValue);
            const QVariant newValue = copy.value(phoneKey);
            // A null new number counts as no change and passes the check; the map still goes to
            // the store as it is.
            const QString wanted = ValueReaders::isNull(newValue) ? stored : phoneOf(newValue);
            // Both sides went through phoneOf, so sending back the stored 0700 as ۰۷۰۰ is no
            // change and needs no user name.
            if (wanted != stored) {
                const QVariant userName = current->value(QStringLiteral("username"));
                const bool hasUserName = !ValueReaders::isNull(userName) &&
                                         !ValueReaders::textForm(userName).trimmed().isEmpty();
                // Both conditions must hold for a new number: a user name that is not blank, and
                // the flag that it was generated. A client with a user name but without that flag
                // is refused too.
                if (!hasUserName ||
                    !generatedFlag(current->value(QStringLiteral("username_generated")))) {
                    co_return Reply<Client>::refused(
                        QStringLiteral("شماره تلفن این مشتری پس از دریافت نام کاربری قابل "
                                       "ویرایش است."),
                        QStringLiteral("client_phone_requires_username"));
                }
            }
        }
        QCoro::Task<QVariantMap> write = OfflineStore::updateClient(clientId, copy);
        row = co_await write;
    } catch (...) {
        error = std::current_exception();
    }
    // A coded store error answers with its own message and code before networkFailure can reword
    // it. This also holds when it wraps a file fault: the wrapper's code is the one the caller
    // sees. Everything else falls through the empty handler to networkFailure.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const OfflineWriteException &e) {
            co_return Reply<Client>::refused(e.message(), e.code());
        } catch (...) {
        }
        co_return networkFailure(error);
    }

    // Names show on the dashboard, the lists and the statements: they reload now, not at the
    // next sync.
    raiseNotice(row);
    // Asked for before the row is read back, so a correction whose row does not convert still gets
    // its sync pass.
    requestSyncPass();
    try {
        co_return Reply<Client>::agreed(Client::fromJson(row));
    } catch (const std::exception &e) {
        // Stored all the same: the form stays open with what was typed and may save again.
        qWarning("A corrected client's stored row does not read as a client: %s", e.what());
    }
    // Carries neither text nor code, which sets it apart from the refusals above, where nothing
    // was stored.
    co_return Reply<Client>::refused(std::nullopt);
}
