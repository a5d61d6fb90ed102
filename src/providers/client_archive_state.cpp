/*
 * Loads the archive lists and carries out restores and the permanent deletion of a client, as
 * coroutines that may outlive the object. Each action packs its requests into a closure over
 * copies and hands it to run, which turns exceptions into an outcome, tells the page and, after a
 * success, reloads the lists. Requests go through Sources, so they can be replaced. After an
 * await, members are touched only once a QPointer has shown that the object still exists.
 */
#include "providers/client_archive_state.h"

#include "models/service_answer.h"
#include "net/api_service.h"
#include "sync/workspace_sync_service.h"
#include "utils/uuid.h"

#include <QPointer>

namespace {

// A refusal with the service's message when it gave one.
ClientArchiveOutcome refusal(const QString &code, const std::optional<QString> &message)
{
    ClientArchiveOutcome outcome;
    outcome.code = code;
    outcome.message = message;
    return outcome;
}

} // namespace

// A missing or non-text grant becomes an empty string, which purge tests for before it sends the
// deletion.
Reply<QString> ClientArchiveState::readGrant(const QVariantMap &answer)
{
    return ServiceAnswer::read<QString>(answer, [](const QVariantMap &a) {
        const QVariant token =
            a.value(QStringLiteral("data")).toMap().value(QStringLiteral("purge_grant"));
        return token.typeId() == QMetaType::QString ? token.toString() : QString();
    });
}

Reply<Done> ClientArchiveState::readPurge(const QVariantMap &answer)
{
    // The payload is ignored: purge needs to know only whether the request was accepted.
    return ServiceAnswer::read<Done>(answer, [](const QVariantMap &) { return Done{}; });
}

ClientArchiveState::Sources ClientArchiveState::Sources::standard()
{
    Sources s;
    s.createPurgeGrant = [](QString clientId, QString typedName, qlonglong revision,
                            QString password, QString code) -> QCoro::Task<Reply<QString>> {
        QCoro::Task<QVariantMap> asking =
            ApiService::createClientPurgeGrant(clientId, typedName, revision, password, code);
        const QVariantMap answer = co_await std::move(asking);
        co_return readGrant(answer);
    };
    s.purge = [](QString clientId, QString commandId, qlonglong revision,
                 QString grant) -> QCoro::Task<Reply<Done>> {
        QCoro::Task<QVariantMap> purging =
            ApiService::purgeClientAccount(clientId, commandId, revision, grant);
        const QVariantMap answer = co_await std::move(purging);
        co_return readPurge(answer);
    };
    s.replaySync = []() -> QCoro::Task<void> {
        WorkspaceSyncService sync;
        QCoro::Task<void> running = sync.syncNow(true);
        co_await std::move(running);
    };
    return s;
}

ClientArchiveState::ClientArchiveState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

QCoro::Task<void> ClientArchiveState::load()
{
    QPointer<ClientArchiveState> self(this);
    // Marks this load as the newest. If load 5 starts while load 4 waits, 4 finds 5 in
    // m_generation, drops its answer and leaves the loading flag to 5.
    const int generation = ++m_generation;
    m_loading = true;
    // The old lists stay in place during the load and after a failure; only a successful answer
    // replaces them.
    m_failure = nullptr;
    Q_EMIT changed();
    std::exception_ptr failure;
    ClientArchive archive;
    try {
        QCoro::Task<ClientArchive> listing = m_sources.service.listArchive();
        archive = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The order matters: with the object gone, m_generation must not be read. A late failure is
    // dropped just like a late answer.
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        m_failure = failure;
    } else {
        m_periods = std::move(archive.archivedPeriods);
        m_closed = std::move(archive.closedClients);
    }
    m_loading = false;
    Q_EMIT changed();
}

// Common path of the three actions. The page is told before the reload, so its message does not
// wait for the lists; a refusal or failure leaves them as they are.
QCoro::Task<ClientArchiveOutcome>
ClientArchiveState::run(std::function<QCoro::Task<ClientArchiveOutcome>()> act, PageTell tell)
{
    QPointer<ClientArchiveState> self(this);
    ClientArchiveOutcome outcome;
    try {
        // A lambda coroutine reads its captures from the closure, not from its own frame. Holding
        // act as a parameter keeps that closure alive until the action ends.
        QCoro::Task<ClientArchiveOutcome> acting = act();
        outcome = co_await std::move(acting);
    } catch (...) {
        outcome = ClientArchiveOutcome();
        outcome.code = QStringLiteral("failed");
        outcome.failure = std::current_exception();
    }
    // The object went away during the request. The action may still have succeeded at the service,
    // but tell is not called and nothing reloads.
    if (!self) {
        ClientArchiveOutcome gone;
        gone.code = PageOutcome::closed().code;
        co_return gone;
    }
    tell(outcome);
    if (outcome.ok)
        co_await load();
    co_return outcome;
}

QCoro::Task<ClientArchiveOutcome> ClientArchiveState::restorePeriod(ArchivedPeriod entry, PageTell tell)
{
    const QString clientId = entry.clientId;
    const QString periodId = entry.periodId;
    // A copy, so the action can finish its requests even if this object is destroyed meanwhile.
    const ClientArchiveService service = m_sources.service;
    // Tasks are named before they are awaited (GCC 12 destroys a capturing temporary inside a
    // co_await expression twice).
    std::function<QCoro::Task<ClientArchiveOutcome>()> act =
        [service, clientId, periodId]() -> QCoro::Task<ClientArchiveOutcome> {
        // The revision is asked for right before the restore, unlike restoreClient, which sends
        // the one in its entry.
        QCoro::Task<qlonglong> checking = service.preflightRevision(clientId);
        const qlonglong revision = co_await std::move(checking);
        QCoro::Task<QVariantMap> restoring = service.restorePeriod(clientId, periodId, revision);
        co_await std::move(restoring);
        ClientArchiveOutcome done;
        done.ok = true;
        co_return done;
    };
    QCoro::Task<ClientArchiveOutcome> running = run(std::move(act), std::move(tell));
    co_return co_await std::move(running);
}

QCoro::Task<ClientArchiveOutcome> ClientArchiveState::restoreClient(ClosedClient entry, PageTell tell)
{
    const QString clientId = entry.clientId;
    const qlonglong revision = entry.lifecycleRevision;
    const ClientArchiveService service = m_sources.service;
    std::function<QCoro::Task<ClientArchiveOutcome>()> act =
        [service, clientId, revision]() -> QCoro::Task<ClientArchiveOutcome> {
        QCoro::Task<QVariantMap> restoring = service.restoreAccount(clientId, revision);
        co_await std::move(restoring);
        ClientArchiveOutcome done;
        done.ok = true;
        co_return done;
    };
    QCoro::Task<ClientArchiveOutcome> running = run(std::move(act), std::move(tell));
    co_return co_await std::move(running);
}

// Deletes in two steps: password, code and typed name obtain a grant, then the grant goes out with
// the deletion for the same revision. Either step can end in a refusal with its own code; an
// exception from either becomes "failed" in run.
QCoro::Task<ClientArchiveOutcome> ClientArchiveState::purge(ClosedClient entry, QString password,
                                                            QString code, QString typedName,
                                                            PageTell tell)
{
    const QString clientId = entry.clientId;
    const qlonglong revision = entry.lifecycleRevision;
    const Sources sources = m_sources;
    std::function<QCoro::Task<ClientArchiveOutcome>()> act =
        [sources, clientId, revision, password, code,
         typedName]() -> QCoro::Task<ClientArchiveOutcome> {
        QCoro::Task<Reply<QString>> granting =
            sources.createPurgeGrant(clientId, typedName, revision, password, code);
        const Reply<QString> grant = co_await std::move(granting);
        if (!grant.value)
            co_return refusal(QStringLiteral("grant_refused"), grant.message);
        // A success without a grant proves nothing: no deletion request goes out with an
        // empty grant.
        if (grant.value->trimmed().isEmpty())
            co_return refusal(QStringLiteral("no_grant"), std::nullopt);
        // Each call makes a new command id. The grant is sent as received; trimming served only
        // the test above.
        QCoro::Task<Reply<Done>> purging = sources.purge(clientId, Uuid::v4(), revision, *grant.value);
        const Reply<Done> purged = co_await std::move(purging);
        if (!purged.value)
            co_return refusal(QStringLiteral("purge_refused"), purged.message);
        // The service has deleted the client: a failing replay does not undo that, so the
        // deletion is reported as done (and the list reloaded), the sync failure on its own.
        ClientArchiveOutcome done;
        done.ok = true;
        // Caught here because in run the exception would replace the outcome with "failed" and
        // skip the reload.
        try {
            QCoro::Task<void> replay = sources.replaySync();
            co_await std::move(replay);
        } catch (...) {
            done.replayFailure = std::current_exception();
        }
        co_return done;
    };
    QCoro::Task<ClientArchiveOutcome> running = run(std::move(act), std::move(tell));
    co_return co_await std::move(running);
}
