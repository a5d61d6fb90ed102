/*
 * Builds settings, health and backup records from the service's JSON maps and derives display
 * texts and colours from them. Each fromJson fills a local object field by field and returns it at
 * the end, so an exception on the way leaves no half-filled record with the caller. Fields with
 * alternative keys go through present and firstText, which treat a null like a missing key.
 * BackupRecord has two readers: fromJson demands its main fields, while fromJsonLenient fills in
 * defaults for them.
 */
#include "admin/models/system_models.h"

#include "admin/models/admin_models.h"
#include "admin/models/admin_readers.h"
#include "platform/clock.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <cmath>
#include <stdexcept>

namespace admin {

namespace {

// A missing key gives an invalid QVariant and a null gives a null one; both count as absent, so
// callers need not tell them apart.
bool present(const QVariantMap &json, const QString &key)
{
    const QVariant v = json.value(key);
    return v.isValid() && !v.isNull();
}

// Returns the exception instead of throwing it, so the throw stays visible at the caller. The
// exception keeps its own copy of the message, so the temporary string may go.
std::invalid_argument bad(const QString &key)
{
    return std::invalid_argument(
        QStringLiteral("FormatException: bad value for \"%1\"").arg(key).toStdString());
}

// The first of two keys that is present and not null, read as a required text; nothing when
// neither is.
std::optional<QString> firstText(const QVariantMap &json, const QString &a, const QString &b)
{
    // The order matters: once the first key has a value, the second is not looked at.
    for (const QString &key : {a, b}) {
        if (present(json, key))
            return Strict::text(json, key);
    }
    return std::nullopt;
}

QString stamp(const QDateTime &t)
{
    // Local times are written without an offset, so whoever reads them back has to take them as
    // local; times of another kind become a UTC stamp.
    return t.timeSpec() == Qt::LocalTime ? t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                         : IsoDateTime::toUtcStamp(t);
}

} // namespace

// --- Settings ---------------------------------------------------------------------------------

SystemSettings SystemSettings::fromJson(const QVariantMap &json)
{
    SystemSettings s;
    s.id = Strict::text(json, QStringLiteral("id"));
    s.settingKey = Strict::text(json, QStringLiteral("setting_key"));
    s.settingValue = Strict::text(json, QStringLiteral("setting_value"));
    s.dataType = Strict::text(json, QStringLiteral("data_type"));
    s.category = Strict::text(json, QStringLiteral("category"));
    s.description = Strict::text(json, QStringLiteral("description"));
    s.updatedAt = Strict::dateTime(json, QStringLiteral("updated_at"));
    // The name is preferred to the plain updated_by. With neither, the record is refused, whereas
    // BackupRecord::fromJson fills in a creator in the same situation.
    const auto by = firstText(json, QStringLiteral("updated_by_name"), QStringLiteral("updated_by"));
    if (!by)
        throw bad(QStringLiteral("updated_by"));
    s.updatedBy = *by;
    return s;
}

// updated_by carries whatever fromJson chose, so a record read with updated_by_name is written
// with that name under updated_by.
JsonCodec::OrderedObject SystemSettings::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("setting_key"), settingKey},
            {QStringLiteral("setting_value"), settingValue},
            {QStringLiteral("data_type"), dataType},
            {QStringLiteral("category"), category},
            {QStringLiteral("description"), description},
            {QStringLiteral("updated_at"), stamp(updatedAt)},
            {QStringLiteral("updated_by"), updatedBy}};
}

// The type of the result follows dataType: a 64-bit integer or a double for "number", a bool for
// "boolean", and the unchanged text for anything else.
QVariant SystemSettings::parsedValue() const
{
    if (dataType == QLatin1String("number")) {
        bool ok = false;
        // Whole numbers are tried first because a double holds integers exactly only up to 2^53.
        // "30" becomes the integer 30, "2.5" fails here and is read as a double, and "abc" fails
        // both and gives an invalid QVariant.
        const qlonglong n = settingValue.toLongLong(&ok);
        if (ok)
            return n;
        const double d = settingValue.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    // Any text but "true" counts as false, "1" and "yes" included. The result is a real bool,
    // which SystemDisplay::switchOn checks for.
    if (dataType == QLatin1String("boolean"))
        return settingValue.toLower() == QLatin1String("true");
    return settingValue;
}

// --- Health -----------------------------------------------------------------------------------

HealthMetric HealthMetric::fromJson(const QVariantMap &json)
{
    HealthMetric m;
    m.name = Strict::text(json, QStringLiteral("name"));
    // The value stays text, so wording that is not a number survives; SystemDisplay::numericValue
    // converts such a text where a number is needed.
    m.value = Strict::text(json, QStringLiteral("value"));
    m.unit = Strict::text(json, QStringLiteral("unit"));
    m.status = Strict::text(json, QStringLiteral("status"));
    m.timestamp = Strict::dateTime(json, QStringLiteral("timestamp"));
    return m;
}

QString HealthMetric::statusDisplay() const
{
    if (status == QLatin1String("normal"))
        return QStringLiteral("عادی");
    if (status == QLatin1String("warning"))
        return QStringLiteral("هشدار");
    if (status == QLatin1String("critical"))
        return QStringLiteral("بحرانی");
    // A status outside the three is shown in the service's own word, and statusColor gives it
    // grey.
    return status;
}

QRgb HealthMetric::statusColor() const
{
    if (status == QLatin1String("normal"))
        return Colors::green;
    if (status == QLatin1String("warning"))
        return Colors::amber;
    if (status == QLatin1String("critical"))
        return Colors::red;
    return Colors::grey;
}

SystemHealthMetrics SystemHealthMetrics::fromJson(const QVariantMap &json)
{
    SystemHealthMetrics h;
    h.cpuUsage = Strict::number(json, QStringLiteral("cpu_usage"));
    h.memoryUsage = Strict::number(json, QStringLiteral("memory_usage"));
    h.diskUsage = Strict::number(json, QStringLiteral("disk_usage"));
    h.activeConnections = Strict::integer(json, QStringLiteral("active_connections"));
    h.responseTime = Strict::number(json, QStringLiteral("response_time"));
    h.lastUpdate = Strict::dateTime(json, QStringLiteral("last_update"));
    h.serverStatus = Strict::text(json, QStringLiteral("server_status"));
    // The list is optional: when absent or null, metrics stays empty and the rest of the record
    // still counts.
    if (present(json, QStringLiteral("metrics"))) {
        const QVariant list = json.value(QStringLiteral("metrics"));
        // Checked before toList, which would turn a number or a map into an empty list and so hide
        // the wrong type.
        if (list.typeId() != QMetaType::QVariantList)
            throw bad(QStringLiteral("metrics"));
        for (const QVariant &item : list.toList()) {
            // One item that is not a map rejects the whole health record, not just that item.
            if (item.typeId() != QMetaType::QVariantMap)
                throw bad(QStringLiteral("metrics"));
            h.metrics.append(HealthMetric::fromJson(item.toMap()));
        }
    }
    return h;
}

QString SystemHealthMetrics::formattedLastUpdate() const
{
    return formatDate(lastUpdate, DatePattern::DateTimeSeconds);
}

// No field has a fallback or an alternative key here, in contrast to the backup records below.
SystemInfo SystemInfo::fromJson(const QVariantMap &json)
{
    SystemInfo i;
    i.platform = Strict::text(json, QStringLiteral("platform"));
    i.arch = Strict::text(json, QStringLiteral("arch"));
    i.release = Strict::text(json, QStringLiteral("release"));
    i.hostname = Strict::text(json, QStringLiteral("hostname"));
    i.uptime = Strict::integer(json, QStringLiteral("uptime"));
    i.totalMemory = Strict::integer(json, QStringLiteral("total_memory"));
    i.freeMemory = Strict::integer(json, QStringLiteral("free_memory"));
    i.cpus = Strict::integer(json, QStringLiteral("cpus"));
    i.nodeVersion = Strict::text(json, QStringLiteral("node_version"));
    i.postgresVersion = Strict::text(json, QStringLiteral("postgres_version"));
    i.appVersion = Strict::text(json, QStringLiteral("app_version"));
    return i;
}

// Connection and transaction counts are kept as raw pairs; SystemDisplay::connectionRatio and
// successRatio take such pairs and handle the zero totals.
DatabaseMetrics DatabaseMetrics::fromJson(const QVariantMap &json)
{
    DatabaseMetrics d;
    d.totalDatabaseSize = Strict::integer(json, QStringLiteral("total_database_size"));
    d.activeConnections = Strict::integer(json, QStringLiteral("active_connections"));
    d.maxConnections = Strict::integer(json, QStringLiteral("max_connections"));
    d.cacheHitRatio = Strict::number(json, QStringLiteral("cache_hit_ratio"));
    d.indexUsageRatio = Strict::number(json, QStringLiteral("index_usage_ratio"));
    d.deadTuples = Strict::integer(json, QStringLiteral("dead_tuples"));
    d.transactionsCommitted = Strict::integer(json, QStringLiteral("transactions_committed"));
    d.transactionsRolledBack = Strict::integer(json, QStringLiteral("transactions_rolled_back"));
    return d;
}

// --- Backups ----------------------------------------------------------------------------------

namespace {

// Reads the size through its text form, so a number and a text such as " 12.5 " take the same
// path. A size that is absent or unreadable gives 0 and does not reject the record.
double sizeOf(const QVariantMap &json)
{
    if (!present(json, QStringLiteral("file_size")))
        return 0;
    bool ok = false;
    const double d =
        ValueReaders::textForm(json.value(QStringLiteral("file_size"))).trimmed().toDouble(&ok);
    return ok ? d : 0;
}

} // namespace

BackupRecord BackupRecord::fromJson(const QVariantMap &json)
{
    BackupRecord b;
    // Falls back from id to cloud_id and then to a fixed word, so ids are not sure to be unique:
    // several records can be "unknown".
    b.id = firstText(json, QStringLiteral("id"), QStringLiteral("cloud_id"))
               .value_or(QStringLiteral("unknown"));
    b.filename = Strict::text(json, QStringLiteral("filename"));
    const QVariant flag = json.value(QStringLiteral("is_cloud_backup"));
    const QVariant type = json.value(QStringLiteral("backup_type"));
    // Either sign is enough. The type tests come first so that only a real bool counts as the
    // flag; a text "true" or a number 1 does not.
    b.isCloudBackup = (flag.typeId() == QMetaType::Bool && flag.toBool()) ||
                      (type.typeId() == QMetaType::QString && type.toString() == QLatin1String("cloud"));
    // Needs isCloudBackup to be set already. backup_type is required only of records that are not
    // cloud backups, since the conditional evaluates just one side.
    b.backupType = b.isCloudBackup ? QStringLiteral("cloud")
                                   : Strict::text(json, QStringLiteral("backup_type"));
    b.fileSize = sizeOf(json);
    b.status = Strict::text(json, QStringLiteral("status"));
    b.errorMessage = Strict::optionalText(json, QStringLiteral("error_message"));
    b.description = Strict::textOr(json, QStringLiteral("description"), QString());
    // The timestamp key also backs completed_at below, so a record with only that key gets the
    // same creation and completion time.
    const QString createdKey = present(json, QStringLiteral("created_at"))
                                   ? QStringLiteral("created_at")
                                   : QStringLiteral("timestamp");
    b.createdAt = Strict::dateTime(json, createdKey);
    // With neither key the creator reads as Google Drive, whether or not the record is marked as a
    // cloud backup.
    b.createdBy = firstText(json, QStringLiteral("created_by_name"), QStringLiteral("created_by"))
                      .value_or(QStringLiteral("گوگل درایو"));
    if (present(json, QStringLiteral("completed_at")))
        b.completedAt = Strict::dateTime(json, QStringLiteral("completed_at"));
    else if (present(json, QStringLiteral("timestamp")))
        b.completedAt = Strict::dateTime(json, QStringLiteral("timestamp"));
    b.downloadUrl = Strict::optionalText(json, QStringLiteral("download_url"));
    b.cloudId = Strict::optionalText(json, QStringLiteral("cloud_id"));
    return b;
}

// Accepts a record with its main fields missing. Without a status it counts as "failed", and
// without a type as "manual". Only backup_type is read for the kind of backup: isCloudBackup and
// cloudId keep their defaults even when it says "cloud".
BackupRecord BackupRecord::fromJsonLenient(const QVariantMap &json)
{
    BackupRecord b;
    b.id = Strict::textOr(json, QStringLiteral("id"), QStringLiteral("unknown"));
    b.filename = Strict::textOr(json, QStringLiteral("filename"), QStringLiteral("unknown"));
    b.backupType = Strict::textOr(json, QStringLiteral("backup_type"), QStringLiteral("manual"));
    b.fileSize = 0;
    b.status = Strict::textOr(json, QStringLiteral("status"), QStringLiteral("failed"));
    b.errorMessage = Strict::optionalText(json, QStringLiteral("error_message"));
    b.description = Strict::textOr(json, QStringLiteral("description"), QString());
    // The moment of reading, in local time; a created_at in the map is not looked at, just as
    // file_size is not.
    b.createdAt = Clock::instance().nowUtc().toLocalTime();
    b.createdBy = firstText(json, QStringLiteral("created_by_name"), QStringLiteral("created_by"))
                      .value_or(QStringLiteral("unknown"));
    // Unlike fromJson, there is no fallback to timestamp, and a value that is present still goes
    // through the strict reader.
    if (present(json, QStringLiteral("completed_at")))
        b.completedAt = Strict::dateTime(json, QStringLiteral("completed_at"));
    b.downloadUrl = Strict::optionalText(json, QStringLiteral("download_url"));
    return b;
}

// Works on a copy, so the original stays as it was. An unset member of Changes means keep the old
// value, so this method can replace an optional field but not clear it.
BackupRecord BackupRecord::copyWith(const Changes &c) const
{
    BackupRecord b = *this;
    if (c.status)
        b.status = *c.status;
    if (c.errorMessage)
        b.errorMessage = c.errorMessage;
    if (c.completedAt)
        b.completedAt = c.completedAt;
    if (c.downloadUrl)
        b.downloadUrl = c.downloadUrl;
    if (c.description)
        b.description = *c.description;
    // backupType is not touched here, so setting this flag does not make the type "cloud" as
    // fromJson does.
    if (c.isCloudBackup)
        b.isCloudBackup = *c.isCloudBackup;
    if (c.cloudId)
        b.cloudId = c.cloudId;
    return b;
}

QString BackupRecord::statusDisplay() const
{
    if (status == QLatin1String("completed"))
        return QStringLiteral("تکمیل شده");
    if (status == QLatin1String("in_progress"))
        return QStringLiteral("در حال انجام");
    if (status == QLatin1String("failed"))
        return QStringLiteral("ناموفق");
    if (status == QLatin1String("pending"))
        return QStringLiteral("در انتظار");
    if (status == QLatin1String("restoring"))
        return QStringLiteral("در حال بازیابی");
    return status;
}

QRgb BackupRecord::statusColor() const
{
    if (status == QLatin1String("completed"))
        return Colors::green;
    // A running restore shares the colour of a running backup; "pending" and unlisted words share
    // the grey at the end.
    if (status == QLatin1String("in_progress") || status == QLatin1String("restoring"))
        return Colors::amber;
    if (status == QLatin1String("failed"))
        return Colors::red;
    return Colors::grey;
}

QString BackupRecord::formattedFileSize() const
{
    // Catches the 0 that sizeOf gives for a missing or unreadable size, and shows it without a
    // decimal.
    if (fileSize == 0)
        return QStringLiteral("0 MB");
    // The size is in megabytes: 512 gives "512.0 MB" and 1536 gives "1.5 GB". NaN is tested by
    // name because the comparison with 1024 would be false for it.
    if (std::isnan(fileSize) || fileSize >= 1024)
        return QString::number(fileSize / 1024, 'f', 1) + QStringLiteral(" GB");
    return QString::number(fileSize, 'f', 1) + QStringLiteral(" MB");
}

QString BackupRecord::formattedCreatedDate() const
{
    return formatDate(createdAt, DatePattern::DateTime);
}

BackupStats BackupStats::fromJson(const QVariantMap &json)
{
    BackupStats s;
    s.totalBackups = Strict::integer(json, QStringLiteral("total_backups"));
    s.successfulBackups = Strict::integer(json, QStringLiteral("successful_backups"));
    s.failedBackups = Strict::integer(json, QStringLiteral("failed_backups"));
    // Kept as a fractional number of megabytes, the unit SystemDisplay::storageText takes.
    s.totalStorageMb = Strict::number(json, QStringLiteral("total_storage_mb"));
    return s;
}

} // namespace admin
