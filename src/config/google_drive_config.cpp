/*
 * Assembles the Google settings from build macros and lets one installed override replace them as
 * a whole, not field by field.
 */
#include "config/google_drive_config.h"

namespace {
std::optional<GoogleDriveConfig> &overrideConfig()
{
    static std::optional<GoogleDriveConfig> config;
    return config;
}
} // namespace

GoogleDriveConfig GoogleDriveConfig::fromBuild()
{
    GoogleDriveConfig c;
    c.clientId = QStringLiteral(VANDRIMEL_GOOGLE_CLIENT_ID);
    c.clientSecret = QStringLiteral(VANDRIMEL_GOOGLE_CLIENT_SECRET);
    c.authorizationEndpoint = QUrl(QStringLiteral(VANDRIMEL_GOOGLE_AUTH_ENDPOINT));
    c.tokenEndpoint = QUrl(QStringLiteral(VANDRIMEL_GOOGLE_TOKEN_ENDPOINT));
    QString root = QStringLiteral(VANDRIMEL_GOOGLE_API_ROOT);
    // Makes apiRoot end with a slash whether or not the build value has one.
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    c.apiRoot = QUrl(root);
    return c;
}

GoogleDriveConfig GoogleDriveConfig::current()
{
    if (overrideConfig())
        return *overrideConfig();
    return fromBuild();
}

void GoogleDriveConfig::setForTesting(std::optional<GoogleDriveConfig> config)
{
    // Passing std::nullopt drops the override, and current() reads the build's values again.
    overrideConfig() = std::move(config);
}
