// Transaction writes of the offline store. A write commits the row (or both legs of an internal
// transfer), the rows' account-period links, their automatic safe entries and the outbox
// operation together, or nothing at all.
#include "ledger/offline_store.h"

#include "models/ledger_amount.h"

#include "ledger/client_account_period_service.h"
#include "ledger/offline_store_rows.h"
#include "ledger/safe_ledger_service.h"
#include "local/repos/outbox_repo.h"
#include "utils/iso_date_time.h"
#include "utils/pending_transaction_note_service.h"
#include "utils/uuid.h"
#include "utils/value_readers.h"

#include <QSet>

#include <stdexcept>

using OfflineStoreRows::textOr;

namespace {

// TRANSACTION is an SQL keyword, so the handwritten queries below put this name in double quotes;
// the constant holds it without them.
const QString kTransactionTable = QStringLiteral("transaction");
// Selects the two-leg path in createTransactionInDatabase. The comparison is exact, so any other
// route text writes a single row.
const QString kInternalTransfer = QStringLiteral("InternalTransfer");

// The form's date-time as a UTC stamp; a text without zone is the device's local time.
QString utcDateStamp(const QString &text)
{
    // A text that cannot be parsed throws instead of falling back to the current time. Create
    // calls this before its write starts, update calls it inside the write, where the exception
    // undoes the whole update.
    const std::optional<QDateTime> parsed = IsoDateTime::parse(text);
    if (!parsed)
        throw std::invalid_argument(("Invalid date format: " + text).toStdString());
    return IsoDateTime::toUtcStamp(*parsed);
}

// No note becomes an invalid QVariant, the same value the store uses for its other null columns. A
// note that is present but empty stays an empty string.
QVariant noteValue(const std::optional<QString> &note)
{
    return note ? QVariant(*note) : QVariant();
}

// QVariantMap::value returns an invalid QVariant for a missing key, so a key the form left out is
// tested in the same way as one it set to QVariant().
bool isNullValue(const QVariantMap &map, const QString &key)
{
    return ValueReaders::isNull(map.value(key));
}

// Matches on id and workspace together, so a row of another workspace counts as not found. voidRow
// sets deleted_at, so a voided row is not found either, and a later update or second void of it
// throws.
std::optional<QVariantMap> liveTransaction(Db &t, const QString &txId, const QString &wsId)
{
    return t.queryOne(QStringLiteral("SELECT * FROM \"transaction\" WHERE tx_id = ? AND ws_id = ? "
                                     "AND deleted_at IS NULL LIMIT 1;"),
                      QVariantList{txId, wsId});
}

// Drops the links that the row's current parties no longer call for (a changed sender or
// receiver), then adds the ones a new row would get. Links that still apply keep their period,
// so editing a row of an archived period does not move it into the current one.
void relinkTransaction(Db &t, const QVariantMap &row, const QString &wsId)
{
    const QString txId = textOr(row, QStringLiteral("tx_id"));
    const QString sender = textOr(row, QStringLiteral("sender_id"));
    const QString receiver = textOr(row, QStringLiteral("receiver_id"));
    const bool inGroup = !textOr(row, QStringLiteral("transfer_group_id")).trimmed().isEmpty();

    // Each wanted link is one string, client id, newline, role. With sender A and receiver B
    // outside a group the set is "A\nPrimary" and "B\nCounterparty". If the receiver is then
    // changed to C, B's link is deleted, A's is left alone and C's is added at the end.
    QSet<QString> wanted;
    if (!sender.isEmpty())
        wanted.insert(sender + QStringLiteral("\nPrimary"));
    // A leg of an internal transfer asks for its sender only, because the other client is the
    // sender of the other leg and gets a Primary link there. When sender and receiver are the same
    // client, the Primary link alone is wanted.
    if (!receiver.isEmpty() && receiver != sender && !inGroup)
        wanted.insert(receiver + QStringLiteral("\nCounterparty"));

    const QList<QVariantMap> links = t.query(
        QStringLiteral("SELECT association_id, client_id, role FROM transaction_client_period "
                       "WHERE ws_id = ? AND tx_id = ?;"),
        QVariantList{wsId, txId});
    for (const QVariantMap &link : links) {
        // Must be built exactly like the entries of the wanted set. A different separator or role
        // text would match nothing and delete every link of the row, along with the period it
        // holds.
        const QString key = link.value(QStringLiteral("client_id")).toString() + QLatin1Char('\n') +
                            link.value(QStringLiteral("role")).toString();
        if (!wanted.contains(key))
            t.execute(QStringLiteral("DELETE FROM transaction_client_period "
                                     "WHERE association_id = ? AND ws_id = ?;"),
                      QVariantList{link.value(QStringLiteral("association_id")), wsId});
    }
    // Runs after the deletions and with the same call that create uses, so both paths share one
    // rule for which links a row gets.
    ClientAccountPeriodService::associateTransaction(t, row, wsId);
}

// Amounts beyond what the ledger keeps exactly are refused here too, whoever writes: the
// forms refuse them first with their own message.
void assertAmountsWithinLimit(const QVariantMap &values)
{
    // Absent and null amounts are skipped, so a form may send only the amounts it changes. The
    // check reads the raw form, and both callers run it before their transaction opens.
    for (const char *key : {"sender_amount", "receiver_amount", "commission_amount"}) {
        const QVariant value = values.value(QLatin1String(key));
        if (ValueReaders::isNull(value))
            continue;
        bool ok = false;
        const double amount = value.toDouble(&ok);
        if (ok && !LedgerAmount::withinLimit(amount))
            throw std::invalid_argument("Amount beyond what the ledger keeps exactly.");
    }
}

// Voiding is a soft delete: the row stays in the table and gets its stamps and a new revision. The
// row is taken by value, so the caller's copy keeps the stored state. Call it inside an open
// transaction, since the update, the safe entries and the outbox entry belong together.
void voidRow(Db &t, OutboxRepo &outbox, QVariantMap row, const QString &now, const QString &wsId)
{
    // Read before rev is overwritten, because the outbox entry needs both numbers. A row stored at
    // revision 4 is written as 5 and queued with 4 and 5.
    const qlonglong storedRev = OfflineStoreRows::revisionOf(row);
    row.insert(QStringLiteral("rev"), storedRev + 1);
    row.insert(QStringLiteral("voided_at"), now);
    row.insert(QStringLiteral("deleted_at"), now);
    row.insert(QStringLiteral("updated_at"), now);
    OfflineStoreRows::updateWhereKeyAndWorkspace(
        t, kTransactionTable, OfflineStoreRows::transactionColumns(), row, QStringLiteral("tx_id"));
    // Receives the row with voided_at and deleted_at already set, so the safe entries are
    // reconciled against the voided state and not the live one.
    SafeLedgerService::reconcileTransaction(t, row, wsId);
    outbox.enqueue(wsId, QStringLiteral("transaction"), textOr(row, QStringLiteral("tx_id")),
                   QStringLiteral("void"), row, storedRev, storedRev + 1);
}

} // namespace

// Fills in the defaults and builds the row first, then writes it in one transaction. Every route
// but the internal transfer stores that row as it is; the internal transfer uses it as the
// template for both legs. The result is the stored row with its id, and for a transfer the sender
// leg plus a list of both legs.
QVariantMap OfflineStore::createTransactionInDatabase(Db &db, const QString &deviceId,
                                                      const QVariantMap &form, const QString &wsId)
{
    // One stamp serves created_at, updated_at and a missing date_time, so a new row never shows
    // small differences between them, and both legs of a transfer carry the same times.
    const QString now = IsoDateTime::nowStamp();
    const QString route = textOr(form, QStringLiteral("money_route"), QStringLiteral("Safe"));
    // Identifies the single row, or the sender leg of an internal transfer. The receiver leg gets
    // an id of its own below.
    const QString idA = Uuid::v7();
    const QString dateTime = isNullValue(form, QStringLiteral("date_time"))
                                 ? now
                                 : utcDateStamp(textOr(form, QStringLiteral("date_time")));
    const QString status = textOr(form, QStringLiteral("status"), QStringLiteral("Pending"));
    const QString locale = textOr(form, QStringLiteral("locale_name"), QStringLiteral("fa"));
    const QString formNote = textOr(form, QStringLiteral("note"));
    // This note is for the single-row routes. The transfer branch builds its own from the trimmed
    // client names and replaces it in both legs.
    const std::optional<QString> note = PendingTransactionNoteService::forTransaction(
        locale, route, textOr(form, QStringLiteral("receiver_name")),
        textOr(form, QStringLiteral("sender_name")), status, formNote);

    QVariantMap row;
    row.insert(QStringLiteral("tx_id"), idA);
    row.insert(QStringLiteral("ws_id"), wsId);
    row.insert(QStringLiteral("date_time"), dateTime);
    // Copied unchanged. A key missing from the form yields an invalid QVariant, so its column is
    // still present in the row, as null.
    for (const char *key :
         {"type", "sender_id", "receiver_id", "custom_receiver_name", "sender_amount",
          "sender_currency", "receiver_amount", "receiver_currency", "receiver_phone_number"})
        row.insert(QLatin1String(key), form.value(QLatin1String(key)));
    row.insert(QStringLiteral("receiver_type"), isNullValue(form, QStringLiteral("receiver_type"))
                                                    ? QVariant(QStringLiteral("Unspecified"))
                                                    : form.value(QStringLiteral("receiver_type")));
    row.insert(QStringLiteral("commission_amount"),
               isNullValue(form, QStringLiteral("commission_amount"))
                   ? QVariant(0.0)
                   : form.value(QStringLiteral("commission_amount")));
    row.insert(QStringLiteral("note"), noteValue(note));
    row.insert(QStringLiteral("status"), status);
    // Derived from the status and not read from the form, so the two cannot disagree: "Confirmed"
    // gives 1, while "Pending" or any other text gives 0.
    row.insert(QStringLiteral("is_confirmed"), status == QLatin1String("Confirmed") ? 1 : 0);
    row.insert(QStringLiteral("corrects_tx_id"), QVariant());
    row.insert(QStringLiteral("voided_at"), QVariant());
    // A new row starts at revision 1. Its outbox entry is queued with 0 and 1, where 0 means that
    // no earlier revision exists.
    row.insert(QStringLiteral("rev"), 1);
    row.insert(QStringLiteral("created_at"), now);
    row.insert(QStringLiteral("updated_at"), now);
    row.insert(QStringLiteral("deleted_at"), QVariant());
    row.insert(QStringLiteral("money_route"), route);
    row.insert(QStringLiteral("transfer_group_id"), QVariant());
    row.insert(QStringLiteral("transfer_leg"), QVariant());

    // Checking the form covers the receiver leg too, since that leg takes its amounts from the
    // same form fields.
    assertAmountsWithinLimit(form);
    // The captures are references to locals of this function. That holds because db.transaction
    // runs the lambda and hands back its result before the function returns.
    auto write = [&](Db &t) -> QVariantMap {
        OutboxRepo outbox(t, deviceId);
        const QStringList &columns = OfflineStoreRows::transactionColumns();
        if (route != kInternalTransfer) {
            // The row goes in before its links, which refer to it by tx_id.
            OfflineStoreRows::insert(t, kTransactionTable, columns, row);
            ClientAccountPeriodService::associateTransaction(t, row, wsId);
            SafeLedgerService::reconcileTransaction(t, row, wsId);
            outbox.enqueue(wsId, QStringLiteral("transaction"), idA, QStringLiteral("create"), row,
                           0, 1);
            return OfflineStoreRows::withId(row, idA);
        }

        const QString senderId = textOr(form, QStringLiteral("sender_id"));
        const QString receiverId = textOr(form, QStringLiteral("receiver_id"));
        // The checks on clients and names come before the first insert of this branch. A transfer
        // to the same client would make both legs belong to one account.
        if (receiverId.isEmpty() || receiverId == senderId)
            throw std::invalid_argument(
                "Internal transfer requires two different workspace clients.");
        // Ties the two legs together in the table and is also the entity id of their shared outbox
        // entry. Voiding one leg finds the other through it.
        const QString groupId = Uuid::v7();
        const QString idC = Uuid::v7();
        const QString senderName = textOr(form, QStringLiteral("sender_name")).trimmed();
        const QString receiverName = textOr(form, QStringLiteral("receiver_name")).trimmed();
        if (senderName.isEmpty() || receiverName.isEmpty())
            throw std::invalid_argument("Internal transfer client names are required.");
        // The user's note stays under the automatic transfer line, as on other routes.
        const QVariant transferNote = noteValue(PendingTransactionNoteService::forTransaction(
            locale, kInternalTransfer, receiverName, senderName, status, formNote));

        // The sender leg keeps idA, the form's amounts and currencies, and the commission from the
        // template row.
        QVariantMap senderLeg = row;
        senderLeg.insert(QStringLiteral("type"), QStringLiteral("Withdrawal"));
        senderLeg.insert(QStringLiteral("sender_id"), senderId);
        senderLeg.insert(QStringLiteral("receiver_id"), receiverId);
        senderLeg.insert(QStringLiteral("custom_receiver_name"), receiverName);
        senderLeg.insert(QStringLiteral("note"), transferNote);
        senderLeg.insert(QStringLiteral("money_route"), kInternalTransfer);
        senderLeg.insert(QStringLiteral("transfer_group_id"), groupId);
        senderLeg.insert(QStringLiteral("transfer_leg"), QStringLiteral("Sender"));

        // Starts as a copy of the sender leg, so group, route, note, status and times match. What
        // follows changes only what differs: id, type, swapped parties, amounts, commission and
        // leg name.
        QVariantMap receiverLeg = senderLeg;
        receiverLeg.insert(QStringLiteral("tx_id"), idC);
        receiverLeg.insert(QStringLiteral("type"), QStringLiteral("Deposit"));
        receiverLeg.insert(QStringLiteral("sender_id"), receiverId);
        receiverLeg.insert(QStringLiteral("receiver_id"), senderId);
        receiverLeg.insert(QStringLiteral("custom_receiver_name"), senderName);
        // Each leg keeps its own client's value in the sender columns. If the form has 100 USD
        // sent and 90 EUR received, this leg stores 90 EUR; with both receiver fields null it
        // stores 100 USD. Amount and currency fall back separately, so a form with only a receiver
        // amount keeps the sender's currency.
        receiverLeg.insert(QStringLiteral("sender_amount"),
                           isNullValue(form, QStringLiteral("receiver_amount"))
                               ? form.value(QStringLiteral("sender_amount"))
                               : form.value(QStringLiteral("receiver_amount")));
        receiverLeg.insert(QStringLiteral("sender_currency"),
                           isNullValue(form, QStringLiteral("receiver_currency"))
                               ? form.value(QStringLiteral("sender_currency"))
                               : form.value(QStringLiteral("receiver_currency")));
        // The received value has moved to the sender columns of this leg, so the copies inherited
        // from the sender leg are cleared.
        receiverLeg.insert(QStringLiteral("receiver_amount"), QVariant());
        receiverLeg.insert(QStringLiteral("receiver_currency"), QVariant());
        // The commission stays on the sender leg alone. Leaving the inherited value here would
        // record it twice for one transfer.
        receiverLeg.insert(QStringLiteral("commission_amount"), 0.0);
        receiverLeg.insert(QStringLiteral("transfer_leg"), QStringLiteral("Receiver"));

        OfflineStoreRows::insert(t, kTransactionTable, columns, senderLeg);
        OfflineStoreRows::insert(t, kTransactionTable, columns, receiverLeg);
        ClientAccountPeriodService::associateTransaction(t, senderLeg, wsId);
        ClientAccountPeriodService::associateTransaction(t, receiverLeg, wsId);
        SafeLedgerService::reconcileTransaction(t, senderLeg, wsId);
        SafeLedgerService::reconcileTransaction(t, receiverLeg, wsId);

        // Both legs travel in one outbox operation under the group id, so the creation of a
        // transfer is queued as a unit and not as two separate rows.
        QVariantMap payload;
        payload.insert(QStringLiteral("transfer_group_id"), groupId);
        payload.insert(QStringLiteral("ws_id"), wsId);
        payload.insert(QStringLiteral("transactions"), QVariantList{senderLeg, receiverLeg});
        payload.insert(QStringLiteral("rev"), 1);
        payload.insert(QStringLiteral("created_at"), now);
        payload.insert(QStringLiteral("updated_at"), now);
        outbox.enqueue(wsId, QStringLiteral("transaction_group"), groupId, QStringLiteral("create"),
                       payload, 0, 1);

        // Counts inside the same transaction, so it sees the two rows just inserted. Any other
        // count throws, and the legs, links, safe entries and outbox entry are all undone.
        const qlonglong legs =
            t.scalar(QStringLiteral("SELECT COUNT(*) FROM \"transaction\" WHERE ws_id = ? AND "
                                    "transfer_group_id = ? AND deleted_at IS NULL;"),
                     QVariantList{wsId, groupId})
                .toLongLong();
        if (legs != 2)
            throw std::logic_error("Internal transfer must create exactly two transaction legs.");

        QVariantMap result = OfflineStoreRows::withId(senderLeg, idA);
        result.insert(QStringLiteral("transactions"), QVariantList{senderLeg, receiverLeg});
        return result;
    };
    return db.transaction(write);
}

// Lays the form over the stored row and writes the whole row back, then brings links, safe entries
// and outbox in line with the merged result. The returned map is that merged row, not just the
// changed columns.
QVariantMap OfflineStore::updateTransactionInDatabase(Db &db, const QString &deviceId,
                                                      const QString &txId, const QVariantMap &form,
                                                      const QString &wsId)
{
    // A form may change every column but the row's identity, its derived confirmation flag
    // and the bookkeeping the store keeps itself.
    static const QStringList allowed = [] {
        // Built once, on the first call, by removing names from the full column list. A column
        // added to transactionColumns() therefore becomes editable by forms unless it is also
        // named here.
        QStringList columns = OfflineStoreRows::transactionColumns();
        for (const char *fixed : {"tx_id", "ws_id", "is_confirmed", "voided_at", "rev",
                                  "created_at", "updated_at", "deleted_at"})
            columns.removeOne(QLatin1String(fixed));
        return columns;
    }();
    const QString locale = textOr(form, QStringLiteral("locale_name"), QStringLiteral("fa"));
    assertAmountsWithinLimit(form);

    auto write = [&](Db &t) -> QVariantMap {
        // Read inside the transaction that writes, so the revision and the untouched columns come
        // from the state being replaced.
        const std::optional<QVariantMap> stored = liveTransaction(t, txId, wsId);
        if (!stored)
            throw std::logic_error("Transaction not found");
        const QString now = IsoDateTime::nowStamp();
        QVariantMap row = *stored;
        for (const QString &key : allowed) {
            // Presence of the key decides, not its value: a key set to null clears the column,
            // while a missing key leaves the stored value.
            if (form.contains(key))
                row.insert(key, form.value(key));
        }
        // Stored dates are UTC stamps, whatever the screen sends; a form without a date keeps
        // the stored one (the column allows no empty date).
        if (!isNullValue(form, QStringLiteral("date_time")))
            row.insert(QStringLiteral("date_time"),
                       utcDateStamp(textOr(form, QStringLiteral("date_time"))));
        else
            row.insert(QStringLiteral("date_time"), stored->value(QStringLiteral("date_time")));

        // Taken from the stored row, never from the form. A row at revision 3 is written as 4 and
        // queued with 3 and 4.
        const qlonglong storedRev = OfflineStoreRows::revisionOf(*stored);
        row.insert(QStringLiteral("tx_id"), stored->value(QStringLiteral("tx_id")));
        row.insert(QStringLiteral("ws_id"), stored->value(QStringLiteral("ws_id")));
        row.insert(QStringLiteral("rev"), storedRev + 1);
        row.insert(QStringLiteral("updated_at"), now);
        // Uses the merged row, so a form that sends no status keeps a flag that fits the stored
        // one.
        const QString status = textOr(row, QStringLiteral("status"));
        row.insert(QStringLiteral("is_confirmed"), status == QLatin1String("Confirmed") ? 1 : 0);
        // Runs after the merge so that it works with the new status even when the form changes
        // only that and leaves the note out.
        row.insert(QStringLiteral("note"),
                   noteValue(PendingTransactionNoteService::normalize(
                       locale, textOr(row, QStringLiteral("note")),
                       textOr(row, QStringLiteral("status"), QStringLiteral("Pending")))));

        OfflineStoreRows::updateWhereKeyAndWorkspace(t, kTransactionTable,
                                                     OfflineStoreRows::transactionColumns(), row,
                                                     QStringLiteral("tx_id"));
        // Needs the merged parties and group id, so it must come after the form has been laid over
        // the stored row.
        relinkTransaction(t, row, wsId);
        SafeLedgerService::reconcileTransaction(t, row, wsId);
        OutboxRepo outbox(t, deviceId);
        const QString id = textOr(row, QStringLiteral("tx_id"));
        outbox.enqueue(wsId, QStringLiteral("transaction"), id, QStringLiteral("update"), row,
                       storedRev, storedRev + 1);
        return OfflineStoreRows::withId(row, id);
    };
    return db.transaction(write);
}

// Voids the named row, then any live row that shares its transfer group, in one transaction.
// Unlike creation, which queues one group operation, each leg here gets its own void entry with
// its own revision numbers.
void OfflineStore::voidTransactionInDatabase(Db &db, const QString &deviceId, const QString &txId,
                                             const QString &wsId)
{
    auto write = [&](Db &t) {
        const std::optional<QVariantMap> stored = liveTransaction(t, txId, wsId);
        if (!stored)
            throw std::logic_error("Transaction not found");
        const QString now = IsoDateTime::nowStamp();
        OutboxRepo outbox(t, deviceId);
        voidRow(t, outbox, *stored, now, wsId);

        // The other leg of an internal transfer goes with it: a transfer is never half live.
        const QVariant groupId = stored->value(QStringLiteral("transfer_group_id"));
        // A row outside a transfer ends here. This is a normal return from the lambda, so the void
        // above is still committed.
        if (textOr(*stored, QStringLiteral("transfer_group_id")).trimmed().isEmpty())
            return;
        // The named leg is excluded by id, and the live filter skips a leg voided before, so no
        // leg has its revision raised twice.
        const QList<QVariantMap> others =
            t.query(QStringLiteral(
                        "SELECT * FROM \"transaction\" WHERE ws_id = ? AND transfer_group_id = ? "
                        "AND tx_id <> ? AND deleted_at IS NULL ORDER BY rowid;"),
                    QVariantList{wsId, groupId, txId});
        for (const QVariantMap &leg : others)
            voidRow(t, outbox, leg, now, wsId);
    };
    db.transaction(write);
}

// Tasks and jobs are named before they are awaited (GCC 12 and capturing temporaries).
QCoro::Task<QVariantMap> OfflineStore::createTransaction(QVariantMap form)
{
    QCoro::Task<WritableWorkspaceDb> opening = openForWrite();
    const WritableWorkspaceDb handle = co_await opening;
    // The job holds its own copies of everything it uses and refers to neither the handle nor the
    // coroutine's parameters.
    auto job = [deviceId = handle.deviceId, form = std::move(form), wsId = handle.wsId,
                refresh = handle.refreshWorkspace](Db &db) {
        auto write = [&](Db &t) {
            // The workspace refresh runs first and in the same outer transaction as the write, so
            // a failed write takes the refresh back too. The database function opens its own
            // transaction inside this one.
            refresh(t);
            return createTransactionInDatabase(t, deviceId, form, wsId);
        };
        return db.transaction(write);
    };
    QCoro::Task<QVariantMap> writing = handle.database->withDb(std::move(job));
    co_return co_await writing;
}

QCoro::Task<QVariantMap> OfflineStore::updateTransaction(QString txId, QVariantMap form)
{
    QCoro::Task<WritableWorkspaceDb> opening = openForWrite();
    const WritableWorkspaceDb handle = co_await opening;
    // Same pattern as createTransaction: owned captures, then refresh and update in one outer
    // transaction. A "Transaction not found" thrown inside therefore also undoes the refresh.
    auto job = [deviceId = handle.deviceId, txId = std::move(txId), form = std::move(form),
                wsId = handle.wsId, refresh = handle.refreshWorkspace](Db &db) {
        auto write = [&](Db &t) {
            refresh(t);
            return updateTransactionInDatabase(t, deviceId, txId, form, wsId);
        };
        return db.transaction(write);
    };
    QCoro::Task<QVariantMap> writing = handle.database->withDb(std::move(job));
    co_return co_await writing;
}

QCoro::Task<void> OfflineStore::voidTransaction(QString txId)
{
    QCoro::Task<WritableWorkspaceDb> opening = openForWrite();
    const WritableWorkspaceDb handle = co_await opening;
    auto job = [deviceId = handle.deviceId, txId = std::move(txId), wsId = handle.wsId,
                refresh = handle.refreshWorkspace](Db &db) {
        // The void has no result to pass on, so success is simply the absence of an exception; a
        // missing or already voided row throws out of the job.
        auto write = [&](Db &t) {
            refresh(t);
            voidTransactionInDatabase(t, deviceId, txId, wsId);
        };
        db.transaction(write);
    };
    QCoro::Task<void> writing = handle.database->withDb(std::move(job));
    co_await writing;
}
