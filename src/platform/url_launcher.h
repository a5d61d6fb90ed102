// Opens links outside the application (browser, dialler, mail and messaging programs).
// Screens reach it through instance(); tests install a fake that records and can fail.
#pragma once

#include <QUrl>

class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    // True when the operating system took the link; implementations may also throw.
    virtual bool openExternal(const QUrl &url) = 0;

    static UrlLauncher &instance();
    // For tests: installs a launcher (not owned); nullptr restores the real one.
    static void setInstance(UrlLauncher *launcher);
};

// The real launcher: QDesktopServices.
class DesktopUrlLauncher final : public UrlLauncher
{
public:
    bool openExternal(const QUrl &url) override;
};
