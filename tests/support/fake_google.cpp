/*
 * Plays the Google sign-in and Drive endpoints on a local test server, together with the browser
 * that a user would consent in. A sign-in starts at the authorization route, which stores a
 * one-time code; the token route trades it for an access and a refresh token, and the Drive routes
 * then demand such an access token. Files live in one in-memory list that tests fill directly or
 * through uploads. Public switches and canned answers let a test force refusals, failures and odd
 * replies. The browser fetches the authorization page, reads the redirect from its JSON and visits
 * it, all asynchronously.
 */
#include "support/fake_google.h"

#include "net/http_transport.h"
#include "utils/json_codec.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslConfiguration>

#include <algorithm>

namespace {

// Drive errors nest an object, as in {"error": {"code": 404, "message": "..."}}, whereas the
// authorization and token routes answer with a plain string under "error".
QVariantMap driveError(int code, const QString &message)
{
    return QVariantMap{
        {QStringLiteral("error"),
         QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
}

// The S256 challenge of PKCE: the SHA-256 of the verifier in URL-safe base64 without padding. 32
// hash bytes give 44 base64 characters, the last one "=", so the result has 43.
QString challengeOf(const QString &verifier)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Base 36 yields digits and lowercase letters only, so codes and tokens built from it need no
// escaping in a query, a form or a header.
QString randomText()
{
    return QString::number(QRandomGenerator::global()->generate64(), 36) +
           QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Parses a form body with the query parser. Values that may hold escaped characters, such as
// redirect_uri, must be read with QUrl::FullyDecoded.
QUrlQuery formOf(const QByteArray &body)
{
    return QUrlQuery(QString::fromUtf8(body));
}

} // namespace

// Registers the routes. The handlers capture this and work on the members, so what one request
// changes, the next one sees.
FakeGoogle::FakeGoogle(QObject *parent) : QObject(parent)
{
    m_server.on("GET", QStringLiteral("/o/oauth2/v2/auth"),
                [this](const RecordedRequest &r, const QStringList &) { return authorize(r); });
    m_server.on("POST", QStringLiteral("/token"),
                [this](const RecordedRequest &r, const QStringList &) { return token(r); });
    m_server.on("GET", QStringLiteral("/drive/v3/files"),
                [this](const RecordedRequest &r, const QStringList &) { return list(r); });
    m_server.on("POST", QStringLiteral("/upload/drive/v3/files"),
                [this](const RecordedRequest &r, const QStringList &) { return upload(r); });
    // Downloads a file's content; captures holds the {id} part of the path.
    m_server.on(
        "GET", QStringLiteral("/drive/v3/files/{id}"),
        [this](const RecordedRequest &r, const QStringList &captures) {
            FakeReply refusal;
            if (!authorized(r, &refusal))
                return refusal;
            const auto f = file(captures.at(0));
            // Only the content is served here: without alt=media even an existing file gets the
            // 404.
            if (!f || r.query.queryItemValue(QStringLiteral("alt")) != QLatin1String("media"))
                return FakeReply::json(
                    driveError(404, QStringLiteral("File not found: ") + captures.at(0)), 404);
            return FakeReply::raw(f->content, 200, "application/octet-stream");
        });
    m_server.on("DELETE", QStringLiteral("/drive/v3/files/{id}"),
                [this](const RecordedRequest &r, const QStringList &captures) {
                    FakeReply refusal;
                    if (!authorized(r, &refusal))
                        return refusal;
                    // The size before and after tells whether the id matched, so deleting the same
                    // file twice gives 204 and then 404.
                    const auto before = files.size();
                    files.removeIf([&](const DriveFile &f) { return f.id == captures.at(0); });
                    if (files.size() == before)
                        return FakeReply::json(
                            driveError(404, QStringLiteral("File not found: ") + captures.at(0)),
                            404);
                    return FakeReply::raw({}, 204, "text/plain");
                });
}

// Undoes install(), so that the next test does not inherit endpoints and a CA of a server that is
// gone. Without install() the global settings are left alone, since another object may have set
// them.
FakeGoogle::~FakeGoogle()
{
    if (m_installed) {
        GoogleDriveConfig::setForTesting(std::nullopt);
        HttpTransport::clearExtraTrustedCa();
    }
}

// Builds a configuration whose three addresses all lead to this server. It changes nothing global;
// install() does that.
GoogleDriveConfig FakeGoogle::config(const QString &clientId, const QString &clientSecret) const
{
    GoogleDriveConfig c;
    c.clientId = clientId;
    c.clientSecret = clientSecret;
    c.authorizationEndpoint = QUrl(m_server.baseUrl() + QStringLiteral("/o/oauth2/v2/auth"));
    c.tokenEndpoint = QUrl(m_server.baseUrl() + QStringLiteral("/token"));
    c.apiRoot = QUrl(m_server.baseUrl() + QStringLiteral("/"));
    return c;
}

// Makes the whole process use this server: the configuration for the addresses, and the extra CA
// because its certificate comes from the server's own test authority.
void FakeGoogle::install(const QString &clientId, const QString &clientSecret)
{
    GoogleDriveConfig::setForTesting(config(clientId, clientSecret));
    HttpTransport::setExtraTrustedCaFile(m_server.caCertificatePath());
    m_installed = true;
}

// The next count Drive requests that carry a valid access token get this status. With count 2 and
// status 503, two fail and the third is served. A new call replaces what was left of the old
// count.
void FakeGoogle::failDriveRequests(int count, int status)
{
    m_failCount = count;
    m_failStatus = status;
}

// Refresh tokens stay valid, so a client that now gets a 401 can still obtain a new access token
// without another sign-in.
void FakeGoogle::revokeAccessTokens()
{
    m_accessTokens.clear();
}

// Counts refresh attempts, refused ones included, because token() records the form before it
// judges it.
int FakeGoogle::refreshCount() const
{
    return int(std::count_if(tokenRequests.begin(), tokenRequests.end(), [](const QUrlQuery &q) {
        return q.queryItemValue(QStringLiteral("grant_type")) == QLatin1String("refresh_token");
    }));
}

// Picks the Drive calls out of the server's record by path; the authorization and token routes lie
// outside both prefixes.
QList<RecordedRequest> FakeGoogle::driveRequests() const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_server.requests()) {
        if (r.path.startsWith(QLatin1String("/drive/")) ||
            r.path.startsWith(QLatin1String("/upload/")))
            out.append(r);
    }
    return out;
}

// Puts a file straight into the store, without a request or a token. It goes into appDataFolder
// because list() shows only that folder, and the given creation time decides its place there.
// Returns the id, drawn from the same counter as uploads.
QString FakeGoogle::addFile(const QString &name, const QByteArray &content,
                            const QDateTime &created, const QString &description)
{
    DriveFile f;
    f.id = QStringLiteral("file-%1").arg(m_nextId++);
    f.name = name;
    f.description = description;
    f.parents = {QStringLiteral("appDataFolder")};
    f.createdTime = created.toUTC();
    f.content = content;
    files.append(f);
    return f.id;
}

// Returns a copy, so changing it does not change the stored file.
std::optional<FakeGoogle::DriveFile> FakeGoogle::file(const QString &id) const
{
    for (const auto &f : files) {
        if (f.id == id)
            return f;
    }
    return std::nullopt;
}

FakeReply FakeGoogle::authorize(const RecordedRequest &request)
{
    lastAuthorizationQuery = request.query;
    const QUrlQuery &q = request.query;
    // Fully decoded, because token() compares it with the equally decoded redirect_uri of the
    // exchange.
    const QString redirect = q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QString state = q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const QString challenge = q.queryItemValue(QStringLiteral("code_challenge"));
    // Accepts only the code flow with an S256 challenge, 43 characters long as challengeOf() makes
    // it, and a redirect to a loopback port.
    if (q.queryItemValue(QStringLiteral("response_type")) != QLatin1String("code") ||
        q.queryItemValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256") ||
        challenge.size() != 43 || !redirect.startsWith(QLatin1String("http://127.0.0.1:")))
        return FakeReply::json(
            QVariantMap{{QStringLiteral("error"), QStringLiteral("invalid_request")}}, 400);
    const QString code = QStringLiteral("code-") + randomText();
    // Keeps the challenge and redirect with the code, for token() to check that the exchange comes
    // from whoever began the sign-in. This happens whatever the consent, but only a grant hands
    // the code out.
    m_codes.insert(code, {challenge, redirect});
    QUrlQuery back;
    switch (consent) {
    case Consent::grant:
        back.addQueryItem(QStringLiteral("code"), code);
        back.addQueryItem(QStringLiteral("state"), state);
        break;
    case Consent::deny:
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        back.addQueryItem(QStringLiteral("state"), state);
        break;
    case Consent::noCode:
        back.addQueryItem(QStringLiteral("state"), state);
        break;
    }
    QUrl target(redirect);
    // Replaces any query the redirect address already had.
    target.setQuery(back);
    // The target comes as JSON with status 200, not as an HTTP redirect; FakeBrowser reads it from
    // there.
    return FakeReply::json(
        QVariantMap{{QStringLiteral("redirect"), target.toString(QUrl::FullyEncoded)}});
}

// Records each token it hands out, since the later checks are plain lookups in these lists. The
// lifetime is only reported: an access token works until revokeAccessTokens(), and issuing a new
// one does not end the older ones.
QVariantMap FakeGoogle::issueTokens(bool withRefresh)
{
    const QString access = QStringLiteral("access-") + randomText();
    m_accessTokens.append(access);
    QVariantMap answer{
        {QStringLiteral("access_token"), access},
        {QStringLiteral("token_type"), QStringLiteral("Bearer")},
        {QStringLiteral("expires_in"), accessTokenLifetime},
        {QStringLiteral("scope"), QStringLiteral("https://www.googleapis.com/auth/drive.appdata")}};
    if (withRefresh) {
        const QString refresh = QStringLiteral("refresh-") + randomText();
        m_refreshTokens.append(refresh);
        answer.insert(QStringLiteral("refresh_token"), refresh);
    }
    return answer;
}

FakeReply FakeGoogle::token(const RecordedRequest &request)
{
    const QUrlQuery form = formOf(request.body);
    tokenRequests.append(form);
    // A canned answer comes before all checks, so a code sent with such a request is not used up.
    if (tokenAnswer)
        return FakeReply::json(*tokenAnswer, tokenStatus);
    const QString grant = form.queryItemValue(QStringLiteral("grant_type"));
    const QVariantMap invalidGrant{{QStringLiteral("error"), QStringLiteral("invalid_grant")}};
    if (grant == QLatin1String("authorization_code")) {
        const QString code = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        const auto it = m_codes.find(code);
        if (it == m_codes.end())
            return FakeReply::json(invalidGrant, 400);
        // A copy, not a reference: both values are needed after the entry is erased. As the
        // erasure precedes the checks, a wrong verifier or redirect also uses up the code.
        const auto [challenge, redirect] = it.value();
        m_codes.erase(it); // a code works once
        const QString verifier =
            form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
        if (challengeOf(verifier) != challenge ||
            form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) != redirect)
            return FakeReply::json(invalidGrant, 400);
        return FakeReply::json(issueTokens(true));
    }
    if (grant == QLatin1String("refresh_token")) {
        const QString refresh =
            form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
        if (refuseRefresh || !m_refreshTokens.contains(refresh))
            return FakeReply::json(invalidGrant, 400);
        // No new refresh token is issued; the one just used stays valid.
        return FakeReply::json(issueTokens(false));
    }
    return FakeReply::json(
        QVariantMap{{QStringLiteral("error"), QStringLiteral("unsupported_grant_type")}}, 400);
}

// Gate of the Drive routes: false means the caller must return what was put in refusal. The token
// is checked first, so a 401 does not use up one of the failures set by failDriveRequests().
bool FakeGoogle::authorized(const RecordedRequest &request, FakeReply *refusal)
{
    if (!m_accessTokens.contains(request.bearerToken())) {
        *refusal = FakeReply::json(driveError(401, QStringLiteral("Invalid Credentials")), 401);
        return false;
    }
    if (m_failCount > 0) {
        --m_failCount;
        *refusal = FakeReply::json(driveError(m_failStatus, QStringLiteral("Backend Error")),
                                   m_failStatus);
        return false;
    }
    return true;
}

FakeReply FakeGoogle::list(const RecordedRequest &request)
{
    FakeReply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    // The canned answer is sent as raw bytes, so a test can also supply a body that is not valid
    // JSON. It still needs a valid token.
    if (listAnswer)
        return FakeReply::raw(*listAnswer, 200, "application/json");
    QList<DriveFile> inFolder;
    for (const auto &f : files) {
        if (f.parents.contains(QStringLiteral("appDataFolder")))
            inFolder.append(f);
    }
    // Newest first; files with equal times keep the order in which they were added.
    std::stable_sort(inFolder.begin(), inFolder.end(), [](const DriveFile &a, const DriveFile &b) {
        return a.createdTime > b.createdTime;
    });
    // The page token is simply the index of the first file to send, and a missing one converts to
    // 0. With 5 files and a page size of 2, the pages start at 0, 2 and 4, and the last has no
    // nextPageToken.
    const int start = request.query.queryItemValue(QStringLiteral("pageToken")).toInt();
    QVariantList page;
    for (int i = start; i < inFolder.size() && i < start + listPageSize; ++i) {
        const DriveFile &f = inFolder.at(i);
        page.append(
            QVariantMap{{QStringLiteral("id"), f.id},
                        {QStringLiteral("name"), f.name},
                        {QStringLiteral("size"), QString::number(f.content.size())},
                        {QStringLiteral("createdTime"), f.createdTime.toString(Qt::ISODateWithMs)},
                        {QStringLiteral("modifiedTime"), f.createdTime.toString(Qt::ISODateWithMs)},
                        {QStringLiteral("description"), f.description}});
    }
    QVariantMap answer{{QStringLiteral("files"), page}};
    if (start + listPageSize < inFolder.size())
        answer.insert(QStringLiteral("nextPageToken"), QString::number(start + listPageSize));
    return FakeReply::json(answer);
}

// Takes a multipart upload of exactly two parts in fixed order: the JSON metadata, then the
// content as application/octet-stream.
FakeReply FakeGoogle::upload(const RecordedRequest &request)
{
    FakeReply refusal;
    if (!authorized(request, &refusal))
        return refusal;
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (request.query.queryItemValue(QStringLiteral("uploadType")) != QLatin1String("multipart") ||
        !type.startsWith("multipart/related") || at < 0)
        return FakeReply::json(driveError(400, QStringLiteral("Bad upload")), 400);
    // 9 is the length of "boundary=". Everything after it counts as the boundary, so it has to be
    // the last parameter and unquoted.
    const QByteArray delimiter = "--" + type.mid(at + 9);
    QList<QByteArray> parts;
    // Split at the delimiter lines; each part is headers, a blank line and its content.
    qsizetype pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype start = pos + delimiter.size();
        // A delimiter followed by "--" closes the body.
        if (request.body.mid(start, 2) == "--")
            break;
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        // Skips the line break after the delimiter; the one before the next delimiter belongs to
        // the delimiter, so binary content comes out byte for byte.
        parts.append(request.body.mid(start + 2, next - start - 2));
        // Steps over that line break, so pos is again at the start of a delimiter.
        pos = next + 2;
    }
    if (parts.size() != 2)
        return FakeReply::json(driveError(400, QStringLiteral("Bad multipart body")), 400);
    auto content = [](const QByteArray &part) { return part.mid(part.indexOf("\r\n\r\n") + 4); };
    const QVariantMap metadata = JsonCodec::decode(content(parts.at(0))).toMap();
    if (!parts.at(1).startsWith("Content-Type: application/octet-stream"))
        return FakeReply::json(driveError(400, QStringLiteral("Bad media part")), 400);
    DriveFile f;
    f.id = QStringLiteral("file-%1").arg(m_nextId++);
    f.name = metadata.value(QStringLiteral("name")).toString();
    f.description = metadata.value(QStringLiteral("description")).toString();
    for (const QVariant &p : metadata.value(QStringLiteral("parents")).toList())
        f.parents.append(p.toString());
    // The growing counter adds a millisecond per file, so uploads made within the same millisecond
    // still get rising times and list() can order them.
    f.createdTime = QDateTime::currentDateTimeUtc().addMSecs(m_nextId);
    f.content = content(parts.at(1));
    files.append(f);
    // The file is stored even when the answer is made to carry an empty id.
    return FakeReply::json(
        QVariantMap{{QStringLiteral("id"), uploadAnswersEmptyId ? QString() : f.id},
                    {QStringLiteral("name"), f.name}});
}

// ---------------------------------------------------------------------------------------

FakeBrowser::FakeBrowser(FakeGoogle &google) : m_google(google)
{
    // Redirects are not followed, so lastStatus shows the status the redirect target itself
    // answered with.
    m_nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Returns at once, before any answer; a caller has to let the event loop run until finished is
// set.
bool FakeBrowser::openExternal(const QUrl &url)
{
    opened.append(url);
    // Plays a user who never completes the sign-in: the address is recorded, but nothing is
    // fetched and finished stays as it was.
    if (idle)
        return true;
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Trusts the test CA for this request only, so the browser does not depend on install().
    tls.addCaCertificates(QList<QSslCertificate>{m_google.server().certificates().ca});
    request.setSslConfiguration(tls);
    QNetworkReply *reply = m_nam.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QVariantMap page = JsonCodec::tryDecode(reply->readAll(), nullptr).toMap();
        const QString target = page.value(QStringLiteral("redirect")).toString();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 ||
            target.isEmpty()) {
            // A refused authorization ends the visit here, leaving lastStatus and lastPage
            // untouched.
            finished = true;
            return;
        }
        visitRedirect(QUrl(target));
    });
    return true;
}

// Delivers the outcome to the application's loopback address. It is plain HTTP, as authorize()
// requires, so no TLS setup is needed.
void FakeBrowser::visitRedirect(const QUrl &target)
{
    QNetworkRequest request(target);
    QNetworkReply *reply = m_nam.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        lastPage = reply->readAll();
        // Set last, so whoever sees it can already read the status and the page.
        finished = true;
    });
}
