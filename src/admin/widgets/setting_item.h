// One server setting as a card of the settings page: its category badge, title, description,
// the value (a switch for a true-or-false setting, "settingSwitch"; a value edited in place
// for a number or text, "valueField"; a note for a structured value), the category, the time
// of its last change, and a reset button ("resetButton"). The page acts on them.
#pragma once

#include "admin/models/system_models.h"
#include "admin/widgets/card_list.h"

namespace admin {

using SettingCardModel = cardlist::RecordCardModel<SystemSettings>;

cardlist::Card settingCard(const SystemSettings &setting, bool compact);
SettingCardModel *makeSettingCardModel(QObject *parent);

} // namespace admin
