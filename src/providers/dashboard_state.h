// The accountant's home state apart from its widgets: the three loads (ledger figures, recent
// transactions, client count), each figure of the last successful load, and what reloads them.
// A screen owns one and redraws on changed(); it dies with the screen, so an answer that
// arrives later is dropped. The overview and recent loads carry generation counters: only the
// newest load of each kind changes the state, whether an older one succeeds or fails.
//
// Reload triggers: every data-changed notice and the application becoming active again after
// having left the foreground (the application-state port: onApplicationStateChanged, connected
// to the GUI application when there is one) start a full reload.
#pragma once

#include "models/client_balance_row.h"
#include "models/reply.h"
#include "models/safe_summary.h"
#include "models/transaction.h"
#include "providers/dashboard_figures.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>

class AccountantProvider;

// Today's work on the home: the confirmed transactions of the Kabul day and those still pending.
struct DashboardActivity
{
    int confirmedToday = 0;
    int pendingTransactions = 0;
};

class DashboardState : public QObject
{
    Q_OBJECT
public:
    // Where the figures come from: the local store and the API client's local reads, or a
    // test's script.
    struct Sources
    {
        std::function<QCoro::Task<QList<ClientBalanceRow>>()> clientBalances;
        std::function<QCoro::Task<DashboardActivity>()> activitySummary;
        std::function<QCoro::Task<Reply<SafeSummary>>()> safeDashboard;
        // The newest transactions, newest first.
        std::function<QCoro::Task<Reply<QList<Transaction>>>()> recentTransactions;
        // Waits for the first sync of a workspace that has never pulled from the service and
        // answers true; answers false at once for one that has. Unset: nothing to wait for.
        std::function<QCoro::Task<bool>()> firstSync;

        static Sources standard();
    };

    // accountant: the holder of the client list and count (may be null in tests of the
    // figures alone). applicationState: the object whose applicationStateChanged signal is
    // followed; the GUI application when not given.
    DashboardState(Sources sources, AccountantProvider *accountant,
                   QObject *applicationState = nullptr, QObject *parent = nullptr);

    const DashboardRanking &ranking() const { return m_ranking; }
    const QHash<QString, double> &safeBalances() const { return m_safeBalances; }
    const QHash<QString, double> &safeTodayIn() const { return m_safeTodayIn; }
    const QHash<QString, double> &safeTodayOut() const { return m_safeTodayOut; }
    int confirmedToday() const { return m_confirmedToday; }
    int pendingTransactions() const { return m_pendingTransactions; }
    const QList<Transaction> &recentTransactions() const { return m_recent; }
    bool isLoadingOverview() const { return m_loadingOverview; }
    bool isLoadingRecent() const { return m_loadingRecent; }
    // The overview's loading view: until the first of the two first loads ends, and on a
    // fresh profile until its first sync has answered (bounded by kFirstSyncWaitMs), so an
    // empty book is never shown as the accountant's ledger.
    bool isLoading() const
    {
        return (m_loadingOverview && m_loadingRecent) || m_awaitingFirstSync;
    }
    bool isAwaitingFirstSync() const { return m_awaitingFirstSync; }
    static constexpr int kFirstSyncWaitMs = 20000;
    // The newest transactions the home lists.
    static constexpr int kRecentShown = 3;
    int overviewGeneration() const { return m_overviewGeneration; }
    int recentGeneration() const { return m_recentGeneration; }
    // The accountant holder's count when known, else its list's length.
    int clientCount() const;
    // The ledger's figures could not be read and none were ever read: the page says so in
    // place of zeros that would look like the ledger. Later failures keep the last figures.
    bool overviewFailed() const { return m_overviewFailed; }
    // The ledger file fault behind that failure (LedgerFault's codes), empty for any other.
    const QString &overviewFailureFault() const { return m_overviewFault; }
    bool overviewFailureIsDamage() const
    {
        return m_overviewFault == QLatin1String("DATABASE_DAMAGED");
    }

    // Each ends when done and never fails (failures keep the last figures).
    QCoro::Task<void> loadOverview();
    QCoro::Task<void> loadRecentTransactions();
    QCoro::Task<void> loadClients();
    // The three loads started together; ends when all three have ended.
    QCoro::Task<void> reloadAll();
    // Waits for Sources::firstSync; after a first sync the figures are loaded again before the
    // loading view ends. Ends at once without a firstSync source.
    QCoro::Task<void> awaitFirstSync();
    // Client count, recent transactions and overview started in this order, not awaited.
    void fullReload();
    // Recent transactions and overview only (after the add-transaction page returns).
    void reloadRecentAndOverview();
    // The page's retry after a failed first load: the loading view again, then a full reload.
    void retry();

public Q_SLOTS:
    void onApplicationStateChanged(Qt::ApplicationState state);

Q_SIGNALS:
    void changed();

private:
    Sources m_sources;
    QPointer<AccountantProvider> m_accountant;
    DashboardRanking m_ranking;
    QHash<QString, double> m_safeBalances;
    QHash<QString, double> m_safeTodayIn;
    QHash<QString, double> m_safeTodayOut;
    int m_confirmedToday = 0;
    int m_pendingTransactions = 0;
    QList<Transaction> m_recent;
    bool m_loadingOverview = true;
    bool m_loadingRecent = true;
    bool m_awaitingFirstSync = false;
    bool m_overviewLoaded = false;
    bool m_overviewFailed = false;
    QString m_overviewFault;
    int m_overviewGeneration = 0;
    int m_recentGeneration = 0;
    // The application left the foreground since the last reload on its return.
    bool m_wasAway = false;
};
