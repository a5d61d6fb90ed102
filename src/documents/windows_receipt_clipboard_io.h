// Hands a receipt to Windows programs: the image onto the clipboard through PowerShell, the
// "Open with" chooser, the messaging applications (WhatsApp, imo) and Telegram Desktop. Every
// operation answers yes or no and never fails towards the caller.
//
// Programs are started only from absolute paths: the system programs from the Windows folder,
// the messaging applications from the files found under their install folders. A bare name
// would be resolved through the search path, where any folder earlier on it could supply a
// program of that name.
#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

QCoro::Task<bool> copyReceiptImageToWindowsClipboard(QString path);
QCoro::Task<bool> openWindowsReceiptAppChooser(QString path);
QCoro::Task<bool> openWindowsMessagingApp(QString appName, QString targetUri);
QCoro::Task<bool> sendReceiptImageToTelegramDesktop(QString path);

namespace windows_receipt_clipboard {

// The text as a PowerShell single-quoted literal: every character PowerShell reads as a
// single quote (' and U+2018 to U+201B) doubled, the whole enclosed in "'".
QString powerShellSingleQuoted(const QString &text);

// The newest file below folder (links not followed) whose name in lower case is one of
// names; nothing when the folder is missing or holds none.
std::optional<QString> findNewestExecutable(const QString &folder, const QStringList &names);

// Starts an existing program by absolute path with no arguments, detached.
bool startDetachedExecutable(const QString &executable);

// The absolute paths of the Windows programs used here (from the "SystemRoot" variable).
QString powerShellExecutable();
QString explorerExecutable();
QString rundll32Executable();

// The two scripts, as handed to PowerShell after "-Command".
QString clipboardScript(const QString &absolutePath);
QString messagingAppScript(const QString &appName, const QString &targetUri);

// A Windows path as this machine's file functions take it (the same text on Windows).
QString localPath(const QString &windowsPath);

} // namespace windows_receipt_clipboard
