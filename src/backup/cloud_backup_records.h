// What the cloud backup keeps beside the files in Drive: the records of this device's
// backups per workspace, and the queue of backups asked for while Drive was not connected.
// Both live in the preferences (they hold no secret) and are written through after each
// change; the backup service owns one instance.
#pragma once

#include "models/cloud_backup_metadata.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class PreferenceStore;
struct DriveFileRecord;

class CloudBackupRecords
{
public:
    // prefs: the process-wide store when null.
    explicit CloudBackupRecords(PreferenceStore *prefs = nullptr);

    // The cached records of one workspace, and the queue of all workspaces.
    QList<CloudBackupMetadata> backupMetadata;
    QList<PendingBackup> offlineQueue;

    // The record of a file as the Drive listing gives it.
    static CloudBackupMetadata fromDriveFile(const DriveFileRecord &file);

    static QString metadataKeyForWorkspace(const QString &wsId);
    static QString legacyMetadataKey() { return QStringLiteral("cloud_backup_metadata"); }
    static QString offlineQueueKey() { return QStringLiteral("cloud_backup_offline_queue"); }

    // The workspace's saved records; throws std::invalid_argument when its own key holds a
    // damaged value. Records that only the older shared key holds are copied to the
    // workspace's key on the first read.
    QList<CloudBackupMetadata> readBackupMetadata(const QString &wsId);
    void loadBackupMetadata(const QString &wsId);
    void saveBackupMetadata(const QString &wsId);
    // Replaces the cached records with the same Drive file identifier by record and saves the
    // list under its workspace. Throws BackupOperationException without a workspace.
    void saveCloudBackupMetadata(const CloudBackupMetadata &record);

    // Appends the stored queue to offlineQueue. A damaged stored queue is dropped with a
    // warning instead of failing: it must never stop every backup operation.
    void loadOfflineQueue();
    void saveOfflineQueue();

    // Makes the queued backups of the signed-in workspace, oldest first, while connected()
    // holds. Entries without a workspace are dropped, those of other workspaces stay. A
    // failing entry goes back to the front and the run stops.
    using BackupMaker = std::function<QCoro::Task<void>(const PendingBackup &)>;
    QCoro::Task<void> processOfflineQueue(std::function<bool()> connected,
                                          BackupMaker createBackup);

private:
    PreferenceStore &prefs() const;

    PreferenceStore *m_prefs;
};
