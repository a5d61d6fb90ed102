#include "providers/client_archive_state.h"

#include "net/api_service.h"
#include "sync/workspace_sync_service.h"
#include "utils/service_reply.h"
#include "utils/uuid.h"

#include <QPointer>

namespace {

qlonglong revisionOf(const QVariant &value)
{
    bool ok = false;
    const qlonglong revision = value.toString().trimmed().toLongLong(&ok);
    return ok ? revision : 1;
}

QList<QVariantMap> mapsOf(const QVariant &value)
{
    QList<QVariantMap> maps;
    for (const QVariant &item : value.toList())
        if (item.typeId() == QMetaType::QVariantMap)
            maps << item.toMap();
    return maps;
}

// A refusal with the service's message when it gave one.
ClientArchiveOutcome refusal(const QString &code, const QVariantMap &answer)
{
    ClientArchiveOutcome outcome;
    outcome.code = code;
    const QVariant message = answer.value(QStringLiteral("message"));
    if (message.isValid() && !message.isNull())
        outcome.message = message.toString();
    return outcome;
}

} // namespace

ClientArchiveState::Sources ClientArchiveState::Sources::standard()
{
    Sources s;
    s.createPurgeGrant = [](QString clientId, QString typedName, qlonglong revision,
                            QString password, QString code) {
        return ApiService::createClientPurgeGrant(clientId, typedName, revision, password, code);
    };
    s.purge = [](QString clientId, QString commandId, qlonglong revision, QString grant) {
        return ApiService::purgeClientAccount(clientId, commandId, revision, grant);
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
    const int generation = ++m_generation;
    m_loading = true;
    m_failure = nullptr;
    Q_EMIT changed();
    std::exception_ptr failure;
    QVariantMap data;
    try {
        data = co_await m_sources.service.listArchive();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        m_failure = failure;
    } else {
        m_periods = mapsOf(data.value(QStringLiteral("archived_periods")));
        m_closed = mapsOf(data.value(QStringLiteral("closed_clients")));
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<ClientArchiveOutcome>
ClientArchiveState::run(std::function<QCoro::Task<ClientArchiveOutcome>()> act, PageTell tell)
{
    QPointer<ClientArchiveState> self(this);
    ClientArchiveOutcome outcome;
    try {
        QCoro::Task<ClientArchiveOutcome> acting = act();
        outcome = co_await std::move(acting);
    } catch (...) {
        outcome = ClientArchiveOutcome();
        outcome.code = QStringLiteral("failed");
        outcome.failure = std::current_exception();
    }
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

QCoro::Task<ClientArchiveOutcome> ClientArchiveState::restorePeriod(QVariantMap entry, PageTell tell)
{
    const QString clientId = entry.value(QStringLiteral("client_id")).toString();
    const QString periodId = entry.value(QStringLiteral("period_id")).toString();
    const ClientArchiveService service = m_sources.service;
    // Tasks are named before they are awaited (GCC 12 destroys a capturing temporary inside a
    // co_await expression twice).
    std::function<QCoro::Task<ClientArchiveOutcome>()> act =
        [service, clientId, periodId]() -> QCoro::Task<ClientArchiveOutcome> {
        QCoro::Task<QVariantMap> checking = service.preflight(clientId);
        const QVariantMap preflight = co_await std::move(checking);
        QCoro::Task<QVariantMap> restoring = service.restorePeriod(
            clientId, periodId, revisionOf(preflight.value(QStringLiteral("lifecycle_revision"))));
        co_await std::move(restoring);
        ClientArchiveOutcome done;
        done.ok = true;
        co_return done;
    };
    QCoro::Task<ClientArchiveOutcome> running = run(std::move(act), std::move(tell));
    co_return co_await std::move(running);
}

QCoro::Task<ClientArchiveOutcome> ClientArchiveState::restoreClient(QVariantMap entry, PageTell tell)
{
    const QString clientId = entry.value(QStringLiteral("client_id")).toString();
    const qlonglong revision = revisionOf(entry.value(QStringLiteral("lifecycle_rev")));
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

QCoro::Task<ClientArchiveOutcome> ClientArchiveState::purge(QVariantMap entry, QString password,
                                                            QString code, QString typedName,
                                                            PageTell tell)
{
    const QString clientId = entry.value(QStringLiteral("client_id")).toString();
    const qlonglong revision = revisionOf(entry.value(QStringLiteral("lifecycle_rev")));
    const Sources sources = m_sources;
    std::function<QCoro::Task<ClientArchiveOutcome>()> act =
        [sources, clientId, revision, password, code,
         typedName]() -> QCoro::Task<ClientArchiveOutcome> {
        QCoro::Task<QVariantMap> granting =
            sources.createPurgeGrant(clientId, typedName, revision, password, code);
        const QVariantMap grant = co_await std::move(granting);
        if (!ServiceReply::isTrue(grant.value(QStringLiteral("success"))))
            co_return refusal(QStringLiteral("grant_refused"), grant);
        const QVariant token =
            grant.value(QStringLiteral("data")).toMap().value(QStringLiteral("purge_grant"));
        // A success without a grant proves nothing: no deletion request goes out with an
        // empty grant.
        if (token.typeId() != QMetaType::QString || token.toString().trimmed().isEmpty())
            co_return refusal(QStringLiteral("no_grant"), {});
        QCoro::Task<QVariantMap> purging =
            sources.purge(clientId, Uuid::v4(), revision, token.toString());
        const QVariantMap purged = co_await std::move(purging);
        if (!ServiceReply::isTrue(purged.value(QStringLiteral("success"))))
            co_return refusal(QStringLiteral("purge_refused"), purged);
        // The service has deleted the client: a failing replay does not undo that, so the
        // deletion is reported as done (and the list reloaded), the sync failure on its own.
        ClientArchiveOutcome done;
        done.ok = true;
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
