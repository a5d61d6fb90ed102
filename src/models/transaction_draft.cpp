/*
 * Flattens a TransactionDraft into a map whose full set of keys is present whichever optionals are
 * empty, with enums as their wire names.
 */
#include "models/transaction_draft.h"

#include "models/enum_names.h"

namespace {

// An empty optional becomes an invalid QVariant, while a present but empty string stays a string,
// so the two remain distinguishable.
template <typename T> QVariant orNull(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

QVariantMap TransactionDraft::toStoreForm() const
{
    // The stamp ends in "Z": 10:30 local time at +04:30 is written as 06:00:00.000Z, and an
    // invalid dateTime as an empty text. Received amount and currency are converted separately, so
    // their pairing relies on whoever fills the draft.
    return {
        {QStringLiteral("date_time"), dateTime.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("type"), wireName(type)},
        {QStringLiteral("sender_id"), senderId},
        {QStringLiteral("sender_name"), senderName},
        {QStringLiteral("receiver_id"), orNull(receiverId)},
        {QStringLiteral("receiver_name"), orNull(receiverName)},
        {QStringLiteral("receiver_type"), wireName(receiverType)},
        {QStringLiteral("custom_receiver_name"), orNull(customReceiverName)},
        {QStringLiteral("sender_amount"), senderAmount},
        {QStringLiteral("sender_currency"), wireName(senderCurrency)},
        {QStringLiteral("receiver_amount"), orNull(receiverAmount)},
        {QStringLiteral("receiver_currency"),
         receiverCurrency ? QVariant(wireName(*receiverCurrency)) : QVariant()},
        {QStringLiteral("commission_amount"), commissionAmount},
        {QStringLiteral("receiver_phone_number"), orNull(receiverPhoneNumber)},
        {QStringLiteral("status"), wireName(status)},
        {QStringLiteral("note"), orNull(note)},
        {QStringLiteral("locale_name"), localeName},
        {QStringLiteral("money_route"), wireName(moneyRoute)},
    };
}
