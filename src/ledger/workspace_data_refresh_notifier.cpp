/*
 * Turns a workspace id or a committed row into one changed() signal; a row without a ws_id raises
 * none.
 */
#include "ledger/workspace_data_refresh_notifier.h"

WorkspaceDataRefreshNotifier &WorkspaceDataRefreshNotifier::instance()
{
    static WorkspaceDataRefreshNotifier notifier;
    return notifier;
}

void WorkspaceDataRefreshNotifier::notifyWorkspaceChanged(const QString &workspaceId)
{
    if (workspaceId.trimmed().isEmpty())
        return;
    WorkspaceDataRefreshNotifier &self = instance();
    // Replaced before the signal, so a listener that reads changes() gets the new event.
    self.m_changes = std::make_shared<const WorkspaceDataRefreshEvent>();
    Q_EMIT self.changed();
}

void WorkspaceDataRefreshNotifier::notifyMutationCommitted(const QVariantMap &row)
{
    notifyWorkspaceChanged(row.value(QStringLiteral("ws_id")).toString());
}
