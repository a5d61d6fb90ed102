// The process-wide news of where the running sync with the service is, for the screens that
// show it. The sync publishes from whichever thread does the work; listeners on the UI thread
// are told through its event loop, so a long sync never holds up a window.
#pragma once

#include "models/workspace_sync_progress.h"

#include <QObject>

class WorkspaceSyncProgressNotifier : public QObject
{
    Q_OBJECT
public:
    static WorkspaceSyncProgressNotifier &instance();

    // The last published progress (UI thread).
    WorkspaceSyncProgress current() const { return m_current; }

    // From any thread.
    static void publish(const WorkspaceSyncProgress &progress);

Q_SIGNALS:
    void changed();

private:
    WorkspaceSyncProgressNotifier() = default;
    WorkspaceSyncProgress m_current;
};
