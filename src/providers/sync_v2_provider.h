// The state of the end-to-end encrypted synchronisation (switched off in this build): the
// bound workspace's status record with its outbox counts, a setup that never finished marked
// as interrupted, and what the sync centre may offer. The root binds it to the signed-in
// workspace at start and again whenever the sign-in changes; bindings that were overtaken
// change nothing. A status that cannot be read ends the loading with an error.
#pragma once

#include "models/sync_v2_status.h"
// The sync centre shows where a running sync is through its holder's header.
#include "sync/workspace_sync_progress_notifier.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class SyncV2ConsentRepository;
class SyncV2LocalStatusReader;

class SyncV2Provider : public QObject
{
    Q_OBJECT
public:
    struct Collaborators
    {
        std::shared_ptr<SyncV2ConsentRepository> consent;
        std::shared_ptr<SyncV2LocalStatusReader> reader;
        // The signed-in accountant's workspace id, or nothing when none is saved.
        std::function<QCoro::Task<std::optional<QString>>()> currentWorkspace;
    };
    static Collaborators production();

    explicit SyncV2Provider(Collaborators collaborators = production(), QObject *parent = nullptr);
    ~SyncV2Provider() override;

    const SyncV2Status &status() const { return m_status; }
    SyncV2Activity activity() const { return m_activity; }
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }
    bool isLoading() const { return m_loading; }
    bool isBound() const { return m_bound; }
    int generation() const { return m_generation; }
    // When the workspace sync with the service last applied a pull (the active sync, which
    // the sync centre shows apart from the encrypted one); read with the counts.
    const std::optional<QDateTime> &lastServiceSync() const { return m_lastServiceSync; }
    // Pulled operations that sync set aside because they could not be applied (newest
    // first, the list cut at SyncV2LocalQueueSnapshot::kSetAsideShown) and their number.
    const QList<SyncSetAsideOperation> &setAside() const { return m_setAside; }
    qint64 setAsideCount() const { return m_setAsideCount; }
    // Set when the bound workspace's status could not be read.
    const std::optional<QString> &loadError() const { return m_loadError; }

    bool hasUnsyncedChanges() const;
    bool canPause() const;
    bool canResume() const;

    QCoro::Task<void> initialize();
    QCoro::Task<void> bindWorkspace(std::optional<QString> workspaceId);
    QCoro::Task<void> refreshLocalStatus();
    // Switched off in this build: they evaluate whether they could run and change nothing.
    QCoro::Task<void> pause();
    QCoro::Task<void> resume();
    // Confirms this device for encrypted sync with an authenticator code, through the service;
    // throws what the service's refusal or the connection threw.
    static QCoro::Task<void> stepUp(QString code);

Q_SIGNALS:
    void changed();

private:
    Collaborators m_collaborators;
    SyncV2Status m_status;
    SyncV2Activity m_activity = SyncV2Activity::none;
    std::optional<QString> m_workspaceId;
    bool m_loading = true;
    bool m_bound = false;
    int m_generation = 0;
    std::optional<QString> m_loadError;
    std::optional<QDateTime> m_lastServiceSync;
    QList<SyncSetAsideOperation> m_setAside;
    qint64 m_setAsideCount = 0;
};
