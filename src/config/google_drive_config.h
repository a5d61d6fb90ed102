// Where and as whom the application talks to Google: the OAuth client of the installed
// application (identifier and optional secret) and the addresses of Google's authorization
// and token endpoints and of the API root. All are build settings (CMake cache values
// VANDRIMEL_GOOGLE_*), never literals in the code; the addresses default to Google's own.
// Tests point them at a local fake Google.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

struct GoogleDriveConfig
{
    QString clientId;
    QString clientSecret; // empty: the installed application has no secret
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
    QUrl apiRoot; // ends with "/"; Drive lives under "drive/v3/" and "upload/drive/v3/"

    // The values of this build.
    static GoogleDriveConfig fromBuild();
    // The values in force: the build's unless a test installed others.
    static GoogleDriveConfig current();
    static void setForTesting(std::optional<GoogleDriveConfig> config);
};
