/*
 * Hands out the one AdminSessionEvents object, made on first use.
 */
#include "admin/services/admin_session_events.h"

namespace admin {

AdminSessionEvents &AdminSessionEvents::instance()
{
    static AdminSessionEvents events;
    return events;
}

} // namespace admin
