/*
 * Signs a desktop user in to Google Drive through the browser and keeps the access token usable
 * afterwards. signIn() has clientViaOfflineUserConsent() open a local listener, send the browser
 * to the consent page and trade the returned code for credentials in exchangeAuthorizationCode();
 * restore() reads them from stored text instead. Both paths end in persistedSession(), which
 * writes the credentials once and then again on each credentialsUpdated signal. Callers then go
 * through the client's send(), which waits for refresh() first when the token has expired. Token
 * answers and stored texts are checked field by field before their values are used.
 */
#include "net/windows_google_drive_auth_io.h"

#include "net/loopback_redirect_listener.h"
#include "platform/clock.h"
#include "platform/url_launcher.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/owned_task.h"

#include <QCoreApplication>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

using Failure = WindowsGoogleDriveAuthFailure;
using OrderedJson = nlohmann::ordered_json;

// The 66 characters PKCE allows in a verifier: 10 digits, 4 signs and 52 letters. None of them
// needs percent-encoding, and all are Latin-1, which codeChallenge() relies on when it turns the
// verifier into bytes.
const QString kPkceAlphabet =
    QStringLiteral("0123456789-._~abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
constexpr auto kBase64UrlBare = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString failureName(Failure f)
{
    // There is no default label, so a compiler can warn when a new enumerator is left out. The
    // return after the switch serves values outside the enumeration.
    switch (f) {
    case Failure::configuration:
        return QStringLiteral("configuration");
    case Failure::consentDenied:
        return QStringLiteral("consentDenied");
    case Failure::invalidStoredCredentials:
        return QStringLiteral("invalidStoredCredentials");
    case Failure::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("failed");
}

QByteArray secureRandomBytes(int count)
{
    // The buffer starts with undefined content, so it may leave this function only after
    // RAND_bytes has reported 1; any other result has to throw.
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("Secure random source failed");
    return out;
}

// A uniform index below bound from the secure source (rejection sampling, no modulo bias).
int secureRandomIndex(int bound)
{
    // The largest multiple of bound that fits in 256. For the 66 characters of the verifier
    // alphabet 256 % 66 is 58, so limit is 198: bytes 0 to 197 map evenly, three to each index,
    // and 198 to 255 are drawn again. bound must lie between 1 and 256; 0 would divide by zero,
    // and above 256 limit becomes 0 and the loop would not end.
    const int limit = 256 - (256 % bound);
    for (;;) {
        const auto b = static_cast<unsigned char>(secureRandomBytes(1).at(0));
        if (b < limit)
            return b % bound;
    }
}

// Trims the secret, so one made only of blanks becomes empty. refresh() and
// exchangeAuthorizationCode() take an empty secret as "none" and leave the client_secret field
// out.
QString nonBlankSecret(const QString &secret)
{
    return secret.trimmed();
}

// The check ignores blanks around the id but does not remove them, so callers must trim the id
// themselves before sending it.
void validateClientId(const QString &clientId)
{
    if (!WindowsGoogleDriveAuth::isValidGoogleDesktopClientId(clientId))
        throw WindowsGoogleDriveAuthException(Failure::configuration);
}

// Encodes names and values separately, so a separator inside a value cannot split a field: the
// value "a b&c" becomes "a%20b%26c". Fields keep the order of the list. The result serves both as
// the body of token requests and as the query of the consent address.
QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// Tests the stored type and not whether a conversion is possible, because QVariant would also turn
// a number into a text.
bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}
// Accepts the integer and floating types a decoded number may have. A number sent as a text, such
// as "3600", is refused.
bool isNumber(const QVariant &v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double ||
           v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::Int;
}

QDateTime expiryFrom(const QVariant &expiresIn)
{
    const QDateTime now = Clock::instance().nowUtc();
    const qint64 seconds = expiresIn.typeId() == QMetaType::Double
                               ? static_cast<qint64>(expiresIn.toDouble())
                               : expiresIn.toLongLong();
    // Ends the token 20 seconds early, so that it is renewed before it lapses on the way to the
    // server. An expires_in of 3600 gives now + 3580 seconds; a value of 10 would give a moment 10
    // seconds ago and is raised to now.
    const QDateTime expiry = now.addSecs(seconds - 20);
    return expiry < now ? now : expiry;
}

// Splits the space-separated scope text, with any run of white space as one separator. A value
// that is absent, blank or not a text yields the Drive app-data scope alone, so the list is not
// empty.
QStringList grantedScopes(const QVariant &scope)
{
    if (isText(scope) && !scope.toString().trimmed().isEmpty())
        return scope.toString().trimmed().split(QRegularExpression(QStringLiteral("\\s+")));
    return {WindowsGoogleDriveAuth::driveAppDataScope()};
}

// Builds the page the browser shows at the end of the flow. Its text is fixed and takes nothing
// from the request, so there is nothing to escape.
QByteArray page(bool success)
{
    const QByteArray paragraph =
        success ? "You may close this window and return to VandriMel."
                : "Authorization could not be completed. Return to VandriMel and try again.";
    return "<!DOCTYPE html>\n"
           "<html><head><meta charset=\"utf-8\"><title>VandriMel</title></head>\n"
           "<body><p>" +
           paragraph + "</p></body></html>\n";
}

void writeAuthorizationResponse(LoopbackRedirectListener &listener, bool success)
{
    listener.respond(success ? 200 : 500, "text/html; charset=utf-8", page(success));
}

// Runs a persister without waiting; a failed write of renewed credentials never fails the
// request that renewed them.
QCoro::Task<void> ignoreCredentialPersistenceFailure(GoogleCredentialsPersister persist,
                                                     QString text)
{
    // The persister is called inside the try as well, which also covers one that throws before it
    // has returned a task.
    try {
        auto task = persist(text);
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

QString windowsGoogleDriveAuthFailureText(WindowsGoogleDriveAuthFailure failure)
{
    return QStringLiteral("WindowsGoogleDriveAuthFailure.") + failureName(failure);
}

// The text is built here and kept in a member because what() hands out a pointer that must stay
// valid as long as the exception does.
WindowsGoogleDriveAuthException::WindowsGoogleDriveAuthException(
    WindowsGoogleDriveAuthFailure failure)
    : m_failure(failure),
      m_what(("WindowsGoogleDriveAuthException: " + failureName(failure)).toStdString())
{
}

// m_what has to be built from m_message, since the parameter has already been moved from. This
// depends on m_message being declared before m_what in the class.
GoogleTokenRefreshException::GoogleTokenRefreshException(QString message, std::optional<int> status)
    : m_message(std::move(message)), m_status(status),
      m_what(("GoogleTokenRefreshException: " + m_message).toStdString())
{
}

// Decides by the status alone. A 503 gives false, and so does an exception without a status, such
// as the one refresh() throws for a malformed answer.
bool GoogleTokenRefreshException::grantRefused() const
{
    return m_status && (*m_status == 400 || *m_status == 401);
}

// ---------------------------------------------------------------------------------------
// Credentials text

QString GoogleCredentialsText::serialize(const GoogleAccessCredentials &c)
{
    // ordered_json writes keys in the order they are inserted, where the plain json type would
    // sort them, so the order of these assignments is the order in the text.
    OrderedJson j = OrderedJson::object();
    OrderedJson token = OrderedJson::object();
    token["type"] = c.type.toStdString();
    token["data"] = c.accessToken.toStdString();
    token["expiry"] = IsoDateTime::toUtcStamp(c.expiry).toStdString();
    j["accessToken"] = token;
    // A null refresh token leaves the key out, while a missing id token is written as an explicit
    // null. parse() refuses a text without a refresh token.
    if (!c.refreshToken.isNull())
        j["refreshToken"] = c.refreshToken.toStdString();
    j["idToken"] = c.idToken ? OrderedJson(c.idToken->toStdString()) : OrderedJson(nullptr);
    OrderedJson scopes = OrderedJson::array();
    for (const QString &s : c.scopes)
        scopes.push_back(s.toStdString());
    j["scopes"] = scopes;
    return QString::fromStdString(j.dump());
}

GoogleAccessCredentials GoogleCredentialsText::parse(const QString &text)
{
    const QVariant decoded = JsonCodec::decode(text.toUtf8());
    if (decoded.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("credentials must be an object");
    const QVariantMap map = decoded.toMap();
    const QVariant token = map.value(QStringLiteral("accessToken"));
    if (token.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("accessToken must be an object");
    const QVariantMap t = token.toMap();
    const QVariant type = t.value(QStringLiteral("type"));
    const QVariant data = t.value(QStringLiteral("data"));
    const QVariant expiry = t.value(QStringLiteral("expiry"));
    // A missing key gives an invalid QVariant, which is not a text either, so this one test covers
    // both absent and wrongly typed fields.
    if (!isText(type) || !isText(data) || !isText(expiry))
        throw std::invalid_argument("accessToken fields must be texts");
    // A time without a zone would mean different moments on different machines, so it is refused.
    // One with an offset is accepted and converted below: 12:00+02:00 becomes 10:00 UTC.
    const auto when = IsoDateTime::parse(expiry.toString());
    if (!when || !IsoDateTime::hasZone(expiry.toString()))
        throw std::invalid_argument("expiry must be a UTC date-time");
    const QVariant refresh = map.value(QStringLiteral("refreshToken"));
    const QVariant id = map.value(QStringLiteral("idToken"));
    // isValid() tells an absent value, which passes here, from one of the wrong type. An absent
    // refresh token is caught further down, an absent id token is allowed.
    if ((refresh.isValid() && !isText(refresh)) || (id.isValid() && !isText(id)))
        throw std::invalid_argument("refreshToken and idToken must be texts or null");
    const QVariant scopes = map.value(QStringLiteral("scopes"));
    if (scopes.typeId() != QMetaType::QVariantList)
        throw std::invalid_argument("scopes must be a list");
    GoogleAccessCredentials c;
    for (const QVariant &s : scopes.toList()) {
        if (!isText(s))
            throw std::invalid_argument("scopes must be texts");
        c.scopes.append(s.toString());
    }
    // Without a refresh token the session would end with its first access token, so an absent or
    // empty one makes the whole text unusable.
    if (refresh.toString().isEmpty())
        throw std::invalid_argument("refresh token is required");
    // The comparison is case-sensitive. Texts from serialize() meet it because a sign-in leaves
    // type at its default and refresh() does not change it.
    if (type.toString() != QLatin1String("Bearer"))
        throw std::invalid_argument("access token type must be Bearer");
    c.type = type.toString();
    c.accessToken = data.toString();
    c.expiry = when->toUTC();
    c.refreshToken = refresh.toString();
    if (id.isValid())
        c.idToken = id.toString();
    return c;
}

// ---------------------------------------------------------------------------------------
// Refreshing client

GoogleAuthorizedClient::GoogleAuthorizedClient(QString clientId, QString clientSecret,
                                               GoogleAccessCredentials credentials,
                                               QUrl tokenEndpoint)
    : m_clientId(std::move(clientId)), m_clientSecret(nonBlankSecret(clientSecret)),
      m_credentials(std::move(credentials)), m_tokenEndpoint(std::move(tokenEndpoint))
{
}

// Only sets a flag. A request already handed to the transport goes on; a send() that is still
// waiting for a renewal sees the flag when it resumes and throws.
void GoogleAuthorizedClient::close()
{
    m_closed = true;
}

// Renews the access token, with one request however many callers ask at once. The first caller
// stores a completion in m_refreshing and sends the request; later callers wait on that completion
// and get the same success or the same exception. m_credentials changes only once the whole answer
// has been checked, so a failed renewal leaves the old values in place.
QCoro::Task<void> GoogleAuthorizedClient::refresh()
{
    if (m_refreshing) {
        // The copy lives in this coroutine's frame. Waiting through m_refreshing itself would not
        // do, because the running renewal resets that pointer before it completes.
        AsyncCompletion<void> running = *m_refreshing;
        co_await running;
        co_return;
    }
    auto done = std::make_shared<AsyncCompletion<void>>();
    m_refreshing = done;
    try {
        QList<QPair<QString, QString>> fields{{QStringLiteral("client_id"), m_clientId}};
        if (!m_clientSecret.isEmpty())
            fields.append({QStringLiteral("client_secret"), m_clientSecret});
        fields.append({QStringLiteral("grant_type"), QStringLiteral("refresh_token")});
        fields.append({QStringLiteral("refresh_token"), m_credentials.refreshToken});
        const QMap<QString, QString> headers{
            {QStringLiteral("content-type"), QStringLiteral("application/x-www-form-urlencoded")}};
        auto request = HttpTransport::send("POST", m_tokenEndpoint, headers, formBody(fields),
                                           kTokenTimeoutMs);
        const HttpResponse response = co_await std::move(request);
        bool ok = false;
        const QVariant decoded = JsonCodec::tryDecode(response.body, &ok);
        const QVariantMap answer = decoded.toMap();
        // The status is looked at before the shape of the body, so an error page that is not JSON
        // still reports its status: decoded is then no map and error stays empty. The message
        // reads "(status: 400, invalid_grant)" with an error name and "(status: 503)" without one.
        if (response.status != 200) {
            const QString error = answer.value(QStringLiteral("error")).toString();
            throw GoogleTokenRefreshException(
                QStringLiteral("Token refresh refused (status: %1%2)")
                    .arg(response.status)
                    .arg(error.isEmpty() ? QString() : QStringLiteral(", ") + error),
                response.status);
        }
        const QVariant accessToken = answer.value(QStringLiteral("access_token"));
        const QVariant expiresIn = answer.value(QStringLiteral("expires_in"));
        const QVariant tokenType = answer.value(QStringLiteral("token_type"));
        // Letter case in the token type is ignored, and the answer's spelling is not stored: next
        // keeps the old type, which parse() needs to be exactly "Bearer".
        if (!ok || decoded.typeId() != QMetaType::QVariantMap || !isText(accessToken) ||
            accessToken.toString().isEmpty() || !isNumber(expiresIn) || !isText(tokenType) ||
            tokenType.toString().compare(QLatin1String("Bearer"), Qt::CaseInsensitive) != 0)
            throw GoogleTokenRefreshException(QStringLiteral("Token refresh answer is malformed"),
                                              std::nullopt);
        // Starts from a copy of the current credentials, so whatever the answer leaves out keeps
        // its old value.
        GoogleAccessCredentials next = m_credentials;
        next.accessToken = accessToken.toString();
        next.expiry = expiryFrom(expiresIn);
        // A renewal often brings no new refresh token. The old one must then be kept, or the next
        // renewal would have nothing to send.
        const QVariant newRefresh = answer.value(QStringLiteral("refresh_token"));
        if (isText(newRefresh) && !newRefresh.toString().isEmpty())
            next.refreshToken = newRefresh.toString();
        // An absent scope keeps the known list. Calling grantedScopes() without this test would
        // replace it with the default scope.
        if (answer.contains(QStringLiteral("scope")))
            next.scopes = grantedScopes(answer.value(QStringLiteral("scope")));
        const QVariant idToken = answer.value(QStringLiteral("id_token"));
        if (isText(idToken))
            next.idToken = idToken.toString();
        // The order matters: the new credentials are stored before the waiting callers are
        // released, so that they read the new token, and m_refreshing is cleared first so that a
        // later expiry starts a new renewal. The signal comes last and leads to the write set up
        // in persistedSession().
        m_credentials = next;
        m_refreshing.reset();
        done->setValue();
        Q_EMIT credentialsUpdated(m_credentials);
    } catch (...) {
        // Clearing the pointer lets the next send() try again. The waiting callers receive the
        // exception through the completion, the caller that began the renewal through the rethrow.
        m_refreshing.reset();
        done->setError(std::current_exception());
        throw;
    }
}

// Sends one request with the current bearer token. The coroutine reads members after it resumes,
// so the client must stay alive until the task has finished. The response is returned whatever its
// status; a 401 does not start a renewal here.
QCoro::Task<HttpResponse> GoogleAuthorizedClient::send(QByteArray method, QUrl url,
                                                       QMap<QString, QString> headers,
                                                       std::optional<QByteArray> body,
                                                       int timeoutMs)
{
    if (m_closed)
        throw std::runtime_error("The Google session is closed");
    if (Clock::instance().nowUtc() > m_credentials.expiry) {
        auto renewal = refresh();
        co_await std::move(renewal);
    }
    // close() may have been called while the renewal was awaited, so the flag is tested again
    // before anything is sent.
    if (m_closed)
        throw std::runtime_error("The Google session is closed");
    // Set only after the possible renewal, because the token read before it could be the expired
    // one.
    headers.insert(QStringLiteral("Authorization"),
                   QStringLiteral("Bearer ") + m_credentials.accessToken);
    auto request = HttpTransport::send(method, url, headers, body, timeoutMs);
    co_return co_await std::move(request);
}

// ---------------------------------------------------------------------------------------
// Session

WindowsGoogleDriveSession::WindowsGoogleDriveSession(std::shared_ptr<GoogleAuthorizedClient> client,
                                                     QMetaObject::Connection subscription)
    : m_client(std::move(client)), m_subscription(std::move(subscription))
{
}

// Ends the saving of renewals but does not close the client. Whoever still holds the shared client
// can go on sending, and tokens renewed from then on are no longer persisted.
WindowsGoogleDriveSession::~WindowsGoogleDriveSession()
{
    QObject::disconnect(m_subscription);
}

void WindowsGoogleDriveSession::close()
{
    QObject::disconnect(m_subscription);
    if (m_client)
        m_client->close();
}

// ---------------------------------------------------------------------------------------
// Sign-in

WindowsGoogleDriveAuth::WindowsGoogleDriveAuth(GoogleDriveConfig config, UrlLauncher *launcher)
    : m_config(std::move(config)), m_launcher(launcher)
{
}

// The whole trimmed text must match, and the part before the suffix may hold only letters, digits,
// "_" and "-". An id starting with "123-ab" passes, while one starting with "a.b" fails because of
// the extra dot.
bool WindowsGoogleDriveAuth::isValidGoogleDesktopClientId(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[A-Za-z0-9_-]+\\.apps\\.googleusercontent\\.com\\z"));
    return pattern.match(text.trimmed()).hasMatch();
}

QString WindowsGoogleDriveAuth::driveAppDataScope()
{
    return QStringLiteral("https://www.googleapis.com/auth/drive.appdata");
}

// Draws each character separately through secureRandomIndex(). PKCE asks for 43 to 128 characters,
// so the length of 48 must stay within that range if it is changed.
QString WindowsGoogleDriveAuth::randomCodeVerifier()
{
    QString out;
    out.reserve(48);
    for (int i = 0; i < 48; ++i)
        out.append(kPkceAlphabet.at(secureRandomIndex(int(kPkceAlphabet.size()))));
    return out;
}

// Hashes the verifier's text, not some decoded form of it. The 32 hash bytes give 44 base64
// characters, the last being "=", and dropping that leaves the 43 that S256 expects.
QString WindowsGoogleDriveAuth::codeChallenge(const QString &verifier)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(kBase64UrlBare));
}

QString WindowsGoogleDriveAuth::randomUrlSafeValue()
{
    return QString::fromLatin1(secureRandomBytes(12).toBase64(kBase64UrlBare));
}

// Trades the one-time code for credentials. The verifier must be the one whose challenge went into
// the consent address, and redirectUri the same text as there, or the token endpoint refuses the
// code. A refused or malformed answer ends as Failure::failed; errors of the transport pass
// through to signIn(), which converts them.
QCoro::Task<GoogleAccessCredentials>
WindowsGoogleDriveAuth::exchangeAuthorizationCode(QString clientId, QString secret, QString code,
                                                  QString verifier, QString redirectUri)
{
    QList<QPair<QString, QString>> fields{{QStringLiteral("client_id"), clientId}};
    if (!secret.isEmpty())
        fields.append({QStringLiteral("client_secret"), secret});
    fields.append({QStringLiteral("code"), code});
    fields.append({QStringLiteral("code_verifier"), verifier});
    fields.append({QStringLiteral("grant_type"), QStringLiteral("authorization_code")});
    fields.append({QStringLiteral("redirect_uri"), redirectUri});
    const QMap<QString, QString> headers{
        {QStringLiteral("content-type"), QStringLiteral("application/x-www-form-urlencoded")}};
    auto request = HttpTransport::send("POST", m_config.tokenEndpoint, headers, formBody(fields),
                                       GoogleAuthorizedClient::kTokenTimeoutMs);
    const HttpResponse response = co_await std::move(request);
    if (response.status != 200)
        throw WindowsGoogleDriveAuthException(Failure::failed);
    bool ok = false;
    const QVariant decoded = JsonCodec::tryDecode(response.body, &ok);
    if (!ok || decoded.typeId() != QMetaType::QVariantMap)
        throw WindowsGoogleDriveAuthException(Failure::failed);
    const QVariantMap answer = decoded.toMap();
    const QVariant accessToken = answer.value(QStringLiteral("access_token"));
    const QVariant tokenType = answer.value(QStringLiteral("token_type"));
    const QVariant expiresIn = answer.value(QStringLiteral("expires_in"));
    const QVariant refreshToken = answer.value(QStringLiteral("refresh_token"));
    const QVariant idToken = answer.value(QStringLiteral("id_token"));
    // Unlike a renewal, a first answer must bring a refresh token, since there is no older one to
    // fall back on. The type must be exactly "Bearer", because it is not copied and the struct's
    // default stands for it.
    if (!isText(accessToken) || accessToken.toString().isEmpty() || !isText(tokenType) ||
        tokenType.toString() != QLatin1String("Bearer") || !isNumber(expiresIn) ||
        !isText(refreshToken) || refreshToken.toString().isEmpty())
        throw WindowsGoogleDriveAuthException(Failure::failed);
    if (idToken.isValid() && !isText(idToken))
        throw WindowsGoogleDriveAuthException(Failure::failed);
    GoogleAccessCredentials c;
    c.accessToken = accessToken.toString();
    c.expiry = expiryFrom(expiresIn);
    c.refreshToken = refreshToken.toString();
    if (idToken.isValid())
        c.idToken = idToken.toString();
    c.scopes = grantedScopes(answer.value(QStringLiteral("scope")));
    co_return c;
}

// Runs the browser part of the sign-in: listen, open the consent page, wait for the redirect,
// exchange the code, answer the browser. The verifier, the state and the listener live in this
// coroutine's frame, so they belong to this one flow and go away with it.
QCoro::Task<std::shared_ptr<GoogleAuthorizedClient>>
WindowsGoogleDriveAuth::clientViaOfflineUserConsent(QString clientId, QString secret,
                                                    QStringList scopes)
{
    // Listening comes first because the redirect address contains the port, which is known only
    // then.
    LoopbackRedirectListener listener;
    if (!listener.listen())
        throw WindowsGoogleDriveAuthException(Failure::failed);
    const QString redirectUri = QStringLiteral("http://127.0.0.1:%1").arg(listener.port());
    const QString state = randomUrlSafeValue();
    const QString verifier = randomCodeVerifier();
    const QString challenge = codeChallenge(verifier);

    // access_type=offline asks Google for a refresh token, and prompt=consent makes it issue one
    // even if the user has agreed before. Without them the exchange could come back without a
    // refresh token and be refused.
    const QList<QPair<QString, QString>> query{
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("scope"), scopes.join(QLatin1Char(' '))},
        {QStringLiteral("state"), state},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent")}};
    QUrl authorizationUrl = m_config.authorizationEndpoint;
    // The query is already percent-encoded, so it is handed over in strict mode and not corrected
    // again. It replaces any query the configured endpoint had.
    authorizationUrl.setQuery(QString::fromLatin1(formBody(query)), QUrl::StrictMode);

    // Only an https address goes to the browser.
    if (!authorizationUrl.isValid() || authorizationUrl.scheme() != QLatin1String("https") ||
        authorizationUrl.host().isEmpty())
        throw WindowsGoogleDriveAuthException(Failure::failed);
    // Only the redirect itself ends the wait: a GET of the registered address (no path) that
    // carries this flow's state. Anything else (a favicon, another local program, a code sent
    // to some other path) is answered 404 and never reaches the token endpoint.
    listener.setFilter([state](const LoopbackRequest &request) {
        if (request.method != "GET" || (!request.path.isEmpty() && request.path != u"/"))
            return false;
        if (!request.query.hasQueryItem(QStringLiteral("state")))
            return false;
        const QByteArray answered =
            request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8();
        const QByteArray expected = state.toLatin1();
        // The sizes must be compared first, because CRYPTO_memcmp reads expected.size() bytes from
        // both buffers. Its running time does not depend on where the bytes differ.
        return answered.size() == expected.size() &&
               CRYPTO_memcmp(answered.constData(), expected.constData(), size_t(expected.size())) ==
                   0;
    });
    UrlLauncher &launcher = m_launcher ? *m_launcher : UrlLauncher::instance();
    launcher.openExternal(authorizationUrl);

    // The wait stands before the try block: if it fails, no browser request has been accepted and
    // there is nobody to send a page to.
    auto wait = listener.waitForRequest(m_redirectTimeoutMs);
    const LoopbackRequest request = co_await std::move(wait);
    try {
        // An error parameter is looked at before the code and counts as a denied consent whatever
        // its value.
        if (request.query.hasQueryItem(QStringLiteral("error")))
            throw WindowsGoogleDriveAuthException(Failure::consentDenied);
        const QString code =
            request.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        if (code.isEmpty())
            throw WindowsGoogleDriveAuthException(Failure::failed);
        auto exchange = exchangeAuthorizationCode(clientId, secret, code, verifier, redirectUri);
        GoogleAccessCredentials credentials = co_await std::move(exchange);
        if (credentials.refreshToken.isEmpty())
            throw WindowsGoogleDriveAuthException(Failure::failed);
        // The browser is answered only after the exchange, so the page shows the real outcome and
        // not just that the redirect arrived.
        writeAuthorizationResponse(listener, true);
        listener.close();
        co_return std::make_shared<GoogleAuthorizedClient>(clientId, secret, credentials,
                                                           m_config.tokenEndpoint);
    } catch (...) {
        // The accepted request still needs an answer when the exchange fails; the original
        // exception then goes on to signIn().
        writeAuthorizationResponse(listener, false);
        listener.close();
        throw;
    }
}

// Wraps a client into a session once its credentials have been saved. The first write is awaited
// and its failure closes the client and ends the sign-in, whereas failures of later writes are
// ignored.
QCoro::Task<std::shared_ptr<WindowsGoogleDriveSession>>
WindowsGoogleDriveAuth::persistedSession(std::shared_ptr<GoogleAuthorizedClient> client,
                                         GoogleCredentialsPersister persist)
{
    try {
        auto first = persist(GoogleCredentialsText::serialize(client->credentials()));
        co_await std::move(first);
    } catch (...) {
        client->close();
        throw;
    }
    // The client is both sender and context, so the connection ends with it at the latest. The
    // lambda holds the persister but not the shared client, which would otherwise keep itself
    // alive through its own connection.
    QMetaObject::Connection subscription = QObject::connect(
        client.get(), &GoogleAuthorizedClient::credentialsUpdated, client.get(),
        [persist](const GoogleAccessCredentials &renewed) {
            // The slot cannot wait, so the write runs as a task of its own. Its coroutine takes
            // the persister and the text by value, because the slot's arguments are gone once it
            // has returned.
            OwnedTask::start(QCoreApplication::instance(),
                             ignoreCredentialPersistenceFailure(
                                 persist, GoogleCredentialsText::serialize(renewed)),
                             "ignoreCredentialPersistenceFailure");
        });
    co_return std::make_shared<WindowsGoogleDriveSession>(client, subscription);
}

// The coroutine uses m_config and m_launcher after it has been suspended, so this object must
// outlive the returned task.
QCoro::Task<std::shared_ptr<WindowsGoogleDriveSession>>
WindowsGoogleDriveAuth::signIn(QString clientId, QString clientSecret,
                               GoogleCredentialsPersister persist, QStringList scopes)
{
    // Checked outside the try block, so that a malformed id is reported as configuration and no
    // browser is opened for it.
    validateClientId(clientId);
    const QString id = clientId.trimmed();
    try {
        auto consent = clientViaOfflineUserConsent(id, nonBlankSecret(clientSecret), scopes);
        std::shared_ptr<GoogleAuthorizedClient> client = co_await std::move(consent);
        auto session = persistedSession(client, persist);
        co_return co_await std::move(session);
    } catch (const WindowsGoogleDriveAuthException &) {
        // Failures that already have a kind, such as consentDenied, must pass unchanged; the
        // catch-all below would turn them into failed.
        throw;
    } catch (...) {
        // Errors of the transport, the random source or the persister end here, so callers need
        // not know their types.
        throw WindowsGoogleDriveAuthException(Failure::failed);
    }
}

QCoro::Task<std::shared_ptr<WindowsGoogleDriveSession>>
WindowsGoogleDriveAuth::restore(QString clientId, QString clientSecret,
                                GoogleCredentialsPersister persist, QString storedText)
{
    validateClientId(clientId);
    const QString id = clientId.trimmed();
    try {
        // The expiry is not examined here and nothing is asked of Google: a stored token that has
        // expired is renewed by the first send(). A refresh token that has been revoked therefore
        // shows up only then, as a GoogleTokenRefreshException.
        const GoogleAccessCredentials credentials = GoogleCredentialsText::parse(storedText);
        auto client = std::make_shared<GoogleAuthorizedClient>(id, nonBlankSecret(clientSecret),
                                                               credentials, m_config.tokenEndpoint);
        auto session = persistedSession(client, persist);
        co_return co_await std::move(session);
    } catch (...) {
        throw WindowsGoogleDriveAuthException(Failure::invalidStoredCredentials);
    }
}
