/*
 * Keeps the backup records and the offline queue as two in-memory lists and writes them to the
 * preferences as JSON. A save writes the whole list over the stored value, so the record list has
 * to be loaded for a workspace before it is changed and saved under that workspace's key. The
 * queue is worked off one entry at a time through a callback that makes the actual backup.
 */
#include "backup/cloud_backup_records.h"

#include "backup/backup_exceptions.h"
#include "local/workspace_identity.h"
#include "net/google_drive_client.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "utils/json_codec.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcBackupRecords, "vandrimel.backup.records")
}

CloudBackupRecords::CloudBackupRecords(PreferenceStore *prefs) : m_prefs(prefs) {}

PreferenceStore &CloudBackupRecords::prefs() const
{
    return m_prefs ? *m_prefs : PreferenceStore::instance();
}

QString CloudBackupRecords::metadataKeyForWorkspace(const QString &wsId)
{
    // The unpadded URL-safe alphabet keeps the key to letters, digits, "-" and "_" whatever the
    // identifier contains: "ab" gives "cloud_backup_metadata_v2_YWI".
    return QStringLiteral("cloud_backup_metadata_v2_") +
           QString::fromLatin1(wsId.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                      QByteArray::OmitTrailingEquals));
}

QList<CloudBackupMetadata> CloudBackupRecords::readBackupMetadata(const QString &wsId)
{
    const QString key = metadataKeyForWorkspace(wsId);
    const QString own = prefs().string(key);
    // A present value wins even when it is an empty list, so records deleted since the copy do not
    // come back from the shared key.
    if (!own.isNull())
        return CloudBackupMetadata::listFromJson(own.toUtf8());

    const QString legacy = prefs().string(legacyMetadataKey());
    if (legacy.isNull())
        return {};
    try {
        QList<CloudBackupMetadata> mine;
        const QVariant decoded = JsonCodec::decode(legacy.toUtf8());
        for (const QVariant &item : decoded.toList()) {
            if (item.typeId() != QMetaType::QVariantMap)
                continue;
            // An item that fails to parse ends the whole legacy read with an empty answer; nothing
            // has been written by then.
            const CloudBackupMetadata record = CloudBackupMetadata::fromJson(item.toMap());
            if (record.workspaceId == wsId)
                mine.append(record);
        }
        // An empty result is not stored, so the shared key is consulted again next time. That key
        // is left untouched, because other workspaces may still have to copy their records from
        // it.
        if (!mine.isEmpty())
            prefs().setValue(key, QString::fromUtf8(CloudBackupMetadata::listToJson(mine)));
        return mine;
    } catch (const std::exception &) {
        return {};
    }
}

void CloudBackupRecords::loadBackupMetadata(const QString &wsId)
{
    // A damaged value throws before the assignment, leaving the earlier list in place.
    backupMetadata = readBackupMetadata(wsId);
}

void CloudBackupRecords::saveBackupMetadata(const QString &wsId)
{
    prefs().setValue(metadataKeyForWorkspace(wsId),
                     QString::fromUtf8(CloudBackupMetadata::listToJson(backupMetadata)));
}

void CloudBackupRecords::saveCloudBackupMetadata(const CloudBackupMetadata &record)
{
    if (!record.workspaceId || record.workspaceId->isEmpty())
        throw BackupOperationException(QStringLiteral("Backup workspace is missing."));
    backupMetadata.removeIf([&](const CloudBackupMetadata &m) {
        return m.googleDriveFileId == record.googleDriveFileId;
    });
    backupMetadata.append(record);
    saveBackupMetadata(*record.workspaceId);
}

void CloudBackupRecords::loadOfflineQueue()
{
    const QString stored = prefs().string(offlineQueueKey());
    if (stored.isNull())
        return;
    try {
        offlineQueue.append(PendingBackup::listFromJson(stored.toUtf8()));
    } catch (const std::exception &e) {
        // The queue holds only requests (no password, no data): losing it costs the user a
        // backup they can make again, keeping it would fail every start of the service.
        qCWarning(lcBackupRecords) << "Discarding an unreadable offline backup queue:" << e.what();
        prefs().remove(offlineQueueKey());
    }
}

void CloudBackupRecords::saveOfflineQueue()
{
    prefs().setValue(offlineQueueKey(), QString::fromUtf8(PendingBackup::listToJson(offlineQueue)));
}

QCoro::Task<void> CloudBackupRecords::processOfflineQueue(std::function<bool()> connected,
                                                          BackupMaker createBackup)
{
    while (!offlineQueue.isEmpty() && connected()) {
        auto identityTask = WorkspaceIdentity::requireFromPreferences();
        const WorkspaceIdentity identity = co_await std::move(identityTask);
        // Has to come before the search below, which dereferences workspaceId without a check.
        offlineQueue.removeIf(
            [](const PendingBackup &p) { return !p.workspaceId || p.workspaceId->isEmpty(); });
        // New requests are appended, so the first match is the oldest. With the queue [B, A1, A2]
        // and workspace A signed in, A1 and A2 are made in turn and B stays.
        const auto it =
            std::find_if(offlineQueue.begin(), offlineQueue.end(),
                         [&](const PendingBackup &p) { return *p.workspaceId == identity.wsId(); });
        if (it == offlineQueue.end()) {
            saveOfflineQueue();
            co_return;
        }
        // A copy, since erasing invalidates the iterator and the entry is still needed across the
        // await, both for the backup and for putting it back.
        const PendingBackup entry = *it;
        offlineQueue.erase(it);
        bool failed = false;
        try {
            auto make = createBackup(entry);
            co_await std::move(make);
        } catch (const std::exception &e) {
            qCWarning(lcBackupRecords) << "A queued backup failed:" << e.what();
            failed = true;
        }
        if (failed) {
            // If A1 fails in [B, A1, A2], the queue becomes [A1, B, A2]. Returning matters as
            // well: another round would pick the same entry again at once.
            offlineQueue.prepend(entry);
            saveOfflineQueue();
            co_return;
        }
        saveOfflineQueue();
    }
}

CloudBackupMetadata CloudBackupRecords::fromDriveFile(const DriveFileRecord &file)
{
    CloudBackupMetadata m;
    m.filename = file.name.value_or(QStringLiteral("unknown"));
    m.localFilename = QStringLiteral("local_") + file.name.value_or(QStringLiteral("backup"));
    m.timestamp = file.createdTime.value_or(Clock::instance().nowUtc().toLocalTime());
    // Zero marks that Drive gave no creation time and the timestamp above is merely the current
    // time.
    m.timestampMicros = file.createdTime ? file.createdTimeMicros : 0;
    bool ok = false;
    const qint64 size = file.size ? file.size->toLongLong(&ok) : 0;
    // A missing or non-numeric size counts as 0; the text "2048" gives 2048.
    m.fileSize = ok ? size : 0;
    m.description = file.description.value_or(QString());
    // The listing has no flag for this, so it is read from the text; defaultDescription writes
    // "Automatic backup" for such runs, and the two must stay in step.
    m.isAutomatic = m.description.contains(QStringLiteral("Automatic"));
    m.googleDriveFileId = file.id;
    return m;
}
