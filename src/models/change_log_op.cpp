/*
 * Reads outbox rows into ChangeLogOp and builds the form in which they are pushed. fromJson checks
 * one column after another and throws at the first bad one, so a caller gets either a complete
 * operation or an exception. In the other direction toWireJson gathers the values, and toJson
 * arranges them by wireKeys, because a QVariantMap keeps its keys sorted and cannot carry the wire
 * order itself.
 */
#include "models/change_log_op.h"

#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/value_readers.h"

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw std::invalid_argument(what.toStdString());
}

bool isText(const QVariant &v)
{
    // Tests the stored type, not whether a conversion would work: a number has a text form too,
    // but is not accepted as a text.
    return v.typeId() == QMetaType::QString;
}

QString requireText(const QVariantMap &row, const char *key)
{
    // A missing column yields an invalid QVariant and so fails like a mistyped one; an empty text
    // passes.
    const QVariant v = row.value(QLatin1String(key));
    if (!isText(v))
        fail(QStringLiteral("change_log.%1 must be a text").arg(QLatin1String(key)));
    return v.toString();
}

} // namespace

using ValueReaders::isInteger;
using ValueReaders::isNull;

ChangeLogOp ChangeLogOp::fromJson(const QVariantMap &row)
{
    ChangeLogOp op;
    op.opId = requireText(row, "op_id");
    op.wsId = requireText(row, "ws_id");
    op.deviceId = requireText(row, "device_id");
    op.entity = requireText(row, "entity");
    op.entityId = requireText(row, "entity_id");
    op.changeType = requireText(row, "change_type");
    // The column holds JSON as text, so a map that is already decoded is refused here, although
    // decodePayload itself would take one.
    op.payload = decodePayload(QVariant(requireText(row, "payload")));

    // Null counts as revision 0, but any other non-integer fails instead of falling back.
    // client_rev below has no such default.
    const QVariant baseRev = row.value(QStringLiteral("base_rev"));
    if (isNull(baseRev))
        op.baseRev = 0;
    else if (isInteger(baseRev))
        op.baseRev = baseRev.toLongLong();
    else
        fail(QStringLiteral("change_log.base_rev must be an integer"));

    const QVariant clientRev = row.value(QStringLiteral("client_rev"));
    if (!isInteger(clientRev))
        fail(QStringLiteral("change_log.client_rev must be an integer"));
    op.clientRev = clientRev.toLongLong();

    // Parsed untrimmed, unlike the payload's dates in toWireJson, and a text that does not parse
    // is an error here.
    const auto created = IsoDateTime::parse(requireText(row, "created_at"));
    if (!created)
        fail(QStringLiteral("change_log.created_at is not an ISO-8601 date-time"));
    op.createdAt = *created;

    // Bookkeeping columns are checked for shape but not kept.
    if (!isText(row.value(QStringLiteral("sync_state"))))
        fail(QStringLiteral("change_log.sync_state must be a text"));
    const QVariant acked = row.value(QStringLiteral("acked_server_rev"));
    if (!isNull(acked) && !isInteger(acked))
        fail(QStringLiteral("change_log.acked_server_rev must be an integer or null"));
    const QVariant error = row.value(QStringLiteral("error"));
    if (!isNull(error) && !isText(error))
        fail(QStringLiteral("change_log.error must be a text or null"));
    return op;
}

QVariantMap ChangeLogOp::decodePayload(const QVariant &payload)
{
    if (payload.typeId() == QMetaType::QVariantMap)
        return payload.toMap();
    if (!isText(payload))
        fail(QStringLiteral("change_log.payload must be a JSON object"));
    bool ok = false;
    // Decoding can succeed and still not give an object: the texts 5 and [1] are valid JSON but
    // fail the type check.
    const QVariant decoded = JsonCodec::tryDecode(payload.toString().toUtf8(), &ok);
    if (!ok || decoded.typeId() != QMetaType::QVariantMap)
        fail(QStringLiteral("change_log.payload must be a JSON object"));
    return decoded.toMap();
}

const QStringList &ChangeLogOp::wireKeys()
{
    // These names have to match the keys toWireJson inserts, so a key added there belongs here
    // too.
    static const QStringList keys{
        QStringLiteral("op_id"),   QStringLiteral("ws_id"),     QStringLiteral("device_id"),
        QStringLiteral("entity"),  QStringLiteral("entity_id"), QStringLiteral("change_type"),
        QStringLiteral("payload"), QStringLiteral("base_rev"),  QStringLiteral("client_rev"),
        QStringLiteral("created_at")};
    return keys;
}

JsonCodec::OrderedObject ChangeLogOp::toJson() const
{
    return JsonCodec::ordered(toWireJson(), wireKeys());
}

QVariantMap ChangeLogOp::toWireJson() const
{
    static const QStringList dateKeys{QStringLiteral("date_time"),  QStringLiteral("created_at"),
                                      QStringLiteral("updated_at"), QStringLiteral("deleted_at"),
                                      QStringLiteral("voided_at"),  QStringLiteral("read_at")};
    // The stamps are rewritten in a copy, so the operation keeps its payload as it was read.
    QVariantMap wirePayload = payload;
    for (const QString &key : dateKeys) {
        auto it = wirePayload.find(key);
        if (it == wirePayload.end() || !isText(*it))
            continue;
        // Trimming serves the parse only: a text that is no date-time goes out unchanged, spaces
        // included. Only top-level keys are looked up, so dates inside nested objects also stay as
        // they are.
        if (const auto parsed = IsoDateTime::parse(it->toString().trimmed()))
            *it = IsoDateTime::toUtcStamp(*parsed);
    }
    return QVariantMap{
        {QStringLiteral("op_id"), opId},
        {QStringLiteral("ws_id"), wsId},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("entity"), entity},
        {QStringLiteral("entity_id"), entityId},
        {QStringLiteral("change_type"), changeType},
        {QStringLiteral("payload"), wirePayload},
        {QStringLiteral("base_rev"), baseRev},
        {QStringLiteral("client_rev"), clientRev},
        {QStringLiteral("created_at"), IsoDateTime::toUtcStamp(createdAt)},
    };
}
