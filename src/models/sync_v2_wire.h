// Strict validators of the encrypted synchronisation's JSON records. Every failure throws
// FormatException with a fixed message; nothing is coerced, so a record either reads exactly
// or not at all.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace SyncV2Wire {

// 2^53 - 1: the largest integer every JSON reader keeps exact.
constexpr qint64 kMaxSafeInteger = 9007199254740991LL;

// Every required key present and no key outside required and optional.
void exactKeys(const QVariantMap &json, const QStringList &required,
               const QStringList &optional = {});
// A text of min..max characters.
QString string(const QVariantMap &json, const QString &key, int max, int min = 1);
QString workspaceId(const QString &value);
// A lower-case UUID of version 1..8 and the standard variant.
QString uuid(const QString &value);
// 64 lower-case hexadecimal digits.
QString hex64(const QString &value);
// A UTC stamp ending in "Z", 24..32 characters; answered in UTC.
QDateTime timestamp(const QVariantMap &json, const QString &key);
// Nothing for an absent or null "key", else timestamp.
std::optional<QDateTime> optionalTimestamp(const QVariantMap &json, const QString &key);
// A JSON integer from 0 to 2^53 - 1.
qint64 integer(const QVariantMap &json, const QString &key);
// A JSON boolean.
bool boolean(const QVariantMap &json, const QString &key);
// The instant in UTC cut to whole milliseconds: "yyyy-MM-ddTHH:mm:ss.zzzZ".
QString canonicalTimestamp(const QDateTime &time);

} // namespace SyncV2Wire
