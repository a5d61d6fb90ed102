/*
 * Connects a reload callback to the shared notifier, with the receiver as context, so its
 * destruction ends the calls.
 */
#include "providers/workspace_data_changes.h"

#include "ledger/workspace_data_refresh_notifier.h"

namespace WorkspaceDataChanges {

void follow(QObject *receiver, std::function<void()> reload)
{
    QObject::connect(&WorkspaceDataRefreshNotifier::instance(),
                     &WorkspaceDataRefreshNotifier::changed, receiver, std::move(reload));
}

} // namespace WorkspaceDataChanges
