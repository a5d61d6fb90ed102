// Lenient readers for values taken out of row maps, decoded JSON and server answers.
// They never throw: a value that cannot be read gives nothing.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace ValueReaders {

// An absent key or a JSON/SQL null: an invalid variant or one holding nullptr.
bool isNull(const QVariant &value);

// True for integer and real variants (not for booleans or texts).
bool isNumber(const QVariant &value);
bool isInteger(const QVariant &value);

// The value's own text: a text as it is, integers in decimal, reals with at least one
// fraction digit ("5.0"), booleans "true"/"false", and "null" for nothing.
QString textForm(const QVariant &value);

// textForm, or nothing for a null value.
std::optional<QString> textOrNothing(const QVariant &value);

// A number as a real; a non-empty text parsed as a real, or, failing that, parsed again
// after dropping commas and blanks and then every character other than ASCII digits,
// "." and "-". Anything else gives nothing.
std::optional<double> parseDouble(const QVariant &value);

// An integer as it is; another number truncated; anything else read as decimal integer text.
std::optional<qint64> parseInt(const QVariant &value);

} // namespace ValueReaders
