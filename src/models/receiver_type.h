// Whether the receiver is a client of the workspace, a named outsider, or nobody.
#pragma once

#include "models/enum_names.h"

enum class ReceiverType { Client, Other, Unspecified };

template <> struct EnumNames<ReceiverType>
{
    static constexpr const char *typeName = "ReceiverType";
    static constexpr std::array<const char *, 3> names = {"Client", "Other", "Unspecified"};
};
