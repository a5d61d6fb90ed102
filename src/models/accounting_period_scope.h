// Which account periods of a client a statement or report covers: the active one, every one,
// or archived ones only.
#pragma once

#include "models/enum_names.h"

enum class AccountingPeriodScope { current, all, archived };

template <> struct EnumNames<AccountingPeriodScope>
{
    static constexpr const char *typeName = "AccountingPeriodScope";
    static constexpr std::array<const char *, 3> names = {"current", "all", "archived"};
};
