/*
 * Reads the portal's transaction maps into typed records. readList passes each entry through
 * fromJson, whose lambdas build on one another: field normalises the raw value, optionalText turns
 * null into none, and text turns none into an empty string. Amounts go through parseAmount
 * instead, which gives 0 for what it cannot read, so a bad amount does not stop the list.
 */
#include "models/client_portal_transaction.h"

#include "utils/value_readers.h"

#include <QRegularExpression>

#include <cmath>

namespace {

using ValueReaders::isNull;
using ValueReaders::isNumber;

// Absent, texts and numbers unchanged; anything else its text form.
QVariant normalised(const QVariant &value)
{
    if (isNull(value) || value.typeId() == QMetaType::QString || isNumber(value))
        return value;
    return value.toString();
}

} // namespace

double ClientPortalTransaction::parseAmount(const QVariant &value)
{
    if (isNull(value))
        return 0;
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() != QMetaType::QString)
        return 0;
    static const QRegularExpression decimal(
        QStringLiteral("\\A(?:\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*)\\z"));
    const QString t = value.toString();
    if (!decimal.match(t).hasMatch())
        return 0;
    const double parsed = t.trimmed().toDouble();
    // "1e999" passes the pattern but overflows to infinity, so it is turned into 0 here.
    return std::isfinite(parsed) ? parsed : 0;
}

ClientPortalTransaction ClientPortalTransaction::fromJson(const QVariantMap &json)
{
    const auto field = [&json](const char *key) {
        return normalised(json.value(QLatin1String(key)));
    };
    const auto optionalText = [&field](const char *key) -> std::optional<QString> {
        const QVariant value = field(key);
        return isNull(value) ? std::nullopt : std::optional<QString>(value.toString());
    };
    const auto text = [&optionalText](const char *key) {
        return optionalText(key).value_or(QString());
    };
    ClientPortalTransaction t;
    t.id = optionalText("id");
    t.status = optionalText("status");
    t.type = optionalText("type");
    t.senderId = PortalId::of(field("sender_id"));
    t.receiverId = PortalId::of(field("receiver_id"));
    t.senderAmount = parseAmount(field("sender_amount"));
    // A null amount stays none, while one that is sent but unreadable, such as "abc", becomes 0.
    const QVariant receiverAmount = field("receiver_amount");
    if (!isNull(receiverAmount))
        t.receiverAmount = parseAmount(receiverAmount);
    t.commissionAmount = parseAmount(field("commission_amount"));
    t.senderCurrency = optionalText("sender_currency");
    t.receiverCurrency = optionalText("receiver_currency");
    t.dateTime = text("date_time");
    t.senderName = optionalText("sender_name");
    t.receiverName = optionalText("receiver_name");
    t.customReceiverName = text("custom_receiver_name");
    t.note = text("note");
    t.receiverPhoneNumber = optionalText("receiver_phone_number");
    return t;
}

QList<ClientPortalTransaction> ClientPortalTransaction::readList(const QVariantList &list)
{
    QList<ClientPortalTransaction> records;
    records.reserve(list.size());
    for (const QVariant &item : list)
        records.append(fromJson(item.toMap()));
    return records;
}
