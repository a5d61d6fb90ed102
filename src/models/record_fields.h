// Strict field readers shared by the record readers: a key that must hold a given type
// throws std::invalid_argument naming the key, so a bad row fails loudly instead of
// becoming a record with made-up values.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace RecordFields {

// A text value; anything else (absent included) throws.
QString requireText(const QVariantMap &map, const QString &key);
// A text or null (absent counts as null); another type throws.
std::optional<QString> textOrNull(const QVariantMap &map, const QString &key);
// An ISO-8601 text; anything else throws.
QDateTime requireDateTime(const QVariantMap &map, const QString &key);
// Null gives nothing; else an ISO-8601 text, anything else throws.
std::optional<QDateTime> dateTimeOrNull(const QVariantMap &map, const QString &key);
// Null gives nothing; else the value's text form parsed leniently (unparsable: nothing).
std::optional<QDateTime> lenientDateTime(const QVariantMap &map, const QString &key);
// A number or null, truncated to an integer; null gives fallback; another type throws.
qint64 integerOrNull(const QVariantMap &map, const QString &key, qint64 fallback);

// ISO-8601 text of a date-time: UTC stamps with "Z", local wall times without a zone.
QString isoText(const QDateTime &value);

// Null, or the value for a JSON map.
QVariant optionalValue(const std::optional<QString> &value);
QVariant optionalValue(const std::optional<double> &value);
QVariant optionalValue(const std::optional<QDateTime> &value);

} // namespace RecordFields
