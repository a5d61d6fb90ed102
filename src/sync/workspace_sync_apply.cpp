/*
 * Writes the operations of a pull into the local tables inside the caller's transaction. An
 * answer, decoded or streamed, feeds PulledApplier, which classifies each operation against the
 * outbox, writes it through apply() in lots, and falls back to one savepoint per operation when a
 * lot holds something refused. What cannot be applied goes to the conflict table, from which
 * setAsideRecords() reads it back. finish() must run last: it writes the remainder, retries
 * operations that wait for a client, and then saves the cursor. The echo helpers tell whether the
 * effect of this device's own operations is still in the tables.
 */
#include "sync/workspace_sync_apply.h"

#include "ledger/client_account_period_service.h"
#include "ledger/offline_store_rows.h"
#include "ledger/safe_ledger_service.h"
#include "local/db.h"
#include "local/ledger_column_types.h"
#include "local/repos/outbox_credentials.h"
#include "local/repos/outbox_repo.h"
#include "models/ledger_amount.h"
#include "sync/pull_answer_spool.h"
#include "sync/workspace_sync_exception.h"
#include "sync/workspace_sync_service.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/value_readers.h"

#include <sqlcipher/sqlite3.h>

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>

namespace {

// Where a pulled entity is stored. apply() builds its SQL from these names, so the columns list
// doubles as the filter for payload members: what is not listed does not reach a statement.
struct TableSpec
{
    QString table;
    QString keyColumn;
    QStringList columns;
};

// Maps the entity name of an operation to its table; an entity missing here is refused as
// unsupported. transaction_group has no entry because apply() splits it into two transactions
// before it looks here. A column added to a table must also be added to its list, or pulled values
// for it are dropped without a message.
const QHash<QString, TableSpec> &tableSpecs()
{
    static const QHash<QString, TableSpec> specs{
        {QStringLiteral("client"),
         {QStringLiteral("client"),
          QStringLiteral("client_id"),
          {QStringLiteral("client_id"),     QStringLiteral("ws_id"),
           QStringLiteral("full_name"),     QStringLiteral("father_name"),
           QStringLiteral("national_id"),   QStringLiteral("phone_number"),
           QStringLiteral("username"),      QStringLiteral("username_generated"),
           QStringLiteral("address"),       QStringLiteral("lifecycle_state"),
           QStringLiteral("lifecycle_rev"), QStringLiteral("current_period_id"),
           QStringLiteral("closed_at"),     QStringLiteral("restored_at"),
           QStringLiteral("purged_at"),     QStringLiteral("closure_reason"),
           QStringLiteral("rev"),           QStringLiteral("created_at"),
           QStringLiteral("updated_at"),    QStringLiteral("deleted_at")}}},
        {QStringLiteral("client_account_period"),
         {QStringLiteral("client_account_period"),
          QStringLiteral("period_id"),
          {QStringLiteral("period_id"), QStringLiteral("ws_id"), QStringLiteral("client_id"),
           QStringLiteral("status"), QStringLiteral("opened_at"), QStringLiteral("archived_at"),
           QStringLiteral("restored_at"), QStringLiteral("archive_reason"),
           QStringLiteral("closing_balances"), QStringLiteral("transaction_count"),
           QStringLiteral("rev"), QStringLiteral("actor_id"), QStringLiteral("actor_device_id"),
           QStringLiteral("created_at"), QStringLiteral("updated_at")}}},
        {QStringLiteral("transaction_client_period"),
         {QStringLiteral("transaction_client_period"),
          QStringLiteral("association_id"),
          {QStringLiteral("association_id"), QStringLiteral("ws_id"), QStringLiteral("tx_id"),
           QStringLiteral("client_id"), QStringLiteral("period_id"), QStringLiteral("role"),
           QStringLiteral("created_at")}}},
        {QStringLiteral("safe_account"),
         {QStringLiteral("safe_account"),
          QStringLiteral("safe_id"),
          {QStringLiteral("safe_id"), QStringLiteral("ws_id"), QStringLiteral("display_name"),
           QStringLiteral("rev"), QStringLiteral("created_at"), QStringLiteral("updated_at"),
           QStringLiteral("deleted_at")}}},
        {QStringLiteral("safe_entry"),
         {QStringLiteral("safe_entry"),
          QStringLiteral("entry_id"),
          {QStringLiteral("entry_id"), QStringLiteral("ws_id"), QStringLiteral("safe_id"),
           QStringLiteral("currency"), QStringLiteral("direction"), QStringLiteral("amount"),
           QStringLiteral("kind"), QStringLiteral("status"), QStringLiteral("source_tx_id"),
           QStringLiteral("note"), QStringLiteral("rev"), QStringLiteral("created_at"),
           QStringLiteral("updated_at"), QStringLiteral("voided_at"),
           QStringLiteral("deleted_at")}}},
        {QStringLiteral("transaction"),
         {QStringLiteral("transaction"), QStringLiteral("tx_id"),
          OfflineStoreRows::transactionColumns()}},
        {QStringLiteral("local_notification"),
         {QStringLiteral("local_notification"),
          QStringLiteral("notif_id"),
          {QStringLiteral("notif_id"), QStringLiteral("ws_id"), QStringLiteral("title"),
           QStringLiteral("message"), QStringLiteral("type"), QStringLiteral("tx_id"),
           QStringLiteral("is_read"), QStringLiteral("read_at"), QStringLiteral("created_at"),
           QStringLiteral("rev")}}},
        {QStringLiteral("app_setting"),
         {QStringLiteral("app_setting"),
          QStringLiteral("key"),
          {QStringLiteral("key"), QStringLiteral("value"), QStringLiteral("ws_id"),
           QStringLiteral("rev"), QStringLiteral("updated_at")}}},
    };
    return specs;
}

const QString kClient = QStringLiteral("client");
const QString kTransaction = QStringLiteral("transaction");
const QString kTransactionGroup = QStringLiteral("transaction_group");

// A value read as text; "" for nothing.
QString textOf(const QVariant &value)
{
    return ValueReaders::textOrNothing(value).value_or(QString());
}

// Treats null, empty text and text of spaces alike, so an id made of spaces counts as missing for
// the key check and for the default period of a client.
bool isBlankValue(const QVariant &value)
{
    return ValueReaders::isNull(value) || textOf(value).trimmed().isEmpty();
}

// Failures that may pass (a busy, full or broken file): the pass fails and pulls again later.
// Every other database refusal is about the operation itself and would recur for good.
bool isTransientSqlError(const SqlError &error)
{
    if (error.indicatesDamage())
        return true;
    switch (error.primaryCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return true;
    // Constraint violations, for example, land here: pulling again would meet the same refusal, so
    // the operation is set aside instead of stopping each later pass.
    default:
        return false;
    }
}

// The two distinct non-empty "tx_id" of a group's legs, or nothing.
std::optional<QSet<QString>> groupTransactionIds(const QVariant &payload)
{
    // toMap() on anything but a map yields an empty one, so the lookup may come before the type
    // check. Legs that are no objects or have no tx_id are passed over, and the final size test
    // catches them: the ids a and a give a set of one and hence nothing.
    const QVariant legs = payload.toMap().value(QStringLiteral("transactions"));
    if (payload.typeId() != QMetaType::QVariantMap || legs.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = legs.toList();
    if (list.size() != 2)
        return std::nullopt;
    QSet<QString> ids;
    for (const QVariant &leg : list) {
        if (leg.typeId() != QMetaType::QVariantMap)
            continue;
        const QString id = textOf(leg.toMap().value(QStringLiteral("tx_id")));
        if (!id.isEmpty())
            ids.insert(id);
    }
    if (ids.size() != 2)
        return std::nullopt;
    return ids;
}

// Answers which of a pair of ids this workspace holds. The statement has exactly two placeholders,
// so it expects a set of two, which is what groupTransactionIds() hands out. Voided rows are found
// as well, since just presence is asked.
QSet<QString> existingTransactionIds(Db &db, const QSet<QString> &ids, const QString &wsId)
{
    const QStringList list(ids.begin(), ids.end());
    QSet<QString> found;
    const auto rows = db.query(QStringLiteral("SELECT tx_id FROM \"transaction\" WHERE ws_id = ? "
                                              "AND tx_id IN (?, ?);"),
                               QVariantList{wsId, list.value(0), list.value(1)});
    for (const auto &row : rows)
        found.insert(row.value(QStringLiteral("tx_id")).toString());
    return found;
}

struct LocalRow
{
    // Empty when the stored rev is null, negative or no number; the echo checks then treat the row
    // as not up to date.
    std::optional<qlonglong> rev;
    bool deleted = false;
};

// Reads from transaction or, for any other entity, from client, so callers must narrow the entity
// to these two first. Nothing means the workspace has no such row, which differs from a row marked
// as deleted.
std::optional<LocalRow> localRow(Db &db, const QString &entity, const QString &id,
                                 const QString &wsId)
{
    const bool isTransaction = entity == kTransaction;
    const QString sql = isTransaction
                            ? QStringLiteral("SELECT tx_id, rev, deleted_at, voided_at FROM "
                                             "\"transaction\" WHERE tx_id = ? AND ws_id = ? "
                                             "LIMIT 1;")
                            : QStringLiteral("SELECT client_id, rev, deleted_at FROM client "
                                             "WHERE client_id = ? AND ws_id = ? LIMIT 1;");
    const auto row = db.queryOne(sql, QVariantList{id, wsId});
    if (!row)
        return std::nullopt;
    LocalRow local;
    local.rev = WorkspaceSyncApply::optionalRevision(row->value(QStringLiteral("rev")));
    // A transaction counts as gone with either deleted_at or voided_at set; a client is judged by
    // deleted_at alone.
    local.deleted =
        !ValueReaders::isNull(row->value(QStringLiteral("deleted_at"))) ||
        (isTransaction && !ValueReaders::isNull(row->value(QStringLiteral("voided_at"))));
    return local;
}

QString idColumnOf(const QString &entity)
{
    return entity == kTransaction ? QStringLiteral("tx_id") : QStringLiteral("client_id");
}

// A text column that is "" rather than NULL when there is nothing.
QString notNull(const QString &text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Keeps a pulled operation that cannot be applied, so that a person can look at it and the
// rest of the pull goes on. Its credentials are dropped like those of the outbox's conflicts.
// The record names its workspace (the table has no column for it) and keeps the moment it was
// first set aside across the replays that meet it again.
void setAside(Db &t, const QVariant &element, const QString &code, const QString &reason,
              const QString &message, const QString &wsId)
{
    QVariantMap server;
    if (element.typeId() == QMetaType::QVariantMap)
        server = OutboxCredentials::redactCredentials(element.toMap());
    else
        server = OutboxCredentials::redactCredentials({{QStringLiteral("operation"), element}});
    // setAsideRecords() finds its rows by this member and filters them by the ws_id inside, so a
    // record written without it would be neither listed nor cleared by a later replay.
    server.insert(QStringLiteral("_apply_error"),
                  QVariantMap{{QStringLiteral("code"), code},
                              {QStringLiteral("reason"), reason},
                              {QStringLiteral("message"), message},
                              {QStringLiteral("ws_id"), wsId}});

    QString opId = element.typeId() == QMetaType::QVariantMap
                       ? textOf(element.toMap().value(QStringLiteral("op_id"))).trimmed()
                       : QString();
    if (opId.isEmpty()) {
        // Stable across re-pulls, so a replayed history does not pile up copies.
        const QByteArray digest =
            QCryptographicHash::hash(JsonCodec::encode(element), QCryptographicHash::Sha256);
        // The first 32 hex digits are 16 bytes of the SHA-256 of the element as pulled, before
        // credentials are dropped, so equal elements share one id.
        opId = QStringLiteral("pulled:") + QString::fromLatin1(digest.toHex().left(32));
    }
    const QVariantMap map = element.toMap();
    // A replay that meets it again keeps the moment it was first set aside.
    const auto earlier = t.queryOne(
        QStringLiteral("SELECT detected_at FROM conflict WHERE op_id = ?;"), QVariantList{opId});
    const QVariant detectedAt = earlier ? earlier->value(QStringLiteral("detected_at"))
                                        : QVariant(IsoDateTime::nowStamp());
    t.execute(QStringLiteral("INSERT OR REPLACE INTO conflict (op_id, entity, entity_id, "
                             "local_payload, server_payload, status, detected_at) VALUES (?, ?, ?, "
                             "'{}', ?, 'pending_user', ?);"),
              QVariantList{opId, notNull(textOf(map.value(QStringLiteral("entity")))),
                           notNull(textOf(map.value(QStringLiteral("entity_id")))),
                           QString::fromUtf8(JsonCodec::encode(server)), detectedAt});
}

void noteSetAside(PulledApplyResult &result, const QString &code)
{
    // The increment yields the count before it, so the code is stored for the first refusal alone:
    // CLIENT_CREATE followed by SAFE_ENTRY_CREATE leaves a count of 2 and CLIENT_CREATE.
    if (result.setAside++ == 0)
        result.firstSetAsideCode = code;
}

// The pulled operations of this workspace that an earlier pull set aside (a replay may now
// apply them, and then their records go).
QSet<QString> setAsideOperationIds(Db &t, const QString &wsId)
{
    QSet<QString> ids;
    for (const WorkspaceSyncApply::SetAsideRecord &record :
         WorkspaceSyncApply::setAsideRecords(t, wsId))
        ids.insert(record.opId);
    return ids;
}

// A history pulled again from its start passes each period through its earlier states while
// the periods it has not reached yet hold their present ones: an earlier "Active" written
// beside the period active now breaks the one-active-period rule. So a period held at a newer
// revision keeps it; the later operations of the same history bring it where it is.
bool rewindsPeriod(Db &t, const QString &entity, const QVariantMap &payload, const QString &table,
                   const QString &where, const QVariant &key, const QString &wsId)
{
    if (entity != QLatin1String("client_account_period"))
        return false;
    const std::optional<qlonglong> incoming =
        WorkspaceSyncApply::optionalRevision(payload.value(QStringLiteral("rev")));
    if (!incoming)
        return false;
    const std::optional<QVariantMap> row =
        t.queryOne(QStringLiteral("SELECT rev FROM ") + table + where + QStringLiteral(" LIMIT 1;"),
                   QVariantList{key, wsId});
    const std::optional<qlonglong> held =
        row ? WorkspaceSyncApply::optionalRevision(row->value(QStringLiteral("rev")))
            : std::nullopt;
    // Held 5 against incoming 3 keeps the row; equal revisions, or a held row without one, let the
    // update through.
    return held && *held > *incoming;
}

const QStringList &amountColumns()
{
    static const QStringList columns{QStringLiteral("sender_amount"),
                                     QStringLiteral("receiver_amount"),
                                     QStringLiteral("commission_amount"), QStringLiteral("amount")};
    return columns;
}

// A client marked as deleted still counts as held, because deleted_at is not looked at; rows that
// name it therefore pass.
bool clientExists(Db &t, const QString &clientId, const QString &wsId)
{
    return t.queryOne(QStringLiteral("SELECT 1 FROM client WHERE client_id = ? AND ws_id = ? "
                                     "LIMIT 1;"),
                      QVariantList{clientId, wsId})
        .has_value();
}

// The rules a local write obeys, for a row that comes from the service: a pulled row must not
// hold what no form of this application could have written.
void checkAsLocalWrite(Db &t, const QString &table, const QVariantMap &row,
                       const QString &changeType, const QString &wsId)
{
    // A value its column cannot hold (a text amount, an unknown currency, a date that is no
    // date) would make the balances and the safe read the row differently.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        // Runs for a void as well, ahead of the early return: even members the void does not write
        // must hold values their columns can keep. The first problem found, in the order of the
        // map's keys, ends the check.
        const std::optional<QString> wrong = LedgerColumnTypes::problem(table, it.key(), it.value());
        if (!wrong)
            continue;
        QString reason = SyncSetAsideReason::invalidValue;
        // Only the type of a transaction is reported as unknownType; a notification also has a
        // type column and gets invalidValue.
        if (table == kTransaction && it.key() == QLatin1String("type"))
            reason = SyncSetAsideReason::unknownType;
        else if (it.key().endsWith(QLatin1String("currency")))
            reason = SyncSetAsideReason::unknownCurrency;
        throw SyncApplyRefusal(reason,
                               ("Sync payload for " + table + ": " + *wrong + ".").toStdString());
    }
    // A void only marks the row; it writes none of these.
    if (changeType == QLatin1String("void"))
        return;
    // The direction of money lies in the type and direction columns: a negative amount would
    // turn a deposit into a withdrawal unseen. Beyond the bound an amount is no longer kept
    // exactly.
    for (const QString &column : amountColumns()) {
        const QVariant value = row.value(column);
        if (!ValueReaders::isNumber(value))
            continue;
        // A receiver_amount of -50 is refused with negativeAmount, while 0 passes.
        if (value.toDouble() < 0)
            throw SyncApplyRefusal(SyncSetAsideReason::negativeAmount,
                                   (column + " is negative.").toStdString());
        if (!LedgerAmount::withinLimit(value.toDouble()))
            throw SyncApplyRefusal(SyncSetAsideReason::amountTooLarge,
                                   (column + " is beyond what the ledger keeps.").toStdString());
    }
    if (table != kTransaction)
        return;
    // Balances are read per client: a row of a client this workspace does not hold would be
    // money nobody sees.
    QStringList parties;
    parties << textOf(row.value(QStringLiteral("sender_id"))).trimmed();
    // receiver_id is looked up only when receiver_type is Client or the row belongs to a transfer
    // group; otherwise it may name something that is no client, and looking it up would refuse a
    // valid row.
    const bool receiverIsClient =
        textOf(row.value(QStringLiteral("receiver_type"))) == QLatin1String("Client") ||
        !textOf(row.value(QStringLiteral("transfer_group_id"))).trimmed().isEmpty();
    if (receiverIsClient)
        parties << textOf(row.value(QStringLiteral("receiver_id"))).trimmed();
    for (const QString &party : std::as_const(parties)) {
        // A blank party is allowed. unknownClient is the one reason PulledApplier does not act on
        // at once: it holds the operation back until the pull is through, since the client may
        // follow later.
        if (!party.isEmpty() && !clientExists(t, party, wsId))
            throw SyncApplyRefusal(SyncSetAsideReason::unknownClient,
                                   ("No client " + party + " in the workspace.").toStdString());
    }
}

} // namespace

namespace WorkspaceSyncApply {

// Decides which written entities count as a change of the workspace. Settings and notifications
// are left out, so a pull made of these alone leaves workspaceChanged as it was.
bool isLedgerEntity(const QString &entity)
{
    static const QSet<QString> ledger{kClient,
                                      kTransaction,
                                      kTransactionGroup,
                                      QStringLiteral("client_account_period"),
                                      QStringLiteral("transaction_client_period"),
                                      QStringLiteral("safe_account"),
                                      QStringLiteral("safe_entry")};
    return ledger.contains(entity);
}

// Joins both parts with a NUL, which keeps entity and id apart without escaping. The id is trimmed
// here because the outbox and the pull each build a key from their own text, and the two must meet
// in unresolvedKeys.
QString domainEntityKey(const QString &entity, const QString &entityId)
{
    return entity + QChar(u'\0') + entityId.trimmed();
}

// Reads a revision from the forms JSON or SQLite may give it: 7, 7.9 and the text " 7 " all give
// 7, while null, other text and negative numbers such as -1 give nothing. Nothing means unknown
// and must not be read as revision 0.
std::optional<qlonglong> optionalRevision(const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return std::nullopt;
    std::optional<qlonglong> revision;
    if (ValueReaders::isInteger(value)) {
        revision = value.toLongLong();
    } else if (ValueReaders::isNumber(value)) {
        revision = static_cast<qlonglong>(value.toDouble());
    } else if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qlonglong parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            revision = parsed;
    }
    if (revision && *revision < 0)
        return std::nullopt;
    return revision;
}

// Takes a map as it is and decodes JSON text or bytes, the form an outbox row may hold. Text that
// does not decode, or decodes to a list or a plain value, gives nothing.
std::optional<QVariantMap> localOperationPayload(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const QVariant decoded = JsonCodec::tryDecode(value.toString().toUtf8(), &ok);
        if (ok && decoded.typeId() == QMetaType::QVariantMap)
            return decoded.toMap();
    }
    return std::nullopt;
}

// Writes true as 1 and false as 0 in place, as SQLite has no boolean storage class; a map nested
// in the payload keeps its booleans.
void normalizeSqlitePayloadValues(QVariantMap &payload)
{
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        if (it->typeId() == QMetaType::Bool)
            *it = QVariant(qlonglong(it->toBool() ? 1 : 0));
    }
}

// Tells whether the local row already shows what the operation did. A newer row has moved past it,
// so at local 6 against operation 5 the deleted mark no longer matters; at equal revisions a void
// must find the row deleted and a restore must find it alive. An older or unknown local revision
// means the effect is missing.
bool localEchoRepresentsOperation(const QString &changeType, std::optional<qlonglong> localRevision,
                                  bool deleted, qlonglong operationRevision)
{
    if (!localRevision || *localRevision < operationRevision)
        return false;
    if (*localRevision > operationRevision)
        return true;
    if (changeType == QLatin1String("void"))
        return deleted;
    if (changeType == QLatin1String("restore"))
        return !deleted;
    return true;
}

// Both legs have to be present: a group with one leg held is half a transfer, and the operation
// must be written again to bring the other.
bool transactionGroupEchoIsComplete(const QSet<QString> &expected, const QSet<QString> &local)
{
    return expected.size() == 2 && local.contains(expected);
}

// Asks whether an operation the outbox already knows is still reflected in the tables. If not,
// pulledStep() has it written even though this device sent it, which restores rows that were lost
// locally. A payload, id or revision that cannot be read answers false, so doubt leads to a write
// and not to a skip.
bool isCurrentLocalEcho(Db &t, bool holdsOperation, const QVariantMap &operation,
                        const QString &wsId)
{
    if (!holdsOperation)
        return false;
    const QString entity = textOf(operation.value(QStringLiteral("entity")));
    const QVariant payloadValue = operation.value(QStringLiteral("payload"));
    if (entity == kTransactionGroup) {
        const auto expected = groupTransactionIds(payloadValue);
        if (!expected)
            return false;
        return transactionGroupEchoIsComplete(*expected,
                                              existingTransactionIds(t, *expected, wsId));
    }
    // For the remaining entities presence in the outbox is enough; no row is compared.
    if (entity != kClient && entity != kTransaction)
        return true;
    if (payloadValue.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap payload = payloadValue.toMap();
    const QString id = textOf(payload.value(idColumnOf(entity)));
    if (id.isEmpty())
        return false;
    // client_rev of the operation wins over the rev inside the payload; an unreadable client_rev
    // is not replaced by the payload's and ends in false.
    const QVariant clientRev = operation.value(QStringLiteral("client_rev"));
    const auto operationRevision = ValueReaders::isNull(clientRev)
                                       ? optionalRevision(payload.value(QStringLiteral("rev")))
                                       : optionalRevision(clientRev);
    if (!operationRevision)
        return false;
    const auto row = localRow(t, entity, id, wsId);
    if (!row)
        return false;
    return localEchoRepresentsOperation(textOf(operation.value(QStringLiteral("change_type"))),
                                        row->rev, row->deleted, *operationRevision);
}

// The reverse question, asked of the acknowledged outbox: is there work of this device whose
// result is gone from the tables? The first gap found ends the search. Rows whose payload, id or
// revision cannot be read are passed over, since they would otherwise report a gap at each call.
bool hasMissingLocalEcho(Db &db, const QString &wsId)
{
    const auto rows = db.query(
        QStringLiteral("SELECT entity, entity_id, change_type, client_rev, payload FROM change_log "
                       "WHERE ws_id = ? AND sync_state = 'acked' AND entity IN ('client', "
                       "'transaction', 'transaction_group') ORDER BY created_at, rowid;"),
        QVariantList{wsId});
    for (const QVariantMap &row : rows) {
        const auto payload = localOperationPayload(row.value(QStringLiteral("payload")));
        if (!payload)
            continue;
        const QString entity = textOf(row.value(QStringLiteral("entity")));
        if (entity == kTransactionGroup) {
            const auto expected = groupTransactionIds(*payload);
            if (expected && existingTransactionIds(db, *expected, wsId).size() != 2)
                return true;
            continue;
        }
        QString id = textOf(payload->value(idColumnOf(entity)));
        if (id.isEmpty())
            id = textOf(row.value(QStringLiteral("entity_id")));
        const QVariant clientRev = row.value(QStringLiteral("client_rev"));
        const auto revision = ValueReaders::isNull(clientRev)
                                  ? optionalRevision(payload->value(QStringLiteral("rev")))
                                  : optionalRevision(clientRev);
        if (id.isEmpty() || !revision)
            continue;
        const auto local = localRow(db, entity, id, wsId);
        if (!local || !local->rev || *local->rev < *revision)
            return true;
        // At equal revisions the deleted mark has to agree with the change; a row at a higher
        // revision has gone through later changes and is not judged by this one.
        if (*local->rev == *revision) {
            const QString changeType = textOf(row.value(QStringLiteral("change_type")));
            if (changeType == QLatin1String("void") && !local->deleted)
                return true;
            if (changeType == QLatin1String("restore") && local->deleted)
                return true;
        }
    }
    return false;
}

// Keys of clients and transactions with local work the service has not acknowledged, failed and
// conflicting rows included. pulledStep() skips pulled operations on them, so that they do not
// overwrite the local edits.
QSet<QString> unresolvedDomainEntityKeys(Db &db, const QString &wsId)
{
    const auto rows = db.query(QStringLiteral("SELECT entity, entity_id FROM change_log WHERE "
                                              "ws_id = ? AND sync_state <> 'acked' AND entity IN "
                                              "('client', 'transaction');"),
                               QVariantList{wsId});
    QSet<QString> keys;
    for (const QVariantMap &row : rows) {
        const QString entityId = textOf(row.value(QStringLiteral("entity_id")));
        // A blank id would make one key shared by all unnamed rows of an entity.
        if (entityId.trimmed().isEmpty())
            continue;
        keys.insert(domainEntityKey(textOf(row.value(QStringLiteral("entity"))), entityId));
    }
    return keys;
}

// Writes one operation. The caller provides the transaction or savepoint, because a refusal or a
// database error can come after part of the work is done. The order matters: members are converted
// and filtered before the row is checked, the check precedes the write, and the period and safe
// services run once the row is stored. Throws SyncApplyRefusal for what the rules reject.
void apply(Db &t, QVariantMap payload, const QString &entity, const QString &changeType,
           const QString &wsId)
{
    static const QSet<QString> changeTypes = {QStringLiteral("create"), QStringLiteral("update"),
                                              QStringLiteral("void"), QStringLiteral("restore")};
    if (!changeTypes.contains(changeType))
        throw SyncApplyRefusal(SyncSetAsideReason::unsupported,
                               ("Unsupported sync change type: " + changeType).toStdString());
    if (entity == kTransactionGroup) {
        const QVariant legs = payload.value(QStringLiteral("transactions"));
        if (legs.typeId() != QMetaType::QVariantList || legs.toList().size() != 2)
            throw SyncApplyRefusal(SyncSetAsideReason::malformed,
                                   "Invalid transaction group payload.");
        for (const QVariant &leg : legs.toList()) {
            if (leg.typeId() != QMetaType::QVariantMap)
                throw SyncApplyRefusal(SyncSetAsideReason::malformed,
                                       "Invalid grouped transaction.");
            // Each leg goes in as a create whatever the group's change type was; for a leg that is
            // already held this turns into an update below. A refusal of the second leg leaves the
            // first one written until the caller's savepoint undoes it.
            apply(t, leg.toMap(), kTransaction, QStringLiteral("create"), wsId);
        }
        return;
    }
    const auto specIt = tableSpecs().constFind(entity);
    if (specIt == tableSpecs().constEnd())
        throw SyncApplyRefusal(SyncSetAsideReason::unsupported,
                               ("Unsupported sync entity: " + entity).toStdString());
    const TableSpec &spec = *specIt;

    const QVariant payloadWs = payload.value(QStringLiteral("ws_id"));
    // A payload may leave its workspace out, but it may not name another one. The stamp below then
    // makes the stored row and the WHERE clauses speak of the same workspace.
    if (!ValueReaders::isNull(payloadWs) && textOf(payloadWs) != wsId)
        throw SyncApplyRefusal(SyncSetAsideReason::otherWorkspace,
                               "Refusing a cross-workspace sync operation.");
    payload.insert(QStringLiteral("ws_id"), wsId);

    if (entity == QLatin1String("client_account_period")) {
        const QVariant balances = payload.value(QStringLiteral("closing_balances"));
        if (balances.typeId() == QMetaType::QVariantMap)
            payload.insert(QStringLiteral("closing_balances"),
                           QString::fromUtf8(JsonCodec::encode(balances)));
    }
    // Must come before checkAsLocalWrite(), which is to see the values as they will be stored.
    normalizeSqlitePayloadValues(payload);

    const QVariant createdValue = payload.value(QStringLiteral("created_at"));
    // Serves the default account and the client's period only; a missing created_at is not added
    // to the payload.
    const QString createdAt =
        ValueReaders::isNull(createdValue) ? IsoDateTime::nowStamp() : textOf(createdValue);

    if (entity == kClient) {
        const QString clientId = textOf(payload.value(QStringLiteral("client_id")));
        // A client without a period gets a derived id: client c1 points to "period:c1:initial".
        // The id depends on the client alone, so it comes out the same on each replay.
        if (!clientId.isEmpty() && isBlankValue(payload.value(QStringLiteral("current_period_id"))))
            payload.insert(QStringLiteral("current_period_id"),
                           QStringLiteral("period:") + clientId + QStringLiteral(":initial"));
    }

    // Removed by name, ahead of the column filter, so that it stays out of the database even if a
    // column list were ever to contain it.
    payload.remove(QStringLiteral("password_hash"));
    // Members without a column would make the statement fail, so they are dropped and an answer
    // with further fields still applies. erase() returns the next position, which is why the
    // iterator is stepped forward only for kept members.
    for (auto it = payload.begin(); it != payload.end();) {
        if (spec.columns.contains(it.key()))
            ++it;
        else
            it = payload.erase(it);
    }
    const QVariant key = payload.value(spec.keyColumn);
    if (isBlankValue(key))
        throw SyncApplyRefusal(
            SyncSetAsideReason::malformed,
            ("Sync payload for " + entity + " does not contain " + spec.keyColumn + ".")
                .toStdString());
    checkAsLocalWrite(t, spec.table, payload, changeType, wsId);

    if (entity == QLatin1String("safe_entry"))
        SafeLedgerService::ensureDefaultAccount(t, createdAt, wsId);

    // Names are quoted because transaction and key are SQL keywords. They come from the table
    // specs, while the values from the payload are bound.
    const QString table = Db::quoteIdentifier(spec.table);
    const QString keyColumn = Db::quoteIdentifier(spec.keyColumn);
    const QString where =
        QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = ? AND ws_id = ?");

    if (changeType == QLatin1String("void")) {
        // Settings and notifications have no deleted_at among their columns, so a void removes the
        // row itself.
        if (entity == QLatin1String("app_setting") ||
            entity == QLatin1String("local_notification")) {
            t.execute(QStringLiteral("DELETE FROM ") + table + where + QLatin1Char(';'),
                      QVariantList{key, wsId});
        } else {
            // Other entities keep their row and get marked. The moment falls back to now when the
            // payload has none, since a null here would leave the row alive. If the workspace does
            // not hold the row, the UPDATE matches nothing.
            const QVariant deletedAt = payload.value(QStringLiteral("deleted_at"));
            QStringList sets{QStringLiteral("deleted_at = ?")};
            QVariantList params{ValueReaders::isNull(deletedAt) ? QVariant(IsoDateTime::nowStamp())
                                                                : deletedAt};
            for (const QString column : {QStringLiteral("voided_at"), QStringLiteral("rev"),
                                         QStringLiteral("updated_at")}) {
                // Only members the payload carries are written, so a sparse void does not blank
                // out a revision or a time the row already has.
                if (payload.contains(column)) {
                    sets << Db::quoteIdentifier(column) + QStringLiteral(" = ?");
                    params << payload.value(column);
                }
            }
            params << key << wsId;
            t.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                          sets.join(QStringLiteral(", ")) + where + QLatin1Char(';'),
                      params);
        }
    } else {
        // Existence and not the change type picks the statement: a create for a held row becomes
        // an update, and an update for an unknown row becomes an insert. This lets a history be
        // replayed from its start without colliding with the rows it wrote before.
        const bool exists =
            t.queryOne(QStringLiteral("SELECT ") + keyColumn + QStringLiteral(" FROM ") + table +
                           where + QStringLiteral(" LIMIT 1;"),
                       QVariantList{key, wsId})
                .has_value();
        if (!exists) {
            QStringList columns;
            QStringList marks;
            QVariantList params;
            for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
                columns << Db::quoteIdentifier(it.key());
                marks << QStringLiteral("?");
                params << it.value();
            }
            t.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                          columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                          marks.join(QStringLiteral(", ")) + QStringLiteral(");"),
                      params);
        } else if (!rewindsPeriod(t, entity, payload, table, where, key, wsId)) {
            QStringList sets;
            QVariantList params;
            for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
                if (it.key() == spec.keyColumn)
                    continue;
                sets << Db::quoteIdentifier(it.key()) + QStringLiteral(" = ?");
                params << it.value();
            }
            params << key << wsId;
            t.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                          sets.join(QStringLiteral(", ")) + where + QLatin1Char(';'),
                      params);
        }
    }

    if (entity == kTransaction) {
        // Read back in full, because the payload of a void or a partial update may carry only a
        // few columns, while the period and safe services are given the whole row. This also runs
        // after a void, so that both services see the new marks.
        const auto row = t.queryOne(
            QStringLiteral("SELECT * FROM \"transaction\" WHERE tx_id = ? AND ws_id = ?;"),
            QVariantList{key, wsId});
        if (row) {
            ClientAccountPeriodService::associateTransaction(t, *row, wsId);
            SafeLedgerService::reconcileTransaction(t, *row, wsId);
        }
    }
    // A void must not make sure of a period for a client that is going away; a create, update or
    // restore does.
    if (entity == kClient && changeType != QLatin1String("void"))
        ClientAccountPeriodService::ensureClientPeriod(t, textOf(key), createdAt, wsId);
}

} // namespace WorkspaceSyncApply

namespace {

// What a pulled operation asks for before anything is written.
struct PulledStep
{
    // The two skips differ in their effect: skipUnresolved makes finish() save the cursor as 0,
    // while skipOwnEcho has no consequence for it.
    enum Kind { notAnObject, skipUnresolved, skipOwnEcho, write };
    Kind kind = write;
    QString opId;
    QString entityName;
    QString changeType;
    QString code; // the code it is set aside under
    QVariant payload;
};

// Sorts one operation into a kind by reading alone. It is called again for the same element when a
// lot is taken apart or a waiting operation is retried, so the answer reflects what was written in
// between.
PulledStep pulledStep(Db &t, OutboxRepo &outbox, const QVariant &element, const QString &wsId,
                      const QString &deviceId, const QSet<QString> &unresolvedKeys)
{
    PulledStep step;
    if (element.typeId() != QMetaType::QVariantMap) {
        step.kind = PulledStep::notAnObject;
        return step;
    }
    const QVariantMap operation = element.toMap();
    const QString entity = textOf(operation.value(QStringLiteral("entity")));
    const QString entityId = textOf(operation.value(QStringLiteral("entity_id")));
    // Tested before the outbox is asked: pending local work has priority, even over an echo of
    // this device. Transaction groups are not matched here, as the keys cover just clients and
    // transactions.
    if ((entity == kClient || entity == kTransaction) && !entityId.trimmed().isEmpty() &&
        unresolvedKeys.contains(WorkspaceSyncApply::domainEntityKey(entity, entityId))) {
        step.kind = PulledStep::skipUnresolved;
        return step;
    }

    step.opId = textOf(operation.value(QStringLiteral("op_id")));
    const bool holds = outbox.hasOperation(wsId, step.opId);
    const bool currentEcho = WorkspaceSyncApply::isCurrentLocalEcho(t, holds, operation, wsId);
    // All three must hold: the outbox knows the operation, its effect is still in the tables, and
    // this device sent it. An own operation whose row was lost is therefore written again.
    if (holds && currentEcho && textOf(operation.value(QStringLiteral("device_id"))) == deviceId) {
        step.kind = PulledStep::skipOwnEcho;
        return step;
    }

    step.entityName =
        entity.isEmpty() && ValueReaders::isNull(operation.value(QStringLiteral("entity")))
            ? QStringLiteral("unknown")
            : entity;
    const QVariant changeValue = operation.value(QStringLiteral("change_type"));
    step.changeType =
        ValueReaders::isNull(changeValue) ? QStringLiteral("unknown") : textOf(changeValue);
    // Entity transaction with change create gives TRANSACTION_CREATE.
    step.code = (step.entityName + QLatin1Char('_') + step.changeType).toUpper();
    step.payload = operation.value(QStringLiteral("payload"));
    return step;
}

void noteWritten(PulledApplyResult &result, const PulledStep &step)
{
    if (step.entityName == kTransaction || step.entityName == kTransactionGroup)
        result.transactionsChanged = true;
    if (WorkspaceSyncApply::isLedgerEntity(step.entityName))
        result.workspaceChanged = true;
}

// An operation of a lot would be set aside: the lot is undone and taken one by one.
struct LotRefused
{
};

// Pulled operations are written in lots of this many under one savepoint. Every savepoint
// copies each page it first changes into the statement journal, so one per operation cost more
// than the writes themselves; but that journal is held in memory (temporary data never goes to
// disk, where it would lie unencrypted), about 100 kB for each operation of the lot: 250 made a
// pull's memory several times its answer's size.
constexpr qsizetype kLotSize = 50;

// Takes the pulled operations one at a time, as the answer is read, and writes them in lots
// inside the pass's transaction; what cannot be applied is set aside and the rest goes on.
class PulledApplier
{
public:
    // The ids set aside before are read once, at construction, so that each write needs just a
    // lookup in memory. The handle is kept by reference and must outlive the applier.
    PulledApplier(Db &t, const QString &wsId, const QString &deviceId,
                  const QSet<QString> &unresolvedKeys)
        : m_t(t), m_outbox(t), m_wsId(wsId), m_deviceId(deviceId),
          m_unresolvedKeys(unresolvedKeys), m_setAsideBefore(setAsideOperationIds(t, wsId))
    {
        m_lot.reserve(kLotSize);
    }

    void add(QVariant element)
    {
        // With 120 operations the lot is written at 50 and at 100; the last 20 wait for finish().
        // Without that call they would not be written.
        m_lot.append(std::move(element));
        if (m_lot.size() >= kLotSize) {
            flush();
            if (m_onApplied)
                m_onApplied(m_taken);
        }
    }

    void onApplied(std::function<void(qint64)> told) { m_onApplied = std::move(told); }
    qint64 taken() const { return m_taken; }

    // Writes what is left and saves the cursor: 0 when an operation was skipped because its
    // entity has unacknowledged local work (the next pass pulls the whole history again),
    // else serverRev. Set-aside operations do not hold the cursor back: they wait in the
    // conflict table, and a replay from the start meets them again.
    PulledApplyResult finish(qlonglong serverRev)
    {
        flush();
        // Their clients had every chance to arrive: what still misses one is set aside.
        applyOneByOne(std::exchange(m_waitingForClient, {}), true);
        // Saved last, so an exception from the steps above leaves the cursor untouched.
        m_outbox.saveServerRevision(m_wsId, m_result.skippedUnresolved ? 0 : serverRev);
        return m_result;
    }

private:
    // One written operation that an earlier pull had set aside is set aside no longer.
    void forgetSetAside(Db &t, const PulledStep &step)
    {
        // Trimmed as setAside() trims the id it stores. The delete shares the savepoint of the
        // write, so the record comes back if the write is undone.
        const QString id = step.opId.trimmed();
        if (!id.isEmpty() && m_setAsideBefore.contains(id))
            t.execute(QStringLiteral("DELETE FROM conflict WHERE op_id = ?;"), QVariantList{id});
    }

    void flush()
    {
        if (m_lot.isEmpty())
            return;
        // A refused lot has left neither rows nor flags behind, so its operations can be taken
        // again from the first.
        if (!applyLot())
            applyOneByOne(m_lot, false);
        // Counted once per lot, whichever way it went; operations moved to the waiting list are
        // included here and not counted again when they are retried.
        m_taken += m_lot.size();
        m_lot.clear();
    }

    // The whole lot under one savepoint; false (and nothing written) when one of its
    // operations would have to be set aside.
    bool applyLot()
    {
        // Flags are collected here and merged only after the savepoint has been kept; otherwise a
        // refused lot would report changes that were undone.
        PulledApplyResult lot;
        try {
            m_t.transaction([&](Db &s) {
                for (const QVariant &element : std::as_const(m_lot)) {
                    const PulledStep step =
                        pulledStep(s, m_outbox, element, m_wsId, m_deviceId, m_unresolvedKeys);
                    if (step.kind == PulledStep::notAnObject)
                        throw LotRefused();
                    if (step.kind == PulledStep::skipUnresolved) {
                        lot.skippedUnresolved = true;
                        continue;
                    }
                    if (step.kind == PulledStep::skipOwnEcho)
                        continue;
                    // Refusals give up the whole lot, because passing over one here would leave
                    // what it had already written inside the shared savepoint. Which operation it
                    // was is found out again by applyOneByOne().
                    try {
                        writeStep(s, step);
                    } catch (const SyncApplyRefusal &) {
                        throw LotRefused();
                    } catch (const std::invalid_argument &) {
                        throw LotRefused();
                    } catch (const SqlError &error) {
                        // A busy or full database is no fault of the operation, so the pass ends
                        // instead of trying the lot again one by one.
                        if (isTransientSqlError(error))
                            throw WorkspaceSyncException(QStringLiteral("apply"), std::nullopt,
                                                         step.code);
                        throw LotRefused();
                    } catch (const WorkspaceSyncException &) {
                        // Passed on as it is, so that the last handler does not wrap it again and
                        // replace its stage and code.
                        throw;
                    } catch (const std::exception &) {
                        throw WorkspaceSyncException(QStringLiteral("apply"), std::nullopt,
                                                     step.code);
                    }
                    forgetSetAside(s, step);
                    noteWritten(lot, step);
                }
            });
        } catch (const LotRefused &) {
            return false;
        }
        m_result.skippedUnresolved = m_result.skippedUnresolved || lot.skippedUnresolved;
        m_result.transactionsChanged = m_result.transactionsChanged || lot.transactionsChanged;
        m_result.workspaceChanged = m_result.workspaceChanged || lot.workspaceChanged;
        return true;
    }

    // lastChance: an operation whose client is missing is set aside instead of waiting.
    void applyOneByOne(const QVariantList &elements, bool lastChance)
    {
        for (const QVariant &element : elements) {
            const PulledStep step =
                pulledStep(m_t, m_outbox, element, m_wsId, m_deviceId, m_unresolvedKeys);
            if (step.kind == PulledStep::notAnObject) {
                setAside(m_t, element, QStringLiteral("INVALID_OPERATION"),
                         SyncSetAsideReason::malformed,
                         QStringLiteral("Pulled operation is not an object."), m_wsId);
                noteSetAside(m_result, QStringLiteral("INVALID_OPERATION"));
                continue;
            }
            if (step.kind == PulledStep::skipUnresolved) {
                m_result.skippedUnresolved = true;
                continue;
            }
            if (step.kind == PulledStep::skipOwnEcho)
                continue;
            const QString &code = step.code;
            try {
                // A savepoint per operation: one that cannot be applied leaves nothing behind.
                m_t.transaction([&](Db &s) {
                    writeStep(s, step);
                    forgetSetAside(s, step);
                });
            } catch (const SyncApplyRefusal &refusal) {
                // Its client may come later in the same pull: it is tried again at the end.
                if (refusal.reason() == SyncSetAsideReason::unknownClient && !lastChance) {
                    // Until the retry with lastChance set, neither the conflict table nor the
                    // counters know of it; the same refusal then sets it aside.
                    m_waitingForClient.append(element);
                    continue;
                }
                // The operation's own changes are already undone here; the record is written
                // outside that savepoint and therefore stays.
                refuse(element, code, refusal.reason(), QString::fromUtf8(refusal.what()));
                continue;
            } catch (const std::invalid_argument &refusal) {
                refuse(element, code, SyncSetAsideReason::refused,
                       QString::fromUtf8(refusal.what()));
                continue;
            } catch (const SqlError &error) {
                if (isTransientSqlError(error))
                    throw WorkspaceSyncException(QStringLiteral("apply"), std::nullopt, code);
                refuse(element, code, SyncSetAsideReason::refused, error.message());
                continue;
            } catch (const std::exception &) {
                throw WorkspaceSyncException(QStringLiteral("apply"), std::nullopt, code);
            }
            noteWritten(m_result, step);
        }
    }

    void refuse(const QVariant &element, const QString &code, const QString &reason,
                const QString &message)
    {
        setAside(m_t, element, code, reason, message, m_wsId);
        noteSetAside(m_result, code);
    }

    void writeStep(Db &t, const PulledStep &step)
    {
        if (step.payload.typeId() != QMetaType::QVariantMap)
            throw SyncApplyRefusal(SyncSetAsideReason::malformed,
                                   "Sync payload is not an object.");
        WorkspaceSyncApply::apply(t, step.payload.toMap(), step.entityName, step.changeType,
                                  m_wsId);
    }

    Db &m_t;
    OutboxRepo m_outbox;
    const QString m_wsId;
    const QString m_deviceId;
    const QSet<QString> m_unresolvedKeys;
    const QSet<QString> m_setAsideBefore;
    QVariantList m_lot;
    qint64 m_taken = 0;
    std::function<void(qint64)> m_onApplied;
    // Operations met before the client they name; tried again once the pull is through.
    QVariantList m_waitingForClient;
    PulledApplyResult m_result;
};

const QString kOps = QStringLiteral("ops");

} // namespace

namespace WorkspaceSyncApply {

// The underscore is a wildcard in LIKE, so it is escaped to match the member name literally. The
// LIKE narrows only roughly, and the decoded record decides: it must parse, and its _apply_error
// must name this workspace. Conflict rows without that member do not show up.
QList<SetAsideRecord> setAsideRecords(Db &db, const QString &wsId)
{
    QList<SetAsideRecord> records;
    // Few rows: the conflict table holds what waits for a person. Its workspace is inside the
    // stored record (the table has no column for it).
    for (const QVariantMap &row : db.query(
             QStringLiteral("SELECT op_id, entity, entity_id, server_payload, detected_at FROM "
                            "conflict WHERE server_payload LIKE '%\"\\_apply\\_error\"%' "
                            "ESCAPE '\\';"))) {
        bool ok = false;
        const QVariant server =
            JsonCodec::tryDecode(row.value(QStringLiteral("server_payload")).toString().toUtf8(),
                                 &ok);
        const QVariantMap error = server.toMap().value(QStringLiteral("_apply_error")).toMap();
        if (!ok || textOf(error.value(QStringLiteral("ws_id"))) != wsId)
            continue;
        SetAsideRecord record;
        record.opId = row.value(QStringLiteral("op_id")).toString();
        record.entity = row.value(QStringLiteral("entity")).toString();
        record.entityId = row.value(QStringLiteral("entity_id")).toString();
        record.code = textOf(error.value(QStringLiteral("code")));
        record.reason = textOf(error.value(QStringLiteral("reason")));
        if (record.reason.isEmpty())
            record.reason = SyncSetAsideReason::refused;
        record.message = textOf(error.value(QStringLiteral("message")));
        record.detectedAt = row.value(QStringLiteral("detected_at")).toString();
        records << record;
    }
    return records;
}

// Takes an answer that is already decoded and shares the applier with the streamed way. An absent
// or null ops counts as no operations, and the cursor still moves to serverRev; an ops of another
// type ends the pass before anything is written.
PulledApplyResult applyPulledOperations(Db &t, const QVariantMap &pullAnswer, const QString &wsId,
                                        const QString &deviceId,
                                        const QSet<QString> &unresolvedKeys, qlonglong serverRev)
{
    const QVariant opsValue = pullAnswer.value(kOps);
    if (!ValueReaders::isNull(opsValue) && opsValue.typeId() != QMetaType::QVariantList)
        throw WorkspaceSyncException(QStringLiteral("sync"), std::nullopt, std::nullopt);

    PulledApplier applier(t, wsId, deviceId, unresolvedKeys);
    for (const QVariant &element : opsValue.toList())
        applier.add(element);
    return applier.finish(serverRev);
}

namespace {

// Applies what decode hands over (it calls its argument with each operation and answers the
// answer's other members) and saves the cursor.
template <typename Decode>
PulledApplyResult applyDecoded(Db &t, const QString &wsId, const QString &deviceId,
                               const QSet<QString> &unresolvedKeys, qlonglong fallbackRevision,
                               const std::function<void(qint64 applied)> &applied, Decode decode)
{
    // The applier gets operations while the answer is still being decoded, so writes happen before
    // it is known whether the rest is well formed. The caller must therefore run this in a
    // transaction and undo it on an exception.
    PulledApplier applier(t, wsId, deviceId, unresolvedKeys);
    if (applied)
        applier.onApplied(applied);
    QVariantMap rest;
    try {
        rest = decode([&applier](QVariant op) { applier.add(std::move(op)); });
    } catch (const std::invalid_argument &) {
        // Undone with the transaction: what was applied before the fault does not stay.
        throw WorkspaceSyncException(QStringLiteral("pull_decode"), std::nullopt, std::nullopt);
    }
    // An "ops" that is there but no list (a streamed list never lands here).
    if (rest.contains(kOps) && !ValueReaders::isNull(rest.value(kOps)))
        throw WorkspaceSyncException(QStringLiteral("sync"), std::nullopt, std::nullopt);
    // Read after the decoding, since server_rev may stand before or after ops in the text.
    const qlonglong serverRev =
        WorkspaceSyncService::revision(rest.value(QStringLiteral("server_rev")), fallbackRevision);
    PulledApplyResult result = applier.finish(serverRev);
    // Holds the answer's revision even when finish() has saved 0 for the cursor after a skip.
    result.serverRev = serverRev;
    // finish() writes the last partial lot without a report, so the total is told here: 120
    // operations give 50, 100 and 120, and exactly 100 give 50, 100 and 100.
    if (applied)
        applied(applier.taken());
    return result;
}

} // namespace

PulledApplyResult applyPulledAnswer(Db &t, const QByteArray &answerBody, const QString &wsId,
                                    const QString &deviceId, const QSet<QString> &unresolvedKeys,
                                    qlonglong fallbackRevision,
                                    const std::function<void(qint64 applied)> &applied)
{
    return applyDecoded(t, wsId, deviceId, unresolvedKeys, fallbackRevision, applied,
                        [&answerBody](const std::function<void(QVariant)> &onOperation) {
                            return JsonCodec::decodeObjectStreaming(answerBody, kOps, onOperation);
                        });
}

PulledApplyResult applyPulledAnswer(Db &t, PullAnswerSpool &answer, const QString &wsId,
                                    const QString &deviceId, const QSet<QString> &unresolvedKeys,
                                    qlonglong fallbackRevision,
                                    const std::function<void(qint64 applied)> &applied)
{
    // The connection's page cache, held to the answer's measure while it is applied and given
    // back after, however the apply ends.
    struct PageCache
    {
        Db &db;
        const QVariant before;
        PageCache(Db &t, qint64 answerBytes)
            : db(t), before(t.scalar(QStringLiteral("PRAGMA cache_size;")))
        {
            // A quarter of the answer in KiB, kept between 2 and 16 MiB: an answer of 40 MiB gives
            // 10240, one of 4 MiB would give 1024 and is raised to 2048, and one of 100 MiB is cut
            // to 16384.
            const qint64 kib = std::clamp<qint64>(answerBytes / 4 / 1024, 2048, 16384);
            // SQLite reads a negative cache_size as KiB and a positive one as pages.
            db.setPragma(QStringLiteral("cache_size"), -kib);
        }
        ~PageCache()
        {
            // An exception that leaves a destructor ends the process, and this one also runs while
            // a failed apply is being unwound.
            try {
                db.setPragma(QStringLiteral("cache_size"), before.toLongLong());
            } catch (...) {
                // A closed or failed connection has no cache left to give back.
            }
        }
    } cache(t, answer.size());
    return applyDecoded(t, wsId, deviceId, unresolvedKeys, fallbackRevision, applied,
                        [&answer](const std::function<void(QVariant)> &onOperation) {
                            // The check at the end of this step comes before finish() writes the
                            // last lot and saves the cursor, so an exception from it leaves the
                            // cursor alone.
                            PullAnswerSpool::Reader text(answer);
                            QVariantMap rest =
                                JsonCodec::decodeObjectStreaming(text, kOps, onOperation);
                            // Nothing is kept before the whole file has shown it is unaltered.
                            text.verifyToEnd();
                            return rest;
                        });
}

} // namespace WorkspaceSyncApply
