/*
 * Checks single fields of a JSON record and hands back the typed value, throwing FormatException
 * at the first broken rule. The readers that take a map and a key fetch the value and test its
 * kind before converting it, since QVariant's own conversions would accept other kinds.
 * workspaceId, uuid and hex64 take a text already fetched, and their messages name one fixed field
 * whatever the caller is checking.
 */
#include "models/sync_v2_wire.h"

#include "utils/format_exception.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

namespace SyncV2Wire {

void exactKeys(const QVariantMap &json, const QStringList &required, const QStringList &optional)
{
    // Only presence is tested here: a required key holding null passes and is left to the field's
    // own reader.
    for (const QString &key : required) {
        if (!json.contains(key))
            throw FormatException(QStringLiteral("client enrollment has invalid fields."));
    }
    for (auto it = json.cbegin(); it != json.cend(); ++it) {
        if (!required.contains(it.key()) && !optional.contains(it.key()))
            throw FormatException(QStringLiteral("client enrollment has invalid fields."));
    }
}

QString string(const QVariantMap &json, const QString &key, int max, int min)
{
    // An absent key gives an invalid QVariant, which is no QString, so it fails like a wrong kind.
    // Lengths are in UTF-16 units.
    const QVariant value = json.value(key);
    if (value.typeId() != QMetaType::QString || value.toString().size() < min ||
        value.toString().size() > max)
        throw FormatException(key + QStringLiteral(" must be a bounded string."));
    return value.toString();
}

QString workspaceId(const QString &value)
{
    if (value.isEmpty() || value.size() > 128)
        throw FormatException(QStringLiteral("workspace_id must be a bounded workspace ID."));
    return value;
}

QString uuid(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    if (!pattern.match(value).hasMatch())
        throw FormatException(QStringLiteral("principal_id must be a UUID."));
    return value;
}

QString hex64(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("\\A(?:[0-9a-f]{64})\\z"));
    if (!pattern.match(value).hasMatch())
        throw FormatException(QStringLiteral("device_id must be lowercase SHA-256 hex."));
    return value;
}

QDateTime timestamp(const QVariantMap &json, const QString &key)
{
    // The minimum of 24 is the length of "2024-01-02T03:04:05.678Z", so a stamp without a
    // fraction, 20 characters long, is refused.
    const QString text = string(json, key, 32, 24);
    // An offset such as "+00:00" is refused even though it names the same instant.
    if (!text.endsWith(QLatin1Char('Z')))
        throw FormatException(key + QStringLiteral(" must be UTC."));
    const std::optional<QDateTime> parsed = IsoDateTime::parse(text);
    if (!parsed || !parsed->isValid())
        throw FormatException(key + QStringLiteral(" must be a timestamp."));
    return parsed->toUTC();
}

std::optional<QDateTime> optionalTimestamp(const QVariantMap &json, const QString &key)
{
    // Only absence is forgiven; a value that is present but malformed still throws in timestamp.
    if (ValueReaders::isNull(json.value(key)))
        return std::nullopt;
    return timestamp(json, key);
}

qint64 integer(const QVariantMap &json, const QString &key)
{
    const QVariant value = json.value(key);
    // The kind is tested first because toLongLong would turn the text "5" into 5.
    if (!ValueReaders::isInteger(value) || value.toLongLong() < 0 ||
        value.toLongLong() > kMaxSafeInteger)
        throw FormatException(key + QStringLiteral(" must be a bounded integer."));
    return value.toLongLong();
}

bool boolean(const QVariantMap &json, const QString &key)
{
    const QVariant value = json.value(key);
    if (value.typeId() != QMetaType::Bool)
        throw FormatException(key + QStringLiteral(" must be a boolean."));
    return value.toBool();
}

QString canonicalTimestamp(const QDateTime &time)
{
    return IsoDateTime::toUtcStamp(time);
}

} // namespace SyncV2Wire
