/*
 * Moves change operations through their states in change_log: they are inserted as 'pending',
 * listed for sending, and then marked 'acked' or 'conflict' by op_id. Credentials are checked at
 * both ends: a new payload is refused if it names one, and an answered payload is stored again
 * without its credential keys. A conflict also gets a row in the conflict table, where it waits
 * for the user. The same class keeps the installation's device id, which is stamped on each new
 * operation, and the last server revision of each workspace.
 */
#include "local/repos/outbox_repo.h"

#include "local/db.h"
#include "local/repos/outbox_credentials.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/uuid.h"

namespace {

QString jsonText(const QVariantMap &map)
{
    return QString::fromUtf8(JsonCodec::encode(map));
}

// Whether a stored payload text may hold a key that redaction drops. Every such key holds one
// of these fragments in some letter case, and a key spelt with a JSON escape holds "\u"; a
// text without any of them is kept as it is, without decoding and encoding it again.
bool mayHoldCredentials(const QString &text)
{
    // Has to cover whatever OutboxCredentials::isCredentialKey accepts: a new key or suffix there
    // needs a fragment here, or acknowledged payloads would keep it. A false hit only costs a
    // decode and an encode; "shipping" contains "pin", for example, and redaction then drops
    // nothing for it.
    static const QLatin1String fragments[] = {
        QLatin1String("pass"),   QLatin1String("pin"),           QLatin1String("key"),
        QLatin1String("secret"), QLatin1String("seed"),          QLatin1String("mnemonic"),
        QLatin1String("phrase"), QLatin1String("token"),         QLatin1String("authorization"),
        QLatin1String("cookie"), QLatin1String("session"),       QLatin1String("\\u")};
    for (const QLatin1String &fragment : fragments) {
        if (text.contains(fragment, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

OutboxRepo::OutboxRepo(Db &db, std::optional<QString> deviceId)
    : m_db(db), m_deviceId(std::move(deviceId))
{
}

// Picks the device id and makes the stored row agree with it. An id given to the constructor wins
// over the stored one, the stored one is used when none was given, and a random one is made when
// there is neither. The new id is not kept in m_deviceId; later calls find it in the row.
QString OutboxRepo::deviceIdForEnqueue()
{
    const std::optional<QVariantMap> row =
        m_db.queryOne(QStringLiteral("SELECT device_id FROM device_identity WHERE id = 1;"));
    const QString stored = row ? row->value(QStringLiteral("device_id")).toString() : QString();
    QString deviceId;
    if (!m_deviceId && row)
        deviceId = stored;
    else if (m_deviceId)
        deviceId = *m_deviceId;
    else
        deviceId = QStringLiteral("device-") + Uuid::v4();

    // Writes only when something differs. With "A" given and "B" stored, the row becomes "A" and
    // keeps its created_at; with equal ids nothing is written.
    if (row && stored != deviceId)
        m_db.execute(QStringLiteral("UPDATE device_identity SET device_id = ? WHERE id = 1;"),
                     QVariantList{deviceId});
    else if (!row)
        m_db.execute(QStringLiteral("INSERT INTO device_identity (id, device_id, created_at) "
                                    "VALUES (1, ?, ?);"),
                     QVariantList{deviceId, IsoDateTime::nowStamp()});
    return deviceId;
}

QString OutboxRepo::enqueue(const QString &wsId, const QString &entity, const QString &entityId,
                            const QString &changeType, const QVariantMap &payload,
                            qlonglong baseRev, qlonglong clientRev)
{
    // Comes before deviceIdForEnqueue, which may write the identity row, so a refused payload
    // leaves no trace. "password_hash" is let through here and stays in the row until the
    // operation is answered.
    OutboxCredentials::rejectPlaintextCredentials(payload);
    const QString opId = Uuid::v7();
    const QString deviceId = deviceIdForEnqueue();
    m_db.execute(QStringLiteral("INSERT INTO change_log (op_id, ws_id, device_id, entity, "
                                "entity_id, change_type, payload, base_rev, client_rev, "
                                "created_at, sync_state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                "'pending');"),
                 QVariantList{opId, wsId, deviceId, entity, entityId, changeType, jsonText(payload),
                              baseRev, clientRev, IsoDateTime::nowStamp()});
    return opId;
}

QList<ChangeLogOp> OutboxRepo::listPending(const QString &wsId)
{
    QList<ChangeLogOp> ops;
    // Operations stamped with the same created_at are told apart by rowid, so that a create and an
    // update made in quick succession keep their order.
    const QList<QVariantMap> rows = m_db.query(
        QStringLiteral("SELECT * FROM change_log WHERE ws_id = ? AND sync_state = 'pending' "
                       "ORDER BY created_at, rowid;"),
        QVariantList{wsId});
    for (const QVariantMap &row : rows)
        ops.append(ChangeLogOp::fromJson(row));
    return ops;
}

std::optional<QVariantMap> OutboxRepo::operationRow(const QString &opId)
{
    return m_db.queryOne(QStringLiteral("SELECT * FROM change_log WHERE op_id = ?;"),
                         QVariantList{opId});
}

// Marks one operation as accepted and removes credentials from its payload if it may hold any. An
// unknown opId is ignored.
void OutboxRepo::markAcked(const QString &opId, qlonglong serverRev)
{
    const std::optional<QVariantMap> row = operationRow(opId);
    if (!row)
        return;
    const QVariant stored = row->value(QStringLiteral("payload"));
    // The common case: the payload column is left out of the update, so its text stays exactly as
    // stored. A payload that is not a string takes the longer way below.
    if (stored.typeId() == QMetaType::QString && !mayHoldCredentials(stored.toString())) {
        m_db.execute(QStringLiteral("UPDATE change_log SET sync_state = 'acked', "
                                    "acked_server_rev = ? WHERE op_id = ?;"),
                     QVariantList{serverRev, opId});
        return;
    }
    const QVariantMap payload =
        OutboxCredentials::redactCredentials(ChangeLogOp::decodePayload(stored));
    m_db.execute(QStringLiteral("UPDATE change_log SET sync_state = 'acked', "
                                "acked_server_rev = ?, payload = ? WHERE op_id = ?;"),
                 QVariantList{serverRev, jsonText(payload), opId});
}

// Calls markAcked once for each id, so "a", "b", "a" acknowledges a and then b. It opens no
// transaction itself: if one call throws, the ids before it stay acknowledged unless the caller's
// transaction is rolled back.
void OutboxRepo::markAckedMany(const QStringList &opIds, qlonglong serverRev)
{
    QSet<QString> seen;
    for (const QString &opId : opIds) {
        if (seen.contains(opId))
            continue;
        seen.insert(opId);
        markAcked(opId, serverRev);
    }
}

void OutboxRepo::markConflict(const QString &opId, const QVariantMap &serverPayload,
                              const QString &errorCode)
{
    const std::optional<QVariantMap> row = operationRow(opId);
    if (!row)
        return;
    // Both payloads are redacted and encoded before the first write, so one that is nested too
    // deeply throws while the operation is still unchanged.
    const QString local = jsonText(OutboxCredentials::redactCredentials(
        ChangeLogOp::decodePayload(row->value(QStringLiteral("payload")))));
    const QString server = jsonText(OutboxCredentials::redactCredentials(serverPayload));
    m_db.execute(QStringLiteral("UPDATE change_log SET sync_state = 'conflict', error = ?, "
                                "payload = ? WHERE op_id = ?;"),
                 QVariantList{errorCode, local, opId});
    // The local payload goes in redacted, the same text as in change_log. REPLACE lets a repeated
    // conflict overwrite a colliding row, and its status is then 'pending_user' again.
    m_db.execute(QStringLiteral("INSERT OR REPLACE INTO conflict (op_id, entity, entity_id, "
                                "local_payload, server_payload, status, detected_at) "
                                "VALUES (?, ?, ?, ?, ?, 'pending_user', ?);"),
                 QVariantList{opId, row->value(QStringLiteral("entity")),
                              row->value(QStringLiteral("entity_id")), local, server,
                              IsoDateTime::nowStamp()});
}

void OutboxRepo::markSafeOpeningAlreadySet(const QString &opId)
{
    const std::optional<QVariantMap> row = operationRow(opId);
    // The entity check protects the update of safe_entry below, which takes entity_id as an
    // entry_id.
    if (!row || row->value(QStringLiteral("entity")).toString() != QStringLiteral("safe_entry"))
        return;
    const QVariant entryId = row->value(QStringLiteral("entity_id"));
    const QVariant wsId = row->value(QStringLiteral("ws_id"));
    // One stamp for all the writes, so the voiding, the deletion and the detected conflict carry
    // the same time.
    const QString now = IsoDateTime::nowStamp();
    m_db.transaction([&](Db &t) {
        t.execute(QStringLiteral("UPDATE change_log SET sync_state = 'conflict', "
                                 "error = 'safe_opening_already_set', payload = ? "
                                 "WHERE op_id = ?;"),
                  QVariantList{QStringLiteral(
                                   "{\"_redacted\":true,\"reason\":\"safe_opening_already_set\"}"),
                               opId});
        // The entry is kept as a voided and deleted row. Matching ws_id as well keeps the change
        // inside the operation's own workspace.
        t.execute(QStringLiteral("UPDATE safe_entry SET voided_at = ?, deleted_at = ?, "
                                 "updated_at = ? WHERE entry_id = ? AND ws_id = ?;"),
                  QVariantList{now, now, now, entryId, wsId});
        t.execute(QStringLiteral("INSERT OR REPLACE INTO conflict (op_id, entity, entity_id, "
                                 "local_payload, server_payload, status, detected_at) "
                                 "VALUES (?, 'safe_entry', ?, ?, ?, 'pending_user', ?);"),
                  QVariantList{opId, entryId, QStringLiteral("{\"_redacted\":true}"),
                               QStringLiteral("{\"_redacted\":true}"), now});
    });
}

bool OutboxRepo::hasOperation(const QString &wsId, const QString &opId)
{
    if (opId.isEmpty())
        return false;
    // The query selects the constant 1, so a valid result means that a row was found, whatever its
    // columns hold.
    return m_db
        .scalar(QStringLiteral("SELECT 1 FROM change_log WHERE ws_id = ? AND op_id = ? LIMIT 1;"),
                QVariantList{wsId, opId})
        .isValid();
}

bool OutboxRepo::hasUnresolvedOperations(const QString &wsId)
{
    // Conflicts count as well as pending operations, so this can be true while listPending is
    // empty.
    return m_db
        .scalar(QStringLiteral("SELECT 1 FROM change_log WHERE ws_id = ? AND "
                               "sync_state <> 'acked' LIMIT 1;"),
                QVariantList{wsId})
        .isValid();
}

qlonglong OutboxRepo::lastServerRevision(const QString &wsId)
{
    const QVariant value =
        m_db.scalar(QStringLiteral("SELECT last_server_rev FROM sync_cursor WHERE ws_id = ?;"),
                    QVariantList{wsId});
    // A workspace without a saved cursor starts at revision 0.
    return value.isValid() ? value.toLongLong() : 0;
}

void OutboxRepo::saveServerRevision(const QString &wsId, qlonglong serverRev)
{
    // The revision is stored as given, without comparing it with the saved one; keeping it from
    // going backwards is up to the caller.
    m_db.execute(QStringLiteral("INSERT OR REPLACE INTO sync_cursor (ws_id, last_server_rev, "
                                "updated_at) VALUES (?, ?, ?);"),
                 QVariantList{wsId, serverRev, IsoDateTime::nowStamp()});
}

QSet<QString> OutboxRepo::clientPhoneCollisionCreateIds(const QString &wsId)
{
    QSet<QString> ids;
    // Finds only conflicts whose error is exactly this text, which has to be the errorCode given
    // to markConflict.
    const QList<QVariantMap> rows = m_db.query(
        QStringLiteral("SELECT entity_id FROM change_log WHERE ws_id = ? AND entity = 'client' "
                       "AND change_type = 'create' AND sync_state = 'conflict' "
                       "AND error = 'client_phone_already_registered';"),
        QVariantList{wsId});
    for (const QVariantMap &row : rows) {
        const QString id = row.value(QStringLiteral("entity_id")).toString();
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}
