// The open and save dialogs of the backup screen, behind a port so the rules that use them
// run without a window. The desktop form (QFileDialog) lives with the screens.
#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class BackupFilePicker
{
public:
    virtual ~BackupFilePicker() = default;
    // The bytes of the chosen backup file, or nothing when the user cancelled. Throws
    // std::runtime_error when the file cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> pickEncryptedBackup() = 0;
    // Writes bytes to the chosen path (replacing a file of that name) and gives the path, or
    // nothing when cancelled. Throws std::runtime_error when the file cannot be written.
    virtual QCoro::Task<std::optional<QString>> saveEncryptedBackup(QByteArray bytes,
                                                                    QString suggestedName) = 0;

    // "VandriMel encrypted backup (*.vbk)"
    static QString fileTypeFilter()
    {
        return QStringLiteral("VandriMel encrypted backup (*.vbk)");
    }
};
