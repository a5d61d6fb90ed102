/*
 * Turns JSON text into QVariants and back. Decoding feeds the events of the nlohmann SAX parser to
 * a VariantBuilder, which assembles the value on its own stack; the streaming form puts a
 * StreamingBuilder in front, which keeps one array out of the result and hands its elements to a
 * callback. An event handler stops the parse by returning false, so the reason is kept in the
 * builder and thrown as std::invalid_argument afterwards. Encoding walks the QVariant recursively
 * into an ordered_json and dumps it.
 */
#include "utils/json_codec.h"

#include "utils/json_ordered_object.h"

#include <QDateTime>
#include <QMetaType>
#include <QSet>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
// Written objects keep the order they are built in: maps come sorted, OrderedObjects as given.
using ojson = nlohmann::ordered_json;

// Builds the QVariant straight from the parser's events: no intermediate document, and
// no recursion, so the depth bound is the only limit on what a document can do.
class VariantBuilder
{
public:
    VariantBuilder() = default;
    explicit VariantBuilder(const QSet<QString> *orderedKeys) : m_orderedKeys(orderedKeys) {}

    bool null() { return put(QVariant()); }
    bool boolean(bool value) { return put(QVariant(value)); }
    bool number_integer(json::number_integer_t value)
    {
        return put(QVariant(static_cast<qlonglong>(value)));
    }
    // The parser reports integers without a minus sign here, so a plain 7 also comes this way and
    // still ends as a qlonglong. Beyond the signed maximum, as with 9223372036854775808, the value
    // becomes a double and may lose its last digits.
    bool number_unsigned(json::number_unsigned_t value)
    {
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<qlonglong>::max()))
            return put(QVariant(static_cast<qlonglong>(value)));
        return put(QVariant(static_cast<double>(value)));
    }
    bool number_float(json::number_float_t value, const json::string_t &)
    {
        return put(QVariant(static_cast<double>(value)));
    }
    bool string(json::string_t &value) { return put(QVariant(text(value))); }
    bool binary(json::binary_t &) { return false; } // the text parser never reports one
    bool start_object(std::size_t) { return open(true); }
    bool key(json::string_t &value)
    {
        // The key waits in its object's frame until the value is complete. A nested container has
        // a frame of its own, so its keys do not overwrite this one.
        m_stack.back().key = text(value);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e)
    {
        // The text is copied because the exception belongs to the parser and need not outlive this
        // event.
        m_error = e.what();
        return false;
    }

    bool tooDeep() const { return m_tooDeep; }
    const std::string &error() const { return m_error; }
    // Moves the value out. The stack is empty by then and the next root value replaces m_result,
    // which lets one builder make many elements in turn.
    QVariant takeResult() { return std::move(m_result); }

private:
    // One container that is still open. The two flags decide which of entries, map and list is
    // filled; the other two stay empty.
    struct Frame
    {
        bool object = false;
        bool ordered = false; // written as an OrderedObject: the value of an ordered key
        QVariantMap map;
        JsonCodec::OrderedObject entries;
        QVariantList list;
        QString key;
    };

    static QString text(const json::string_t &value)
    {
        return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    }

    // Every finished value passes through here, scalars as well as closed containers: it goes into
    // the innermost open container, or becomes the result when none is open.
    bool put(QVariant value)
    {
        if (m_stack.empty()) {
            m_result = std::move(value);
        } else if (Frame &top = m_stack.back(); top.object && top.ordered) {
            // A repeated key keeps its first place and its last value, as a map would.
            auto &entries = top.entries.entries;
            auto found = std::find_if(entries.begin(), entries.end(),
                                      [&](const auto &entry) { return entry.first == top.key; });
            if (found != entries.end())
                found->second = std::move(value);
            else
                entries.append({top.key, std::move(value)});
        } else if (Frame &top = m_stack.back(); top.object) {
            // insert() replaces an earlier value, so the last of several equal keys wins.
            top.map.insert(top.key, std::move(value));
        } else {
            top.list.append(std::move(value));
        }
        return true;
    }

    bool open(bool object)
    {
        // Checked before the frame is added, so MaxDepth containers may be open at once and one
        // more stops the parse.
        if (static_cast<int>(m_stack.size()) >= JsonCodec::MaxDepth) {
            m_tooDeep = true;
            return false;
        }
        // Must be worked out before the new frame is pushed, as it looks at the parent. Only an
        // object that is directly the value of a listed key is ordered: objects inside an array
        // under that key have the array as parent and become plain maps, and so does the root.
        const bool ordered = object && m_orderedKeys && !m_stack.empty() && m_stack.back().object
                             && m_orderedKeys->contains(m_stack.back().key);
        m_stack.emplace_back();
        m_stack.back().object = object;
        m_stack.back().ordered = ordered;
        return true;
    }

    bool close()
    {
        // The frame is taken off the stack before put() runs, so that the finished value lands in
        // its parent and not in itself.
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        if (frame.ordered)
            return put(QVariant::fromValue(std::move(frame.entries)));
        return frame.object ? put(QVariant(std::move(frame.map)))
                            : put(QVariant(std::move(frame.list)));
    }

    // Not owned; null when no key asks for order. The set must outlive the builder.
    const QSet<QString> *m_orderedKeys = nullptr;
    std::vector<Frame> m_stack;
    QVariant m_result;
    bool m_tooDeep = false;
    std::string m_error;
};

// Sends the events of the top-level object to one builder, except those of the streamed
// array, whose elements each get a builder of their own and leave as soon as they close.
class StreamingBuilder
{
public:
    StreamingBuilder(const QString &arrayKey, const std::function<void(QVariant)> &onElement)
        : m_arrayKey(arrayKey), m_onElement(onElement)
    {
    }

    bool null()
    {
        return route([](VariantBuilder &b) { return b.null(); });
    }
    bool boolean(bool value)
    {
        return route([&](VariantBuilder &b) { return b.boolean(value); });
    }
    bool number_integer(json::number_integer_t value)
    {
        return route([&](VariantBuilder &b) { return b.number_integer(value); });
    }
    bool number_unsigned(json::number_unsigned_t value)
    {
        return route([&](VariantBuilder &b) { return b.number_unsigned(value); });
    }
    bool number_float(json::number_float_t value, const json::string_t &text)
    {
        return route([&](VariantBuilder &b) { return b.number_float(value, text); });
    }
    bool string(json::string_t &value)
    {
        return route([&](VariantBuilder &b) { return b.string(value); });
    }
    bool binary(json::binary_t &) { return false; }
    bool start_object(std::size_t size) { return open(true, size); }
    bool key(json::string_t &value)
    {
        // Within the streamed array every key belongs to the current element, even one spelled
        // like the array's own.
        if (m_inArray)
            return m_element.key(value);
        // Only keys of the top-level object are remembered, so an array of the same name deeper
        // down is not streamed.
        if (m_depth == 1)
            m_lastKey = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        return m_top.key(value);
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t size) { return open(false, size); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string &token,
                     const nlohmann::detail::exception &e)
    {
        // Errors go to the top builder even when they occur inside an element, so error() has one
        // place to read from.
        return m_top.parse_error(position, token, e);
    }

    bool tooDeep() const { return m_tooDeep || m_top.tooDeep() || m_element.tooDeep(); }
    bool notAnObject() const { return m_notAnObject; }
    const std::string &error() const { return m_top.error(); }
    QVariant takeResult() { return m_top.takeResult(); }

private:
    // Passes a scalar to the builder in charge. A scalar outside any container means that the root
    // is not an object, and the parse stops.
    template <typename Event> bool route(Event event)
    {
        if (m_depth == 0) {
            m_notAnObject = true;
            return false;
        }
        if (!m_inArray)
            return event(m_top);
        if (!event(m_element))
            return false;
        // A scalar standing directly in the streamed array is a whole element. In [1, {"a": 2}]
        // the 1 is handed over here, while the 2 arrives at element depth 1 and waits for its
        // object to close.
        if (m_elementDepth == 0)
            m_onElement(m_element.takeResult());
        return true;
    }
    bool open(bool object, std::size_t size)
    {
        if (m_depth == 0 && !object) {
            m_notAnObject = true;
            return false;
        }
        if (m_depth >= JsonCodec::MaxDepth) {
            m_tooDeep = true;
            return false;
        }
        // The opening bracket of the streamed array is kept from m_top, which has seen the key but
        // gets no value for it, so the key is missing from the result. Should the key hold
        // something other than an array, that value goes to m_top as usual.
        if (!m_inArray && !object && m_depth == 1 && m_lastKey == m_arrayKey) {
            ++m_depth;
            m_inArray = true;
            return true;
        }
        ++m_depth;
        if (!m_inArray)
            return object ? m_top.start_object(size) : m_top.start_array(size);
        ++m_elementDepth;
        return object ? m_element.start_object(size) : m_element.start_array(size);
    }
    bool close()
    {
        --m_depth;
        if (!m_inArray)
            return m_top.end_object(); // end_array closes the same way
        // No element is open, so this bracket closes the streamed array; later events go to m_top
        // again.
        if (m_elementDepth == 0) {
            m_inArray = false; // the streamed array itself ends
            return true;
        }
        --m_elementDepth;
        if (!m_element.end_object())
            return false;
        // The element's outermost container has just closed: it is handed over now and not kept.
        if (m_elementDepth == 0)
            m_onElement(m_element.takeResult());
        return true;
    }

    // Both references belong to the caller and must stay valid until the parse is over.
    const QString &m_arrayKey;
    const std::function<void(QVariant)> &m_onElement;
    VariantBuilder m_top;
    VariantBuilder m_element;
    QString m_lastKey;
    // Counts every open container, the streamed array included, while m_elementDepth counts only
    // those within the current element: after {"k":[{"a":[ they are 4 and 2 when "k" is streamed.
    int m_depth = 0;
    int m_elementDepth = 0;
    bool m_inArray = false;
    bool m_tooDeep = false;
    bool m_notAnObject = false;
};

// Shared by decoding and encoding. The type matters: tryDecode() catches std::invalid_argument.
[[noreturn]] void tooDeep(int limit)
{
    throw std::invalid_argument("JSON nested deeper than " + std::to_string(limit) + " levels");
}

// Converts one value and, through recursion, what it contains; depth is the number of containers
// around it. Each container checks the limit before it goes further, which bounds the recursion.
ojson fromVariant(const QVariant &v, int depth = 0)
{
    // Tested before the type, so that a typed null is written as null and not as its type's
    // default value.
    if (!v.isValid() || v.isNull())
        return nullptr;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
        return static_cast<std::int64_t>(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        // Kept apart from the signed types so that values above the signed maximum are written
        // exactly.
        return static_cast<std::uint64_t>(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // JSON has no notation for NaN or infinity, so they are written as null.
        if (!std::isfinite(d))
            return nullptr;
        return d;
    }
    case QMetaType::QString:
        return v.toString().toStdString();
    case QMetaType::QByteArray:
        // The bytes are taken as they are and must be UTF-8, because dump() in encode() throws on
        // invalid sequences.
        return v.toByteArray().toStdString();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    case QMetaType::QVariantMap: {
        if (depth >= JsonCodec::MaxEncodeDepth)
            tooDeep(JsonCodec::MaxEncodeDepth);
        ojson obj = ojson::object();
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            obj[it.key().toStdString()] = fromVariant(it.value(), depth + 1);
        return obj;
    }
    case QMetaType::QVariantHash: {
        if (depth >= JsonCodec::MaxEncodeDepth)
            tooDeep(JsonCodec::MaxEncodeDepth);
        ojson obj = ojson::object();
        const QVariantHash hash = v.toHash();
        QStringList keys = hash.keys();
        keys.sort(); // a hash has no order of its own: written sorted, as a map
        for (const QString &key : keys)
            obj[key.toStdString()] = fromVariant(hash.value(key), depth + 1);
        return obj;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        if (depth >= JsonCodec::MaxEncodeDepth)
            tooDeep(JsonCodec::MaxEncodeDepth);
        ojson arr = ojson::array();
        for (const QVariant &item : v.toList())
            arr.push_back(fromVariant(item, depth + 1));
        return arr;
    }
    default:
        break;
    }
    // OrderedObject has no constant in QMetaType that a case label could name, so it is compared
    // here, after the switch.
    if (v.metaType() == QMetaType::fromType<JsonCodec::OrderedObject>()) {
        if (depth >= JsonCodec::MaxEncodeDepth)
            tooDeep(JsonCodec::MaxEncodeDepth);
        ojson obj = ojson::object();
        for (const auto &[key, value] : v.value<JsonCodec::OrderedObject>().entries)
            obj[key.toStdString()] = fromVariant(value, depth + 1);
        return obj;
    }
    // Other list-like types are turned into a QVariantList and sent round again. The depth is
    // unchanged because this is still the same container, which the list case then counts.
    if (v.canConvert<QVariantList>() && v.typeId() != QMetaType::QString)
        return fromVariant(QVariant(v.toList()), depth);
    return v.toString().toStdString();
}

} // namespace

namespace JsonCodec {

QVariant decode(const QByteArray &text)
{
    return decode(text, QSet<QString>());
}

QVariant decode(const QByteArray &text, const QSet<QString> &orderedKeys)
{
    // Done before any ordered object can be built, so that toMap() works on whatever the caller
    // finds in the result.
    registerOrderedObject();
    VariantBuilder builder(orderedKeys.isEmpty() ? nullptr : &orderedKeys);
    if (json::sax_parse(text.constBegin(), text.constEnd(), &builder))
        return builder.takeResult();
    // Asked first: when the builder itself stops the parse there is no parser message to report.
    if (builder.tooDeep())
        tooDeep(MaxDepth);
    throw std::invalid_argument("Malformed JSON: " + builder.error());
}

QVariantMap decodeObject(const QByteArray &text)
{
    const QVariant v = decode(text);
    if (v.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("JSON text is not an object");
    return v.toMap();
}

namespace {

// Holds the checks common to both sources; parse only runs the parser on the builder. Elements are
// delivered while parsing goes on, so onElement may already have received some when a later error
// throws.
template <typename Parse>
QVariantMap decodeStreamed(const QString &arrayKey, const std::function<void(QVariant)> &onElement,
                           Parse parse)
{
    registerOrderedObject();
    StreamingBuilder builder(arrayKey, onElement);
    if (parse(builder)) {
        const QVariant result = builder.takeResult();
        if (result.typeId() != QMetaType::QVariantMap)
            throw std::invalid_argument("JSON text is not an object");
        return result.toMap();
    }
    // As with the depth, this refusal comes from the builder and leaves error() empty, so it has
    // to be asked about before the general message.
    if (builder.notAnObject())
        throw std::invalid_argument("JSON text is not an object");
    if (builder.tooDeep())
        tooDeep(MaxDepth);
    throw std::invalid_argument("Malformed JSON: " + builder.error());
}

} // namespace

QVariantMap decodeObjectStreaming(const QByteArray &text, const QString &arrayKey,
                                  const std::function<void(QVariant)> &onElement)
{
    return decodeStreamed(arrayKey, onElement, [&text](StreamingBuilder &builder) {
        return json::sax_parse(text.constBegin(), text.constEnd(), &builder);
    });
}

// The text is read from the stream as parsing advances, so neither it nor the streamed array has
// to be held in memory whole.
QVariantMap decodeObjectStreaming(std::istream &text, const QString &arrayKey,
                                  const std::function<void(QVariant)> &onElement)
{
    return decodeStreamed(arrayKey, onElement, [&text](StreamingBuilder &builder) {
        return json::sax_parse(text, &builder);
    });
}

QVariant tryDecode(const QByteArray &text, bool *ok)
{
    return tryDecode(text, ok, QSet<QString>());
}

// ok may be null. It is the only way to tell a failure from the valid text "null", since both
// return an invalid QVariant. Exceptions other than std::invalid_argument pass through.
QVariant tryDecode(const QByteArray &text, bool *ok, const QSet<QString> &orderedKeys)
{
    try {
        QVariant v = decode(text, orderedKeys);
        if (ok)
            *ok = true;
        return v;
    } catch (const std::invalid_argument &) {
        if (ok)
            *ok = false;
        return QVariant();
    }
}

// Throws std::invalid_argument when the value is nested deeper than MaxEncodeDepth. The pretty
// form indents by two blanks.
QByteArray encode(const QVariant &value, bool pretty)
{
    const ojson j = fromVariant(value);
    return QByteArray::fromStdString(pretty ? j.dump(2) : j.dump());
}

// An ordered object gives its entries in their own order and a map in key order; any other value
// gives an empty list.
QList<std::pair<QString, QVariant>> objectEntries(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<OrderedObject>())
        return value.value<OrderedObject>().entries;
    QList<std::pair<QString, QVariant>> entries;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.append({it.key(), it.value()});
    }
    return entries;
}

// Listed keys come first and the rest follow in the map's sorted order; listed keys that the map
// lacks are skipped. A map of a, b and c with the order c, x gives c, a, b.
OrderedObject ordered(const QVariantMap &map, const QStringList &order)
{
    OrderedObject object;
    for (const QString &key : order) {
        if (map.contains(key))
            object.entries.append({key, map.value(key)});
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!order.contains(it.key()))
            object.entries.append({it.key(), it.value()});
    }
    return object;
}

QVariant OrderedObject::toVariant() const
{
    // An ordered object may be made without any decoding before it, so the converter is registered
    // here as well.
    registerOrderedObject();
    return QVariant::fromValue(*this);
}

QVariant inOrder(const QVariantMap &map, const QStringList &order)
{
    return ordered(map, order).toVariant();
}

bool isObject(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap
           || value.metaType() == QMetaType::fromType<OrderedObject>();
}

void registerOrderedObject()
{
    // Readers that only want the values (toMap()) still get them from an ordered object.
    static const bool registered = QMetaType::registerConverter<OrderedObject, QVariantMap>(
        [](const OrderedObject &object) {
            // The order is lost on this way, as the map sorts its keys; objectEntries() keeps it.
            QVariantMap map;
            for (const auto &[key, value] : object.entries)
                map.insert(key, value);
            return map;
        });
    Q_UNUSED(registered)
}

} // namespace JsonCodec
