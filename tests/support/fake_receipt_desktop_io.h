// The receipt sharing's desktop operations as a test scripts them: each answer is set in
// advance, every call recorded as "name(argument, ...)".
#pragma once

#include "documents/receipt_desktop_io.h"
#include "platform/clipboard.h"
#include "platform/share_sheet.h"

#include <QStringList>

class FakeReceiptDesktopIo final : public ReceiptDesktopIo
{
public:
    QCoro::Task<bool> copyReceiptImage(QString path) override
    {
        // The path goes in unchanged, so a copy of /tmp/a.png is recorded as copy(/tmp/a.png).
        calls << QStringLiteral("copy(%1)").arg(path);
        co_return copyResult;
    }
    QCoro::Task<bool> openReceiptAppChooser(QString path) override
    {
        calls << QStringLiteral("chooser(%1)").arg(path);
        co_return chooserResult;
    }
    QCoro::Task<bool> openMessagingApp(QString appName, QString targetUri) override
    {
        // Both places are filled by one arg() call, so a %1 or %2 inside appName stays as it is
        // instead of being replaced by the target.
        calls << QStringLiteral("app(%1, %2)").arg(appName, targetUri);
        co_return appResult;
    }
    QCoro::Task<bool> sendReceiptImageToTelegramDesktop(QString path) override
    {
        calls << QStringLiteral("telegram(%1)").arg(path);
        co_return telegramResult;
    }

    bool copyResult = true;
    bool chooserResult = true;
    bool appResult = true;
    // The only answer that starts as false: a test that wants this route to succeed must set it
    // first.
    bool telegramResult = false;
    QStringList calls;
};

// Keeps the last text and the last image path separately; setting one does not clear the other.
class FakeClipboard final : public Clipboard
{
public:
    void setText(const QString &value) override { text = value; }
    bool setImageFile(const QString &path) override
    {
        // Remembered even when the call is set to fail.
        imagePath = path;
        return imageResult;
    }
    QString text;
    QString imagePath;
    bool imageResult = true;
};

// Each call adds one entry to both lists, so shared and subjects match by index.
class FakeShareSheet final : public ShareSheet
{
public:
    bool shareText(const QString &value, const QString &subjectText) override
    {
        shared << value;
        subjects << subjectText;
        return true;
    }
    QStringList shared;
    QStringList subjects;
};
