#include "app/process_services.h"

namespace ProcessServices {

// The sync coordinator and the desktop notification service are wired here by the issues
// that build them; until then there is nothing to start, initialise or dispose.

void startSyncCoordinator() {}

void disposeSyncCoordinator() {}

QCoro::Task<void> initializeNotifications()
{
    co_return;
}

// On the desktop the system back action is the window's own; the notice changes nothing and
// completes at once.
QCoro::Task<void> announceBackHandling()
{
    co_return;
}

} // namespace ProcessServices
