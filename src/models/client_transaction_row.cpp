/*
 * Carries one transaction between the store's key-value row and a typed struct, in both
 * directions. fromStoreRow reads texts through textOf and amounts through readAmount; toStoreRow
 * writes them back through the two valueOf overloads. Both directions keep none apart from a
 * value, except for the date, which falls back to an empty text. The two key lists must stay in
 * step, since a key named in only one of them is lost on the round trip.
 */
#include "models/client_transaction_row.h"

#include "models/ledger_amount.h"
#include "utils/value_readers.h"

#include <cmath>

namespace {

using ValueReaders::isNull;

// Whatever is not null goes through toString, so an id stored as the number 17 becomes the text
// "17".
std::optional<QString> textOf(const QVariantMap &row, const QString &key)
{
    const QVariant value = row.value(key);
    if (isNull(value))
        return std::nullopt;
    return value.toString();
}

// None becomes an invalid QVariant rather than an empty text, so a reader of the map can still
// tell the two apart.
QVariant valueOf(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariant valueOf(const std::optional<double> &number)
{
    return number ? QVariant(*number) : QVariant();
}

} // namespace

std::optional<double> ClientTransactionRow::readAmount(const QVariant &value)
{
    return LedgerAmount::ofValue(value);
}

ClientTransactionRow ClientTransactionRow::fromStoreRow(const QVariantMap &row)
{
    ClientTransactionRow r;
    r.id = textOf(row, QStringLiteral("id"));
    // The one text with no none state: a row without a date goes back through toStoreRow as an
    // empty text, not as null.
    r.dateTime = textOf(row, QStringLiteral("date_time")).value_or(QString());
    r.createdAt = textOf(row, QStringLiteral("created_at"));
    r.type = textOf(row, QStringLiteral("type"));
    r.status = textOf(row, QStringLiteral("status"));
    r.senderId = textOf(row, QStringLiteral("sender_id"));
    r.receiverId = textOf(row, QStringLiteral("receiver_id"));
    r.senderName = textOf(row, QStringLiteral("sender_name"));
    r.senderFatherName = textOf(row, QStringLiteral("sender_father_name"));
    r.receiverName = textOf(row, QStringLiteral("receiver_name"));
    r.receiverFatherName = textOf(row, QStringLiteral("receiver_father_name"));
    r.receiverType = textOf(row, QStringLiteral("receiver_type"));
    r.customReceiverName = textOf(row, QStringLiteral("custom_receiver_name"));
    r.receiverPhoneNumber = textOf(row, QStringLiteral("receiver_phone_number"));
    r.note = textOf(row, QStringLiteral("note"));
    // An amount that cannot be read stays none instead of 0, so callers must check before they add
    // it up.
    r.senderAmount = readAmount(row.value(QStringLiteral("sender_amount")));
    r.receiverAmount = readAmount(row.value(QStringLiteral("receiver_amount")));
    r.commissionAmount = readAmount(row.value(QStringLiteral("commission_amount")));
    r.senderCurrency = textOf(row, QStringLiteral("sender_currency"));
    r.receiverCurrency = textOf(row, QStringLiteral("receiver_currency"));
    r.moneyRoute = textOf(row, QStringLiteral("money_route"));
    r.transferGroupId = textOf(row, QStringLiteral("transfer_group_id"));
    r.transferLeg = textOf(row, QStringLiteral("transfer_leg"));
    r.voidedAt = textOf(row, QStringLiteral("voided_at"));
    r.deletedAt = textOf(row, QStringLiteral("deleted_at"));
    return r;
}

// Gives the values as they were read, not as they were stored: an amount kept as the text "1,250"
// comes back as the number 1250, an unreadable one as null, and keys that fromStoreRow does not
// read are gone.
QVariantMap ClientTransactionRow::toStoreRow() const
{
    return {
        {QStringLiteral("id"), valueOf(id)},
        {QStringLiteral("date_time"), dateTime},
        {QStringLiteral("created_at"), valueOf(createdAt)},
        {QStringLiteral("type"), valueOf(type)},
        {QStringLiteral("status"), valueOf(status)},
        {QStringLiteral("sender_id"), valueOf(senderId)},
        {QStringLiteral("receiver_id"), valueOf(receiverId)},
        {QStringLiteral("sender_name"), valueOf(senderName)},
        {QStringLiteral("sender_father_name"), valueOf(senderFatherName)},
        {QStringLiteral("receiver_name"), valueOf(receiverName)},
        {QStringLiteral("receiver_father_name"), valueOf(receiverFatherName)},
        {QStringLiteral("receiver_type"), valueOf(receiverType)},
        {QStringLiteral("custom_receiver_name"), valueOf(customReceiverName)},
        {QStringLiteral("receiver_phone_number"), valueOf(receiverPhoneNumber)},
        {QStringLiteral("note"), valueOf(note)},
        {QStringLiteral("sender_amount"), valueOf(senderAmount)},
        {QStringLiteral("receiver_amount"), valueOf(receiverAmount)},
        {QStringLiteral("commission_amount"), valueOf(commissionAmount)},
        {QStringLiteral("sender_currency"), valueOf(senderCurrency)},
        {QStringLiteral("receiver_currency"), valueOf(receiverCurrency)},
        {QStringLiteral("money_route"), valueOf(moneyRoute)},
        {QStringLiteral("transfer_group_id"), valueOf(transferGroupId)},
        {QStringLiteral("transfer_leg"), valueOf(transferLeg)},
        {QStringLiteral("voided_at"), valueOf(voidedAt)},
        {QStringLiteral("deleted_at"), valueOf(deletedAt)},
    };
}
