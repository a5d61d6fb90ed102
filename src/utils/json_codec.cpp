#include "utils/json_codec.h"

#include <QDateTime>
#include <QMetaType>
#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace {

using json = nlohmann::json;

QVariant toVariant(const json &j)
{
    switch (j.type()) {
    case json::value_t::null:
        return QVariant();
    case json::value_t::boolean:
        return QVariant(j.get<bool>());
    case json::value_t::number_integer:
        return QVariant(static_cast<qlonglong>(j.get<std::int64_t>()));
    case json::value_t::number_unsigned: {
        const auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<qlonglong>::max()))
            return QVariant(static_cast<qlonglong>(u));
        return QVariant(static_cast<double>(u));
    }
    case json::value_t::number_float:
        return QVariant(j.get<double>());
    case json::value_t::string:
        return QVariant(QString::fromStdString(j.get<std::string>()));
    case json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(j.size()));
        for (const auto &item : j)
            list.append(toVariant(item));
        return list;
    }
    case json::value_t::object: {
        QVariantMap map;
        for (auto it = j.begin(); it != j.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    case json::value_t::binary:
    case json::value_t::discarded:
        break;
    }
    return QVariant();
}

json fromVariant(const QVariant &v)
{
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
        return static_cast<std::uint64_t>(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return nullptr;
        return d;
    }
    case QMetaType::QString:
        return v.toString().toStdString();
    case QMetaType::QByteArray:
        return v.toByteArray().toStdString();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    case QMetaType::QVariantMap: {
        json obj = json::object();
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            obj[it.key().toStdString()] = fromVariant(it.value());
        return obj;
    }
    case QMetaType::QVariantHash: {
        json obj = json::object();
        const QVariantHash hash = v.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            obj[it.key().toStdString()] = fromVariant(it.value());
        return obj;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        json arr = json::array();
        for (const QVariant &item : v.toList())
            arr.push_back(fromVariant(item));
        return arr;
    }
    default:
        break;
    }
    if (v.canConvert<QVariantList>() && v.typeId() != QMetaType::QString)
        return fromVariant(QVariant(v.toList()));
    return v.toString().toStdString();
}

} // namespace

namespace JsonCodec {

QVariant decode(const QByteArray &text)
{
    try {
        return toVariant(json::parse(text.constBegin(), text.constEnd()));
    } catch (const json::exception &e) {
        throw std::invalid_argument(std::string("Malformed JSON: ") + e.what());
    }
}

QVariantMap decodeObject(const QByteArray &text)
{
    const QVariant v = decode(text);
    if (v.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("JSON text is not an object");
    return v.toMap();
}

QVariant tryDecode(const QByteArray &text, bool *ok)
{
    try {
        QVariant v = decode(text);
        if (ok)
            *ok = true;
        return v;
    } catch (const std::invalid_argument &) {
        if (ok)
            *ok = false;
        return QVariant();
    }
}

QByteArray encode(const QVariant &value, bool pretty)
{
    const json j = fromVariant(value);
    return QByteArray::fromStdString(pretty ? j.dump(2) : j.dump());
}

} // namespace JsonCodec
