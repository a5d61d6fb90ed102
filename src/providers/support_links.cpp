/*
 * Tries support links in list order, so the preferred one belongs first.
 */
#include "providers/support_links.h"

#include "platform/url_launcher.h"

#include <QtGlobal>

#include <exception>

namespace SupportLinks {

bool openFirst(const QList<QUrl> &links)
{
    for (const QUrl &link : links) {
        // Inside the loop, so a throwing link does not stop the ones after it.
        try {
            if (UrlLauncher::instance().openExternal(link))
                return true;
        } catch (const std::exception &e) {
            qWarning("A support link could not be opened: %s", e.what());
        }
    }
    return false;
}

} // namespace SupportLinks
