// The state between the backup screen and the cloud backup service: a busy flag, answers in
// place of exceptions, the last failure with a stable code, and a copy of the service's
// progress so the screen redraws while a backup or restore runs. The application root makes
// one for the whole run. No operation throws; each notifies (changed) when it starts and ends.
#pragma once

#include "backup/cloud_backup_failure.h"
#include "backup/cloud_backup_service.h"
#include "ledger/deleted_transaction_recovery.h"
#include "models/cloud_backup_metadata.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CloudBackupProvider : public QObject
{
    Q_OBJECT
public:
    // Makes the service once the database and secure store are open.
    using ServiceFactory = std::function<QCoro::Task<std::unique_ptr<CloudBackupService>>()>;

    // factory: the shared database and secure store when empty.
    explicit CloudBackupProvider(ServiceFactory factory = {}, QObject *parent = nullptr);
    ~CloudBackupProvider() override;

    CloudBackupService *service() const { return m_service.get(); }
    const BackupOperationProgress &operationProgress() const { return m_progress; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<CloudBackupFailure> &failure() const { return m_failure; }

    QCoro::Task<bool> initialize();
    QCoro::Task<QList<CloudBackupMetadata>> listCloudBackups();
    QCoro::Task<bool> signIn();
    QCoro::Task<bool> signOut();
    QCoro::Task<bool> createAndUploadBackup(QString password);
    QCoro::Task<std::optional<QByteArray>> createPortableBackup(QString password);
    QCoro::Task<bool> restoreCloudBackup(QString fileId, QString password);
    QCoro::Task<bool> restoreBackupFile(QByteArray bytes, QString password);
    QCoro::Task<std::optional<BackupDeletedTransactionRecovery>>
    previewDeletedTransactionRecovery(QByteArray bytes, QString password);
    QCoro::Task<std::optional<BackupDeletedTransactionRecovery>>
    recoverDeletedTransactionsFromBackup(QByteArray bytes, QString password);
    void dispose();

    static QString notInitializedMessage()
    {
        return QStringLiteral("Backup service is not initialized.");
    }

Q_SIGNALS:
    void changed();

private:
    bool begin();
    void end();
    void recordFailure(const std::exception_ptr &error);
    void recordFailure(CloudBackupFailure failure);
    void watchOperationProgress(CloudBackupService *service);

    ServiceFactory m_factory;
    std::unique_ptr<CloudBackupService> m_service;
    QMetaObject::Connection m_progressConnection;
    BackupOperationProgress m_progress;
    bool m_busy = false;
    std::optional<QString> m_errorMessage;
    std::optional<CloudBackupFailure> m_failure;
};
