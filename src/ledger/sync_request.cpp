#include "ledger/sync_request.h"

namespace {

struct Installed
{
    const void *owner = nullptr;
    std::function<void()> answer;
};

Installed &installed()
{
    static Installed current;
    return current;
}

} // namespace

namespace LedgerSyncRequest {

void install(const void *owner, std::function<void()> answer)
{
    installed() = {owner, std::move(answer)};
}

void uninstall(const void *owner)
{
    if (installed().owner == owner)
        installed() = {};
}

void request()
{
    // A copy: the answer may replace what is installed while it runs.
    const std::function<void()> answer = installed().answer;
    if (answer)
        answer();
}

} // namespace LedgerSyncRequest
