// The state of the accountant's activity log screen: the entries page by page, the counters,
// the event types and the selected one. Every load, refresh and filter change starts a new
// generation; a further page that answers after one started is dropped, so it never lands in
// the list it was not asked for.
#pragma once

#include "models/audit_log_entry.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class AccountantAuditLogState : public QObject
{
    Q_OBJECT
public:
    enum class Notice {
        // The service refused: its message, or none (the screen's own load text then).
        loadRefused,
        // The first page's answer could not be read.
        loadBroken,
        filterRefused,
        filterBroken,
    };
    Q_ENUM(Notice)

    struct Stats
    {
        qlonglong totalEvents = 0;
        qlonglong uniqueEventTypes = 0;
        bool hasTotalEvents = false;
    };

    explicit AccountantAuditLogState(QObject *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    const QList<AuditLogEntry> &entries() const { return m_entries; }
    const std::optional<Stats> &stats() const { return m_stats; }
    // Event-type code and display name, in the service's order.
    const QList<QPair<QString, QString>> &eventTypes() const { return m_eventTypes; }
    // Empty for all events.
    QString selectedEventType() const { return m_selected; }
    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    // Display name of a code: the service's name, else the code, else empty.
    QString eventTypeName(const QString &code) const;

    // Page 1 of the selected event type, then the counters, then the event types.
    QCoro::Task<void> loadInitialData();
    // Empty code: all events. The selection stays even when the request fails.
    QCoro::Task<void> filterByEventType(QString code);
    // The next page, when one is left and none is on its way.
    QCoro::Task<void> loadMoreLogs();
    bool canLoadMore() const { return !m_loadingMore && m_currentPage < m_totalPages; }

Q_SIGNALS:
    void changed();
    void notice(AccountantAuditLogState::Notice kind, const QString &serviceMessage);

private:
    // The first page of a load or filter: false when the answer could not be read.
    QCoro::Task<bool> loadFirstPage(int generation, Notice refused);
    QCoro::Task<void> loadStats();
    QCoro::Task<void> loadEventTypes();

    bool m_loading = true;
    bool m_loadingMore = false;
    QList<AuditLogEntry> m_entries;
    std::optional<Stats> m_stats;
    QList<QPair<QString, QString>> m_eventTypes;
    QString m_selected;
    int m_currentPage = 1;
    int m_totalPages = 1;
    int m_generation = 0;
};
