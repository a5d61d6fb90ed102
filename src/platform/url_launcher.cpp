/*
 * Opens links through QDesktopServices from one process-wide launcher, created by the first
 * instance() call that finds no override set.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace {
UrlLauncher *g_override = nullptr;
}

UrlLauncher &UrlLauncher::instance()
{
    if (g_override)
        return *g_override;
    static DesktopUrlLauncher real;
    return real;
}

void UrlLauncher::setInstance(UrlLauncher *launcher)
{
    g_override = launcher;
}

bool DesktopUrlLauncher::openExternal(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
