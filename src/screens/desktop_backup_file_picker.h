// The backup screen's open and save dialogs on the desktop: the toolkit's own file dialog,
// shown over the screen's window like every other dialog, so tests can answer it.
#pragma once

#include "platform/backup_file_picker.h"

#include <QPointer>
#include <QWidget>

class DesktopBackupFilePicker : public BackupFilePicker
{
public:
    explicit DesktopBackupFilePicker(QWidget *parent) : m_parent(parent) {}

    QCoro::Task<std::optional<QByteArray>> pickEncryptedBackup() override;
    QCoro::Task<std::optional<QString>> saveEncryptedBackup(QByteArray bytes,
                                                            QString suggestedName) override;

    // objectNames of the dialogs, for tests.
    static QString openDialogName() { return QStringLiteral("backup-open-dialog"); }
    static QString saveDialogName() { return QStringLiteral("backup-save-dialog"); }

private:
    QPointer<QWidget> m_parent;
};
