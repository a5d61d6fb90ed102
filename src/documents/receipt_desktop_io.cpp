/*
 * Copies, opens and sends receipt images through one interface, with one implementation for
 * Windows and one for other systems. instance() hands out the override if one is set, else the
 * platform's object. The Windows methods await free functions, while the Linux ones check their
 * input and then use the clipboard, URL and process services. On Linux a failed check gives false,
 * and so does an exception while opening a file or an app.
 */
#include "documents/receipt_desktop_io.h"

#include "documents/windows_receipt_clipboard_io.h"
#include "platform/clipboard.h"
#include "platform/process_launcher.h"
#include "platform/url_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {
ReceiptDesktopIo *g_override = nullptr;
} // namespace

// The platform object is built on the first call that finds no override and then lives until the
// program ends.
ReceiptDesktopIo &ReceiptDesktopIo::instance()
{
    if (g_override)
        return *g_override;
#ifdef Q_OS_WIN
    static WindowsReceiptDesktopIo real;
#else
    static LinuxReceiptDesktopIo real;
#endif
    return real;
}

// Does not take ownership: the object must stay alive until another call replaces it. Null brings
// the platform's own object back.
void ReceiptDesktopIo::setInstance(ReceiptDesktopIo *io)
{
    g_override = io;
}

QCoro::Task<bool> WindowsReceiptDesktopIo::copyReceiptImage(QString path)
{
    auto task = copyReceiptImageToWindowsClipboard(path);
    co_return co_await task;
}

QCoro::Task<bool> WindowsReceiptDesktopIo::openReceiptAppChooser(QString path)
{
    auto task = openWindowsReceiptAppChooser(path);
    co_return co_await task;
}

QCoro::Task<bool> WindowsReceiptDesktopIo::openMessagingApp(QString appName, QString targetUri)
{
    auto task = openWindowsMessagingApp(appName, targetUri);
    co_return co_await task;
}

QCoro::Task<bool> WindowsReceiptDesktopIo::sendReceiptImageToTelegramDesktop(QString path)
{
    // The leading :: reaches the free function; without it the name would find this method, which
    // would then call itself.
    auto task = ::sendReceiptImageToTelegramDesktop(path);
    co_return co_await task;
}

QCoro::Task<bool> LinuxReceiptDesktopIo::copyReceiptImage(QString path)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        co_return false;
    co_return Clipboard::instance().setImageFile(path);
}

QCoro::Task<bool> LinuxReceiptDesktopIo::openReceiptAppChooser(QString path)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        co_return false;
    // No desktop here offers a chooser to a program: the file opens in its usual viewer, from
    // which the user sends it on.
    try {
        // An absolute path keeps the URL independent of the working directory.
        co_return UrlLauncher::instance().openExternal(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    } catch (...) {
        co_return false;
    }
}

// Splits each entry's file name at dots, hyphens and underscores and compares the parts with the
// app's name: org.telegram.desktop.desktop gives org, telegram and desktop, and "Telegram" matches
// the second. The first match wins, in directory order and then by file name.
std::optional<QString> LinuxReceiptDesktopIo::desktopEntryFor(const QString &appName)
{
    const QString key = appName.trimmed().toLower();
    if (key.isEmpty())
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[.\\-_]"));
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QFileInfoList entries =
            QDir(dir).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QStringList parts =
                entry.completeBaseName().toLower().split(separators, Qt::SkipEmptyParts);
            for (const QString &part : parts) {
                // A name as short as "imo" has to match a whole part, or it would also find one
                // such as "imobile".
                const bool matches = key == QLatin1String("imo") ? part == key : part.startsWith(key);
                if (matches)
                    return entry.absoluteFilePath();
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> LinuxReceiptDesktopIo::gioExecutable()
{
    for (const char *candidate : {"/usr/bin/gio", "/bin/gio", "/usr/local/bin/gio"}) {
        const QFileInfo info(QString::fromLatin1(candidate));
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return std::nullopt;
}

QCoro::Task<bool> LinuxReceiptDesktopIo::openMessagingApp(QString appName, QString targetUri)
{
    if (appName.trimmed().isEmpty() || targetUri.trimmed().isEmpty())
        co_return false;
    const std::optional<QString> entry = desktopEntryFor(appName);
    const std::optional<QString> gio = gioExecutable();
    if (!entry || !gio)
        co_return false;
    try {
        co_return ProcessLauncher::instance().startDetached(
            *gio, {QStringLiteral("launch"), *entry});
    } catch (...) {
        co_return false;
    }
}

// Sending straight to Telegram is not offered here, so the caller always gets false.
QCoro::Task<bool> LinuxReceiptDesktopIo::sendReceiptImageToTelegramDesktop(QString)
{
    co_return false;
}
