// The server's settings, health, host and database figures and its backups, as the admin
// console reads them. Strict readers (a bad reply throws std::invalid_argument), except the
// lenient backup reading that keeps an odd history entry in the list.
#pragma once

#include "utils/json_ordered_object.h"
#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace admin {

struct SystemSettings
{
    QString id;
    QString settingKey;
    QString settingValue;
    QString dataType;
    QString category;
    QString description;
    QDateTime updatedAt;
    QString updatedBy;

    static SystemSettings fromJson(const QVariantMap &json);
    JsonCodec::OrderedObject toJson() const;
    // "number": the integer or real the value holds (invalid when none); "boolean": whether
    // it is "true" in any case; any other type: the text itself.
    QVariant parsedValue() const;
};

struct HealthMetric
{
    QString name;
    QString value;
    QString unit;
    QString status;
    QDateTime timestamp;

    static HealthMetric fromJson(const QVariantMap &json);
    QString formattedValue() const { return value + QLatin1Char(' ') + unit; }
    QString statusDisplay() const;
    QRgb statusColor() const;
};

struct SystemHealthMetrics
{
    double cpuUsage = 0;
    double memoryUsage = 0;
    double diskUsage = 0;
    qint64 activeConnections = 0;
    double responseTime = 0;
    QDateTime lastUpdate;
    QString serverStatus;
    QList<HealthMetric> metrics;

    static SystemHealthMetrics fromJson(const QVariantMap &json);
    QString formattedLastUpdate() const;
};

struct SystemInfo
{
    QString platform;
    QString arch;
    QString release;
    QString hostname;
    qint64 uptime = 0;
    qint64 totalMemory = 0;
    qint64 freeMemory = 0;
    qint64 cpus = 0;
    QString nodeVersion;
    QString postgresVersion;
    QString appVersion;

    static SystemInfo fromJson(const QVariantMap &json);
};

struct DatabaseMetrics
{
    qint64 totalDatabaseSize = 0;
    qint64 activeConnections = 0;
    qint64 maxConnections = 0;
    double cacheHitRatio = 0;
    double indexUsageRatio = 0;
    qint64 deadTuples = 0;
    qint64 transactionsCommitted = 0;
    qint64 transactionsRolledBack = 0;

    static DatabaseMetrics fromJson(const QVariantMap &json);
};

struct BackupRecord
{
    QString id;
    QString filename;
    QString backupType;
    double fileSize = 0; // megabytes
    QString status;
    std::optional<QString> errorMessage;
    QString description;
    QDateTime createdAt;
    QString createdBy;
    std::optional<QDateTime> completedAt;
    std::optional<QString> downloadUrl;
    bool isCloudBackup = false;
    std::optional<QString> cloudId;

    static BackupRecord fromJson(const QVariantMap &json);
    // For history entries that fromJson refuses: missing or null values take fallbacks; a
    // value of another kind still throws.
    static BackupRecord fromJsonLenient(const QVariantMap &json);

    struct Changes
    {
        std::optional<QString> status;
        std::optional<QString> errorMessage;
        std::optional<QDateTime> completedAt;
        std::optional<QString> downloadUrl;
        std::optional<QString> description;
        std::optional<bool> isCloudBackup;
        std::optional<QString> cloudId;
    };
    BackupRecord copyWith(const Changes &changes) const;

    // The id the cloud service knows the entry by.
    QString cloudAddress() const { return cloudId.value_or(id); }
    QString statusDisplay() const;
    QRgb statusColor() const;
    bool isDownloadable() const { return status == QLatin1String("completed") && downloadUrl; }
    bool hasFailed() const { return status == QLatin1String("failed"); }
    bool isInProgress() const { return status == QLatin1String("in_progress"); }
    // A restore from it runs on the server: nothing may delete it meanwhile.
    bool isRestoring() const { return status == QLatin1String("restoring"); }
    QString formattedFileSize() const;
    QString formattedCreatedDate() const;
};

struct BackupStats
{
    qint64 totalBackups = 0;
    qint64 successfulBackups = 0;
    qint64 failedBackups = 0;
    double totalStorageMb = 0;

    static BackupStats fromJson(const QVariantMap &json);
};

} // namespace admin
