// The process-wide services that start-up starts and the root disposes, in one place, so the
// issue that builds each service wires it here and nowhere else:
//   - the workspace sync coordinator (started after the first frame, disposed with the root);
//   - the desktop notification service (initialised after the first frame);
//   - the platform's back-action notice (nothing to tell on the desktop).
#pragma once

#include "providers/auth_provider.h"

#include <qcoro/qcorotask.h>

class AppState;

namespace ProcessServices {

// Starts the process-wide sync coordinator. Not guarded: a failure ends the start-up steps.
void startSyncCoordinator();
// Stops the sync coordinator for good (the root is going away).
void disposeSyncCoordinator();
// Initialises the desktop notification service; a failure is thrown to the caller.
QCoro::Task<void> initializeNotifications();
// What the sign-in holder tells the process's services: sign-in and sign-out to the sync
// coordinator; the accountant's two-factor holder of state forgets its key and backup codes
// at sign-out and when another account signs in; the app lock's record is erased at
// sign-out.
AuthProvider::Hooks signInHooks(AppState &state);
// Deletes this device's app-lock record of the accountant and unbinds the lock controller.
QCoro::Task<void> eraseAppLock(QString accountantId);
// Tells the platform who handles the system back action.
QCoro::Task<void> announceBackHandling();

} // namespace ProcessServices
