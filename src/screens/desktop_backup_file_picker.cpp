/*
 * Asks for a path with a file dialog and then reads or writes the backup's bytes there. Both
 * operations share makeDialog for the set-up and choose for the wait, and they report three
 * outcomes: a value on success, nullopt when the user cancels, and an exception when the file
 * cannot be opened or written.
 */
#include "screens/desktop_backup_file_picker.h"

#include "widgets/dialog_presenter.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace {

QFileDialog *makeDialog(QWidget *parent, const QString &name, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    // The toolkit's dialog, so it follows the window's language and direction everywhere.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // Set after the native dialog is switched off, because Qt wants that option in place before
    // the dialog's other properties.
    dialog->setAcceptMode(mode);
    dialog->setNameFilter(BackupFilePicker::fileTypeFilter());
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (mode == QFileDialog::AcceptSave) {
        dialog->setFileMode(QFileDialog::AnyFile);
        // Added to a typed name that has no suffix: "monday" becomes "monday.vbk".
        dialog->setDefaultSuffix(QStringLiteral("vbk"));
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    return dialog;
}

// The one chosen path, or nothing when the dialog was cancelled.
QCoro::Task<std::optional<QString>> choose(QFileDialog *dialog)
{
    // Filled by the callback, so the dialog itself is not touched after the wait. The list lives
    // in the coroutine's frame, which keeps the captured reference valid while choose is
    // suspended.
    QStringList files;
    QCoro::Task<int> shown =
        presentAndDispose(dialog, [&files, dialog] { files = dialog->selectedFiles(); });
    if (co_await std::move(shown) != QDialog::Accepted || files.isEmpty() ||
        files.first().isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

} // namespace

// An empty file gives an empty byte array, which differs from the nullopt of a cancelled dialog.
QCoro::Task<std::optional<QByteArray>> DesktopBackupFilePicker::pickEncryptedBackup()
{
    QFileDialog *dialog = makeDialog(m_parent, openDialogName(), QFileDialog::AcceptOpen);
    auto chosen = choose(dialog);
    const std::optional<QString> path = co_await std::move(chosen);
    if (!path)
        co_return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path->toStdString() + ": " +
                                 file.errorString().toStdString());
    co_return file.readAll();
}

QCoro::Task<std::optional<QString>> DesktopBackupFilePicker::saveEncryptedBackup(
    QByteArray bytes, QString suggestedName)
{
    QFileDialog *dialog = makeDialog(m_parent, saveDialogName(), QFileDialog::AcceptSave);
    dialog->selectFile(suggestedName);
    auto chosen = choose(dialog);
    const std::optional<QString> path = co_await std::move(chosen);
    if (!path)
        co_return std::nullopt;
    // Written whole or not at all: a half-written backup must not replace a good one.
    QSaveFile file(*path);
    // The order matters: commit runs only once every byte was accepted. If an earlier step fails,
    // the QSaveFile is destroyed uncommitted and an existing file at that path keeps its contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const std::string why =
            "Cannot write " + path->toStdString() + ": " + file.errorString().toStdString();
        // The write error does not say why; the room left on the drive does.
        const QStorageInfo drive(QFileInfo(*path).absolutePath());
        // With 5 MB to write and 1 MB free this throws BackupFileDiskFull, so callers can tell a
        // full drive from other failures. If the drive cannot be queried, the general error is
        // thrown.
        if (drive.isValid() && drive.bytesAvailable() < bytes.size())
            throw BackupFileDiskFull(why);
        throw std::runtime_error(why);
    }
    co_return path;
}
