// Status of a transaction: only confirmed transactions count in balances.
#pragma once

#include "models/enum_names.h"

enum class Status { Pending, Confirmed };

template <> struct EnumNames<Status>
{
    static constexpr const char *typeName = "Status";
    static constexpr std::array<const char *, 2> names = {"Pending", "Confirmed"};
};
