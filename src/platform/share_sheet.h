// The system's way to hand a text to another application ("Other apps" without an image).
// The desktop has no share sheet of its own: the text goes to the mail program as a new
// message with the subject, which every desktop can take.
#pragma once

#include <QString>

class ShareSheet
{
public:
    virtual ~ShareSheet() = default;
    virtual bool shareText(const QString &text, const QString &subject) = 0;

    static ShareSheet &instance();
    // For tests: installs a share sheet (not owned); nullptr restores the real one.
    static void setInstance(ShareSheet *sheet);
};

class MailShareSheet final : public ShareSheet
{
public:
    bool shareText(const QString &text, const QString &subject) override;
};
