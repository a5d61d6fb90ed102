// One outbox operation as read back from change_log, and its push form on the wire.
#pragma once

#include "utils/json_ordered_object.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

struct ChangeLogOp
{
    QString opId;
    QString wsId;
    QString deviceId;
    QString entity;     // "client", "transaction", "transaction_group" or "safe_entry"
    QString entityId;
    QString changeType; // "create", "update", "void" or "restore"
    QVariantMap payload;
    qlonglong baseRev = 0;
    qlonglong clientRev = 0;
    QDateTime createdAt;

    // Reads a change_log row. Throws std::invalid_argument when a column has the wrong type,
    // the payload is not a JSON object, client_rev is missing or created_at is no date-time.
    static ChangeLogOp fromJson(const QVariantMap &row);

    // Decodes a payload column; throws std::invalid_argument unless it is a JSON object.
    static QVariantMap decodePayload(const QVariant &payload);

    // The push form: exactly the ten wireKeys(); date keys of the payload become UTC stamps.
    QVariantMap toWireJson() const;
    // The same ten keys in the wire order.
    JsonCodec::OrderedObject toJson() const;

    // The keys of the push form in their wire order.
    static const QStringList &wireKeys();
};
