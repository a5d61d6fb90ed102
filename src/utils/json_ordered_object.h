// A JSON object whose keys JsonCodec::encode writes in the order given (maps are written
// sorted), for requests and records whose reader sees the fields in a fixed order, and what
// JsonCodec::decode makes of an object whose key order is shown. Kept at any depth.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <utility>

namespace JsonCodec {

struct OrderedObject
{
    QList<std::pair<QString, QVariant>> entries;

    OrderedObject() = default;
    // A map's entries, sorted as the map holds them.
    OrderedObject(const QVariantMap &map)
    {
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.append({it.key(), it.value()});
    }
    bool contains(const QString &key) const
    {
        for (const auto &entry : entries) {
            if (entry.first == key)
                return true;
        }
        return false;
    }
    // The value under key; an invalid QVariant when there is none.
    QVariant value(const QString &key) const
    {
        for (const auto &entry : entries) {
            if (entry.first == key)
                return entry.second;
        }
        return QVariant();
    }
};

} // namespace JsonCodec

Q_DECLARE_METATYPE(JsonCodec::OrderedObject)
