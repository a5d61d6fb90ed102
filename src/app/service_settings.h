// The two start-up settings that point the application at another service than the built-in
// one, for the development service that `make run` starts. Both are read from the
// environment; nothing is stored, so the next plain start talks to the built-in service.
//   VANDRIMEL_API_HOST     the service's base address: https, host and port only
//   VANDRIMEL_TRUSTED_CA   a PEM file whose CA certificates are trusted besides the system's
// An extra CA is trusted only when this setting names one.
#pragma once

#include <QString>

namespace ServiceSettings {

inline constexpr const char *kApiHostVariable = "VANDRIMEL_API_HOST";
inline constexpr const char *kTrustedCaVariable = "VANDRIMEL_TRUSTED_CA";

// Applies the settings that are set. False, with the reason in error, when one is set but
// unusable (not an https address; a file that holds no certificate); nothing is applied then.
bool apply(const QString &apiHost, const QString &trustedCaFile, QString *error);
bool applyFromEnvironment(QString *error);

} // namespace ServiceSettings
