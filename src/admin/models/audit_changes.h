// What an audit entry changed, as the audit card and its details dialog write it. Shared by
// both so they never disagree: the changed keys are those of the new values whose value
// differs from the old one under the same key (a key the old values lack counts as changed).
// Nested objects and lists compare as JSON values and are written as compact JSON. Keys come
// in the new values' order, the service's.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "admin/models/security_models.h"

#include <optional>

namespace admin {

struct AuditChange
{
    QString key;
    std::optional<QVariant> oldValue; // nothing when the old values lack the key
    QVariant newValue;
};

QList<AuditChange> auditChanges(const JsonCodec::OrderedObject &oldValues,
                                const JsonCodec::OrderedObject &newValues);

// A value's plain text form: texts as they are, numbers and true/false as written in JSON,
// null (and a missing value) as "null", objects and lists as compact JSON.
QString auditValueText(const std::optional<QVariant> &value);

// "• <display name>: <old> → <new>", the card's line.
QString auditCardLine(const AuditChange &change);
// "• <key>: "<old>" → "<new>"", the details dialog's line.
QString auditDialogLine(const AuditChange &change);
// The card's name of a field; a key it does not know as it is.
QString auditFieldDisplayName(const QString &key);
// The browser named in a user-agent text; "مرورگر ناشناس" when none is.
QString auditBrowserName(const QString &userAgent);
// "ID: " and the first eight characters of the record id, then "...".
QString auditRecordIdText(const QString &recordId);

// The loaded entries the audit page shows: the chosen action and table exactly, and the
// search text (not trimmed) in the administrator, action, table or record id, any case.
QList<AuditLog> filterAuditLogs(const QList<AuditLog> &logs, const QString &actionType,
                                const QString &tableName, const QString &search);

} // namespace admin
