// What the receipt sharing asks of the desktop: the image onto the clipboard, a chooser of an
// application for the file, a messaging application started, Telegram Desktop handed the
// file. Windows does it through its own programs (windows_receipt_clipboard_io); Linux through
// the clipboard and the applications' desktop entries. Tests install a recording fake.
#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class ReceiptDesktopIo
{
public:
    virtual ~ReceiptDesktopIo() = default;

    virtual QCoro::Task<bool> copyReceiptImage(QString path) = 0;
    virtual QCoro::Task<bool> openReceiptAppChooser(QString path) = 0;
    virtual QCoro::Task<bool> openMessagingApp(QString appName, QString targetUri) = 0;
    virtual QCoro::Task<bool> sendReceiptImageToTelegramDesktop(QString path) = 0;

    // The implementation of the platform the program runs on.
    static ReceiptDesktopIo &instance();
    // For tests: installs an implementation (not owned); nullptr restores the real one.
    static void setInstance(ReceiptDesktopIo *io);
};

class WindowsReceiptDesktopIo final : public ReceiptDesktopIo
{
public:
    QCoro::Task<bool> copyReceiptImage(QString path) override;
    QCoro::Task<bool> openReceiptAppChooser(QString path) override;
    QCoro::Task<bool> openMessagingApp(QString appName, QString targetUri) override;
    QCoro::Task<bool> sendReceiptImageToTelegramDesktop(QString path) override;
};

// Linux: the messaging applications are opened through their installed desktop entries
// (found in the applications folders of the XDG data directories) with "gio launch"; the
// image goes on the clipboard as image, PNG bytes and file link.
class LinuxReceiptDesktopIo final : public ReceiptDesktopIo
{
public:
    QCoro::Task<bool> copyReceiptImage(QString path) override;
    QCoro::Task<bool> openReceiptAppChooser(QString path) override;
    QCoro::Task<bool> openMessagingApp(QString appName, QString targetUri) override;
    // Telegram is reached through its desktop entry like the others.
    QCoro::Task<bool> sendReceiptImageToTelegramDesktop(QString path) override;

    // The installed desktop entry of an application ("telegram", "whatsapp", "imo"): a file
    // whose name has a dot- or dash-separated part that is, or begins with, the key ("imo":
    // only a part equal to it). Nothing when none is installed.
    static std::optional<QString> desktopEntryFor(const QString &appName);
    // The absolute path of the "gio" program, or nothing.
    static std::optional<QString> gioExecutable();
};
