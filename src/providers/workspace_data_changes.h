// A page reloads when workspace data changed (a write committed here, or a sync brought rows).
// Pages follow the notice through here, so a page hears of the data without knowing the ledger.
#pragma once

#include <functional>

class QObject;

namespace WorkspaceDataChanges {

// Calls reload on every notice while receiver lives.
void follow(QObject *receiver, std::function<void()> reload);

} // namespace WorkspaceDataChanges
