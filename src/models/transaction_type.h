// Direction of a money movement, seen from the sender.
#pragma once

#include "models/enum_names.h"

enum class TransactionType { Deposit, Withdrawal };

template <> struct EnumNames<TransactionType>
{
    static constexpr const char *typeName = "TransactionType";
    static constexpr std::array<const char *, 2> names = {"Deposit", "Withdrawal"};
};
