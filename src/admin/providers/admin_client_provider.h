// The clients of every accountant as the console pages through them (20 a page, newest
// first, with a search text and an accountant filter), and the client counters.
// Nothing throws: a failure answers false with the reason in error().
#pragma once

#include "admin/providers/paged_load.h"
#include "admin/models/admin_models.h"

#include <QList>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

namespace admin {

class AdminClientProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<Client> &clients() const { return m_clients; }
    const std::optional<ClientStats> &clientStats() const { return m_stats; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    int currentPage() const { return m_paging.page; }
    bool hasMore() const { return m_paging.hasMore; }
    // The last first-page load, and the last statistics load, got no (readable) answer: the page
    // says so instead of showing an empty list or zeros. The next answer clears it.
    bool listLoadFailed() const { return m_listFailed; }
    bool statsLoadFailed() const { return m_statsFailed; }

    // sortBy: see AdminApiService::getAllClients; empty is newest first.
    QCoro::Task<bool> loadClients(int page = 1, QString search = {}, QString accountantId = {},
                                  bool loadMore = false, QString sortBy = {});
    QCoro::Task<bool> loadMoreClients(QString accountantId, QString search, QString sortBy = {});
    QCoro::Task<bool> loadClientStats();

    // Forgets everything of the administrator who signed out.
    void clearForSignOut();

Q_SIGNALS:
    void changed();

private:
    void setLoading(bool value);
    void setError(const std::optional<QString> &value);

    QList<Client> m_clients;
    std::optional<ClientStats> m_stats;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    Paging m_paging;
    bool m_listFailed = false;
    bool m_statsFailed = false;
    quint64 m_generation = 0;
};

} // namespace admin
