// One accountant of the management list as a card that opens the accountant's details: name
// and shop, status and access-level badges, phone, province and client count, the age of the
// account and the button of the quick-action menu ("accountantCardMenu").
#pragma once

#include "admin/models/admin_models.h"
#include "admin/widgets/card_list.h"

namespace admin {

using AccountantCardModel = cardlist::RecordCardModel<Accountant>;

cardlist::Card accountantCard(const Accountant &accountant, bool compact);
AccountantCardModel *makeAccountantCardModel(QObject *parent);

// Status badge text and colour (unknown statuses show their own text in grey).
QString accountantStatusLabel(const QString &status);
QRgb accountantStatusColour(const QString &status);

} // namespace admin
