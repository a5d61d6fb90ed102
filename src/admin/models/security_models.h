// The records of the console's security half: administrator sessions, audit log entries,
// security events, the security counters and the IP allow-list. Each reads strictly from one
// object of a reply (a broken one throws std::invalid_argument and the holder reports its own
// text); the display texts are Persian whatever the language.
#pragma once

#include "utils/json_ordered_object.h"

#include <QDateTime>
#include <QRgb>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace admin {

struct AdminSession
{
    QString id;
    QString adminName;
    QString ipAddress;
    QDateTime loginAt;
    std::optional<QDateTime> logoutAt;
    bool isActive = false;
    // The session of the caller ("is_current"; false when the service does not say).
    bool isCurrent = false;

    static AdminSession fromJson(const QVariantMap &json);

    QString statusDisplay() const;
    QRgb statusColor() const;
    QString formattedLoginDate() const;
    QString formattedLogoutDate() const;
    // Hours and minutes up to now (active, on the process clock) or up to the logout time;
    // "-" for an ended session without one.
    QString duration() const;
};

struct AuditLog
{
    QString id;
    QString actionType;
    QString tableName;
    std::optional<QString> recordId;
    // In the service's key order, which the audit card and dialog show.
    std::optional<JsonCodec::OrderedObject> oldValues;
    std::optional<JsonCodec::OrderedObject> newValues;
    QString adminName;
    std::optional<QString> ipAddress;
    std::optional<QString> userAgent;
    QDateTime createdAt;

    static AuditLog fromJson(const QVariantMap &json);

    QString actionDisplay() const;
    QRgb actionColor() const;
    QString tableDisplay() const;
    QString formattedDate() const;
};

struct SecurityEvent
{
    QString id;
    QString eventType;
    QString severity;
    QString description;
    std::optional<QString> ipAddress;
    std::optional<QString> affectedUser;
    QDateTime createdAt;
    bool resolved = false;

    static SecurityEvent fromJson(const QVariantMap &json);

    QString eventTypeDisplay() const;
    QString formattedDate() const;
};

// How an event's severity looks: exact lower-case match, anything else grey with its own text.
struct SeverityStyle
{
    QRgb color;
    QString label;
};
SeverityStyle severityStyle(const QString &severity);

struct SecurityStats
{
    qint64 todayAuditLogs = 0;
    qint64 totalSecurityEvents = 0;
    qint64 activeSessions = 0;
    qint64 failedLoginAttempts = 0;

    static SecurityStats fromJson(const QVariantMap &json);
};

struct IpWhitelist
{
    QString id;
    QString ipAddress;
    QString description;
    bool isActive = false;
    QDateTime createdAt;
    QString createdBy;

    static IpWhitelist fromJson(const QVariantMap &json);
    IpWhitelist copyWith(std::optional<QString> id = std::nullopt,
                         std::optional<QString> ipAddress = std::nullopt,
                         std::optional<QString> description = std::nullopt,
                         std::optional<bool> isActive = std::nullopt,
                         std::optional<QDateTime> createdAt = std::nullopt,
                         std::optional<QString> createdBy = std::nullopt) const;

    QString statusDisplay() const;
    QRgb statusColor() const;
    QString formattedDate() const;
};

} // namespace admin
