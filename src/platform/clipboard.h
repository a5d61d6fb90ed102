// The system clipboard: receipt texts and receipt images. Tests install a recording fake.
#pragma once

#include <QString>

class Clipboard
{
public:
    virtual ~Clipboard() = default;

    virtual void setText(const QString &text) = 0;
    // Puts the PNG at path on the clipboard as an image, as PNG bytes and as a file link;
    // false when the file cannot be read as an image.
    virtual bool setImageFile(const QString &path) = 0;

    static Clipboard &instance();
    // For tests: installs a clipboard (not owned); nullptr restores the real one.
    static void setInstance(Clipboard *clipboard);
};

class SystemClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override;
    bool setImageFile(const QString &path) override;
};
