// Settings of the desktop notifications on Windows: the application user model id and the
// activator GUID that the toast facility registers the application under.
#pragma once

#include <QString>

namespace AppConfig {

inline QString windowsNotificationAppId()
{
    return QStringLiteral("com.vandrimel.desktop");
}

inline QString windowsNotificationActivatorGuid()
{
    return QStringLiteral("8f1d3c52-6a0e-4b7d-9c3a-2e5f7a91b604");
}

} // namespace AppConfig
