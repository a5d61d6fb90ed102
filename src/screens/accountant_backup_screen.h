// The accountant's encrypted backups (route "/accountant-backup"): write a backup file and
// restore from one, recover deleted transactions from a file, connect Google Drive, upload a
// backup there, list this workspace's Drive backups and restore one. Every operation runs
// through the shared backup holder, whose busy flag, progress and failure code the screen
// mirrors; the holder outlives the screen, so leaving does not stop an operation.
#pragma once

#include "models/cloud_backup_metadata.h"
#include "platform/backup_file_picker.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AppButton;
class WrappingButton;
enum class AppButtonVariant;
class CloudBackupProvider;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class AppLocalizations;

class AccountantBackupScreen : public Page
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/accountant-backup");

    // picker: the desktop file dialogs when empty.
    explicit AccountantBackupScreen(CloudBackupProvider *holder,
                                    std::unique_ptr<BackupFilePicker> picker = {},
                                    QWidget *parent = nullptr);
    ~AccountantBackupScreen() override;

    const QList<CloudBackupMetadata> &backups() const { return m_backups; }
    bool isListLoading() const { return m_listLoading; }
    bool isConnected() const;
    bool isBusy() const;
    // Said before restoring a Drive backup made without a recovery password.
    static QString installationBoundNotice(const AppLocalizations &l10n);
    // True once the opening step (holder start and first listing) has finished.
    bool isReady() const { return m_ready; }

    // The actions behind the controls (the controls and tests use the same ones).
    QCoro::Task<void> exportBackupFile();
    QCoro::Task<void> restoreFromFile();
    QCoro::Task<void> recoverDeletedTransactionsFromFile();
    QCoro::Task<void> connectGoogleDrive();
    QCoro::Task<void> createGoogleBackup();
    QCoro::Task<void> disconnectGoogleDrive();
    QCoro::Task<void> refreshBackups();
    QCoro::Task<void> restoreCloudBackup(CloudBackupMetadata backup);

Q_SIGNALS:
    // Every message bar the screen raises, in order.
    void messageShown(const QString &text, bool error);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> initialize();
    // A password typed into the recovery-password dialog, or nothing when cancelled.
    QCoro::Task<std::optional<QString>> askForRecoveryPassword(bool confirm);
    QCoro::Task<bool> confirm(QString title, QString text, bool destructive);
    QCoro::Task<void> restore(std::function<QCoro::Task<bool>(QString)> run,
                              bool installationBound = false);
    void showMessage(const QString &text, bool error);
    void showProviderError();
    void build();
    void addAppBar(QVBoxLayout *bodyColumn);
    void addSecurityNotice(QWidget *page, QVBoxLayout *column);
    void addProgressCard(QWidget *page, QVBoxLayout *column);
    void addFileSection(QWidget *page, QVBoxLayout *column);
    void addDriveSection(QWidget *page, QVBoxLayout *column);
    WrappingButton *actionButton(QWidget *parent, const QString &label, const QString &name,
                                 AppButtonVariant variant, std::function<QCoro::Task<void>()> action);
    void refresh();
    void rebuildList();
    AppLocalizations l10n() const;

    QPointer<CloudBackupProvider> m_holder;
    std::unique_ptr<BackupFilePicker> m_picker;
    QList<CloudBackupMetadata> m_backups;
    bool m_listLoading = false;
    bool m_ready = false;
    bool m_builtDark = false;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_refreshAction = nullptr;
    QWidget *m_progressCard = nullptr;
    QLabel *m_progressText = nullptr;
    QLabel *m_progressPercent = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_driveIcon = nullptr;
    QLabel *m_driveText = nullptr;
    QWidget *m_connectedButtons = nullptr;
    QWidget *m_connectButton = nullptr;
    QWidget *m_listSection = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QList<QWidget *> m_controls;
};
