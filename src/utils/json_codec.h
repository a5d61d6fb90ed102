// The one converter between JSON text and the system's maps (QVariant).
// Integers stay integers (qlonglong) and reals stay reals (double): 3 and 3.0 differ,
// which Qt's own JSON classes fold together.
//
// Every document from outside (service answers, backup files, stored profiles) passes
// through decode, so nesting is bounded: a document deeper than MaxDepth levels is refused
// before it is built, and the encoder refuses values deeper than MaxEncodeDepth, which
// leaves room for the envelopes the application wraps around a decoded value.
#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace JsonCodec {

// The deepest nesting of objects and arrays that decode accepts.
inline constexpr int MaxDepth = 256;
// The deepest nesting that encode (and the outbox's credential walk) accepts.
inline constexpr int MaxEncodeDepth = 2 * MaxDepth;

// Parses JSON text. Objects become QVariantMap, arrays QVariantList, integers qlonglong
// (unsigned values above the signed range become double), reals double, null an invalid
// QVariant. Throws std::invalid_argument on malformed text and on nesting deeper than
// MaxDepth.
QVariant decode(const QByteArray &json);

// Parses text whose top level must be an object; throws std::invalid_argument otherwise.
QVariantMap decodeObject(const QByteArray &json);

// Like decode, but answers std::nullopt-like invalid QVariant and sets ok=false on bad text.
QVariant tryDecode(const QByteArray &json, bool *ok);

// Serialises a value. Maps keep Qt's key order (sorted); an invalid or null QVariant is
// JSON null; QDateTime becomes ISO-8601 text with milliseconds; other types go through
// QVariant::toString. Throws std::invalid_argument for nesting deeper than MaxEncodeDepth.
QByteArray encode(const QVariant &value, bool pretty = false);

} // namespace JsonCodec
