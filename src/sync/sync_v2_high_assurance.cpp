/*
 * Trades a six-digit code for a short-lived token and keeps that token in memory. stepUp() checks
 * the code, takes the ordinary Authorization header, posts the request and waits on a
 * BoundedExchange, which turns the reply's signals into one result or one error. Only an answer of
 * the exact expected shape reaches the session's store(), which applies its own limits before
 * replacing the held token. Failures found here are thrown as SyncV2HighAssuranceException, whose
 * retryable flag tells the caller whether the same request may be tried again.
 */
#include "sync/sync_v2_high_assurance.h"

#include "config/app_config.h"
#include "net/api_service.h"
#include "net/http_transport.h"
#include "platform/clock.h"
#include "utils/async_completion.h"
#include "utils/json_codec.h"
#include "utils/service_reply.h"
#include "utils/timeout.h"
#include "utils/value_readers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStringDecoder>

#include <stdexcept>

namespace {

using Code = SyncV2HighAssuranceErrorCode;

[[noreturn]] void fail(Code code, std::optional<int> status, bool retryable)
{
    throw SyncV2HighAssuranceException(code, status, retryable);
}

bool hasWhiteSpace(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

// Parameters and letter case don't matter: "Application/JSON; charset=utf-8" passes, and so does
// "application/problem+json". A missing header reads as empty and is refused.
bool isJsonContentType(const QByteArray &header)
{
    const QString type = QString::fromLatin1(header).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type == QLatin1String("application/json") || type.endsWith(QLatin1String("+json"));
}

struct RawAnswer
{
    int status = 0;
    QByteArray body;
};

// One request read under the time and size limits. Resolves exactly once; whatever comes
// later from the reply is ignored.
class BoundedExchange : public QObject
{
public:
    BoundedExchange(QNetworkReply *reply, AsyncCompletion<RawAnswer> done)
        : m_reply(reply), m_done(std::move(done))
    {
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { onHeaders(); });
        connect(reply, &QNetworkReply::readyRead, this, [this] { onData(); });
        connect(reply, &QNetworkReply::finished, this, [this] { onFinished(); });
        m_timer = Clock::instance().schedule(SyncV2StepUpApi::kTimeLimitMs, [this] {
            // No answer head within the limit.
            resolveError(Code::timeout, std::nullopt, true);
        });
    }

private:
    // Also called from onData() and onFinished(), in case no status was readable when the metadata
    // signal came. Once m_status is set, further calls do nothing, so the content type is checked
    // once.
    void onHeaders()
    {
        if (m_resolved || m_status)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        m_status = status.toInt();
        // Content type and size come before the status: an error page of another kind is an
        // invalid answer, not a refusal.
        if (!isJsonContentType(m_reply->rawHeader("Content-Type"))) {
            resolveError(Code::invalidResponse, m_status, false);
            return;
        }
        armGapTimer();
    }

    void onData()
    {
        if (m_resolved)
            return;
        if (!m_status)
            onHeaders();
        if (m_resolved)
            return;
        const QByteArray chunk = m_reply->readAll();
        // Checked before appending, so m_body never grows beyond the limit; a body of exactly the
        // limit is still accepted.
        if (m_body.size() + chunk.size() > SyncV2StepUpApi::kResponseLimitBytes) {
            resolveError(Code::invalidResponse, m_status, false);
            return;
        }
        m_body.append(chunk);
        armGapTimer();
    }

    void onFinished()
    {
        if (m_resolved)
            return;
        if (!m_status)
            onHeaders();
        if (m_resolved)
            return;
        if (!m_status) {
            resolveError(Code::networkFailure, std::nullopt, true);
            return;
        }
        // Errors below 200 are transport failures; above are the HTTP status told again.
        const int error = int(m_reply->error());
        if (error > 0 && error < 200) {
            resolveError(Code::networkFailure, m_status, true);
            return;
        }
        // Takes the bytes not yet read. This can still break the size limit and resolve with an
        // error, hence the check that follows.
        onData();
        if (m_resolved)
            return;
        m_resolved = true;
        m_timer.reset();
        m_done.setValue(RawAnswer{*m_status, m_body});
    }

    void armGapTimer()
    {
        // The wait starts anew after the head and after each accepted block. The limit therefore
        // bounds the silence between pieces, and a slow but steady answer may take longer in
        // total.
        m_timer = Clock::instance().schedule(SyncV2StepUpApi::kTimeLimitMs, [this] {
            resolveError(Code::timeout, m_status, true);
        });
    }

    void resolveError(Code code, std::optional<int> status, bool retryable)
    {
        if (m_resolved)
            return;
        // Set before abort(), because abort() emits finished() and onFinished() must then find the
        // exchange already resolved.
        m_resolved = true;
        m_timer.reset();
        m_done.setError(
            std::make_exception_ptr(SyncV2HighAssuranceException(code, status, retryable)));
        if (m_reply && m_reply->isRunning())
            m_reply->abort();
    }

    QPointer<QNetworkReply> m_reply;
    AsyncCompletion<RawAnswer> m_done;
    std::unique_ptr<Clock::Handle> m_timer;
    std::optional<int> m_status;
    QByteArray m_body;
    bool m_resolved = false;
};

// A path is allowed, since endpoint() extends it. User info, a query or a fragment is refused, as
// endpoint() copies the base and would carry them into the request's address.
bool validBase(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery() &&
           !url.hasFragment();
}

} // namespace

// ---------------------------------------------------------------------------------------

QString syncV2HighAssuranceErrorCodeName(SyncV2HighAssuranceErrorCode code)
{
    switch (code) {
    case Code::invalidCode:
        return QStringLiteral("invalidCode");
    case Code::required:
        return QStringLiteral("required");
    case Code::timeout:
        return QStringLiteral("timeout");
    case Code::networkFailure:
        return QStringLiteral("networkFailure");
    case Code::invalidResponse:
        return QStringLiteral("invalidResponse");
    case Code::rejected:
        return QStringLiteral("rejected");
    }
    return QStringLiteral("rejected");
}

SyncV2HighAssuranceException::SyncV2HighAssuranceException(SyncV2HighAssuranceErrorCode code,
                                                           std::optional<int> status,
                                                           bool retryable)
    : m_code(code), m_status(status), m_retryable(retryable), m_what(toString().toUtf8())
{
}

QString SyncV2HighAssuranceException::toString() const
{
    // Gives, for example, "SyncV2HighAssuranceException(rejected, status=429)"; without a status
    // that part is left out.
    QString text = QStringLiteral("SyncV2HighAssuranceException(") +
                   syncV2HighAssuranceErrorCodeName(m_code);
    if (m_status)
        text += QStringLiteral(", status=") + QString::number(*m_status);
    return text + QLatin1Char(')');
}

// ---------------------------------------------------------------------------------------
// Session

SyncV2HighAssuranceSession &SyncV2HighAssuranceSession::instance()
{
    static SyncV2HighAssuranceSession session;
    return session;
}

void SyncV2HighAssuranceSession::store(qint64 lifetimeSeconds, const QString &token)
{
    // All checks come before the first assignment, so a refused token or lifetime leaves the
    // earlier token and its expiry as they were.
    if (token.size() < 40 || token.size() > 4096 || hasWhiteSpace(token) || lifetimeSeconds <= 0 ||
        lifetimeSeconds > kMaxLifetimeSeconds)
        fail(Code::invalidResponse, std::nullopt, false);
    m_token = token;
    m_expiresAt = Clock::instance().nowUtc().addSecs(lifetimeSeconds);
}

bool SyncV2HighAssuranceSession::isCurrent() const
{
    // The token stops counting as current kSafetyMarginSeconds before it expires, so that it does
    // not run out while a request is on its way. At exactly that margin it is already not current.
    return m_token && !m_token->isEmpty() && m_expiresAt &&
           *m_expiresAt > Clock::instance().nowUtc().addSecs(kSafetyMarginSeconds);
}

std::optional<QDateTime> SyncV2HighAssuranceSession::expiresAt() const
{
    return isCurrent() ? m_expiresAt : std::nullopt;
}

void SyncV2HighAssuranceSession::clear()
{
    m_token.reset();
    m_expiresAt.reset();
}

// ---------------------------------------------------------------------------------------
// Step-up client

SyncV2StepUpApi::SyncV2StepUpApi(std::unique_ptr<QNetworkAccessManager> http, QUrl baseUrl,
                                 SyncV2HighAssuranceSession &session, HeaderProvider headers)
    : m_http(std::move(http)), m_base(std::move(baseUrl)), m_session(session),
      m_headers(std::move(headers))
{
    if (!validBase(m_base))
        throw std::invalid_argument("Invalid E2EE step-up transport configuration.");
}

SyncV2StepUpApi::~SyncV2StepUpApi() = default;

std::unique_ptr<SyncV2StepUpApi> SyncV2StepUpApi::production()
{
    auto http = std::make_unique<QNetworkAccessManager>();
    const QUrl base(AppConfig::apiHost() + QStringLiteral("/api"));
    // Stricter than validBase(), which also accepts http: the code and the bearer token travel in
    // this request.
    if (base.scheme().toLower() != QLatin1String("https")) {
        http.reset();
        throw std::logic_error("E2EE step-up requires HTTPS in a release build.");
    }
    return std::make_unique<SyncV2StepUpApi>(std::move(http), base,
                                             SyncV2HighAssuranceSession::instance(),
                                             [] { return ApiService::authenticatedHeaders(); });
}

void SyncV2StepUpApi::close()
{
    m_http.reset();
}

// Empty path parts are dropped, so a base path of "/api" or "/api/" gives "/api/auth/e2ee-step-up"
// in both cases.
QUrl SyncV2StepUpApi::endpoint() const
{
    QStringList segments;
    for (const QString &s : m_base.path().split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(s);
    segments << QStringLiteral("auth") << QStringLiteral("e2ee-step-up");
    QUrl url = m_base;
    url.setPath(QLatin1Char('/') + segments.join(QLatin1Char('/')));
    return url;
}

QCoro::Task<QString> SyncV2StepUpApi::safeAuthorization()
{
    QMap<QString, QString> headers;
    // Only a timeout is worth retrying. Any other failure to provide the headers is reported as
    // required, like a missing sign-in.
    try {
        auto provided = m_headers();
        headers = co_await Timeout::bounded(std::move(provided), kTimeLimitMs,
                                            QStringLiteral("ordinary headers"));
    } catch (const TimeoutException &) {
        fail(Code::timeout, std::nullopt, true);
    } catch (...) {
        fail(Code::required, std::nullopt, false);
    }
    QStringList values;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        // The map's keys are case-sensitive but header names are not. "Authorization" and
        // "authorization" may both be present; that makes two values, and the request is refused
        // rather than one of them being picked.
        if (it.key().toLower() == QLatin1String("authorization"))
            values.append(it.value().trimmed());
    }
    // The value must be "Bearer ", then one run of characters without white space.
    static const QRegularExpression bearer(QStringLiteral("\\A(?:Bearer \\S+)\\z"));
    if (values.size() != 1 || !bearer.match(values.first()).hasMatch())
        fail(Code::required, std::nullopt, false);
    co_return values.first();
}

QCoro::Task<QDateTime> SyncV2StepUpApi::stepUp(QString code)
{
    // \A and \z bind the whole text, so "123456" followed by a line break is refused, which $
    // would let through. Only the digits 0 to 9 match; Persian digits must be converted before the
    // call.
    static const QRegularExpression sixDigits(QStringLiteral("\\A(?:[0-9]{6})\\z"));
    if (!sixDigits.match(code).hasMatch())
        fail(Code::invalidCode, std::nullopt, false);
    // This is the state after close(); the call fails before the headers are asked for.
    if (!m_http)
        fail(Code::networkFailure, std::nullopt, true);

    const QString authorization = co_await safeAuthorization();

    QNetworkRequest request(endpoint());
    request.setRawHeader("Authorization", authorization.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    // The extra certificates are added to the default set, not put in its place.
    if (!HttpTransport::extraTrustedCa().isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(HttpTransport::extraTrustedCa());
        request.setSslConfiguration(tls);
    }
    const QByteArray body = JsonCodec::encode(QVariantMap{{QStringLiteral("token"), code}});

    QNetworkReply *reply = m_http->post(request, body);
    // Released through deleteLater() because the coroutine may resume inside one of the reply's
    // own signals. The exchange is declared later and so destroyed first, which ends its
    // connections.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    AsyncCompletion<RawAnswer> done;
    BoundedExchange exchange(reply, done);
    const RawAnswer answer = co_await done;

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work when its result is turned into a QString, so hasError() means
    // something only after this line.
    const QString text = utf8.decode(answer.body);
    if (utf8.hasError())
        fail(Code::invalidResponse, answer.status, false);
    bool ok = false;
    const QVariant decoded = JsonCodec::tryDecode(text.toUtf8(), &ok);
    if (!ok || decoded.typeId() != QMetaType::QVariantMap)
        fail(Code::invalidResponse, answer.status, false);
    const QVariantMap map = decoded.toMap();

    // A 200 without a true "success" is also a refusal, and not retryable. Of the statuses, 408,
    // 429 and those from 500 up may be retried; 401 or 403 may not.
    if (answer.status != 200 || !ServiceReply::isTrue(map.value(QStringLiteral("success")))) {
        const int s = answer.status;
        fail(Code::rejected, s, s == 408 || s == 429 || s >= 500);
    }
    const QVariant token = map.value(QStringLiteral("e2ee_high_assurance_token"));
    const QVariant lifetime = map.value(QStringLiteral("expires_in_seconds"));
    // Exactly three entries are accepted, so one unexpected extra key refuses the answer. The
    // lifetime must be a whole number from 30 to 600, both included: 600 passes, 601 does not.
    const bool shapeOk = map.size() == 3 && map.contains(QStringLiteral("success")) &&
                         token.typeId() == QMetaType::QString &&
                         ValueReaders::isInteger(lifetime) && lifetime.toLongLong() >= 30 &&
                         lifetime.toLongLong() <= 600;
    if (!shapeOk)
        fail(Code::invalidResponse, std::nullopt, false);
    m_session.store(lifetime.toLongLong(), token.toString()); // throws invalidResponse itself
    co_return *m_session.expiresAt();
}
