// What the console's client list decides from its records: the accountant filter's labels and
// split (five chips, the rest in a drop-down), the counters as the tiles show them, and the
// sort choices.
#pragma once

#include "admin/models/admin_models.h"

#include <QList>
#include <QString>

#include <optional>

namespace admin::ClientListRules {

constexpr int kAccountantChips = 5;

// The full name, or "name (shop)" when the shop name is not empty.
QString accountantLabel(const Accountant &a);
// "صرافان بیشتر... (n)" for the accountants after the chips.
QString moreAccountantsHint(int accountantCount);

struct SortChoice
{
    QString label;
    QString value;
};
// "جدیدترین", "نام", "بیشترین تراکنش", "بالاترین موجودی", in this order.
const QList<SortChoice> &sortChoices();

// The four tiles' values: counts in Latin digits, the balance rounded to a whole number
// without grouping; "0" each while no counters were loaded.
struct TileValues
{
    QString total;
    QString active;
    QString today;
    QString balance;
};
TileValues tileValues(const std::optional<ClientStats> &stats);

} // namespace admin::ClientListRules
