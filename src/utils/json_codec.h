// The one converter between JSON text and the system's maps (QVariant).
// Integers stay integers (qlonglong) and reals stay reals (double): 3 and 3.0 differ,
// which Qt's own JSON classes fold together.
//
// Every document from outside (service answers, backup files, stored profiles) passes
// through decode, so nesting is bounded: a document deeper than MaxDepth levels is refused
// before it is built, and the encoder refuses values deeper than MaxEncodeDepth, which
// leaves room for the envelopes the application wraps around a decoded value.
#pragma once

#include "utils/json_ordered_object.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <iosfwd>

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
// The same, but an object that is the value of one of orderedKeys (at any depth) keeps the
// order of its keys: it becomes an OrderedObject, for the places that show the service's order
// (a period's balances, an audit entry's changes). toMap() still reads it as a map.
QVariant decode(const QByteArray &json, const QSet<QString> &orderedKeys);

// Parses text whose top level must be an object; throws std::invalid_argument otherwise.
QVariantMap decodeObject(const QByteArray &json);

// Parses an object whose member arrayKey, when it is an array, is not built: each element is
// handed to onElement as soon as it is complete, so a long list never exists decoded in full.
// Answers the other members (arrayKey present when it was not an array). Throws
// std::invalid_argument on malformed text, a top level that is not an object and nesting
// deeper than MaxDepth (elements handed over before that stay handed over); whatever onElement
// throws passes through and ends the parse.
QVariantMap decodeObjectStreaming(const QByteArray &json, const QString &arrayKey,
                                  const std::function<void(QVariant)> &onElement);
// The same, reading the text from a stream as far as it needs, so the text need not exist
// whole either; what the stream's buffer throws passes through.
QVariantMap decodeObjectStreaming(std::istream &json, const QString &arrayKey,
                                  const std::function<void(QVariant)> &onElement);

// Like decode, but answers std::nullopt-like invalid QVariant and sets ok=false on bad text.
QVariant tryDecode(const QByteArray &json, bool *ok);
QVariant tryDecode(const QByteArray &json, bool *ok, const QSet<QString> &orderedKeys);

// Serialises a value. Maps keep Qt's key order (sorted), an OrderedObject (at any depth) its
// own order; an invalid or null QVariant is
// JSON null; QDateTime becomes ISO-8601 text with milliseconds; other types go through
// QVariant::toString. Throws std::invalid_argument for nesting deeper than MaxEncodeDepth.
QByteArray encode(const QVariant &value, bool pretty = false);

// The entries of an object: an OrderedObject's in its order, a map's sorted; none otherwise.
QList<std::pair<QString, QVariant>> objectEntries(const QVariant &value);
// The map as an OrderedObject: the keys of order first, in that order, then any other key.
QVariant inOrder(const QVariantMap &map, const QStringList &order);
// Whether the value is an object, ordered or not.
bool isObject(const QVariant &value);
// Makes toMap() read an OrderedObject; decode calls it, callers building their own ordered
// values for readers that want a map call it once.
void registerOrderedObject();

} // namespace JsonCodec
