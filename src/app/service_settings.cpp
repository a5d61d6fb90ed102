/*
 * Checks an alternative service address and an extra CA file, then hands them to AppConfig and
 * HttpTransport. Both checks come before either setting is applied, so a bad certificate file
 * leaves the address untouched too. An empty value counts as not set.
 */
#include "app/service_settings.h"

#include "config/app_config.h"
#include "net/http_transport.h"

#include <QFileInfo>
#include <QUrl>

namespace ServiceSettings {

bool apply(const QString &apiHost, const QString &trustedCaFile, QString *error)
{
    QString host = apiHost.trimmed();
    // Trailing slashes go first, or the path check below would refuse the address; a lone "/"
    // becomes empty and so counts as not set.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (!host.isEmpty()) {
        const QUrl url(host, QUrl::StrictMode);
        // Only an address: a path, query or credentials would change where every request goes.
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
            !url.path().isEmpty() || url.hasQuery() || url.hasFragment() ||
            !url.userInfo().isEmpty()) {
            *error = QStringLiteral("%1 must be an https address without a path: %2")
                         .arg(QString::fromLatin1(kApiHostVariable), apiHost);
            return false;
        }
    }
    if (!trustedCaFile.isEmpty()) {
        // FixedString takes the path literally, so a * or [ in a file name is no wildcard.
        const QList<QSslCertificate> ca =
            QSslCertificate::fromPath(trustedCaFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (ca.isEmpty()) {
            *error = QStringLiteral("%1 names no readable PEM certificate: %2")
                         .arg(QString::fromLatin1(kTrustedCaVariable), trustedCaFile);
            return false;
        }
        HttpTransport::setExtraTrustedCaCertificates(ca);
    }
    if (!host.isEmpty())
        AppConfig::setApiHost(host);
    return true;
}

bool applyFromEnvironment(QString *error)
{
    return apply(qEnvironmentVariable(kApiHostVariable), qEnvironmentVariable(kTrustedCaVariable),
                 error);
}

} // namespace ServiceSettings
