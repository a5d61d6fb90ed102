// How money moved; Legacy is the route of rows written before routes existed.
#pragma once

#include "models/enum_names.h"

enum class MoneyRoute { Safe, InternalTransfer, External, OpeningBalance, Legacy };

template <> struct EnumNames<MoneyRoute>
{
    static constexpr const char *typeName = "MoneyRoute";
    static constexpr std::array<const char *, 5> names = {"Safe", "InternalTransfer", "External",
                                                          "OpeningBalance", "Legacy"};
};
