// The record of one backup in the Drive application-data folder, and one backup request
// queued while Drive was not connected (it carries no password).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>


struct CloudBackupMetadata
{
    QString filename;
    QString localFilename;
    QDateTime timestamp;
    qint64 fileSize = 0;
    QString description;
    QString encryptionKeyId;
    bool isAutomatic = false;
    std::optional<QString> deviceId;
    std::optional<QString> dataHash;
    std::optional<QString> googleDriveFileId;
    std::optional<QString> workspaceId;
    // The microseconds past timestamp's millisecond (0 to 999), which QDateTime cannot hold:
    // a record read with "...00.123456Z" is written back the same.
    int timestampMicros = 0;

    // The eleven keys in declaration order, absent values as null.
    QByteArray toJson() const;
    // Throws std::invalid_argument for a value of the wrong JSON type.
    static CloudBackupMetadata fromJson(const QVariantMap &json);


    // Listed records in their order, keeping what only this device knows (hash, key id,
    // device, workspace) from the saved record with the same Drive file identifier.
    static QList<CloudBackupMetadata> merge(const QList<CloudBackupMetadata> &listed,
                                            const QList<CloudBackupMetadata> &saved);

    // A JSON array of records; throws std::invalid_argument when damaged.
    static QByteArray listToJson(const QList<CloudBackupMetadata> &records);
    static QList<CloudBackupMetadata> listFromJson(const QByteArray &json);

    bool operator==(const CloudBackupMetadata &) const = default;
};

struct PendingBackup
{
    QDateTime timestamp;
    bool isAutomatic = false;
    std::optional<QString> description;
    std::optional<QString> workspaceId;
    int timestampMicros = 0; // as in CloudBackupMetadata

    QByteArray toJson() const;
    static PendingBackup fromJson(const QVariantMap &json);
    static QByteArray listToJson(const QList<PendingBackup> &queue);
    static QList<PendingBackup> listFromJson(const QByteArray &json);

    bool operator==(const PendingBackup &) const = default;
};

namespace BackupTimestamp {
// ISO-8601 with milliseconds, and microseconds when micros (past the millisecond) is not 0;
// "Z" only for a UTC time, no zone for local time.
QString format(const QDateTime &value, int micros = 0);
// Throws std::invalid_argument for a text that is not a date-time.
QDateTime parse(const QString &text);
// The microseconds past the millisecond that a date-time text writes (0 to 999).
int microsOf(const QString &text);
} // namespace BackupTimestamp
