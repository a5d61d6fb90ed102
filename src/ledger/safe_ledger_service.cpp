/*
 * Derives the safe's bookkeeping from a transaction's row map and sums it up again as balances.
 * reconcileTransaction works out the two entry ids, the amounts, currencies and status, then hands
 * each entry to upsertAutomaticEntry, which either voids it or writes it whole. Nothing is kept
 * between calls, so a second run for the same row addresses the same two entries. The statements
 * run one by one on the Db passed in, so it is the caller's transaction that makes them take
 * effect together.
 */
#include "ledger/safe_ledger_service.h"

#include "local/db.h"
#include "models/currency.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <stdexcept>

namespace {

bool present(const QVariantMap &row, const char *key)
{
    return !ValueReaders::isNull(row.value(QLatin1String(key)));
}

// An absent value and an empty text both come out empty; callers that must tell them apart ask
// present() first.
QString text(const QVariantMap &row, const char *key)
{
    return present(row, key) ? row.value(QLatin1String(key)).toString() : QString();
}

// A number as it is; anything else parsed from its text; failure gives 0.
double lenientNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default: {
        bool ok = false;
        // " 12.5 " is trimmed and gives 12.5, while "abc" or an empty text fails to parse and
        // gives 0 instead of an error.
        const double parsed =
            (value.isValid() ? value.toString() : QString()).trimmed().toDouble(&ok);
        return ok ? parsed : 0.0;
    }
    }
}

// Shared by the amount and the currency, so both judge a row alike. A receiver amount of 0, or one
// that cannot be read, fails the last condition and the sender side is used.
bool isSafeWithdrawalWithReceiverAmount(const QVariantMap &row)
{
    return text(row, "money_route") == QStringLiteral("Safe") &&
           text(row, "type") == QStringLiteral("Withdrawal") && present(row, "receiver_amount") &&
           lenientNumber(row.value(QStringLiteral("receiver_amount"))) > 0;
}

// Marks the entry instead of removing it, so its rev and created_at remain for a later revival.
// The deleted_at condition keeps the first void time when this runs again, and an entry that was
// never written is simply not matched.
void voidEntry(Db &t, const QString &entryId, const QString &wsId, const QString &at)
{
    t.execute(QStringLiteral("UPDATE safe_entry SET voided_at = ?, deleted_at = ?, updated_at = ? "
                             "WHERE entry_id = ? AND ws_id = ? AND deleted_at IS NULL;"),
              QVariantList{at, at, at, entryId, wsId});
}

// One entry as the transaction's row wants it now, before the stored one is looked at.
struct AutomaticEntry
{
    QString entryId;
    QString currency;
    QString direction;
    QString kind;
    double amount = 0;
    QString status;
    bool toBeVoided = false;
};

// A zero or negative amount is voided like a removed entry, so only positive amounts are written
// and the direction alone carries the sign.
void upsertAutomaticEntry(Db &t, const AutomaticEntry &entry, const QString &txId,
                          const QString &at, const QString &wsId)
{
    if (entry.toBeVoided || entry.amount <= 0) {
        voidEntry(t, entry.entryId, wsId, at);
        return;
    }
    // There is no deleted_at filter here: a voided entry must be found too, so that reviving it
    // carries on from its old rev and creation time.
    const std::optional<QVariantMap> existing = t.queryOne(
        QStringLiteral("SELECT rev, created_at FROM safe_entry WHERE entry_id = ? AND ws_id = ?;"),
        QVariantList{entry.entryId, wsId});
    qlonglong rev = 1;
    QString createdAt = at;
    if (existing) {
        // A stored rev of 3 becomes 4, and a first entry starts at 1. Each rewrite raises it, even
        // when no value changed.
        rev = existing->value(QStringLiteral("rev")).toLongLong() + 1;
        const QVariant created = existing->value(QStringLiteral("created_at"));
        if (!ValueReaders::isNull(created))
            createdAt = created.toString();
    }
    // REPLACE drops the old row and inserts a new one, which is why rev and created_at were read
    // first. The closing NULLs clear voided_at and deleted_at, and that is what revives a voided
    // entry.
    t.execute(QStringLiteral("INSERT OR REPLACE INTO safe_entry (entry_id, ws_id, safe_id, "
                             "currency, direction, amount, kind, status, source_tx_id, note, rev, "
                             "created_at, updated_at, voided_at, deleted_at) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, NULL, NULL);"),
              QVariantList{entry.entryId, wsId, SafeLedgerService::defaultSafeId(wsId),
                           entry.currency, entry.direction, entry.amount, entry.kind, entry.status,
                           txId, rev, createdAt, at});
}

} // namespace

QString SafeLedgerService::defaultSafeId(const QString &wsId)
{
    return QStringLiteral("safe:") + wsId;
}

QString SafeLedgerService::transactionCashEntryId(const QString &txId)
{
    return QStringLiteral("tx:%1:cash").arg(txId);
}

QString SafeLedgerService::transactionCommissionEntryId(const QString &txId)
{
    return QStringLiteral("tx:%1:commission").arg(txId);
}

void SafeLedgerService::ensureDefaultAccount(Db &transaction, const QString &at,
                                             const QString &wsId)
{
    transaction.execute(
        QStringLiteral("INSERT OR IGNORE INTO safe_account (safe_id, ws_id, display_name, rev, "
                       "created_at, updated_at, deleted_at) VALUES (?, ?, ?, 1, ?, ?, NULL);"),
        QVariantList{defaultSafeId(wsId), wsId, QString::fromUtf8("صندوق"), at, at});
}

// A Safe Withdrawal with sender_amount 100 and receiver_amount 7000 gives 7000; the same row as a
// Deposit gives 100.
double SafeLedgerService::transactionCashAmount(const QVariantMap &row)
{
    if (isSafeWithdrawalWithReceiverAmount(row))
        return lenientNumber(row.value(QStringLiteral("receiver_amount")));
    return lenientNumber(row.value(QStringLiteral("sender_amount")));
}

QString SafeLedgerService::transactionCashCurrency(const QVariantMap &row)
{
    if (isSafeWithdrawalWithReceiverAmount(row) &&
        !text(row, "receiver_currency").trimmed().isEmpty())
        return text(row, "receiver_currency");
    return present(row, "sender_currency") ? text(row, "sender_currency")
                                           : QStringLiteral("Afghani");
}

void SafeLedgerService::reconcileTransaction(Db &transaction, const QVariantMap &row,
                                             const QString &wsId)
{
    const QString txId = text(row, "tx_id");
    // Checked before anything is written: rows with an empty id would all share the entry ids
    // "tx::cash" and "tx::commission".
    if (txId.isEmpty())
        throw std::invalid_argument("Transaction must contain tx_id.");
    // The row's own times come before the clock, so devices that reconcile the same row stamp its
    // entries alike.
    QString at = text(row, "updated_at");
    if (at.isEmpty())
        at = text(row, "created_at");
    if (at.isEmpty())
        at = IsoDateTime::nowStamp();
    const QString route =
        present(row, "money_route") ? text(row, "money_route") : QStringLiteral("Legacy");
    const QString cashId = transactionCashEntryId(txId);
    const QString commissionId = transactionCommissionEntryId(txId);

    // A row without a route counts as Legacy and books nothing. Its entries are voided rather than
    // skipped, because the transaction may have had another route when it was last reconciled.
    if (route == QStringLiteral("Legacy")) {
        voidEntry(transaction, cashId, wsId, at);
        voidEntry(transaction, commissionId, wsId, at);
        return;
    }

    ensureDefaultAccount(transaction, at, wsId);
    const bool removed = present(row, "deleted_at") || present(row, "voided_at");
    // Any status but Confirmed is booked as Pending, which balancesInDatabase leaves out of its
    // sum.
    const QString status = text(row, "status") == QStringLiteral("Confirmed")
                               ? QStringLiteral("Confirmed")
                               : QStringLiteral("Pending");

    AutomaticEntry cash;
    cash.entryId = cashId;
    cash.currency = transactionCashCurrency(row);
    cash.amount = transactionCashAmount(row);
    cash.direction = text(row, "type") == QStringLiteral("Deposit") ? QStringLiteral("In")
                                                                    : QStringLiteral("Out");
    cash.kind = QStringLiteral("Transaction");
    cash.status = status;
    // Only the Safe route moves cash. On another route the cash entry is voided while the
    // commission below can still be booked.
    cash.toBeVoided = removed || route != QStringLiteral("Safe");
    upsertAutomaticEntry(transaction, cash, txId, at, wsId);

    // An internal transfer books its commission once, on the sender leg.
    const bool commissionApplies = !(route == QStringLiteral("InternalTransfer") &&
                                     text(row, "transfer_leg") == QStringLiteral("Receiver"));
    AutomaticEntry commission;
    commission.entryId = commissionId;
    // Commission is booked as Afghani coming in, whatever the currencies and direction of the
    // transaction itself.
    commission.currency = QStringLiteral("Afghani");
    commission.amount = lenientNumber(row.value(QStringLiteral("commission_amount")));
    commission.direction = QStringLiteral("In");
    commission.kind = QStringLiteral("Commission");
    commission.status = status;
    commission.toBeVoided = removed || !commissionApplies || commission.amount <= 0;
    upsertAutomaticEntry(transaction, commission, txId, at, wsId);
}

QVariantMap SafeLedgerService::balancesInDatabase(Db &db, const QString &wsId)
{
    QVariantMap balances;
    for (const char *name : EnumNames<Currency>::names)
        balances.insert(QLatin1String(name), 0.0);
    // Confirmed entries of In 500 and Out 120 in one currency give 380; voided and pending ones do
    // not count.
    const QList<QVariantMap> rows = db.query(
        QStringLiteral("SELECT currency, SUM(CASE WHEN direction = 'In' THEN amount ELSE -amount "
                       "END) AS balance FROM safe_entry WHERE ws_id = ? AND status = 'Confirmed' "
                       "AND deleted_at IS NULL AND voided_at IS NULL GROUP BY currency;"),
        QVariantList{wsId});
    for (const QVariantMap &row : rows) {
        const QString currency = row.value(QStringLiteral("currency")).toString();
        // A currency name outside the enum is left out, so the set of keys in the result stays
        // fixed.
        if (balances.contains(currency))
            balances.insert(currency, lenientNumber(row.value(QStringLiteral("balance"))));
    }
    return balances;
}
