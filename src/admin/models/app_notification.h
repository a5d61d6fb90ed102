// An announcement as the admin console manages it, and the console's notification figures.
// Both parse strictly: a missing key or a value of another kind throws.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

struct AppNotification
{
    QString id;
    QString title;
    QString message;
    QString type;
    QString targetAudience;
    bool isActive = false;
    QDateTime createdAt;
    std::optional<QDateTime> scheduledFor;
    qint64 sentCount = 0;
    qint64 readCount = 0;

    static AppNotification fromJson(const QVariantMap &json);
    // Scheduled: a time is set and lies strictly after now (the process clock); a time
    // without a zone is Kabul time.
    bool isScheduled() const;
    QString formattedDate() const;
};

struct NotificationStats
{
    qint64 totalNotifications = 0;
    qint64 activeNotifications = 0;
    qint64 scheduledNotifications = 0;
    double averageReadRate = 0;

    static NotificationStats fromJson(const QVariantMap &json);
};
