// Records of the accountant's sign-in sessions as the service reports them: one session,
// the session list answer, the session statistics, the answer of a sign-out, and the
// approved-device record of device-restricted sign-in.
//
// The readers are strict where the service's answer decides what the screens show: a
// session without a valid time, or with a text field of another type, fails the whole
// parse (std::invalid_argument), so a broken answer is reported as a failure instead of
// showing half-read sessions.
//
// Another device's session token is a live credential: it is not kept beyond the parse and
// never written out (toJson leaves it out).
#pragma once

#include "utils/json_ordered_object.h"
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

struct AccountantSession
{
    QString id;
    // Kept only for this installation's own session; empty for every other session.
    QString sessionToken;
    QString ipAddress;
    QString userAgent;
    QString device;
    QString browser;
    QString os;
    QString country;
    QString city;
    QString ip;
    QDateTime lastActivity;
    QDateTime createdAt;
    QDateTime expiresAt;
    bool isCurrent = false;

    static AccountantSession fromJson(const QVariantMap &json);
    // The same keys in the same order as read, times as ISO-8601 UTC texts; the session
    // token is never written.
    JsonCodec::OrderedObject toJson() const;

    // "device - browser (os)"
    QString deviceInfo() const;
    // After the expiry time, measured on the process clock.
    bool isExpired() const;
    // "هم اکنون", "N دقیقه قبل", "N ساعت قبل" or "N روز قبل" since the last activity.
    QString formattedLastActivity() const;
    // "city, country", the country alone, or "موقعیت نامشخص".
    QString locationInfo() const;

    // The text shown for a value the service did not report.
    static QString unknownText();
};

struct SessionResponse
{
    bool success = false;
    QString message;
    QList<AccountantSession> sessions;

    static SessionResponse fromJson(const QVariantMap &json);
};

struct SessionStats
{
    qlonglong totalSessions = 0;
    qlonglong activeSessions = 0;
    QMap<QString, qlonglong> devices;
    QMap<QString, qlonglong> browsers;

    static SessionStats fromJson(const QVariantMap &json);
    // Counts per name: texts are parsed (0 when not a number), other numbers truncated,
    // anything else is 0.
    static QMap<QString, qlonglong> convertStatsToInt(const QVariantMap &values);
};

struct SessionStatsResponse
{
    bool success = false;
    SessionStats data;

    static SessionStatsResponse fromJson(const QVariantMap &json);
};

struct LogoutResponse
{
    bool success = false;
    QString message;

    static LogoutResponse fromJson(const QVariantMap &json);
};

struct Device
{
    QString id;
    QString deviceId;
    QString deviceName;
    bool isCurrentDevice = false;
    bool isPending = false;
    QDateTime approvedAt;
    std::optional<QDateTime> lastSeen;

    bool operator==(const Device &) const = default;
};
