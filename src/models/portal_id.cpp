/*
 * Sorts a loose value into text, number or nothing, and compares two of them without converting
 * between kinds.
 */
#include "models/portal_id.h"

#include "utils/value_readers.h"

PortalId PortalId::of(const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return {};
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    if (ValueReaders::isNumber(value))
        return {value.toDouble()};
    return {};
}

bool PortalId::matches(const PortalId &other) const
{
    // Two empty variants compare equal, so isNothing() has to rule them out.
    return !isNothing() && value == other.value;
}
