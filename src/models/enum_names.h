// Wire names of the ledger enumerations. Every enumeration is stored, sent and compared by
// its value name; each enum header specialises EnumNames with its names in declaration order.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

template <typename E> struct EnumNames;

// The value's wire name, e.g. "ChequeToman".
template <typename E> QString wireName(E value)
{
    return QString::fromLatin1(EnumNames<E>::names[static_cast<std::size_t>(value)]);
}

// The value whose wire name equals text exactly, or nothing.
template <typename E> std::optional<E> fromWireName(const QString &text)
{
    const auto &names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// The printed form "<Enum>.<Value>", e.g. "Currency.Rial".
template <typename E> QString enumText(E value)
{
    return QLatin1String(EnumNames<E>::typeName) + QLatin1Char('.') + wireName(value);
}

// Every value in declaration order.
template <typename E> QList<E> enumValues()
{
    QList<E> values;
    for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i)
        values.append(static_cast<E>(i));
    return values;
}
