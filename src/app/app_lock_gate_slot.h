// Where the app-lock gate goes around the navigator: everything the window shows passes
// through it.
#pragma once

class AppState;
class QWidget;

// The gate follows the root's sign-in holder and the process-wide lock controller.
QWidget *wrapInAppLockGate(AppState &state, QWidget *content);
