// One security event as a card: its type, severity, description, affected user and address,
// date and whether it is resolved; an unresolved event offers a resolve button
// ("resolveButton"). The events page and the security dashboard's recent events share it.
#pragma once

#include "admin/models/security_models.h"
#include "admin/widgets/card_list.h"

namespace admin {

using SecurityEventModel = cardlist::RecordCardModel<SecurityEvent>;

cardlist::Card securityEventCard(const SecurityEvent &event, bool compact);
// The colour of the dot, the severity tag and the frame.
QColor severityColour(const SecurityEvent &event);
SecurityEventModel *makeSecurityEventModel(QObject *parent);

} // namespace admin
