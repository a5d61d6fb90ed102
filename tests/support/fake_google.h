// Google as the backup tests see it: the OAuth authorization and token endpoints and the
// Drive v3 files API of the application-data folder, served over HTTPS on 127.0.0.1 by a
// FakeService. FakeBrowser plays the user's browser: it follows the authorization address to
// the fake consent page and then goes where that page sends it, normally the application's
// loopback listener.
//
//   FakeGoogle google;          // listens at once
//   google.install();           // GoogleDriveConfig + trusted CA; the destructor undoes both
//   FakeBrowser browser(google);
//   UrlLauncher::setInstance(&browser);
#pragma once

#include "config/google_drive_config.h"
#include "platform/url_launcher.h"
#include "support/fake_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

class FakeGoogle : public QObject
{
    Q_OBJECT
public:
    struct DriveFile
    {
        QString id;
        QString name;
        QString description;
        QStringList parents;
        QDateTime createdTime;
        QByteArray content;
    };

    // What the consent page does with the user's answer.
    enum class Consent { grant, deny, noCode };

    explicit FakeGoogle(QObject *parent = nullptr);
    ~FakeGoogle() override;

    static QString validClientId()
    {
        return QStringLiteral(
            "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com");
    }

    GoogleDriveConfig config(const QString &clientId = validClientId(),
                             const QString &clientSecret = {}) const;
    // Installs config() as the process's Google settings and trusts this server's CA.
    void install(const QString &clientId = validClientId(), const QString &clientSecret = {});

    FakeService &server() { return m_server; }

    // Steering.
    Consent consent = Consent::grant;
    qint64 accessTokenLifetime = 3600;      // "expires_in" of issued tokens
    std::optional<QVariantMap> tokenAnswer; // replaces the token endpoint's answer
    int tokenStatus = 200;                  // status with tokenAnswer
    bool refuseRefresh = false;             // refresh_token grants answer 400 invalid_grant
    int listPageSize = 100;
    std::optional<QByteArray> listAnswer; // replaces the listing's body
    bool uploadAnswersEmptyId = false;
    // The next n Drive requests answer this status (after authentication).
    void failDriveRequests(int count, int status);
    // Every access token issued so far stops working (Drive answers 401).
    void revokeAccessTokens();

    // What happened.
    QUrlQuery lastAuthorizationQuery;
    QList<QUrlQuery> tokenRequests;
    int refreshCount() const;
    QList<RecordedRequest> driveRequests() const;

    // Drive content.
    QList<DriveFile> files;
    QString addFile(const QString &name, const QByteArray &content, const QDateTime &created,
                    const QString &description = {});
    std::optional<DriveFile> file(const QString &id) const;
    QString currentAccessToken() const
    {
        return m_accessTokens.isEmpty() ? QString() : m_accessTokens.last();
    }

private:
    FakeReply authorize(const RecordedRequest &request);
    FakeReply token(const RecordedRequest &request);
    bool authorized(const RecordedRequest &request, FakeReply *refusal);
    FakeReply list(const RecordedRequest &request);
    FakeReply upload(const RecordedRequest &request);
    QVariantMap issueTokens(bool withRefresh);

    FakeService m_server;
    QHash<QString, QPair<QString, QString>> m_codes; // code -> (challenge, redirect_uri)
    QStringList m_accessTokens;
    QStringList m_refreshTokens;
    int m_failCount = 0;
    int m_failStatus = 500;
    int m_nextId = 1;
    bool m_installed = false;
};

// The user's browser: opens the authorization address, follows the consent page's answer
// and remembers what the last page showed.
class FakeBrowser : public QObject, public UrlLauncher
{
    Q_OBJECT
public:
    explicit FakeBrowser(FakeGoogle &google);

    bool openExternal(const QUrl &url) override;

    // Opens nothing (a user who closed the window).
    bool idle = false;
    QList<QUrl> opened;
    int lastStatus = 0;
    QByteArray lastPage;
    bool finished = false;

private:
    void visitRedirect(const QUrl &target);

    FakeGoogle &m_google;
    QNetworkAccessManager m_nam;
};
