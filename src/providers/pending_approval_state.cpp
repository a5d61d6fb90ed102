/*
 * Binds the logout source to ApiService, kept behind Sources so another can stand in, and hands
 * its task to OwnedTask to run.
 */
#include "providers/pending_approval_state.h"

#include "net/api_service.h"
#include "utils/owned_task.h"

PendingApprovalState::Sources PendingApprovalState::Sources::standard()
{
    return {[] { return ApiService::logout(); }};
}

PendingApprovalState::PendingApprovalState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

void PendingApprovalState::signOut()
{
    OwnedTask::start(this, m_sources.logout(), "logout");
}
