/*
 * Each of the four coroutines checks its input and then either starts a program directly or runs a
 * PowerShell script and reads its exit code. The messaging route goes from the most exact to the
 * loosest: known executable paths, then the newest matching file under the install folders, then a
 * script that asks Windows for the application. Paths are built from environment variables in
 * Windows form and pass through localPath just before a file check. Exceptions from the process
 * launcher are caught here and become false or a move to the next candidate.
 */
#include "documents/windows_receipt_clipboard_io.h"

#include "config/receipt_share_config.h"
#include "platform/process_launcher.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace windows_receipt_clipboard {

namespace {

const QChar kBackslash(u'\\');

// Puts exactly one backslash between the parts and checks neither side, so root should not end in
// one and rest should not start with one: "C:\Windows" and "explorer.exe" give
// "C:\Windows\explorer.exe".
QString join(const QString &root, const QString &rest)
{
    return root + kBackslash + rest;
}

QString systemRoot()
{
    // An unset or blank variable must not reach join as an empty root, which would give a path
    // starting with a bare backslash.
    const QString root = qEnvironmentVariable("SystemRoot").trimmed();
    return root.isEmpty() ? QStringLiteral("C:\\Windows") : root;
}

// A folder or a missing entry counts as no. Callers may pass the Windows form, since the
// conversion happens here.
bool fileExists(const QString &path)
{
    return QFileInfo(localPath(path)).isFile();
}

bool isAbsoluteWindowsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return QDir::isAbsolutePath(path);
#else
    // Off Windows the separators must be turned first: "\tmp\a" becomes "/tmp/a" and counts as
    // absolute, while "C:\Windows" becomes "C:/Windows" and does not.
    return QDir::isAbsolutePath(localPath(path));
#endif
}

// The folders and names of one messaging application, built on the environment.
struct AppRow
{
    // Tried first, in this order; entries that do not exist are passed over.
    QStringList fixedExecutables;
    // Searched with their subfolders, in this order, once no fixed path has started. The newest
    // file is chosen within one folder, not across all of them.
    QStringList installFolders;
    QStringList fileNames; // lower case
};

// The key must already be trimmed and in lower case. An unknown key gives nothing, and
// openWindowsMessagingApp then goes straight to its script.
std::optional<AppRow> appRow(const QString &key)
{
    const QString l = qEnvironmentVariable("LOCALAPPDATA");
    const QString a = qEnvironmentVariable("APPDATA");
    // A candidate built on an unset variable is skipped.
    const auto onL = [&l](const QString &rest) {
        // An empty list adds nothing when the lists are joined with +, so the remaining candidates
        // keep their order.
        return l.isEmpty() ? QStringList() : QStringList{join(l, rest)};
    };
    const auto onA = [&a](const QString &rest) {
        return a.isEmpty() ? QStringList() : QStringList{join(a, rest)};
    };
    AppRow row;
    if (key == QLatin1String("whatsapp")) {
        row.fixedExecutables = onL(QStringLiteral("WhatsApp\\WhatsApp.exe"))
                               + onL(QStringLiteral("Programs\\WhatsApp\\WhatsApp.exe"));
        row.installFolders = onL(QStringLiteral("WhatsApp")) + onL(QStringLiteral("Programs\\WhatsApp"));
        row.fileNames = {QStringLiteral("whatsapp.exe")};
        return row;
    }
    if (key == QLatin1String("imo")) {
        row.fixedExecutables = onL(QStringLiteral("Programs\\imo\\imo.exe"))
                               + onL(QStringLiteral("imo\\imo.exe")) + onA(QStringLiteral("imo\\imo.exe"));
        row.installFolders = onL(QStringLiteral("imo")) + onL(QStringLiteral("Programs\\imo"))
                             + onA(QStringLiteral("imo"));
        // The configured name is put in lower case because findNewestExecutable lowers the file's
        // name before looking it up in this list.
        row.fileNames = {QStringLiteral("imodesktopapp.exe"), QStringLiteral("imo.exe"),
                         ReceiptShareConfig::imoThirdExecutableName().toLower()};
        return row;
    }
    return std::nullopt;
}

bool isInside(const QString &file, const QString &folder)
{
    // Canonical paths have links and ".." resolved, so the comparison is between real locations.
    // Qt returns an empty text for a path that does not exist, and that counts as not inside.
    const QString canonicalFile = QFileInfo(file).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFile.isEmpty() || canonicalFolder.isEmpty())
        return false;
    // The added "/" keeps out a neighbour whose name merely begins the same: "/apps/imo2/x.exe"
    // does not start with "/apps/imo/".
    return canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'), Qt::CaseInsensitive);
}

} // namespace

QString localPath(const QString &windowsPath)
{
#ifdef Q_OS_WIN
    return windowsPath;
#else
    QString path = windowsPath;
    path.replace(kBackslash, QLatin1Char('/'));
    return path;
#endif
}

QString powerShellSingleQuoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('\''));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        out.append(c);
        // The character has already been added once, so this second copy doubles it: it's becomes
        // 'it''s'. Without it a quote in a file name would end the literal, and the rest would be
        // read as script.
        if (u == u'\'' || (u >= 0x2018 && u <= 0x201B))
            out.append(c);
    }
    out.append(QLatin1Char('\''));
    return out;
}

// Gathers every match in the whole tree before choosing, so a large folder is walked to its end
// even when a match turns up early.
std::optional<QString> findNewestExecutable(const QString &folder, const QStringList &names)
{
    const QString root = localPath(folder);
    if (!QFileInfo(root).isDir())
        return std::nullopt;
    QList<QFileInfo> found;
    // Links are not followed: a link inside an install folder must not lead the search (and
    // the program started) out of it.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink())
            continue;
        // The name test comes first because it is cheap; isInside resolves both paths on disk and
        // so runs just for files with a wanted name.
        if (names.contains(info.fileName().toLower()) && isInside(path, root))
            found.append(info);
    }
    if (found.isEmpty())
        return std::nullopt;
    std::stable_sort(found.begin(), found.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        if (!ta.isValid() || !tb.isValid())
            return false;
        return ta > tb;
    });
    // Qt lists paths with "/"; on Windows this brings back the backslash form that the other paths
    // here use.
    return QDir::toNativeSeparators(found.first().filePath());
}

bool startDetachedExecutable(const QString &executable)
{
    // The absolute test stands beside the existence test because a relative name could also exist,
    // in the current folder. A false lets the caller go on to its next candidate.
    if (!isAbsoluteWindowsPath(executable) || !fileExists(executable))
        return false;
    try {
        return ProcessLauncher::instance().startDetached(executable, {});
    } catch (...) {
        return false;
    }
}

QString powerShellExecutable()
{
    return join(systemRoot(), QStringLiteral("System32\\WindowsPowerShell\\v1.0\\powershell.exe"));
}

QString explorerExecutable()
{
    return join(systemRoot(), QStringLiteral("explorer.exe"));
}

QString rundll32Executable()
{
    return join(systemRoot(), QStringLiteral("System32\\rundll32.exe"));
}

// Offers the image in three forms, so that the receiving program can take what it understands: a
// bitmap, the raw PNG bytes and a file drop list. OnLoad reads the picture fully at EndInit, the
// comma in (,$pngBytes) passes the array as one argument, and the final $true keeps the data on
// the clipboard after PowerShell exits. 'Stop' turns an error into a failed script, which the
// caller sees as a non-zero exit code.
QString clipboardScript(const QString &absolutePath)
{
    return QStringLiteral("$receiptPath = ") + powerShellSingleQuoted(absolutePath)
           + QStringLiteral(
               "\n"
               "$ErrorActionPreference = 'Stop'\n"
               "Add-Type -AssemblyName PresentationCore\n"
               "Add-Type -AssemblyName PresentationFramework\n"
               "Add-Type -AssemblyName WindowsBase\n"
               "$resolvedPath = (Resolve-Path -LiteralPath $receiptPath).ProviderPath\n"
               "$bitmap = New-Object System.Windows.Media.Imaging.BitmapImage\n"
               "$bitmap.BeginInit()\n"
               "$bitmap.CacheOption = [System.Windows.Media.Imaging.BitmapCacheOption]::OnLoad\n"
               "$bitmap.CreateOptions = "
               "[System.Windows.Media.Imaging.BitmapCreateOptions]::PreservePixelFormat\n"
               "$bitmap.UriSource = New-Object System.Uri($resolvedPath)\n"
               "$bitmap.EndInit()\n"
               "$bitmap.Freeze()\n"
               "$data = New-Object System.Windows.DataObject\n"
               "$data.SetImage($bitmap)\n"
               "$pngBytes = [System.IO.File]::ReadAllBytes($resolvedPath)\n"
               "$pngStream = New-Object System.IO.MemoryStream(,$pngBytes)\n"
               "$data.SetData('PNG', $pngStream, $false)\n"
               "$dropList = New-Object System.Collections.Specialized.StringCollection\n"
               "[void]$dropList.Add($resolvedPath)\n"
               "$data.SetFileDropList($dropList)\n"
               "[System.Windows.Clipboard]::SetDataObject($data, $true)\n");
}

QString messagingAppScript(const QString &appName, const QString &targetUri)
{
    const QString explorer = powerShellSingleQuoted(explorerExecutable());
    return QStringLiteral("$targetUri = ") + powerShellSingleQuoted(targetUri)
           + QStringLiteral("\n$appPattern = ") + powerShellSingleQuoted(appName)
           + QStringLiteral(
               "\n"
               "$ErrorActionPreference = 'Stop'\n"
               "try {\n"
               "  $escapedPattern = [regex]::Escape($appPattern)\n"
               "  $app = Get-StartApps | Where-Object { $_.Name -match $escapedPattern -or "
               "$_.AppID -match $escapedPattern } | Select-Object -First 1\n"
               "  if ($app) {\n"
               "    Start-Process -FilePath ")
           + explorer
           + QStringLiteral(
               " -ArgumentList ('shell:AppsFolder\\' + $app.AppID)\n"
               "    exit 0\n"
               "  }\n"
               "} catch {}\n"
               "try {\n"
               "  $scheme = $targetUri.Split(':')[0]\n"
               "  if ($scheme -and ((Test-Path -LiteralPath ('Registry::HKEY_CLASSES_ROOT\\' + "
               "$scheme)) -or (Test-Path -LiteralPath "
               "('Registry::HKEY_CURRENT_USER\\Software\\Classes\\' + $scheme)))) {\n"
               "    Start-Process -FilePath ")
           + explorer
           + QStringLiteral(" -ArgumentList $targetUri\n"
                            "    Start-Sleep -Milliseconds 400\n"
                            "    exit 0\n"
                            "  }\n"
                            "} catch {}\n"
                            "exit 1\n");
}

} // namespace windows_receipt_clipboard

using namespace windows_receipt_clipboard;

QCoro::Task<bool> copyReceiptImageToWindowsClipboard(QString path)
{
    if (path.trimmed().isEmpty() || !fileExists(path))
        co_return false;
    const QString absolute = QDir::toNativeSeparators(QFileInfo(localPath(path)).absoluteFilePath());
    // The WPF clipboard works only on a single-threaded apartment, hence -STA.
    const QStringList arguments{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                QStringLiteral("-STA"), QStringLiteral("-Command"),
                                clipboardScript(absolute)};
    try {
        auto run = ProcessLauncher::instance().run(powerShellExecutable(), arguments);
        const std::optional<int> code = co_await run;
        // An absent exit code counts as failure, just like a non-zero one.
        co_return code && *code == 0;
    } catch (...) {
        co_return false;
    }
}

// True means that the chooser was started, not that the user picked a program in it.
QCoro::Task<bool> openWindowsReceiptAppChooser(QString path)
{
    if (path.trimmed().isEmpty() || !fileExists(path))
        co_return false;
    const QString absolute = QDir::toNativeSeparators(QFileInfo(localPath(path)).absoluteFilePath());
    try {
        co_return ProcessLauncher::instance().startDetached(
            rundll32Executable(), {QStringLiteral("shell32.dll,OpenAs_RunDLL"), absolute});
    } catch (...) {
        co_return false;
    }
}

// targetUri is used by the script alone: a program started directly opens without it, because
// startDetachedExecutable passes no arguments.
QCoro::Task<bool> openWindowsMessagingApp(QString appName, QString targetUri)
{
    if (appName.trimmed().isEmpty() || targetUri.trimmed().isEmpty())
        co_return false;
    const QString key = appName.trimmed().toLower();
    if (const std::optional<AppRow> row = appRow(key)) {
        // The first program that starts ends the whole operation, so at most one is opened from
        // these lists.
        for (const QString &executable : row->fixedExecutables) {
            if (startDetachedExecutable(executable))
                co_return true;
        }
        for (const QString &folder : row->installFolders) {
            if (const auto found = findNewestExecutable(folder, row->fileNames)) {
                if (startDetachedExecutable(*found))
                    co_return true;
            }
        }
    }
    const QStringList arguments{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                QStringLiteral("-Command"), messagingAppScript(appName, targetUri)};
    try {
        auto run = ProcessLauncher::instance().run(powerShellExecutable(), arguments);
        const std::optional<int> code = co_await run;
        co_return code && *code == 0;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> sendReceiptImageToTelegramDesktop(QString path)
{
    if (path.trimmed().isEmpty() || !fileExists(path))
        co_return false;
    const QString absolute = QDir::toNativeSeparators(QFileInfo(localPath(path)).absoluteFilePath());
    const QString l = qEnvironmentVariable("LOCALAPPDATA");
    const QString a = qEnvironmentVariable("APPDATA");
    // An unset variable adds no candidate; with both unset the list stays empty and the answer is
    // false.
    QStringList candidates;
    if (!a.isEmpty())
        candidates << join(a, QStringLiteral("Telegram Desktop\\Telegram.exe"));
    if (!l.isEmpty())
        candidates << join(l, QStringLiteral("Telegram Desktop\\Telegram.exe"))
                   << join(l, QStringLiteral("Programs\\Telegram Desktop\\Telegram.exe"));
    for (const QString &candidate : candidates) {
        if (!isAbsoluteWindowsPath(candidate) || !fileExists(candidate))
            continue;
        // The catch is inside the loop, so a candidate that throws is passed over like one that
        // returned false, and the next is tried.
        try {
            if (ProcessLauncher::instance().startDetached(
                    candidate, {QStringLiteral("-sendpath"), absolute}))
                co_return true;
        } catch (...) {
        }
    }
    co_return false;
}
