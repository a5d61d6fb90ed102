// The manual side of the safe (cash box): its dashboard, opening, manual and correction
// entries, and confirming, voiding and restoring manual entries. Entries that transactions
// create belong to the safe ledger service and are never changed here. Only confirmed active
// entries count in a balance; one active opening per currency is allowed.
#include "ledger/offline_store.h"

#include "ledger/workspace_data_refresh_notifier.h"
#include "models/ledger_amount.h"

#include "ledger/offline_store_rows.h"
#include "ledger/safe_ledger_service.h"
#include "local/repos/outbox_repo.h"
#include "models/currency.h"
#include "utils/iso_date_time.h"
#include "utils/kabul_day.h"
#include "utils/uuid.h"
#include "utils/value_readers.h"

#include <cmath>
#include <stdexcept>

namespace {

// Serves both as the table name for inserts and as the entity name in the outbox. The dashboard's
// conflict count compares against the same word as a literal, so the two must stay equal.
const QString kSafeEntry = QStringLiteral("safe_entry");

// The names come from the Currency enum's own table, and their order there becomes the order of
// the dashboard rows. The same list decides which currency words an entry may carry.
QStringList currencyNames()
{
    QStringList names;
    for (const char *name : EnumNames<Currency>::names)
        names << QLatin1String(name);
    return names;
}

// A number as it is, a text read as a decimal number, anything else 0.
double realOf(const QVariant &value)
{
    if (ValueReaders::isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // The conversion uses the C locale whatever the user's settings: "12.5" gives 12.5, while
        // "12,5" fails and counts as 0.
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

// One stamp is enough to make an entry inactive. Voiding sets both stamps and restoring clears
// both, so after either action the two agree.
bool isActive(const QVariantMap &entry)
{
    return ValueReaders::isNull(entry.value(QStringLiteral("voided_at"))) &&
           ValueReaders::isNull(entry.value(QStringLiteral("deleted_at")));
}

// Opening is left out of the kinds, so an opening entry cannot be updated, voided or restored
// through the manual path. An empty source_tx_id counts as no source, like null; a non-empty one
// blocks the change even when the kind is a manual one.
bool isManuallyEditable(const QVariantMap &entry)
{
    static const QStringList manualKinds = {
        QStringLiteral("ManualAdd"), QStringLiteral("ManualRemove"), QStringLiteral("Correction")};
    const QVariant source = entry.value(QStringLiteral("source_tx_id"));
    const bool automatic =
        !ValueReaders::isNull(source) && !ValueReaders::textForm(source).isEmpty();
    return !automatic && manualKinds.contains(entry.value(QStringLiteral("kind")).toString());
}

// The insert takes its columns from this list and its values from the row maps built below. A
// column added here without a matching key in those maps would be written as null.
const QStringList &entryColumns()
{
    static const QStringList columns = {
        QStringLiteral("entry_id"),   QStringLiteral("ws_id"),     QStringLiteral("safe_id"),
        QStringLiteral("currency"),   QStringLiteral("direction"), QStringLiteral("amount"),
        QStringLiteral("kind"),       QStringLiteral("status"),    QStringLiteral("source_tx_id"),
        QStringLiteral("note"),       QStringLiteral("rev"),       QStringLiteral("created_at"),
        QStringLiteral("updated_at"), QStringLiteral("voided_at"), QStringLiteral("deleted_at")};
    return columns;
}

// The amount carries no sign; direction says whether it adds or takes away. Zero is accepted for
// an opening, since a cash box may start empty, but a ManualAdd of 0 is refused. NaN fails the
// comparison with 0 and is refused too. All words are matched exactly, including case.
void validateEntry(double amount, const QString &currency, const QString &direction,
                   const QString &kind, const QString &status)
{
    static const QStringList kinds = {QStringLiteral("Opening"), QStringLiteral("ManualAdd"),
                                      QStringLiteral("ManualRemove"), QStringLiteral("Correction")};
    const bool opening = kind == QStringLiteral("Opening");
    const bool valid =
        currencyNames().contains(currency) &&
        (direction == QStringLiteral("In") || direction == QStringLiteral("Out")) &&
        kinds.contains(kind) &&
        (status == QStringLiteral("Pending") || status == QStringLiteral("Confirmed")) &&
        LedgerAmount::withinLimit(amount) && amount >= 0 && (opening || amount > 0);
    if (!valid)
        throw std::invalid_argument("Invalid Safe entry.");
}

// The account row, the entry and its outbox record share one transaction, so an entry is not
// stored without the record that announces it for syncing, nor the record without the entry. The
// default account is ensured first, before the entry that names its safe_id.
QVariantMap insertEntry(Db &db, const QString &deviceId, const QVariantMap &row,
                        const QString &wsId)
{
    return db.transaction([&](Db &t) {
        SafeLedgerService::ensureDefaultAccount(
            t, row.value(QStringLiteral("created_at")).toString(), wsId);
        // The lookup runs inside the transaction that inserts, so it also sees openings written
        // earlier in the same batch: a list naming one currency twice fails on the second. Voided
        // or deleted openings do not block a new one.
        if (row.value(QStringLiteral("kind")).toString() == QStringLiteral("Opening")) {
            const std::optional<QVariantMap> existing = t.queryOne(
                QStringLiteral("SELECT entry_id FROM safe_entry WHERE ws_id = ? AND currency = ? "
                               "AND kind = 'Opening' AND voided_at IS NULL AND deleted_at IS NULL "
                               "LIMIT 1;"),
                QVariantList{wsId, row.value(QStringLiteral("currency"))});
            if (existing)
                throw std::logic_error("Opening balance already exists locally.");
        }
        OfflineStoreRows::insert(t, kSafeEntry, entryColumns(), row);
        const QString entryId = row.value(QStringLiteral("entry_id")).toString();
        // The last two numbers are the revision before and after the write. A new entry goes from
        // 0 to 1, matching the rev of 1 in its row.
        OutboxRepo(t, deviceId)
            .enqueue(wsId, kSafeEntry, entryId, QStringLiteral("create"), row, 0, 1);
        return row;
    });
}

// Safe figures show on the dashboard and the safe screen: a committed entry tells them like a
// ledger write does. The write is stored whatever the notice does.
void announce(const QVariantMap &row)
{
    // By now the entry is committed. An exception let through here would make the caller see a
    // failed write and perhaps enter the same cash movement again.
    try {
        WorkspaceDataRefreshNotifier::notifyMutationCommitted(row);
    } catch (const std::exception &e) {
        qWarning("Safe entry stored, but the data-changed notice failed: %s", e.what());
    }
}

// The parameters are taken by value because the coroutine suspends at its first wait and may
// continue after the caller's own strings are gone. The job copies them again for its run on the
// database. The notice goes out only after the write has been awaited, so a refused change
// announces nothing.
QCoro::Task<QVariantMap> mutate(QString action, QString entryId, std::optional<QString> status)
{
    QCoro::Task<OfflineStore::WorkspaceDb> opening = OfflineStore::open();
    const OfflineStore::WorkspaceDb handle = co_await opening;
    auto job = [action, entryId, status, wsId = handle.wsId, deviceId = handle.deviceId](Db &db) {
        return OfflineStore::mutateManualSafeEntryInDatabase(action, db, deviceId, entryId, wsId,
                                                             status);
    };
    QCoro::Task<QVariantMap> changing = handle.database->withDb(std::move(job));
    const QVariantMap changed = co_await changing;
    announce(changed);
    co_return changed;
}

} // namespace

// One grouped query yields a row per currency, and a second one fetches the latest entries for
// display. The figures come from the whole table, not from those listed entries.
QVariantMap OfflineStore::safeDashboardInDatabase(Db &db, const QString &wsId)
{
    const KabulDay today = KabulDay::current();
    const QStringList currencies = currencyNames();
    QStringList values;
    // Each name becomes a pair with its position, the first one getting 0. The names are the
    // enum's own words, which is why they can be written straight into the SQL text.
    for (int i = 0; i < currencies.size(); ++i)
        values << QStringLiteral("('%1', %2)").arg(currencies.at(i)).arg(i);

    // e.* is NULL for a currency without entries; every CASE then falls through to 0.
    const QString active = QStringLiteral("e.voided_at IS NULL AND e.deleted_at IS NULL");
    // Balance and today's cash use this condition, while pending_count and has_opening use the
    // wider active one, because a pending entry must be counted as pending though it adds no
    // money.
    const QString confirmed = active + QStringLiteral(" AND e.status = 'Confirmed'");
    // The day is half open: an entry stamped exactly at the start counts today, and one stamped
    // exactly at the end belongs to the next day.
    const QString today_ = QStringLiteral(" AND e.created_at >= :start AND e.created_at < :end");
    // Take a currency with a confirmed In of 500, a confirmed Out of 200 and a pending In of 50,
    // all created today: balance is 300, today_in 500, today_out 200 and pending_count 1. The
    // workspace test sits in the join's ON clause on purpose; in a WHERE clause it would drop
    // every currency that has no entries. The conflict subquery does not depend on the currency,
    // so each row repeats the same workspace total.
    const QString sql =
        QStringLiteral(
            "WITH currencies(currency, ord) AS (VALUES %1) "
            "SELECT c.currency AS currency,"
            " COALESCE(SUM(CASE WHEN e.entry_id IS NOT NULL AND %2 THEN CASE WHEN e.direction = "
            "'In' THEN e.amount ELSE -e.amount END ELSE 0 END), 0) AS balance,"
            " COALESCE(SUM(CASE WHEN e.entry_id IS NOT NULL AND %3 AND e.status <> 'Confirmed' "
            "THEN 1 ELSE 0 END), 0) AS pending_count,"
            " COALESCE(MAX(CASE WHEN e.entry_id IS NOT NULL AND %3 AND e.kind = 'Opening' THEN 1 "
            "ELSE 0 END), 0) AS has_opening,"
            " COALESCE(SUM(CASE WHEN e.entry_id IS NOT NULL AND %2 AND e.direction = 'In'%4 THEN "
            "e.amount ELSE 0 END), 0) AS today_in,"
            " COALESCE(SUM(CASE WHEN e.entry_id IS NOT NULL AND %2 AND e.direction = 'Out'%4 THEN "
            "e.amount ELSE 0 END), 0) AS today_out,"
            " (SELECT COUNT(*) FROM conflict cf JOIN change_log cl ON cl.op_id = cf.op_id"
            " WHERE cl.ws_id = :ws AND cf.entity = 'safe_entry' AND cf.status = 'pending_user')"
            " AS opening_conflicts"
            " FROM currencies c LEFT JOIN safe_entry e ON e.currency = c.currency AND e.ws_id = :ws"
            " GROUP BY c.currency, c.ord ORDER BY c.ord;")
            .arg(values.join(QStringLiteral(", ")), confirmed, active, today_);
    const QList<QVariantMap> rows =
        db.query(sql, QVariantMap{{QStringLiteral("start"), today.start},
                                  {QStringLiteral("end"), today.end},
                                  {QStringLiteral("ws"), wsId}});

    QVariantMap balances;
    QVariantMap cashIn;
    QVariantMap cashOut;
    // Zeros are set first so that both cash maps hold a key for each currency before any row is
    // read.
    for (const QString &currency : currencies) {
        cashIn.insert(currency, 0.0);
        cashOut.insert(currency, 0.0);
    }
    double pending = 0;
    QVariantList openingCurrencies;
    qlonglong openingConflicts = 0;
    for (const QVariantMap &row : rows) {
        const QString currency = row.value(QStringLiteral("currency")).toString();
        balances.insert(currency, realOf(row.value(QStringLiteral("balance"))));
        cashIn.insert(currency, realOf(row.value(QStringLiteral("today_in"))));
        cashOut.insert(currency, realOf(row.value(QStringLiteral("today_out"))));
        // Pending counts differ by currency and are added up: 2 in one and 1 in another give 3.
        pending += realOf(row.value(QStringLiteral("pending_count")));
        if (realOf(row.value(QStringLiteral("has_opening"))) > 0)
            openingCurrencies << currency;
        // Assigned rather than added, because every row carries the same workspace total; adding
        // would multiply it by the number of currencies.
        openingConflicts = qlonglong(realOf(row.value(QStringLiteral("opening_conflicts"))));
    }

    // Voided, deleted and pending entries are listed as well, so this list must not be summed to
    // get a balance. It stops at the 100 newest by created_at.
    const QList<QVariantMap> entries =
        db.query(QStringLiteral("SELECT * FROM safe_entry WHERE ws_id = ? ORDER BY created_at DESC "
                                "LIMIT 100;"),
                 QVariantList{wsId});
    QVariantList entryList;
    for (const QVariantMap &entry : entries)
        entryList << entry;

    return QVariantMap{{QStringLiteral("safe_id"), SafeLedgerService::defaultSafeId(wsId)},
                       {QStringLiteral("balances"), balances},
                       {QStringLiteral("today_cash_in"), cashIn},
                       {QStringLiteral("today_cash_out"), cashOut},
                       {QStringLiteral("pending_count"), qlonglong(pending)},
                       {QStringLiteral("opening_currencies"), openingCurrencies},
                       {QStringLiteral("opening_conflicts"), openingConflicts},
                       {QStringLiteral("entries"), entryList}};
}

QCoro::Task<QVariantMap> OfflineStore::safeDashboard()
{
    // The job captures nothing: readWorkspace passes in the database and the workspace id, which
    // may come from a refreshed workspace row.
    auto job = [](Db &db, const QString &wsId) { return safeDashboardInDatabase(db, wsId); };
    return OfflineStoreRows::readWorkspace(std::move(job));
}

QCoro::Task<QVariantMap> OfflineStore::createSafeEntry(double amount, QString currency,
                                                       QString direction, QString kind,
                                                       std::optional<QString> note, QString status)
{
    // Checked before the workspace is opened, so bad input touches no database. As this is a
    // coroutine, the exception reaches the caller when the task is awaited.
    validateEntry(amount, currency, direction, kind, status);
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    const QString stamp = IsoDateTime::nowStamp();
    // The id is made before the job runs, so the stored row, the outbox record and the returned
    // map all carry the same one.
    const QString entryId = Uuid::v7();
    // This map is at once the row to insert, the outbox payload and the caller's answer. Null
    // source_tx_id marks the entry as not made by a transaction, which isManuallyEditable later
    // relies on.
    const QVariantMap row{
        {QStringLiteral("entry_id"), entryId},
        {QStringLiteral("ws_id"), handle.wsId},
        {QStringLiteral("safe_id"), SafeLedgerService::defaultSafeId(handle.wsId)},
        {QStringLiteral("currency"), currency},
        {QStringLiteral("direction"), direction},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("status"), status},
        {QStringLiteral("source_tx_id"), QVariant()},
        {QStringLiteral("note"), note ? QVariant(*note) : QVariant()},
        {QStringLiteral("rev"), qlonglong(1)},
        {QStringLiteral("created_at"), stamp},
        {QStringLiteral("updated_at"), stamp},
        {QStringLiteral("voided_at"), QVariant()},
        {QStringLiteral("deleted_at"), QVariant()}};
    auto job = [row, wsId = handle.wsId, deviceId = handle.deviceId](Db &db) {
        return insertEntry(db, deviceId, row, wsId);
    };
    QCoro::Task<QVariantMap> writing = handle.database->withDb(std::move(job));
    const QVariantMap written = co_await writing;
    announce(written);
    co_return written;
}

QCoro::Task<QList<QVariantMap>>
OfflineStore::createSafeOpenings(QList<std::pair<QString, double>> openings)
{
    // Every opening is checked before any is written, and all are written together or none.
    for (const auto &[currency, amount] : openings)
        validateEntry(amount, currency, QStringLiteral("In"), QStringLiteral("Opening"),
                      QStringLiteral("Confirmed"));
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    QList<QVariantMap> rows;
    for (const auto &[currency, amount] : openings) {
        const QString stamp = IsoDateTime::nowStamp();
        rows.append(QVariantMap{
            {QStringLiteral("entry_id"), Uuid::v7()},
            {QStringLiteral("ws_id"), handle.wsId},
            {QStringLiteral("safe_id"), SafeLedgerService::defaultSafeId(handle.wsId)},
            {QStringLiteral("currency"), currency},
            {QStringLiteral("direction"), QStringLiteral("In")},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("kind"), QStringLiteral("Opening")},
            {QStringLiteral("status"), QStringLiteral("Confirmed")},
            {QStringLiteral("source_tx_id"), QVariant()},
            {QStringLiteral("note"), QStringLiteral("موجودی آغازین صندوق")},
            {QStringLiteral("rev"), qlonglong(1)},
            {QStringLiteral("created_at"), stamp},
            {QStringLiteral("updated_at"), stamp},
            {QStringLiteral("voided_at"), QVariant()},
            {QStringLiteral("deleted_at"), QVariant()}});
    }
    // insertEntry asks for a transaction of its own for each row; the outer one is what ties the
    // rows together, so a failure on the third opening also takes back the first two.
    auto job = [rows, wsId = handle.wsId, deviceId = handle.deviceId](Db &db) {
        return db.transaction([&](Db &t) {
            QList<QVariantMap> written;
            for (const QVariantMap &row : rows)
                written.append(insertEntry(t, deviceId, row, wsId));
            return written;
        });
    };
    QCoro::Task<QList<QVariantMap>> writing = handle.database->withDb(std::move(job));
    const QList<QVariantMap> written = co_await writing;
    // One notice covers the whole batch. The test is needed because an empty input list passes
    // validation and writes nothing, and first() must not be called on an empty list.
    if (!written.isEmpty())
        announce(written.first());
    co_return written;
}

// The balance is reached by adding an entry for the difference, not by editing earlier ones, so
// the history stays intact. With a current balance of 1000 and a target of 850, the difference is
// -150 and a confirmed Correction of 150 with direction Out is written; a target of 1200 gives an
// In of 200.
QCoro::Task<QVariantMap>
OfflineStore::correctSafeBalance(QString currency, std::optional<QString> note, double target)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    auto job = [wsId = handle.wsId](Db &db) {
        return SafeLedgerService::balancesInDatabase(db, wsId);
    };
    QCoro::Task<QVariantMap> reading = handle.database->read(std::move(job));
    const QVariantMap balances = co_await reading;
    // A currency missing from the balances reads as 0, so the whole target becomes the difference.
    // The currency word itself is checked later, in createSafeEntry.
    const double current = realOf(balances.value(currency));
    if (!LedgerAmount::withinLimit(target))
        throw std::invalid_argument("Invalid Safe entry.");
    const double difference = target - current;
    // Sums of doubles rarely match a typed figure to the last bit: 0.1 + 0.2 differs from 0.3 by
    // far less than this margin. Without it, such a remainder would be stored as a meaningless
    // correction.
    if (difference == 0 || std::fabs(difference) < 0.000001)
        throw std::logic_error("Safe balance is already correct.");
    // createSafeEntry validates the difference, writes it and sends the notice, so none is sent
    // from here.
    QCoro::Task<QVariantMap> creating =
        createSafeEntry(std::fabs(difference), currency,
                        difference > 0 ? QStringLiteral("In") : QStringLiteral("Out"),
                        QStringLiteral("Correction"), note, QStringLiteral("Confirmed"));
    co_return co_await creating;
}

// Arguments are checked before the transaction starts, and the entry's own state inside it, so the
// state that was tested is the one that gets changed. For void and restore the status argument is
// ignored.
QVariantMap OfflineStore::mutateManualSafeEntryInDatabase(const QString &action, Db &db,
                                                          const QString &deviceId,
                                                          const QString &entryId,
                                                          const QString &wsId,
                                                          const std::optional<QString> &status)
{
    const bool update = action == QStringLiteral("update");
    const bool voiding = action == QStringLiteral("void");
    const bool restore = action == QStringLiteral("restore");
    if (!update && !voiding && !restore)
        throw std::invalid_argument("Unsupported Safe entry mutation.");
    if (update && (!status || (*status != QStringLiteral("Pending") &&
                               *status != QStringLiteral("Confirmed"))))
        throw std::invalid_argument("Invalid Safe entry status.");

    return db.transaction([&](Db &t) {
        const std::optional<QVariantMap> stored = t.queryOne(
            QStringLiteral("SELECT * FROM safe_entry WHERE entry_id = ? AND ws_id = ? LIMIT 1;"),
            QVariantList{entryId, wsId});
        if (!stored)
            throw std::logic_error("Safe entry not found.");
        if (!isManuallyEditable(*stored))
            throw std::logic_error("This Safe entry is not manually editable.");
        // Restore needs an inactive entry, update and void an active one. Voiding a voided entry
        // compares false with false and is refused; restoring an active one compares true with
        // true and is refused as well.
        if (isActive(*stored) == restore)
            throw std::logic_error("Safe entry state does not allow this action.");

        // The old revision is kept because the outbox needs both: a stored rev of 3 is written as
        // 4 and queued as the pair 3 and 4. Setting a status the entry already has still raises
        // the revision and queues a record.
        const qlonglong storedRev = ValueReaders::parseInt(stored->value("rev")).value_or(0);
        const QString stamp = IsoDateTime::nowStamp();
        QVariantMap entry = *stored;
        entry.insert(QStringLiteral("rev"), storedRev + 1);
        entry.insert(QStringLiteral("updated_at"), stamp);
        if (update) {
            entry.insert(QStringLiteral("status"), *status);
        } else if (voiding) {
            // Both stamps get the same moment. The status is left alone, so a pending entry that
            // is voided and later restored comes back pending and still adds nothing to the
            // balance.
            entry.insert(QStringLiteral("voided_at"), stamp);
            entry.insert(QStringLiteral("deleted_at"), stamp);
        } else {
            entry.insert(QStringLiteral("voided_at"), QVariant());
            entry.insert(QStringLiteral("deleted_at"), QVariant());
        }
        // Only state columns are written. Amount, currency, direction and kind stay fixed after
        // creation, so a wrong amount is dealt with by voiding the entry or adding another.
        t.execute(QStringLiteral("UPDATE safe_entry SET status = ?, voided_at = ?, deleted_at = ?, "
                                 "rev = ?, updated_at = ? WHERE entry_id = ? AND ws_id = ?;"),
                  QVariantList{entry.value("status"), entry.value("voided_at"),
                               entry.value("deleted_at"), entry.value("rev"),
                               entry.value("updated_at"), entryId, wsId});
        // The outbox gets the full entry after the change, not just the altered columns, in the
        // same transaction as the update.
        OutboxRepo(t, deviceId)
            .enqueue(wsId, kSafeEntry, entryId, action, entry, storedRev, storedRev + 1);
        return entry;
    });
}

// Despite the general name, this can only confirm: the status passed on is fixed, and Pending is
// reachable only by calling the database function directly.
QCoro::Task<QVariantMap> OfflineStore::setManualSafeEntryStatus(QString entryId)
{
    return mutate(QStringLiteral("update"), std::move(entryId), QStringLiteral("Confirmed"));
}

QCoro::Task<QVariantMap> OfflineStore::voidManualSafeEntry(QString entryId)
{
    return mutate(QStringLiteral("void"), std::move(entryId), std::nullopt);
}

// Works only on an entry with a void or delete stamp. Once both are cleared, a confirmed entry
// counts in the balance again, and in today's cash only if it was created today, since created_at
// is kept.
QCoro::Task<QVariantMap> OfflineStore::restoreManualSafeEntry(QString entryId)
{
    return mutate(QStringLiteral("restore"), std::move(entryId), std::nullopt);
}
