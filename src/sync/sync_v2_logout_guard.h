// The sign-out check of the dashboard: does this device hold changes the service has not
// taken yet? The sync status holder is not part of this build, so the outbox of the signed-in
// workspace is counted directly: pending, failed and conflicting operations all count.
#pragma once

#include <qcoro/qcorotask.h>

namespace SyncV2LogoutGuard {

// True when the workspace's outbox holds pending, failed or conflicting operations. Errors of
// the workspace or the database reach the caller.
QCoro::Task<bool> hasUnsyncedChanges();

} // namespace SyncV2LogoutGuard
