// One audit-log entry as a card that opens its details: the action and table tags with the
// start of the record id, for an update the first three changed fields, the address and
// browser, and the administrator with the time.
#pragma once

#include "admin/models/security_models.h"
#include "admin/widgets/card_list.h"

namespace admin {

using AuditLogModel = cardlist::RecordCardModel<AuditLog>;

cardlist::Card auditLogCard(const AuditLog &log, bool compact);
AuditLogModel *makeAuditLogModel(QObject *parent);

} // namespace admin
