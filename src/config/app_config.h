// The service's address: one value fixed at build time (CMake cache VANDRIMEL_API_HOST),
// HTTPS, host only, no trailing slash. The REST client works under apiHost + "/api", the
// admin console under adminApiBase.
#pragma once

#include <QString>

namespace AppConfig {

QString apiHost();
QString adminApiBase();

// Tests point the clients at the local fake service. An empty text restores the built value.
void setApiHostForTesting(const QString &host);
// The address named by the start-up setting (app/service_settings.h) in place of the built
// one for this run; the same rules as above.
void setApiHost(const QString &host);

} // namespace AppConfig
