// After a committed write the ledger asks for a sync pass without knowing who runs the passes:
// the sync coordinator installs itself as the answer when it is made and leaves when it goes.
// With nobody installed a request is dropped, as there is nothing that could run it.
#pragma once

#include <functional>

namespace LedgerSyncRequest {

// `owner` names the installer, so only it takes its own answer away again (a replacement may
// install itself before the one it replaces is gone). The answer must not throw.
void install(const void *owner, std::function<void()> answer);
void uninstall(const void *owner);

// Asks the installed answer, if any, for a pass.
void request();

} // namespace LedgerSyncRequest
