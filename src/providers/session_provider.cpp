/*
 * Fetches the accountant's sessions and statistics from ApiService and signs sessions out, keeping
 * the results in members that listeners read after changed(). Both sign-out methods go through
 * signOut(), handing it the service call, a test for the sessions that call ends, and a fallback
 * error text. Each coroutine checks a QPointer after its await, before touching members.
 */
#include "providers/session_provider.h"

#include "net/api_service.h"

#include <QPointer>

SessionProvider::SessionProvider(QObject *parent) : QObject(parent) {}

SessionProvider::~SessionProvider()
{
    m_sessions.clear();
    m_stats.reset();
    m_errorMessage = QString();
}

void SessionProvider::setLoading()
{
    Q_EMIT changed();
}

// Unlike a failed sign-out, a failed load empties the list, so old sessions are not shown beside
// the error.
QCoro::Task<void> SessionProvider::loadSessions()
{
    QPointer<SessionProvider> self(this);
    m_errorMessage = QString();
    try {
        const SessionResponse response = co_await ApiService::getAccountantSessions();
        if (!self)
            co_return;
        if (response.success) {
            m_sessions = response.sessions;
            m_errorMessage = QString();
        } else {
            m_sessions.clear();
            m_errorMessage = response.message;
        }
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_sessions.clear();
        m_errorMessage = QStringLiteral("خطا در بارگذاری نشست\u200Cها");
    }
    Q_EMIT changed();
}

QCoro::Task<void> SessionProvider::loadSessionStats()
{
    QPointer<SessionProvider> self(this);
    std::optional<SessionStats> stats;
    try {
        const SessionStatsResponse response = co_await ApiService::getSessionStats();
        if (response.success)
            stats = response.data;
    } catch (const std::exception &) {
    }
    // Assigned on failure too: a refused or failed request clears earlier statistics instead of
    // leaving old ones.
    if (self)
        m_stats = stats;
}

QCoro::Task<bool> SessionProvider::logoutSession(QString sessionId)
{
    return signOut([sessionId] { return ApiService::logoutSession(sessionId); },
                   [sessionId](const AccountantSession &s) { return s.id == sessionId; },
                   QStringLiteral("خروج از نشست انجام نشد"));
}

QCoro::Task<bool> SessionProvider::logoutOtherSessions()
{
    return signOut([] { return ApiService::logoutOtherSessions(); },
                   [](const AccountantSession &s) { return !s.isCurrent; },
                   QStringLiteral("خروج از نشست\u200Cهای دیگر انجام نشد"));
}

// The parameters are taken by value, so the call and its captured id stay alive in this frame
// while the request runs.
QCoro::Task<bool> SessionProvider::signOut(std::function<QCoro::Task<LogoutResponse>()> call,
                                           std::function<bool(const AccountantSession &)> isEnded,
                                           QString failureText)
{
    QPointer<SessionProvider> self(this);
    setLoading();
    m_errorMessage = QString();
    try {
        const LogoutResponse response = co_await call();
        // The service's answer is still passed on when the holder is gone; only the list update is
        // skipped.
        if (!self)
            co_return response.success;
        if (response.success) {
            m_sessions.removeIf(isEnded);
            Q_EMIT changed();
            Q_EMIT changed();
            co_return true;
        }
        // A refusal shows the service's own message; failureText is used only when the call
        // throws.
        m_errorMessage = response.message;
        Q_EMIT changed();
        co_return false;
    } catch (const std::exception &) {
        if (self) {
            m_errorMessage = failureText;
            Q_EMIT changed();
        }
        co_return false;
    }
}
