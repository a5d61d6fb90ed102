// Where the app-lock gate goes around the navigator: everything the window shows passes
// through it. The app-lock issue puts its gate in here; until then the content is shown as is.
#pragma once

class AppState;
class QWidget;

QWidget *wrapInAppLockGate(AppState &state, QWidget *content);
