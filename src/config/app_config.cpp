/*
 * Keeps one process-wide override of the service host and falls back to the built-in value while
 * it is empty.
 */
#include "config/app_config.h"

namespace {
QString &overrideHost()
{
    static QString host;
    return host;
}
} // namespace

namespace AppConfig {

QString apiHost()
{
    if (!overrideHost().isEmpty())
        return overrideHost();
    return QStringLiteral(VANDRIMEL_API_HOST);
}

QString adminApiBase()
{
    return apiHost() + QStringLiteral("/api/admin");
}

void setApiHostForTesting(const QString &host)
{
    setApiHost(host);
}

void setApiHost(const QString &host)
{
    QString h = host;
    // Strips every trailing slash, so "host//" becomes "host"; text of slashes alone ends empty
    // and restores the built value.
    while (h.endsWith(QLatin1Char('/')))
        h.chop(1);
    overrideHost() = h;
}

} // namespace AppConfig
