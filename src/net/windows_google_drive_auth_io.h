// Google sign-in for Drive on the desktop: OAuth 2.0 for installed applications with a
// loopback redirect on 127.0.0.1, a random "state" and PKCE (S256). The result is a session
// whose HTTP client adds the bearer token to each request and renews the token with the
// refresh token when it has expired. Credentials go to a persister given by the caller after
// the sign-in and after every renewal; restore() rebuilds a session from them.
#pragma once

#include "config/google_drive_config.h"
#include "net/http_transport.h"
#include "utils/async_completion.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class UrlLauncher;

enum class WindowsGoogleDriveAuthFailure {
    configuration,
    consentDenied,
    invalidStoredCredentials,
    failed
};

// "WindowsGoogleDriveAuthFailure." + name
QString windowsGoogleDriveAuthFailureText(WindowsGoogleDriveAuthFailure failure);

class WindowsGoogleDriveAuthException : public std::exception
{
public:
    explicit WindowsGoogleDriveAuthException(WindowsGoogleDriveAuthFailure failure);
    WindowsGoogleDriveAuthFailure failure() const { return m_failure; }
    // "WindowsGoogleDriveAuthException: " + the failure's name
    QString toString() const { return QString::fromStdString(m_what); }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    WindowsGoogleDriveAuthFailure m_failure;
    std::string m_what;
};

// A renewal the token endpoint refused or that could not reach it. status is the token
// endpoint's HTTP status when it answered.
class GoogleTokenRefreshException : public std::exception
{
public:
    GoogleTokenRefreshException(QString message, std::optional<int> status);
    const QString &message() const { return m_message; }
    std::optional<int> status() const { return m_status; }
    // True when Google refused the refresh token itself (revoked or expired grant).
    bool grantRefused() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::optional<int> m_status;
    std::string m_what;
};

struct GoogleAccessCredentials
{
    QString type = QStringLiteral("Bearer");
    QString accessToken;
    QDateTime expiry; // UTC
    QString refreshToken;
    std::optional<QString> idToken;
    QStringList scopes;
};

namespace GoogleCredentialsText {
// {"accessToken":{"type","data","expiry"},"refreshToken","idToken","scopes"} in that order.
QString serialize(const GoogleAccessCredentials &credentials);
// Throws std::invalid_argument for anything unusable (see restore()).
GoogleAccessCredentials parse(const QString &text);
} // namespace GoogleCredentialsText

// The HTTP client of a session: bearer token on every request, renewed first when expired.
class GoogleAuthorizedClient : public QObject
{
    Q_OBJECT
public:
    GoogleAuthorizedClient(QString clientId, QString clientSecret,
                           GoogleAccessCredentials credentials, QUrl tokenEndpoint);

    const GoogleAccessCredentials &credentials() const { return m_credentials; }

    // Throws GoogleTokenRefreshException when a needed renewal fails, std::runtime_error
    // after close(), and the transport's errors.
    QCoro::Task<HttpResponse> send(QByteArray method, QUrl url, QMap<QString, QString> headers,
                                   std::optional<QByteArray> body, int timeoutMs);
    void close();
    bool isClosed() const { return m_closed; }

    static constexpr int kTokenTimeoutMs = 30000;

Q_SIGNALS:
    void credentialsUpdated(const GoogleAccessCredentials &credentials);

private:
    QCoro::Task<void> refresh();

    QString m_clientId;
    QString m_clientSecret;
    GoogleAccessCredentials m_credentials;
    QUrl m_tokenEndpoint;
    bool m_closed = false;
    std::shared_ptr<AsyncCompletion<void>> m_refreshing; // one renewal shared by all callers
};

// A signed-in session: the refreshing client and the subscription that persists renewals.
class WindowsGoogleDriveSession
{
public:
    WindowsGoogleDriveSession(std::shared_ptr<GoogleAuthorizedClient> client,
                              QMetaObject::Connection subscription);
    ~WindowsGoogleDriveSession();
    const std::shared_ptr<GoogleAuthorizedClient> &client() const { return m_client; }
    // Stops persisting renewals, then closes the client.
    void close();

private:
    std::shared_ptr<GoogleAuthorizedClient> m_client;
    QMetaObject::Connection m_subscription;
};

using GoogleCredentialsPersister = std::function<QCoro::Task<void>(QString)>;

class WindowsGoogleDriveAuth
{
public:
    // Addresses come from config; the browser is opened through launcher (the process-wide
    // one when null).
    explicit WindowsGoogleDriveAuth(GoogleDriveConfig config = GoogleDriveConfig::current(),
                                    UrlLauncher *launcher = nullptr);

    QCoro::Task<std::shared_ptr<WindowsGoogleDriveSession>>
    signIn(QString clientId, QString clientSecret, GoogleCredentialsPersister persist,
           QStringList scopes);
    QCoro::Task<std::shared_ptr<WindowsGoogleDriveSession>>
    restore(QString clientId, QString clientSecret, GoogleCredentialsPersister persist,
            QString storedText);

    static bool isValidGoogleDesktopClientId(const QString &text);

    static QString driveAppDataScope();
    // 48 characters of the PKCE alphabet, and its S256 challenge (43 characters).
    static QString randomCodeVerifier();
    static QString codeChallenge(const QString &verifier);
    // 12 random bytes as base64url without padding (16 characters).
    static QString randomUrlSafeValue();

    // How long the flow waits for the browser to come back; a closed browser window ends
    // the sign-in with a failure after this.
    void setRedirectTimeoutMs(int ms) { m_redirectTimeoutMs = ms; }
    static constexpr int kDefaultRedirectTimeoutMs = 5 * 60 * 1000;

private:
    QCoro::Task<std::shared_ptr<GoogleAuthorizedClient>>
    clientViaOfflineUserConsent(QString clientId, QString secret, QStringList scopes);
    QCoro::Task<GoogleAccessCredentials> exchangeAuthorizationCode(QString clientId, QString secret,
                                                                   QString code, QString verifier,
                                                                   QString redirectUri);
    static QCoro::Task<std::shared_ptr<WindowsGoogleDriveSession>>
    persistedSession(std::shared_ptr<GoogleAuthorizedClient> client,
                     GoogleCredentialsPersister persist);

    GoogleDriveConfig m_config;
    UrlLauncher *m_launcher;
    int m_redirectTimeoutMs = kDefaultRedirectTimeoutMs;
};
