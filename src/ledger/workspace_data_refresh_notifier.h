// The process-wide notice that workspace data changed. Writers raise it after a committed
// change; dashboards and lists listen to changed() and reload. Every notice is a new event,
// so two notices in a row reach a listener twice.
#pragma once

#include <QObject>
#include <QVariantMap>

#include <memory>

// One notice; it carries nothing but its own identity.
struct WorkspaceDataRefreshEvent
{
};

class WorkspaceDataRefreshNotifier : public QObject
{
    Q_OBJECT
public:
    static WorkspaceDataRefreshNotifier &instance();

    // The last notice, or nothing before the first.
    std::shared_ptr<const WorkspaceDataRefreshEvent> changes() const { return m_changes; }

    // Raises a notice unless workspaceId is blank; listeners are told at once.
    static void notifyWorkspaceChanged(const QString &workspaceId);
    // Raises a notice for the workspace named by the row's "ws_id".
    static void notifyMutationCommitted(const QVariantMap &row);

Q_SIGNALS:
    void changed();

private:
    WorkspaceDataRefreshNotifier() = default;
    std::shared_ptr<const WorkspaceDataRefreshEvent> m_changes;
};
