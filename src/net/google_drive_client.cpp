/*
 * Signs a user in to Google Drive and lists, uploads, downloads and deletes backup files in the
 * application-data folder, over plain HTTP requests. Either initialize (from stored credentials)
 * or signIn (through the user's consent) must yield a session first; adoptSession then fills the
 * session, client and folder state that requireReady checks. A public file operation checks that
 * state, starts a private request coroutine and awaits it through withRecovery, which turns
 * failures into GoogleDriveException. A 401 or a refused refresh token drops the session and sets
 * a flag that blocks further file operations until a session is adopted or signOut succeeds.
 * Credentials sit in SecureStore under a key derived from the workspace identity.
 */
#include "net/google_drive_client.h"

#include "local/workspace_identity.h"
#include "models/cloud_backup_metadata.h"
#include "security/secure_store.h"
#include "utils/format_exception.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/value_readers.h"

#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

// Used both where a request finds the authorization expired and where requireReady refuses later
// calls, so the user reads the same text in either case.
const QString kExpired =
    QStringLiteral("Google Drive authorization expired. Please reconnect Google Drive.");
const QString kAppFolder = QStringLiteral("appDataFolder");
// Drive returns only the fields named here. A field that listedFiles is to read must be added here
// too, and without nextPageToken the paging in listRequest would stop after the first page.
const QString kListFields =
    QStringLiteral("nextPageToken, files(id, name, size, createdTime, modifiedTime, description)");

// The parameters are taken by value because the coroutine frame must keep them across the
// suspension; a reference to the caller's text could dangle by the time the write resumes.
QCoro::Task<void> writeCredentials(SecureStore *store, QString key, QString text)
{
    auto write = store->write(key, text);
    co_await std::move(write);
}

GoogleCredentialsPersister persisterFor(SecureStore *store, const QString &key)
{
    // Not a coroutine itself: the write's coroutine owns its copies of store and key.
    return [store, key](QString text) { return writeCredentials(store, key, std::move(text)); };
}

// The lenient counterpart of listedText: a value of another type counts as absent instead of
// raising an error. uploadRequest relies on this to report a missing identifier and a malformed
// one in the same way.
std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

// A listing's optional text field: absent or null is none, anything but a text refuses the
// whole listing (an answer of another shape is no list of our backups).
std::optional<QString> listedText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (ValueReaders::isNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        throw FormatException(QStringLiteral("Drive listing field \"%1\" is not a text").arg(key));
    return v.toString();
}

// A time text that does not parse is left out, as a missing one is.
std::optional<QDateTime> listedTime(const QVariantMap &map, const QString &key)
{
    const std::optional<QString> text = listedText(map, key);
    return text ? IsoDateTime::parse(*text) : std::nullopt;
}

// The records of a listing's "files": absent or null is no file; a list of objects, or the
// listing is refused.
QList<DriveFileRecord> listedFiles(const QVariant &member)
{
    if (ValueReaders::isNull(member))
        return {};
    if (member.typeId() != QMetaType::QVariantList)
        throw FormatException(QStringLiteral("Drive listing field \"files\" is not a list"));
    QList<DriveFileRecord> records;
    // One malformed entry throws and discards the records gathered so far, so a caller gets either
    // the whole listing or an error. A field that is merely absent does not refuse the entry; the
    // record keeps it as an empty optional.
    for (const QVariant &item : member.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            throw FormatException(QStringLiteral("Drive listing holds a file that is not an object"));
        const QVariantMap f = item.toMap();
        DriveFileRecord r;
        r.id = listedText(f, QStringLiteral("id"));
        r.name = listedText(f, QStringLiteral("name"));
        r.size = listedText(f, QStringLiteral("size"));
        r.description = listedText(f, QStringLiteral("description"));
        r.createdTime = listedTime(f, QStringLiteral("createdTime"));
        // Microseconds are taken from the raw text because QDateTime holds nothing finer than
        // milliseconds. A parsed createdTime also proves that the text is present, which is why
        // the second lookup is dereferenced without a check.
        if (r.createdTime)
            r.createdTimeMicros = BackupTimestamp::microsOf(*listedText(f, QStringLiteral("createdTime")));
        r.modifiedTime = listedTime(f, QStringLiteral("modifiedTime"));
        records.append(r);
    }
    return records;
}

// The message Google puts in an error answer, else the start of the body.
QString errorMessageOf(const HttpResponse &response)
{
    bool ok = false;
    const QVariantMap answer = JsonCodec::tryDecode(response.body, &ok).toMap();
    const QVariant error = answer.value(QStringLiteral("error"));
    if (error.typeId() == QMetaType::QVariantMap) {
        const QString message = error.toMap().value(QStringLiteral("message")).toString();
        if (!message.isEmpty())
            return message;
    }
    if (error.typeId() == QMetaType::QString)
        return error.toString();
    return QString::fromUtf8(response.body.left(200)).simplified();
}

// Accepts 200 to 299, so 204 passes and 304 throws. The status travels in the exception because
// withRecovery needs it to tell a 401 from other failures.
void requireSuccess(const HttpResponse &response)
{
    if (response.status < 200 || response.status >= 300)
        throw DriveApiRequestError(response.status, errorMessageOf(response));
}

QByteArray newBoundary(const QByteArray &content)
{
    // The separator must not occur inside the content, or the receiver would end a part too early.
    // Two random 64-bit numbers in hexadecimal make a clash very unlikely, and the search rules it
    // out by drawing again.
    for (;;) {
        QByteArray boundary = "vandrimel_" +
                              QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                              QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        if (!content.contains(boundary))
            return boundary;
    }
}

} // namespace

// The full text is built once and kept as a member, with the status appended only when there is
// one: a message "X" with 401 reads "GoogleDriveException: X (Status: 401)".
GoogleDriveException::GoogleDriveException(QString message, std::optional<int> statusCode)
    : m_message(std::move(message)), m_statusCode(statusCode)
{
    QString text = QStringLiteral("GoogleDriveException: ") + m_message;
    if (m_statusCode)
        text += QStringLiteral(" (Status: %1)").arg(*m_statusCode);
    m_what = text.toStdString();
}

// The status is filled in before the message, so a "%1" inside a server's message is left as it is
// and not taken for a placeholder.
DriveApiRequestError::DriveApiRequestError(int status, QString message)
    : m_status(status), m_what(QStringLiteral("DriveApiRequestError(status: %1, message: %2)")
                                   .arg(status)
                                   .arg(message)
                                   .toStdString())
{
}

// The store may be null; store() then fetches the shared instance when it is first needed.
GoogleDriveClient::GoogleDriveClient(SecureStore *store, GoogleDriveConfig config,
                                     UrlLauncher *launcher)
    : m_store(store), m_config(config), m_auth(config, launcher)
{
}

GoogleDriveClient::~GoogleDriveClient()
{
    // Only the state in memory is dropped. The stored credentials remain, so a later initialize
    // can restore the session from them.
    clearDriveState();
}

// Encodes the workspace id as unpadded URL-safe Base64, which limits the key to letters, digits,
// "-" and "_" whatever the id contains. The id "ab" becomes "YWI", giving
// "google_drive_windows_oauth_v1_YWI". Any change to the prefix or the encoding would leave
// credentials stored earlier unfindable.
QString GoogleDriveClient::credentialStorageKeyFor(const QString &wsId)
{
    return QStringLiteral("google_drive_windows_oauth_v1_") +
           QString::fromLatin1(wsId.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                      QByteArray::OmitTrailingEquals));
}

QCoro::Task<SecureStore *> GoogleDriveClient::store()
{
    if (!m_store) {
        auto instance = SecureStore::instance();
        m_store = co_await std::move(instance);
    }
    co_return m_store;
}

// Leaves m_storageKey and m_reauthorizationRequired alone, because callers differ in what they
// want from them: signOut resets both, while markReauthorizationRequired needs its flag to stay
// set.
void GoogleDriveClient::clearDriveState()
{
    // The member is emptied before close runs, so a nested call would find no session to close
    // again. The client is closed directly only when no session is there to do it.
    if (auto session = std::exchange(m_session, nullptr))
        session->close();
    else if (m_api)
        m_api->close();
    m_api.reset();
    m_appFolderId.reset();
}

// The stored credentials are not removed here; only signOut, or initialize on finding them
// unusable, deletes them.
void GoogleDriveClient::markReauthorizationRequired()
{
    m_reauthorizationRequired = true;
    clearDriveState();
}

// Expects a non-null session. The old state is cleared first, since doing it after the assignment
// would close the new session.
void GoogleDriveClient::adoptSession(std::shared_ptr<WindowsGoogleDriveSession> session)
{
    clearDriveState();
    m_session = std::move(session);
    m_api = m_session->client();
    m_reauthorizationRequired = false;
    if (!m_appFolderId)
        m_appFolderId = kAppFolder; // the application-data folder always exists
}

void GoogleDriveClient::requireReady() const
{
    // This check must come first: an expired authorization has also cleared m_api, so in the other
    // order the user would read "not initialized" instead of being asked to reconnect.
    if (m_reauthorizationRequired)
        throw GoogleDriveException(kExpired, 401);
    if (!m_api || !m_appFolderId)
        throw GoogleDriveException(QStringLiteral("Google Drive not initialized"));
}

// ---------------------------------------------------------------------------------------
// Session

QCoro::Task<void> GoogleDriveClient::initialize()
{
    clearDriveState();
    const QString clientId = m_config.clientId.trimmed();
    if (clientId.isEmpty())
        co_return;
    if (!WindowsGoogleDriveAuth::isValidGoogleDesktopClientId(clientId))
        throw GoogleDriveException(
            QStringLiteral("Windows Google Drive OAuth configuration is invalid."));
    auto identityTask = WorkspaceIdentity::requireFromPreferences();
    const WorkspaceIdentity identity = co_await std::move(identityTask);
    const QString key = credentialStorageKeyFor(identity.wsId());
    // Remembered before the read, so signOut can remove this workspace's entry even when no
    // session gets restored.
    m_storageKey = key;
    auto storeTask = store();
    SecureStore *secure = co_await std::move(storeTask);
    auto readTask = secure->read(key);
    const std::optional<QString> stored = co_await std::move(readTask);
    if (!stored || stored->isEmpty())
        co_return;

    std::shared_ptr<WindowsGoogleDriveSession> session;
    // C++ does not allow co_await inside a catch handler, so the handler only sets this flag and
    // the asynchronous removal happens after it.
    bool unusable = false;
    try {
        auto restoreTask =
            m_auth.restore(clientId, m_config.clientSecret, persisterFor(secure, key), *stored);
        session = co_await std::move(restoreTask);
    } catch (const WindowsGoogleDriveAuthException &e) {
        // Only credentials reported as invalid are deleted. Any other failure is passed on with
        // the stored entry untouched, so a later attempt can use it again.
        if (e.failure() != WindowsGoogleDriveAuthFailure::invalidStoredCredentials)
            throw;
        unusable = true;
    }
    if (unusable) {
        auto removeTask = secure->remove(key);
        co_await std::move(removeTask);
        co_return;
    }
    adoptSession(session);
}

// Does nothing when the client is already ready. Otherwise the existing state is left as it is
// until the sign-in has succeeded, so a cancelled or failed attempt does not alter the session,
// the storage key or the expired flag.
QCoro::Task<void> GoogleDriveClient::signIn()
{
    if (isReady())
        co_return;
    const QString clientId = m_config.clientId.trimmed();
    if (!WindowsGoogleDriveAuth::isValidGoogleDesktopClientId(clientId))
        throw GoogleDriveException(
            QStringLiteral("Windows Google Drive OAuth configuration is missing or invalid."));
    auto identityTask = WorkspaceIdentity::requireFromPreferences();
    const WorkspaceIdentity identity = co_await std::move(identityTask);
    const QString key = credentialStorageKeyFor(identity.wsId());
    auto storeTask = store();
    SecureStore *secure = co_await std::move(storeTask);

    std::shared_ptr<WindowsGoogleDriveSession> session;
    try {
        auto signInTask = m_auth.signIn(clientId, m_config.clientSecret, persisterFor(secure, key),
                                        {WindowsGoogleDriveAuth::driveAppDataScope()});
        session = co_await std::move(signInTask);
    } catch (const WindowsGoogleDriveAuthException &e) {
        // Maps the failure kinds to fixed messages for the user; the default branch drops the
        // underlying detail. Exceptions of other types pass through unchanged.
        switch (e.failure()) {
        case WindowsGoogleDriveAuthFailure::configuration:
            throw GoogleDriveException(
                QStringLiteral("Windows Google Drive OAuth configuration is missing or invalid."));
        case WindowsGoogleDriveAuthFailure::consentDenied:
            throw GoogleDriveException(QStringLiteral("Google sign-in cancelled by user"));
        default:
            throw GoogleDriveException(QStringLiteral("Windows Google Drive sign-in failed."));
        }
    }
    m_storageKey = key;
    adoptSession(session);
}

QCoro::Task<void> GoogleDriveClient::signOut()
{
    try {
        QString key;
        // Prefers the key the session was set up with. Deriving it again could name another entry
        // if the workspace identity in the preferences has changed since.
        if (m_storageKey) {
            key = *m_storageKey;
        } else {
            auto identityTask = WorkspaceIdentity::requireFromPreferences();
            const WorkspaceIdentity identity = co_await std::move(identityTask);
            key = credentialStorageKeyFor(identity.wsId());
        }
        auto storeTask = store();
        SecureStore *secure = co_await std::move(storeTask);
        // The stored entry goes first and the state in memory follows. If the removal throws, the
        // session and m_storageKey are still in place and signOut can be called again.
        auto removeTask = secure->remove(key);
        co_await std::move(removeTask);
        m_storageKey.reset();
        m_reauthorizationRequired = false;
        clearDriveState();
    } catch (const GoogleDriveException &) {
        throw;
    } catch (const std::exception &e) {
        throw GoogleDriveException(QStringLiteral("Failed to sign out: ") +
                                   QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------------------
// Files

template <typename T>
QCoro::Task<T> GoogleDriveClient::withRecovery(QCoro::Task<T> request, QString prefix)
{
    bool expired = false;
    try {
        // A void task has no value to return, so it needs its own branch; if constexpr keeps the
        // other one from being instantiated for it.
        if constexpr (std::is_void_v<T>) {
            co_await std::move(request);
            co_return;
        } else {
            co_return co_await std::move(request);
        }
    } catch (const GoogleDriveException &e) {
        // Already in its final form, so it goes on without the prefix; a missing status also
        // differs from 401 and takes this path.
        if (e.statusCode() != 401)
            throw;
        expired = true;
    } catch (const DriveApiRequestError &e) {
        if (e.status() != 401)
            throw GoogleDriveException(prefix + QString::fromUtf8(e.what()), e.status());
        expired = true;
    } catch (const GoogleTokenRefreshException &e) {
        // A refresh token Google refuses can never work again: the user must reconnect,
        // which a sign-in can only do once the session counts as expired.
        if (!e.grantRefused())
            throw GoogleDriveException(prefix + QString::fromUtf8(e.what()));
        expired = true;
    } catch (const std::exception &e) {
        throw GoogleDriveException(prefix + QString::fromUtf8(e.what()));
    }
    if (expired) {
        markReauthorizationRequired();
        throw GoogleDriveException(kExpired, 401);
    }
    throw GoogleDriveException(prefix);
}

// The path is relative, so it is resolved against the root's own path, which must end in a slash:
// "/x/" gives "/x/drive/v3/files", whereas "/x" would lose its last segment.
QUrl GoogleDriveClient::filesUrl(const QString &suffix) const
{
    return m_config.apiRoot.resolved(QUrl(QStringLiteral("drive/v3/files") + suffix));
}

// Does not judge the status. An error answer comes back as an ordinary response, and the request
// coroutines pass it to requireSuccess before they use the body.
QCoro::Task<HttpResponse> GoogleDriveClient::call(QByteArray method, QUrl url,
                                                  QMap<QString, QString> headers,
                                                  std::optional<QByteArray> body, int timeoutMs)
{
    std::shared_ptr<GoogleAuthorizedClient> api = m_api; // outlives a sign-out meanwhile
    auto send = api->send(method, url, headers, body, timeoutMs);
    co_return co_await std::move(send);
}

// The readiness check stands outside withRecovery, so its message reaches the caller without the
// "Failed to list backups" prefix. The other file operations follow the same pattern.
QCoro::Task<QList<DriveFileRecord>> GoogleDriveClient::listBackups()
{
    requireReady();
    auto request = listRequest();
    co_return co_await withRecovery(std::move(request), QStringLiteral("Failed to list backups: "));
}

QCoro::Task<QList<DriveFileRecord>> GoogleDriveClient::listRequest()
{
    // Copied before the first suspension, because a sign-out between pages resets m_appFolderId.
    const QString folder = *m_appFolderId;
    QList<DriveFileRecord> files;
    QString pageToken;
    // The page limit bounds the loop even if the server keeps sending new tokens; when it is
    // reached, the files gathered so far are returned without an error.
    for (int page = 0; page < kMaxListPages; ++page) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("q"),
                           QStringLiteral("'") + folder +
                               QStringLiteral("' in parents and trashed=false"));
        query.addQueryItem(QStringLiteral("spaces"), kAppFolder);
        query.addQueryItem(QStringLiteral("orderBy"), QStringLiteral("createdTime desc"));
        query.addQueryItem(QStringLiteral("fields"), kListFields);
        query.addQueryItem(QStringLiteral("alt"), QStringLiteral("json"));
        if (!pageToken.isEmpty())
            query.addQueryItem(QStringLiteral("pageToken"), pageToken);
        QUrl url = filesUrl();
        // Every reserved character of the values is sent encoded ("'", "=", blanks).
        QString encoded;
        // The query is assembled by hand so that "trashed=false" is sent as "trashed%3Dfalse" and
        // a blank as "%20". The names are plain letters and need no encoding. Strict mode then
        // takes the text as already encoded, with no attempt to correct it.
        for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (!encoded.isEmpty())
                encoded += QLatin1Char('&');
            encoded +=
                name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        url.setQuery(encoded, QUrl::StrictMode);
        auto send = call("GET", url, {}, std::nullopt, kRequestTimeoutMs);
        const HttpResponse response = co_await std::move(send);
        requireSuccess(response);
        const QVariant decoded = JsonCodec::decode(response.body);
        if (decoded.typeId() != QMetaType::QVariantMap)
            throw FormatException(QStringLiteral("Drive listing is not an object"));
        const QVariantMap answer = decoded.toMap();
        files.append(listedFiles(answer.value(QStringLiteral("files"))));
        const QString next = listedText(answer, QStringLiteral("nextPageToken")).value_or(QString());
        // No token marks the last page. A token equal to the one just sent would fetch the same
        // page again, so it ends the loop too. With answers carrying "A", "B" and then none, three
        // requests are made.
        if (next.isEmpty() || next == pageToken)
            break;
        pageToken = next;
    }
    co_return files;
}

QCoro::Task<QString> GoogleDriveClient::uploadBackup(QByteArray bytes, QString fileName,
                                                     QString description)
{
    requireReady();
    auto request = uploadRequest(std::move(bytes), std::move(fileName), std::move(description));
    co_return co_await withRecovery(std::move(request),
                                    QStringLiteral("Failed to upload backup: "));
}

// Builds a multipart/related body by hand: the JSON metadata part first, then the file content,
// the order Drive expects. Naming the application-data folder as parent is what makes the file
// appear in listRequest.
QCoro::Task<QString> GoogleDriveClient::uploadRequest(QByteArray bytes, QString fileName,
                                                      QString description)
{
    const QVariantMap metadata{{QStringLiteral("name"), fileName},
                               {QStringLiteral("parents"), QVariantList{*m_appFolderId}},
                               {QStringLiteral("description"), description}};
    const QByteArray metadataJson = JsonCodec::encode(metadata);
    // Both parts are searched, since a match in the file name or description would split the body
    // just as one in the content would.
    const QByteArray boundary = newBoundary(bytes + metadataJson);
    QByteArray body;
    // The 512 extra bytes cover the separators and part headers, which take under 300, so the body
    // is not reallocated while the content is appended.
    body.reserve(bytes.size() + metadataJson.size() + 512);
    body += "--" + boundary + "\r\n";
    body += "Content-Type: application/json; charset=utf-8\r\n\r\n";
    body += metadataJson + "\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Type: application/octet-stream\r\n";
    body += "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n";
    body += bytes + "\r\n";
    body += "--" + boundary + "--\r\n";

    QUrl url = m_config.apiRoot.resolved(QUrl(QStringLiteral("upload/drive/v3/files")));
    url.setQuery(QStringLiteral("uploadType=multipart"));
    const QMap<QString, QString> headers{
        {QStringLiteral("Content-Type"),
         QStringLiteral("multipart/related; boundary=") + QString::fromLatin1(boundary)}};
    // Uploads and downloads of content use the transfer timeout; listing and deleting use the
    // request timeout.
    auto send = call("POST", url, headers, body, kTransferTimeoutMs);
    const HttpResponse response = co_await std::move(send);
    requireSuccess(response);
    const QVariantMap answer = JsonCodec::decode(response.body).toMap();
    // An identifier that is no text (a number, a list) is no identifier of ours.
    const QString id = optionalText(answer, QStringLiteral("id")).value_or(QString());
    // Reached only after a 2xx answer. Without an identifier the caller could not address the file
    // later, so this counts as a failure.
    if (id.isEmpty())
        throw GoogleDriveException(
            QStringLiteral("Google Drive did not return a backup file identifier"));
    co_return id;
}

QCoro::Task<QByteArray> GoogleDriveClient::downloadBackup(QString fileId)
{
    requireReady();
    auto request = downloadRequest(std::move(fileId));
    co_return co_await withRecovery(std::move(request),
                                    QStringLiteral("Failed to download backup: "));
}

QCoro::Task<QByteArray> GoogleDriveClient::downloadRequest(QString fileId)
{
    // Encoding the identifier keeps it within one path segment: a "/" in it becomes "%2F" and a
    // "?" cannot start a query.
    QUrl url = filesUrl(QStringLiteral("/") + QString::fromLatin1(QUrl::toPercentEncoding(fileId)));
    // Asks Drive for the file's content; without it the answer would be the file's metadata as
    // JSON.
    url.setQuery(QStringLiteral("alt=media"));
    auto send = call("GET", url, {}, std::nullopt, kTransferTimeoutMs);
    const HttpResponse response = co_await std::move(send);
    requireSuccess(response);
    co_return response.body;
}

QCoro::Task<void> GoogleDriveClient::deleteBackup(QString fileId)
{
    requireReady();
    auto request = deleteRequest(std::move(fileId));
    co_await withRecovery(std::move(request), QStringLiteral("Failed to delete backup: "));
}

// Drive deletes the file permanently, without moving it to the trash. The body of the answer is
// ignored, and a file that is already gone is reported as a failure like any other status outside
// 2xx.
QCoro::Task<void> GoogleDriveClient::deleteRequest(QString fileId)
{
    const QUrl url =
        filesUrl(QStringLiteral("/") + QString::fromLatin1(QUrl::toPercentEncoding(fileId)));
    auto send = call("DELETE", url, {}, std::nullopt, kRequestTimeoutMs);
    const HttpResponse response = co_await std::move(send);
    requireSuccess(response);
}
