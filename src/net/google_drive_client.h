// The application's only access to Google Drive: the per-workspace session (restored at
// start, made by the loopback sign-in, forgotten at sign-out) and the backup files in the
// Drive application-data folder (list, upload, download, delete; Drive API v3). A 401 from
// Drive, or a refresh token Google no longer accepts, drops the session and asks the user to
// reconnect; the stored credentials stay until sign-out or a later sign-in replaces them.
#pragma once

#include "config/google_drive_config.h"
#include "net/windows_google_drive_auth_io.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

class SecureStore;
class UrlLauncher;

class GoogleDriveException : public std::exception
{
public:
    explicit GoogleDriveException(QString message, std::optional<int> statusCode = std::nullopt);
    const QString &message() const { return m_message; }
    std::optional<int> statusCode() const { return m_statusCode; }
    // "GoogleDriveException: " + message [+ " (Status: " + status + ")"]
    QString toString() const { return QString::fromStdString(m_what); }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    std::string m_what;
};

// A Drive answer other than success: "DriveApiRequestError(status: 404, message: ...)".
class DriveApiRequestError : public std::exception
{
public:
    DriveApiRequestError(int status, QString message);
    int status() const { return m_status; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_status;
    std::string m_what;
};

struct DriveFileRecord
{
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> size; // decimal byte count
    std::optional<QDateTime> createdTime;
    std::optional<QDateTime> modifiedTime;
    std::optional<QString> description;
    // The microseconds past createdTime's millisecond, which QDateTime cannot hold.
    int createdTimeMicros = 0;
};

class GoogleDriveClient
{
public:
    // store: where the per-workspace credentials live (the process-wide store when null).
    explicit GoogleDriveClient(SecureStore *store = nullptr,
                               GoogleDriveConfig config = GoogleDriveConfig::current(),
                               UrlLauncher *launcher = nullptr);
    ~GoogleDriveClient();
    GoogleDriveClient(const GoogleDriveClient &) = delete;
    GoogleDriveClient &operator=(const GoogleDriveClient &) = delete;

    QCoro::Task<void> initialize();
    QCoro::Task<void> signIn();
    QCoro::Task<void> signOut();

    // Every file of the folder, newest first, across all answer pages.
    QCoro::Task<QList<DriveFileRecord>> listBackups();
    QCoro::Task<QString> uploadBackup(QByteArray bytes, QString fileName, QString description);
    QCoro::Task<QByteArray> downloadBackup(QString fileId);
    QCoro::Task<void> deleteBackup(QString fileId);

    // Forgets the session in memory (the stored credentials stay).
    void clearDriveState();

    bool needsReauthorization() const { return m_reauthorizationRequired; }
    bool hasApi() const { return m_api != nullptr; }
    const std::optional<QString> &appFolderId() const { return m_appFolderId; }
    bool isReady() const { return !m_reauthorizationRequired && hasApi() && m_appFolderId; }
    const std::optional<QString> &credentialStorageKey() const { return m_storageKey; }

    WindowsGoogleDriveAuth &auth() { return m_auth; }

    // "google_drive_windows_oauth_v1_" + base64url(UTF-8 of wsId) without "=".
    static QString credentialStorageKeyFor(const QString &wsId);

    static constexpr int kRequestTimeoutMs = 30000;
    static constexpr int kTransferTimeoutMs = 10 * 60 * 1000;
    static constexpr int kMaxListPages = 1000;

private:
    void requireReady() const;
    void markReauthorizationRequired();
    void adoptSession(std::shared_ptr<WindowsGoogleDriveSession> session);
    QCoro::Task<SecureStore *> store();
    template <typename T> QCoro::Task<T> withRecovery(QCoro::Task<T> request, QString prefix);

    QCoro::Task<HttpResponse> call(QByteArray method, QUrl url, QMap<QString, QString> headers,
                                   std::optional<QByteArray> body, int timeoutMs);
    QCoro::Task<QList<DriveFileRecord>> listRequest();
    QCoro::Task<QString> uploadRequest(QByteArray bytes, QString fileName, QString description);
    QCoro::Task<QByteArray> downloadRequest(QString fileId);
    QCoro::Task<void> deleteRequest(QString fileId);
    QUrl filesUrl(const QString &suffix = {}) const;

    SecureStore *m_store;
    GoogleDriveConfig m_config;
    WindowsGoogleDriveAuth m_auth;
    std::shared_ptr<WindowsGoogleDriveSession> m_session;
    std::shared_ptr<GoogleAuthorizedClient> m_api; // the authorized client behind the API
    std::optional<QString> m_storageKey;
    std::optional<QString> m_appFolderId;
    bool m_reauthorizationRequired = false;
};
