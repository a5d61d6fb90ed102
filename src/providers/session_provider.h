// The state holder of the accountant's sign-in sessions screen: the session list, the
// statistics and the last error text. Signing sessions out changes the list only after the
// service confirmed it, so a failure leaves the shown sessions as they were.
#pragma once

#include "models/accountant_session.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class SessionProvider : public QObject
{
    Q_OBJECT
public:
    explicit SessionProvider(QObject *parent = nullptr);
    ~SessionProvider() override;

    const QList<AccountantSession> &sessions() const { return m_sessions; }
    const std::optional<SessionStats> &stats() const { return m_stats; }
    // Null when there is no error.
    QString errorMessage() const { return m_errorMessage; }

    QCoro::Task<void> loadSessions();
    // Does not notify: the screen rebuilds once after loading sessions and statistics.
    QCoro::Task<void> loadSessionStats();
    QCoro::Task<bool> logoutSession(QString sessionId);
    QCoro::Task<bool> logoutOtherSessions();

Q_SIGNALS:
    void changed();

private:
    // The holder keeps no loading flag; this only tells the listeners.
    void setLoading();
    // One sign-out call; on success the sessions it ended leave the list.
    QCoro::Task<bool> signOut(std::function<QCoro::Task<LogoutResponse>()> call,
                              std::function<bool(const AccountantSession &)> isEnded,
                              QString failureText);

    QList<AccountantSession> m_sessions;
    std::optional<SessionStats> m_stats;
    QString m_errorMessage;
};
