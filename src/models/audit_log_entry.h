// One entry of the accountant's activity log as the service lists it. Texts take the text form
// of what was sent; a key the entry lacks stays unknown, so the page can tell "not sent" from
// "sent empty". The changes stay as sent: the page lays out whatever object the service kept.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

struct AuditLogEntry
{
    std::optional<QString> eventType;
    std::optional<QString> description;
    // Empty when absent or null; the page formats it.
    QString createdAt;
    std::optional<QString> ipAddress;
    std::optional<QString> userAgent;
    QVariant oldValues;
    QVariant newValues;

    // A row that is no object is no entry.
    static std::optional<AuditLogEntry> fromJson(const QVariant &row);
};
