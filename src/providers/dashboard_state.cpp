#include "providers/dashboard_state.h"

#include "ledger/ledger_fault.h"
#include "ledger/local_ledger.h"
#include "ledger/offline_store.h"
#include "ledger/workspace_data_refresh_notifier.h"
#include "providers/accountant_provider.h"
#include "providers/safe_state.h"
#include "sync/workspace_sync_coordinator.h"
#include "sync/workspace_sync_service.h"
#include "utils/owned_task.h"

#include <QGuiApplication>
#include <QTimer>

#include <exception>

namespace {

int integerOf(const QVariant &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok)
        return number;
    return int(value.toDouble());
}

// The safe's figures keyed by the currencies' wire names, as the home's cards look them up.
QHash<QString, double> byCurrencyName(const SafeFigures &figures)
{
    QHash<QString, double> named;
    for (Currency currency : enumValues<Currency>())
        named.insert(wireName(currency), figures.of(currency));
    return named;
}

} // namespace

DashboardState::Sources DashboardState::Sources::standard()
{
    return {[] { return OfflineStore::clientBalances(); },
            []() -> QCoro::Task<DashboardActivity> {
                QCoro::Task<QVariantMap> reading = OfflineStore::dashboardActivitySummary();
                const QVariantMap counts = co_await std::move(reading);
                co_return DashboardActivity{
                    integerOf(counts.value(QStringLiteral("confirmed_today"))),
                    integerOf(counts.value(QStringLiteral("pending_transactions")))};
            },
            [] { return SafeState::storedSummary(); },
            []() -> QCoro::Task<Reply<QList<Transaction>>> {
                // Only the rows the home shows are read.
                QCoro::Task<QList<Transaction>> reading =
                    LocalLedger::getRecentTransactions(kRecentShown);
                co_return Reply<QList<Transaction>>::agreed(co_await std::move(reading));
            },
            []() -> QCoro::Task<bool> {
                bool pulled = true;
                try {
                    pulled = co_await WorkspaceSyncService::hasPulledBefore();
                } catch (const std::exception &) {
                    // No workspace to ask: nothing to wait for.
                }
                if (pulled)
                    co_return false;
                // Joins the sign-in's run, or starts one; ends at once offline.
                co_await WorkspaceSyncCoordinator::instance().requestSync();
                // Only a sync that pulled has anything to show: one that could not reach the
                // service (or found nothing) leaves the figures already read standing, instead
                // of dropping them and reading the whole ledger again.
                try {
                    co_return co_await WorkspaceSyncService::hasPulledBefore();
                } catch (const std::exception &) {
                    co_return false;
                }
            }};
}

DashboardState::DashboardState(Sources sources, AccountantProvider *accountant,
                               QObject *applicationState, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_accountant(accountant),
      m_awaitingFirstSync(bool(m_sources.firstSync))
{
    connect(&WorkspaceDataRefreshNotifier::instance(), &WorkspaceDataRefreshNotifier::changed,
            this, &DashboardState::fullReload);
    if (!applicationState)
        applicationState = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (applicationState && applicationState->metaObject()->indexOfSignal(
                                "applicationStateChanged(Qt::ApplicationState)") >= 0) {
        connect(applicationState, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                SLOT(onApplicationStateChanged(Qt::ApplicationState)));
    }
    if (m_accountant)
        connect(m_accountant, &AccountantProvider::changed, this, &DashboardState::changed);
}

int DashboardState::clientCount() const
{
    return m_accountant ? m_accountant->clientCount() : 0;
}

QCoro::Task<void> DashboardState::loadOverview()
{
    QPointer<DashboardState> self(this);
    const int generation = ++m_overviewGeneration;
    // The three reads run together; each is awaited on its own so a failing one never leaves
    // the others unawaited.
    QCoro::Task<QList<ClientBalanceRow>> balancesTask = m_sources.clientBalances();
    QCoro::Task<DashboardActivity> activityTask = m_sources.activitySummary();
    QCoro::Task<Reply<SafeSummary>> safeTask = m_sources.safeDashboard();
    QList<ClientBalanceRow> balances;
    DashboardActivity activity;
    SafeSummary safe;
    bool failed = false;
    QString fault;
    auto note = [&](std::exception_ptr error) {
        failed = true;
        if (fault.isEmpty())
            fault = LedgerFault::faultCode(error);
    };
    try {
        balances = co_await balancesTask;
    } catch (...) {
        note(std::current_exception());
    }
    try {
        activity = co_await activityTask;
    } catch (...) {
        note(std::current_exception());
    }
    try {
        const Reply<SafeSummary> answer = co_await safeTask;
        if (answer.value) {
            safe = *answer.value;
        } else {
            // A refusal for a fault of the ledger file carries that fault's code.
            failed = true;
            if (fault.isEmpty())
                fault = answer.code.value_or(QString());
        }
    } catch (...) {
        note(std::current_exception());
    }
    if (!self || self->m_overviewGeneration != generation)
        co_return;
    if (failed) {
        self->m_loadingOverview = false;
        self->m_overviewFailed = !self->m_overviewLoaded;
        self->m_overviewFault = self->m_overviewFailed ? fault : QString();
        Q_EMIT self->changed();
        co_return;
    }
    self->m_overviewLoaded = true;
    self->m_overviewFailed = false;
    self->m_overviewFault.clear();
    self->m_ranking = DashboardFigures::rank(balances);
    self->m_confirmedToday = activity.confirmedToday;
    self->m_pendingTransactions = activity.pendingTransactions;
    self->m_safeBalances = byCurrencyName(safe.balances);
    self->m_safeTodayIn = byCurrencyName(safe.todayCashIn);
    self->m_safeTodayOut = byCurrencyName(safe.todayCashOut);
    self->m_loadingOverview = false;
    Q_EMIT self->changed();
}

QCoro::Task<void> DashboardState::loadRecentTransactions()
{
    QPointer<DashboardState> self(this);
    const int generation = ++m_recentGeneration;
    try {
        QCoro::Task<Reply<QList<Transaction>>> asking = m_sources.recentTransactions();
        const Reply<QList<Transaction>> answer = co_await asking;
        if (!answer.value)
            co_return;
        if (!self || self->m_recentGeneration != generation)
            co_return;
        self->m_recent = answer.value->mid(0, kRecentShown);
        self->m_loadingRecent = false;
        Q_EMIT self->changed();
    } catch (...) {
        if (!self || self->m_recentGeneration != generation)
            co_return;
        self->m_loadingRecent = false;
        Q_EMIT self->changed();
    }
}

QCoro::Task<void> DashboardState::loadClients()
{
    QPointer<AccountantProvider> accountant = m_accountant;
    QPointer<DashboardState> self(this);
    if (!accountant)
        co_return;
    QCoro::Task<int> counting = accountant->refreshClientCount();
    const int count = co_await counting;
    if (!self || !accountant)
        co_return;
    if (count == 0) {
        QCoro::Task<QList<Client>> listing = accountant->getClients();
        co_await listing;
    }
}

QCoro::Task<void> DashboardState::reloadAll()
{
    QCoro::Task<void> recent = loadRecentTransactions();
    QCoro::Task<void> clients = loadClients();
    QCoro::Task<void> overview = loadOverview();
    co_await recent;
    co_await clients;
    co_await overview;
}

QCoro::Task<void> DashboardState::awaitFirstSync()
{
    if (!m_sources.firstSync || !m_awaitingFirstSync)
        co_return;
    QPointer<DashboardState> self(this);
    // A service that does not answer holds the loading view no longer than this; the figures
    // follow the sync's data-changed notice whenever it ends.
    QTimer::singleShot(kFirstSyncWaitMs, this, [self] {
        if (self && self->m_awaitingFirstSync) {
            self->m_awaitingFirstSync = false;
            Q_EMIT self->changed();
        }
    });
    bool waited = false;
    try {
        QCoro::Task<bool> syncing = m_sources.firstSync();
        waited = co_await syncing;
    } catch (...) {
    }
    if (!self || !self->m_awaitingFirstSync)
        co_return;
    if (waited) {
        QCoro::Task<void> reloading = self->reloadAll();
        co_await reloading;
        if (!self)
            co_return;
    }
    self->m_awaitingFirstSync = false;
    Q_EMIT self->changed();
}

void DashboardState::fullReload()
{
    OwnedTask::start(this, loadClients(), "loadClients");
    OwnedTask::start(this, loadRecentTransactions(), "loadRecentTransactions");
    OwnedTask::start(this, loadOverview(), "loadOverview");
}

void DashboardState::reloadRecentAndOverview()
{
    OwnedTask::start(this, loadRecentTransactions(), "loadRecentTransactions");
    OwnedTask::start(this, loadOverview(), "loadOverview");
}

void DashboardState::retry()
{
    m_loadingOverview = true;
    m_loadingRecent = true;
    m_overviewFailed = false;
    Q_EMIT changed();
    fullReload();
}

void DashboardState::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only a return to the foreground reloads. The application turning active as its first
    // window shows is no return: the first loads are already running, and a second round would
    // drop their answers and keep the figures off the screen twice as long.
    if (state != Qt::ApplicationActive) {
        m_wasAway = true;
        return;
    }
    if (!m_wasAway)
        return;
    m_wasAway = false;
    fullReload();
}
