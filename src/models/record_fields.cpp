/*
 * Reads single fields out of a loosely typed map and prepares optional values for writing back.
 * The strict readers report a bad value through wrongType(), which throws; dateTimeOrNull() builds
 * on requireDateTime(), and that on requireText(), so a date-time of the wrong kind fails as a
 * text first. lenientDateTime() instead hands on whatever the parser gives. An empty optional
 * leaves as an invalid QVariant.
 */
#include "models/record_fields.h"

#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <cmath>
#include <stdexcept>

namespace RecordFields {

namespace {

[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw std::invalid_argument("Field \"" + key.toStdString() + "\" must be " + expected);
}

} // namespace

QString requireText(const QVariantMap &map, const QString &key)
{
    // An absent key gives an invalid QVariant, whose type is not QString, so absence fails the
    // same check as a wrong kind.
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::QString)
        wrongType(key, "a text");
    return v.toString();
}

std::optional<QString> textOrNull(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (ValueReaders::isNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        wrongType(key, "a text or null");
    return v.toString();
}

QDateTime requireDateTime(const QVariantMap &map, const QString &key)
{
    const QString text = requireText(map, key);
    if (auto value = IsoDateTime::parse(text))
        return *value;
    // wrongType() is [[noreturn]], which is why the function may end here without a return value.
    wrongType(key, "an ISO-8601 date-time");
}

std::optional<QDateTime> dateTimeOrNull(const QVariantMap &map, const QString &key)
{
    // Null has to be settled first, because requireDateTime() would throw on it.
    if (ValueReaders::isNull(map.value(key)))
        return std::nullopt;
    return requireDateTime(map, key);
}

std::optional<QDateTime> lenientDateTime(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (ValueReaders::isNull(v))
        return std::nullopt;
    return IsoDateTime::parse(ValueReaders::textForm(v));
}

qint64 integerOrNull(const QVariantMap &map, const QString &key, qint64 fallback)
{
    const QVariant v = map.value(key);
    if (ValueReaders::isNull(v))
        return fallback;
    // Integers leave before the detour through double, which holds every whole number exactly only
    // up to 2^53; a larger one could come back changed.
    if (ValueReaders::isInteger(v))
        return v.toLongLong();
    if (!ValueReaders::isNumber(v))
        wrongType(key, "a number or null");
    const double d = v.toDouble();
    if (!std::isfinite(d))
        wrongType(key, "a finite number");
    // The fraction is cut toward zero, so 2.7 gives 2 and -2.7 gives -2.
    return static_cast<qint64>(std::trunc(d));
}

QString isoText(const QDateTime &value)
{
    // A local wall time is written without a zone so that it reads back as the same
    // wall time; every other value is written as its UTC instant.
    if (value.timeSpec() == Qt::LocalTime)
        return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return IsoDateTime::toUtcStamp(value);
}

QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalValue(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Goes through isoText(), so the map receives a text and not a QDateTime.
QVariant optionalValue(const std::optional<QDateTime> &value)
{
    return value ? QVariant(isoText(*value)) : QVariant();
}

} // namespace RecordFields
