// Encrypted backups of the signed-in workspace: made and uploaded to the Google Drive
// application-data folder or saved as a portable file, listed, deleted, downloaded, restored
// as a whole, and mined for transactions deleted here that a backup still holds. Every
// operation publishes its steps as a progress record and ends with the inactive one.
//
// Failures are the typed exceptions of backup_exceptions.h; an operation wraps an inner
// failure in its own prefix and the inner text form, and keeps the inner failure's cause so
// the state holder can classify it without reading the words.
//
// Backups without a recovery password are sealed with this installation's own key (kept in
// the secure store, never shown) and recorded as bound to this installation: only this
// installation can restore them.
#pragma once

#include "backup/backup_exceptions.h"
#include "backup/cloud_backup_failure.h"
#include "backup/cloud_backup_records.h"
#include "ledger/deleted_transaction_recovery.h"
#include "local/workspace_identity.h"
#include "models/cloud_backup_metadata.h"
#include "net/google_drive_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class GoogleDriveSyncStatus;
class LocalDatabase;
class PreferenceStore;
class SecureStore;
struct SyncStatusEvent;

struct BackupOperationProgress
{
    bool active = false;
    std::optional<QString> message;
    std::optional<double> value; // absent: indeterminate

    bool operator==(const BackupOperationProgress &) const = default;
};
Q_DECLARE_METATYPE(BackupOperationProgress)

struct CloudBackupOperationResult
{
    bool success = false;
    QString message;
    // What went wrong, when success is false.
    std::optional<CloudBackupFailureCode> failureCode;
};

// A container whose tag was checked under key, ready to be opened a piece at a time.
struct SealedBackup
{
    QByteArray container;
    QByteArray key;
};

class CloudBackupService : public QObject
{
    Q_OBJECT
public:
    // What the service needs of the workspace sync and of time.
    struct Collaborators
    {
        // Asks for a sync pass; completes when it settles.
        std::function<QCoro::Task<void>()> requestSync;
        // Whether a sync pass is running now.
        std::function<bool()> syncRunning;
        // Waits the given milliseconds.
        std::function<QCoro::Task<void>(int ms)> delay;
        // How long a restore waits for a running sync, before and after the import.
        int syncWaitLimitMs = 60000;

        // The process-wide sync coordinator and the process clock.
        static Collaborators production();
    };

    // drive: made over store when null. prefs: the process-wide store when null.
    CloudBackupService(std::shared_ptr<LocalDatabase> database, SecureStore *store,
                       std::unique_ptr<GoogleDriveClient> drive = nullptr,
                       Collaborators collaborators = Collaborators::production(),
                       PreferenceStore *prefs = nullptr, QObject *parent = nullptr);
    ~CloudBackupService() override;

    static QString defaultPasswordKey()
    {
        return QStringLiteral("cloud_backup_default_password_v1");
    }
    // The key ids a record carries: sealed with a recovery password the user chose, or with
    // this installation's own key.
    static QString recoveryPasswordKeyId() { return QStringLiteral("recovery-password"); }
    static QString installationKeyId() { return QStringLiteral("installation-key"); }
    static constexpr int kMinimumPasswordLength = 12;

    QCoro::Task<void> initialize();
    void dispose();

    bool isSignedIn() const;
    QCoro::Task<bool> signIn();
    QCoro::Task<bool> signOut();

    QCoro::Task<void> createBackup(std::optional<QString> password = std::nullopt,
                                   std::optional<QString> description = std::nullopt,
                                   bool isAutomatic = false);
    QCoro::Task<CloudBackupOperationResult> createAndUploadBackup(QString password);
    QCoro::Task<QByteArray> createPortableBackup(QString password);
    static QString portableBackupFilename(const QDateTime &time = QDateTime());

    QCoro::Task<QList<CloudBackupMetadata>> listCloudBackups();
    QCoro::Task<void> deleteCloudBackup(QString fileId);
    QCoro::Task<QByteArray> downloadBackup(QString fileId);
    // password is not used for a backup bound to this installation.
    QCoro::Task<void> restoreFromCloudBackup(QString fileId, QString password);
    QCoro::Task<void> restoreFromLocalBackup(QByteArray bytes, QString password);
    QCoro::Task<BackupDeletedTransactionRecovery>
    previewDeletedTransactionsFromLocalBackup(QByteArray bytes, QString password);
    QCoro::Task<BackupDeletedTransactionRecovery>
    recoverDeletedTransactionsFromLocalBackup(QByteArray bytes, QString password);

    // Whether a record's backup is sealed with this installation's key.
    static bool isInstallationBound(const CloudBackupMetadata &record);

    const BackupOperationProgress &operationProgress() const { return m_progress; }
    bool operationInProgress() const { return m_operationInProgress; }
    bool driveOnline() const { return m_driveOnline; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // What the failure behind lastError was, when the service set it from a failure.
    std::optional<CloudBackupFailureCode> lastErrorCode() const { return m_lastErrorCode; }
    const QList<CloudBackupMetadata> &backupMetadata() const { return m_records.backupMetadata; }
    const QList<PendingBackup> &offlineQueue() const { return m_records.offlineQueue; }
    GoogleDriveClient &drive() { return *m_drive; }

Q_SIGNALS:
    void operationProgressChanged(const BackupOperationProgress &progress);

private:
    void setOperation(const QString &message, std::optional<double> value);
    void finishOperation();
    void onTransferEvent(const SyncStatusEvent &event);
    bool driveReady() const;
    QCoro::Task<QString> defaultPassword();
    QCoro::Task<QByteArray> portableBackup(QString trimmedPassword,
                                           std::optional<WorkspaceIdentity> identity);
    QCoro::Task<QByteArray> decryptBackup(QByteArray bytes, QString password);
    // The container with its key once its tag was checked; fails as decryptBackup does.
    QCoro::Task<SealedBackup> checkBackup(QByteArray bytes, QString password);
    QCoro::Task<void> waitForSyncToSettle(bool failWhenStillRunning);
    QCoro::Task<void> restoreImported(SealedBackup backup, QString wsId);
    QCoro::Task<void> applyRestore(SealedBackup backup, QString wsId);
    QCoro::Task<void> signInToGoogleDrive();
    QCoro::Task<void> signOutFromGoogleDrive();

    std::shared_ptr<LocalDatabase> m_database;
    SecureStore *m_store;
    std::unique_ptr<GoogleDriveClient> m_drive;
    std::unique_ptr<GoogleDriveSyncStatus> m_syncStatus;
    Collaborators m_collaborators;
    CloudBackupRecords m_records;
    BackupOperationProgress m_progress;
    bool m_operationInProgress = false;
    bool m_driveOnline = false;
    bool m_disposed = false;
    std::optional<QString> m_lastError;
    std::optional<CloudBackupFailureCode> m_lastErrorCode;
};
