/*
 * Holds the sync status of one workspace, joining the stored consent record with counts read from
 * the local queue. initialize() finds the workspace and hands it to bindWorkspace(), which resets
 * everything, loads both parts and writes the merged status back; refreshLocalStatus() later
 * renews only the queue figures. Each binding raises m_generation, and a read that resumes under a
 * different number drops its result, so a slow answer for one workspace cannot overwrite
 * another's.
 */
#include "providers/sync_v2_provider.h"

#include "local/workspace_identity.h"
#include "platform/clock.h"
#include "repositories/sync_v2_consent_repository.h"
#include "sync/sync_v2_high_assurance.h"
#include "sync/sync_v2_local_status_reader.h"

#include <QPointer>

SyncV2Provider::Collaborators SyncV2Provider::production()
{
    Collaborators c;
    c.consent = std::make_shared<SharedPreferencesSyncV2ConsentRepository>();
    c.reader = std::make_shared<EncryptedDatabaseSyncV2LocalStatusReader>();
    c.currentWorkspace = []() -> QCoro::Task<std::optional<QString>> {
        try {
            auto reading = WorkspaceIdentity::requireFromPreferences();
            const WorkspaceIdentity identity = co_await std::move(reading);
            co_return std::optional<QString>(identity.wsId());
        } catch (const WorkspaceIdentityException &) {
            // Only a missing identity counts as no workspace. Other exceptions leave this function
            // and become the load error in initialize().
            co_return std::nullopt;
        }
    };
    return c;
}

SyncV2Provider::SyncV2Provider(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_collaborators(std::move(collaborators))
{
}

SyncV2Provider::~SyncV2Provider() = default;

bool SyncV2Provider::hasUnsyncedChanges() const
{
    return m_status.pendingCount() > 0 || m_status.failedCount() > 0 ||
           m_status.conflictCount() > 0;
}

// Nothing may be paused while another activity runs. An error state qualifies only once the
// recovery kit is confirmed.
bool SyncV2Provider::canPause() const
{
    if (m_activity != SyncV2Activity::none)
        return false;
    return m_status.state() == SyncV2ConsentState::enabled ||
           (m_status.state() == SyncV2ConsentState::error && m_status.recoveryKitConfirmed());
}

bool SyncV2Provider::canResume() const
{
    return m_activity == SyncV2Activity::none && m_status.state() == SyncV2ConsentState::paused;
}

QCoro::Task<void> SyncV2Provider::initialize()
{
    QPointer<SyncV2Provider> self(this);
    std::optional<QString> workspace;
    try {
        auto loading = m_collaborators.currentWorkspace();
        workspace = co_await std::move(loading);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // Nothing to bind to; the centre says why instead of turning for ever.
        m_loading = false;
        m_loadError = QString::fromUtf8(e.what());
        Q_EMIT changed();
        co_return;
    }
    if (!self)
        co_return;
    auto binding = bindWorkspace(workspace);
    co_await std::move(binding);
}

// Publishes twice: first the cleared state, so the old workspace's figures vanish at once, then
// the loaded one. When the consent record cannot be read, m_bound stays false, so binding the same
// id again retries.
QCoro::Task<void> SyncV2Provider::bindWorkspace(std::optional<QString> workspaceId)
{
    QPointer<SyncV2Provider> self(this);
    std::optional<QString> id;
    if (workspaceId && !workspaceId->trimmed().isEmpty())
        id = workspaceId->trimmed();
    // Repeating a finished binding does nothing. One still loading or failed has m_bound false and
    // starts afresh, and so does a call without an id.
    if (m_bound && m_workspaceId == id && id)
        co_return;
    // Raised before the first await, which makes any binding or refresh still waiting out of date.
    const int generation = ++m_generation;
    m_workspaceId = id;
    m_loading = id.has_value();
    // Without a workspace there is nothing to load, so the binding is complete at once;
    // refreshLocalStatus() still checks the id separately.
    m_bound = !id.has_value();
    m_activity = SyncV2Activity::none;
    m_status = SyncV2Status();
    m_loadError.reset();
    m_lastServiceSync.reset();
    m_setAside.clear();
    m_setAsideCount = 0;
    Q_EMIT changed();
    if (!id)
        co_return;

    SyncV2Status status;
    try {
        status = m_collaborators.consent->read(*id);
    } catch (const std::exception &e) {
        if (self && m_generation == generation) {
            m_loading = false;
            m_loadError = QString::fromUtf8(e.what());
            Q_EMIT changed();
        }
        co_return;
    }
    std::optional<QDateTime> lastServiceSync;
    QList<SyncSetAsideOperation> setAside;
    qint64 setAsideCount = 0;
    // A failing queue read does not fail the binding: the consent state is still shown, with the
    // counts it was stored with and no set-aside operations.
    try {
        auto reading = m_collaborators.reader->read(*id);
        const SyncV2LocalQueueSnapshot counts = co_await std::move(reading);
        SyncV2Status::Changes changes;
        changes.pendingCount = counts.pendingCount;
        changes.failedCount = counts.failedCount;
        changes.conflictCount = counts.conflictCount;
        status = status.copyWith(changes);
        lastServiceSync = counts.lastServiceSync;
        setAside = counts.setAside;
        setAsideCount = counts.setAsideCount;
    } catch (...) {
        // The stored counts stand.
    }
    if (!self || m_generation != generation)
        co_return;
    m_lastServiceSync = lastServiceSync;
    m_setAside = setAside;
    m_setAsideCount = setAsideCount;
    // A stored "enabling" at this point means a setup that did not finish. It is turned into an
    // error with a retry time of now, so the screen does not wait on a setup that no longer runs.
    if (status.state() == SyncV2ConsentState::enabling) {
        SyncV2Status::Changes changes;
        changes.state = SyncV2ConsentState::error;
        changes.failureCode = QStringLiteral("setup_interrupted");
        changes.retryAt = Clock::instance().nowUtc();
        status = status.copyWith(changes);
    }
    m_status = status;
    m_loading = false;
    m_bound = true;
    try {
        m_collaborators.consent->write(*id, status);
    } catch (...) {
        // Shown as read; stored again at the next binding.
    }
    if (m_generation == generation)
        Q_EMIT changed();
}

QCoro::Task<void> SyncV2Provider::refreshLocalStatus()
{
    if (!m_bound || !m_workspaceId)
        co_return;
    QPointer<SyncV2Provider> self(this);
    const QString id = *m_workspaceId;
    // Read without raising it: a refresh belongs to the current binding and must give way if a new
    // one starts.
    const int generation = m_generation;
    try {
        auto reading = m_collaborators.reader->read(id);
        const SyncV2LocalQueueSnapshot counts = co_await std::move(reading);
        if (!self || m_generation != generation)
            co_return;
        SyncV2Status::Changes changes;
        changes.pendingCount = counts.pendingCount;
        changes.failedCount = counts.failedCount;
        changes.conflictCount = counts.conflictCount;
        const SyncV2Status status = m_status.copyWith(changes);
        // Written before the members change, so a throwing write leaves the shown status and
        // figures as they were.
        m_collaborators.consent->write(id, status);
        m_status = status;
        m_lastServiceSync = counts.lastServiceSync;
        m_setAside = counts.setAside;
        m_setAsideCount = counts.setAsideCount;
        Q_EMIT changed();
    } catch (...) {
        // Nothing changes.
    }
}

QCoro::Task<void> SyncV2Provider::pause()
{
    Q_UNUSED(canPause());
    co_return;
}

QCoro::Task<void> SyncV2Provider::resume()
{
    Q_UNUSED(canResume());
    co_return;
}

QCoro::Task<void> SyncV2Provider::stepUp(QString code)
{
    std::unique_ptr<SyncV2StepUpApi> api = SyncV2StepUpApi::production();
    // The failure is held back so that close() runs on success and on error alike; only then does
    // the caller get the original exception.
    std::exception_ptr failure;
    try {
        auto call = api->stepUp(code);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    api->close();
    if (failure)
        std::rethrow_exception(failure);
}
