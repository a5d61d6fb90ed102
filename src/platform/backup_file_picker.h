// The open and save dialogs of the backup screen, behind a port so the rules that use them
// run without a window. The desktop form (QFileDialog) lives with the screens.
#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

// The save failed because the disk had no room for the file.
class BackupFileDiskFull : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class BackupFilePicker
{
public:
    virtual ~BackupFilePicker() = default;
    // The bytes of the chosen backup file, or nothing when the user cancelled. Throws
    // std::runtime_error when the file cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> pickEncryptedBackup() = 0;
    // Writes bytes to the chosen path (replacing a file of that name) and gives the path, or
    // nothing when cancelled. Throws BackupFileDiskFull when the disk had no room for it, and
    // std::runtime_error when the file cannot be written otherwise.
    virtual QCoro::Task<std::optional<QString>> saveEncryptedBackup(QByteArray bytes,
                                                                    QString suggestedName) = 0;

    // "VandriMel encrypted backup (*.vbk)"
    static QString fileTypeFilter()
    {
        return QStringLiteral("VandriMel encrypted backup (*.vbk)");
    }
};
