// One client of any accountant in the console's client list: name and accountant, the net
// balance as a coloured tag, phone, national id and transaction count, the creation date and
// the accountant again. Holds nothing but the record; a tap is reported.
#pragma once

#include "admin/models/admin_models.h"
#include "admin/widgets/management_ui.h"

namespace admin {

class ClientCard : public managementui::TapCard
{
    Q_OBJECT
public:
    ClientCard(Client client, bool compact, QWidget *parent = nullptr);
    const Client &client() const { return m_client; }

private:
    Client m_client;
};

} // namespace admin
