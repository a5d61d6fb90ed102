// The console's security data for the whole run: the counters, the audit log and the
// security events (both paged by 20), the administrators' active sessions and their history,
// and the IP allow-list. Every operation makes one request through AdminApiService and
// answers true or false; a false answer leaves the reason in its group's error text. Only
// "success": true counts; a reply that cannot be read fails with the operation's own text.
// Sign-out empties everything, and an answer that arrives after it is dropped.
#pragma once

#include "admin/models/security_models.h"
#include "admin/providers/paged_load.h"
#include "admin/services/admin_api_service.h"
#include "providers/page_outcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace admin {

class SecurityProvider : public QObject
{
    Q_OBJECT
public:
    explicit SecurityProvider(QObject *parent = nullptr);

    const std::optional<SecurityStats> &stats() const { return m_stats; }
    bool isStatsLoading() const { return m_statsLoading; }
    const std::optional<QString> &statsError() const { return m_statsError; }

    const QList<AuditLog> &auditLogs() const { return m_auditLogs; }
    bool isAuditLogsLoading() const { return m_auditLoading; }
    const std::optional<QString> &auditLogsError() const { return m_auditError; }
    int auditLogsPage() const { return m_auditPaging.page; }
    bool hasMoreAuditLogs() const { return m_auditPaging.hasMore; }

    const QList<SecurityEvent> &securityEvents() const { return m_events; }
    bool isSecurityEventsLoading() const { return m_eventsLoading; }
    const std::optional<QString> &securityEventsError() const { return m_eventsError; }
    int securityEventsPage() const { return m_eventsPaging.page; }
    bool hasMoreSecurityEvents() const { return m_eventsPaging.hasMore; }

    const QList<AdminSession> &activeSessions() const { return m_activeSessions; }
    const QList<AdminSession> &sessionHistory() const { return m_sessionHistory; }
    bool isSessionsLoading() const { return m_sessionsLoading; }
    const std::optional<QString> &sessionsError() const { return m_sessionsError; }

    const QList<IpWhitelist> &ipWhitelist() const { return m_ipWhitelist; }
    bool isIpWhitelistLoading() const { return m_ipLoading; }
    const std::optional<QString> &ipWhitelistError() const { return m_ipError; }

    // Loads whose last first-page answer did not come (or could not be read): their pages show
    // that, never an empty list. The next answer clears it; a later page leaves it alone.
    enum class Load { stats, auditLogs, securityEvents, activeSessions, sessionHistory, ipWhitelist };
    bool loadFailed(Load load) const;

    QCoro::Task<bool> loadSecurityStats();
    // A load without loadMore starts paging afresh (page 1, more pages assumed) even when the
    // running load makes it refuse.
    QCoro::Task<bool> loadAuditLogs(int page = 1, QString actionType = {}, QString tableName = {},
                                    bool loadMore = false);
    QCoro::Task<bool> loadMoreAuditLogs(QString actionType, QString tableName);
    QCoro::Task<bool> loadSecurityEvents(int page = 1, QString severity = {}, QString resolved = {},
                                         bool loadMore = false);
    QCoro::Task<bool> loadMoreSecurityEvents(QString resolved, QString severity);
    QCoro::Task<bool> resolveSecurityEvent(QString id);
    QCoro::Task<bool> loadActiveSessions();
    // Always the latest 20; refused while a session load runs.
    QCoro::Task<bool> loadSessionHistory();
    QCoro::Task<bool> terminateSession(QString id);
    QCoro::Task<bool> terminateAllSessions();
    QCoro::Task<bool> loadIpWhitelist();
    QCoro::Task<bool> addIpToWhitelist(QString ipAddress, QString description);
    QCoro::Task<bool> deleteIpFromWhitelist(QString id);
    // Switches an allowed address on or off; the list is not reloaded here (the page reloads
    // it, also after a refusal, to show what the service holds).
    QCoro::Task<PageOutcome> setIpWhitelistStatus(QString id, bool active);

    // The administrator signed out: counters, lists, pages, flags and errors go back to their
    // first state, and answers still on their way are dropped.
    void clearForSignOut();

Q_SIGNALS:
    void changed();

private:
    // A paged list of the holder: its records, paging, flag, error text and load.
    template <class Record> struct Paged
    {
        QList<Record> &list;
        Paging &paging;
        bool &loading;
        std::optional<QString> &error;
        Load load;
    };
    // A first page (paging starts over, even when a load on its way refuses it) or the next
    // one; false with the reason in the list's error text when it was refused or unreadable.
    template <class Record>
    QCoro::Task<bool> loadPage(Paged<Record> paged,
                               std::function<QCoro::Task<AdminApiService::Reply>()> request, QString key,
                               QString failure, int page, bool loadMore);
    void setFlag(bool &field, bool value);
    void setText(std::optional<QString> &field, const std::optional<QString> &value);
    void noteLoad(Load load, bool failed);

    quint64 m_generation = 0;
    unsigned m_failed = 0;

    std::optional<SecurityStats> m_stats;
    bool m_statsLoading = false;
    std::optional<QString> m_statsError;

    QList<AuditLog> m_auditLogs;
    bool m_auditLoading = false;
    std::optional<QString> m_auditError;
    Paging m_auditPaging;

    QList<SecurityEvent> m_events;
    bool m_eventsLoading = false;
    std::optional<QString> m_eventsError;
    Paging m_eventsPaging;

    QList<AdminSession> m_activeSessions;
    QList<AdminSession> m_sessionHistory;
    bool m_sessionsLoading = false;
    std::optional<QString> m_sessionsError;

    QList<IpWhitelist> m_ipWhitelist;
    bool m_ipLoading = false;
    std::optional<QString> m_ipError;
};

} // namespace admin
