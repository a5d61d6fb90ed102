/*
 * Wraps the content in a QuorvelLockGate, giving it the auth holder and the shared controller.
 */
#include "app/app_lock_gate_slot.h"

#include "app/app_state.h"
#include "widgets/quorvel_lock_gate.h"

QWidget *wrapInAppLockGate(AppState &state, QWidget *content)
{
    return new QuorvelLockGate(content, state.holder<AuthProvider>(),
                               &QuorvelLockController::instance());
}
