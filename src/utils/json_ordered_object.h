// A JSON object whose keys JsonCodec::encode writes in the order given (maps are written
// sorted), for requests and records whose reader sees the fields in a fixed order, and what
// JsonCodec::decode makes of an object whose key order is shown. Kept at any depth.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

namespace JsonCodec {

struct OrderedObject
{
    QList<std::pair<QString, QVariant>> entries;

    OrderedObject() = default;
    // Entries in the order written.
    OrderedObject(std::initializer_list<std::pair<QString, QVariant>> list) : entries(list) {}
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
    QStringList keys() const
    {
        QStringList out;
        for (const auto &entry : entries)
            out.append(entry.first);
        return out;
    }
    qsizetype size() const { return entries.size(); }
    // The same entries as a map (sorted): for readers that look values up by key.
    QVariantMap toMap() const
    {
        QVariantMap map;
        for (const auto &entry : entries)
            map.insert(entry.first, entry.second);
        return map;
    }
    operator QVariantMap() const { return toMap(); }
    // Held in a QVariant, for JsonCodec::encode and lists of values; toMap() reads it back.
    QVariant toVariant() const;
    // Equal entries in the same order.
    bool operator==(const OrderedObject &other) const { return entries == other.entries; }
};

// A record's JSON form: the keys of order first, in that order, then any other key of map.
OrderedObject ordered(const QVariantMap &map, const QStringList &order);

} // namespace JsonCodec

Q_DECLARE_METATYPE(JsonCodec::OrderedObject)
