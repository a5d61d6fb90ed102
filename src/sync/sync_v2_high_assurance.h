// The step-up of the encrypted synchronisation: a fresh authenticator code buys a short-lived
// high-assurance token, kept in memory only. The client is strict on both sides: it forwards
// nothing but the bearer token of the ordinary headers, reads at most 64 KiB of a JSON answer
// with exactly the expected keys, and reports every failure as one typed error. All limits
// run on the process clock, so tests move time instead of waiting.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

enum class SyncV2HighAssuranceErrorCode {
    invalidCode,
    required,
    timeout,
    networkFailure,
    invalidResponse,
    rejected
};

QString syncV2HighAssuranceErrorCodeName(SyncV2HighAssuranceErrorCode code);

class SyncV2HighAssuranceException : public std::exception
{
public:
    SyncV2HighAssuranceException(SyncV2HighAssuranceErrorCode code, std::optional<int> status,
                                 bool retryable);
    SyncV2HighAssuranceErrorCode code() const { return m_code; }
    std::optional<int> status() const { return m_status; }
    bool retryable() const { return m_retryable; }
    // "SyncV2HighAssuranceException(<code>[, status=<n>])"
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    SyncV2HighAssuranceErrorCode m_code;
    std::optional<int> m_status;
    bool m_retryable;
    QByteArray m_what;
};

// The process's high-assurance token and its expiry; never written anywhere.
class SyncV2HighAssuranceSession
{
public:
    static constexpr int kSafetyMarginSeconds = 10;
    static constexpr int kMaxLifetimeSeconds = 600;

    static SyncV2HighAssuranceSession &instance();

    // Keeps the token for lifetimeSeconds from now. A token of another shape or a lifetime
    // out of range throws invalidResponse and keeps the previous state.
    void store(qint64 lifetimeSeconds, const QString &token);
    // A token is held and its expiry lies beyond now plus the safety margin.
    bool isCurrent() const;
    // The expiry while current, else nothing.
    std::optional<QDateTime> expiresAt() const;
    void clear();

    // Only for tests of this class: the token as held.
    std::optional<QString> highAssuranceTokenForTesting() const { return m_token; }

private:
    std::optional<QString> m_token;
    std::optional<QDateTime> m_expiresAt;
};

class SyncV2StepUpApi
{
public:
    static constexpr int kTimeLimitMs = 15000;
    static constexpr qint64 kResponseLimitBytes = 65536;

    using HeaderProvider = std::function<QCoro::Task<QMap<QString, QString>>()>;

    // Throws std::invalid_argument("Invalid E2EE step-up transport configuration.") for a base
    // address that is not absolute http(s) with a host, or carries user info, query or
    // fragment.
    SyncV2StepUpApi(std::unique_ptr<QNetworkAccessManager> http, QUrl baseUrl,
                    SyncV2HighAssuranceSession &session, HeaderProvider headers);
    ~SyncV2StepUpApi();

    // Over the service's address + "/api", the REST client's headers and the one session.
    // Throws std::logic_error("E2EE step-up requires HTTPS in a release build.") when the
    // address is not https.
    static std::unique_ptr<SyncV2StepUpApi> production();

    // Sends the six-digit code; on success the session holds the new token and the answer is
    // its expiry. Throws SyncV2HighAssuranceException.
    QCoro::Task<QDateTime> stepUp(QString code);
    void close();

    // The request's address: the base's path segments, then "auth" and "e2ee-step-up".
    QUrl endpoint() const;

private:
    QCoro::Task<QString> safeAuthorization();

    std::unique_ptr<QNetworkAccessManager> m_http;
    QUrl m_base;
    SyncV2HighAssuranceSession &m_session;
    HeaderProvider m_headers;
};
