// The outbox of change operations (change_log), the sync cursor, the outbox's conflict rows and
// the one device_identity row. It runs every statement on the Db it is given: inside a store
// write that is the write's own transaction, so the row change and its operation commit
// together or not at all. Payloads never carry a credential: one that names a password, PIN,
// token, key or secret is refused, and answered operations keep only redacted payloads.
// Used on the database thread only.
#pragma once

#include "models/change_log_op.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class Db;

class OutboxRepo
{
public:
    // deviceId: the installation's device identifier for new operations; without one the
    // stored device_identity row (or a new "device-" identifier) is used.
    explicit OutboxRepo(Db &db, std::optional<QString> deviceId = std::nullopt);

    // Records one pending operation; yields its new op_id. Throws std::invalid_argument
    // ("Plaintext credentials cannot be written to the outbox.") before writing anything when
    // the payload names a credential.
    QString enqueue(const QString &wsId, const QString &entity, const QString &entityId,
                    const QString &changeType, const QVariantMap &payload, qlonglong baseRev,
                    qlonglong clientRev);

    // Pending operations of the workspace in the order they were made.
    QList<ChangeLogOp> listPending(const QString &wsId);

    void markAcked(const QString &opId, qlonglong serverRev);
    // markAcked for each distinct id, in the order of first appearance.
    void markAckedMany(const QStringList &opIds, qlonglong serverRev);
    void markConflict(const QString &opId, const QVariantMap &serverPayload,
                      const QString &errorCode = QStringLiteral("conflict"));
    // The server already holds an opening of that currency: the operation becomes a conflict
    // and its safe entry is voided, in one transaction. Only for "safe_entry" operations.
    void markSafeOpeningAlreadySet(const QString &opId);

    bool hasOperation(const QString &wsId, const QString &opId);
    // Whether any operation of the workspace is not acknowledged.
    bool hasUnresolvedOperations(const QString &wsId);

    qlonglong lastServerRevision(const QString &wsId);
    void saveServerRevision(const QString &wsId, qlonglong serverRev);

    // Client creates the server refused because the phone number is registered already.
    QSet<QString> clientPhoneCollisionCreateIds(const QString &wsId);

private:
    QString deviceIdForEnqueue();
    std::optional<QVariantMap> operationRow(const QString &opId);

    Db &m_db;
    std::optional<QString> m_deviceId;
};
