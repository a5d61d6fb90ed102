/*
 * Turns one loosely typed log row into an AuditLogEntry: sentText keeps a missing key apart from
 * one sent as null, while the old and new values pass through unconverted.
 */
#include "models/audit_log_entry.h"

namespace {

QString textOf(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QString() : value.toString();
}

std::optional<QString> sentText(const QVariantMap &row, const QString &key)
{
    // A key sent as null gives an engaged but empty text; only a missing key gives nullopt.
    return row.contains(key) ? std::optional<QString>(textOf(row.value(key))) : std::nullopt;
}

} // namespace

std::optional<AuditLogEntry> AuditLogEntry::fromJson(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap row = value.toMap();
    AuditLogEntry entry;
    entry.eventType = sentText(row, QStringLiteral("event_type"));
    entry.description = sentText(row, QStringLiteral("event_description"));
    // Read without sentText, so a missing key and a null both end as an empty text.
    entry.createdAt = textOf(row.value(QStringLiteral("created_at")));
    entry.ipAddress = sentText(row, QStringLiteral("ip_address"));
    entry.userAgent = sentText(row, QStringLiteral("user_agent"));
    entry.oldValues = row.value(QStringLiteral("old_values"));
    entry.newValues = row.value(QStringLiteral("new_values"));
    return entry;
}
