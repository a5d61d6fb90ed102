// The keys of a record's JSON form in the order they are written as JSON text.
#pragma once

#include "utils/json_codec.h"

#include <QStringList>

namespace JsonKeyOrder {

inline QStringList written(const JsonCodec::OrderedObject &record)
{
    const QByteArray text = JsonCodec::encode(record.toVariant());
    const QVariant back = JsonCodec::decode("{\"r\":" + text + "}", {QStringLiteral("r")})
                              .toMap()
                              .value(QStringLiteral("r"));
    QStringList keys;
    for (const auto &[key, value] : JsonCodec::objectEntries(back))
        keys.append(key);
    return keys;
}

} // namespace JsonKeyOrder
