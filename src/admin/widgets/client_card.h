// One client of any accountant in the console's client list, as a card that opens the client's
// details: name and accountant, the net balance as a coloured tag, phone, national id and
// transaction count, the creation date and the accountant again.
#pragma once

#include "admin/models/admin_models.h"
#include "admin/widgets/card_list.h"

namespace admin {

using ClientCardModel = cardlist::RecordCardModel<Client>;

cardlist::Card clientCard(const Client &client, bool compact);
ClientCardModel *makeClientCardModel(QObject *parent);

} // namespace admin
