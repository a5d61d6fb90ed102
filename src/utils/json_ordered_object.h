// A JSON object whose keys JsonCodec::encode writes in the order given (maps are written
// sorted), for requests whose receiver reads the fields in a fixed order. Pass it to encode
// as the value itself (QVariant::fromValue); nested inside a map it loses its order.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <utility>

namespace JsonCodec {

struct OrderedObject
{
    QList<std::pair<QString, QVariant>> entries;
};

} // namespace JsonCodec

Q_DECLARE_METATYPE(JsonCodec::OrderedObject)
