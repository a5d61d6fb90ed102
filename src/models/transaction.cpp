/*
 * Reads a stored transaction from a map, writes it back as ordered JSON, and makes the texts and
 * colour shown for it. fromJson replaces many unreadable fields with defaults, but reads the two
 * dates and the currencies through the require readers without a fallback of its own. receiverType
 * is settled first on reading, and on writing it decides which receiver fields carry a value. The
 * formatted amounts share one rounding and grouping helper.
 */
#include "models/transaction.h"

#include "models/record_fields.h"
#include "utils/display_dates.h"
#include "utils/iso_date_time.h"
#include "utils/persian_number_utils.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

using ValueReaders::isNull;
using ValueReaders::textForm;
using ValueReaders::textOrNothing;

namespace {

// The match is exact in kind and case: "confirmed" does not match "Confirmed", which decides the
// fallbacks in fromJson.
bool isText(const QVariant &v, const char *text)
{
    return v.typeId() == QMetaType::QString && v.toString() == QLatin1String(text);
}

// Rounded to a whole number with "," every three digits, as the en_US "#,###" pattern.
QString groupedWhole(double value)
{
    // NaN and the infinities have no digits to group, so they are answered before rounding.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const double rounded = std::round(value);
    const QString grouped = PersianNumberUtils::formatNumber(rounded);
    // The sign is judged after rounding, so -0.4, which rounds to zero, gets no minus.
    return (rounded < 0 ? QStringLiteral("-") : QString()) + grouped;
}

QString formattedAmount(double amount, Currency currency)
{
    return groupedWhole(amount) + QLatin1Char(' ') + currencyPersianName(currency);
}

} // namespace

// Drops a leading "receiver" label in one of three languages: "Receiver: Ali" gives "Ali". Nothing
// stays nothing, while a blank text gives an empty one, so the two remain distinct.
std::optional<QString> stripReceiverLabel(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return QString();
    // The colon, plain or full-width, is required, so a name like "Receiver Ali" stays whole. The
    // anchor limits the removal to one label at the start; a label further on is kept.
    static const QRegularExpression label(
        QStringLiteral("^(?:گیرنده|Receiver|ترلاسه\\s+کوونکی)\\s*[:：]\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString stripped = trimmed;
    stripped.remove(label);
    return stripped.trimmed();
}

Transaction Transaction::fromJson(const QVariantMap &json)
{
    Transaction t;
    const QVariant receiverTypeValue = json.value(QStringLiteral("receiver_type"));
    // A stored "Other" or "Unspecified" wins even when a receiver_id is present. Any other value,
    // "Client" included, is decided by the id: without one the receiver is Unspecified.
    if (isText(receiverTypeValue, "Other"))
        t.receiverType = ReceiverType::Other;
    else if (isText(receiverTypeValue, "Unspecified"))
        t.receiverType = ReceiverType::Unspecified;
    else
        t.receiverType = isNull(json.value(QStringLiteral("receiver_id")))
                             ? ReceiverType::Unspecified
                             : ReceiverType::Client;

    t.id = textForm(json.value(QStringLiteral("id")));
    t.dateTime = RecordFields::requireDateTime(json, QStringLiteral("date_time"));
    // Any type but the exact "Deposit" reads as a withdrawal, a missing one included.
    t.type = isText(json.value(QStringLiteral("type")), "Deposit") ? TransactionType::Deposit
                                                                   : TransactionType::Withdrawal;
    t.senderId = textForm(json.value(QStringLiteral("sender_id")));
    t.receiverId = textOrNothing(json.value(QStringLiteral("receiver_id")));
    t.senderName =
        textOrNothing(json.value(QStringLiteral("sender_name"))).value_or(QStringLiteral("نامشخص"));
    t.senderFatherName = textOrNothing(json.value(QStringLiteral("sender_father_name")));
    t.receiverName = stripReceiverLabel(textOrNothing(json.value(QStringLiteral("receiver_name"))));
    t.receiverFatherName = textOrNothing(json.value(QStringLiteral("receiver_father_name")));
    t.phoneNumber = textOrNothing(json.value(QStringLiteral("phoneNumber")));
    t.commissionAmount =
        ValueReaders::parseDouble(json.value(QStringLiteral("commission_amount"))).value_or(0);
    t.receiverPhoneNumber = textOrNothing(json.value(QStringLiteral("receiver_phone_number")));
    t.customReceiverName =
        stripReceiverLabel(textOrNothing(json.value(QStringLiteral("custom_receiver_name"))));
    // An unreadable sender amount becomes 0, but receiver_amount below stays empty, so "nothing
    // recorded" can be told from a received 0.
    t.senderAmount =
        ValueReaders::parseDouble(json.value(QStringLiteral("sender_amount"))).value_or(0);
    t.senderCurrency =
        currencyByName(RecordFields::requireText(json, QStringLiteral("sender_currency")));
    t.receiverAmount = ValueReaders::parseDouble(json.value(QStringLiteral("receiver_amount")));
    // Only an absent or null currency is skipped; one that is present is read as strictly as the
    // sender's.
    if (!isNull(json.value(QStringLiteral("receiver_currency"))))
        t.receiverCurrency =
            currencyByName(RecordFields::requireText(json, QStringLiteral("receiver_currency")));
    // Anything but the exact "Confirmed" reads as pending, so a damaged status can't make a
    // transaction count in balances.
    t.status = isText(json.value(QStringLiteral("status")), "Confirmed") ? Status::Confirmed
                                                                         : Status::Pending;
    t.note = textOrNothing(json.value(QStringLiteral("note")));
    t.createdAt = RecordFields::requireDateTime(json, QStringLiteral("created_at"));
    // A route name that matches no MoneyRoute falls back to Legacy instead of failing the whole
    // record.
    t.moneyRoute = fromWireName<MoneyRoute>(textForm(json.value(QStringLiteral("money_route"))))
                       .value_or(MoneyRoute::Legacy);
    t.transferGroupId = textOrNothing(json.value(QStringLiteral("transfer_group_id")));
    t.transferLeg = textOrNothing(json.value(QStringLiteral("transfer_leg")));
    return t;
}

// Sets the order in which toJson writes its fields. The id, created_at and phoneNumber are read by
// fromJson but are not among these keys, nor does toJson put them in its map.
const QStringList &Transaction::jsonKeys()
{
    static const QStringList keys = {QStringLiteral("date_time"),
                                     QStringLiteral("type"),
                                     QStringLiteral("sender_id"),
                                     QStringLiteral("sender_name"),
                                     QStringLiteral("sender_father_name"),
                                     QStringLiteral("receiver_id"),
                                     QStringLiteral("receiver_name"),
                                     QStringLiteral("receiver_father_name"),
                                     QStringLiteral("receiver_type"),
                                     QStringLiteral("custom_receiver_name"),
                                     QStringLiteral("sender_amount"),
                                     QStringLiteral("sender_currency"),
                                     QStringLiteral("receiver_amount"),
                                     QStringLiteral("receiver_currency"),
                                     QStringLiteral("commission_amount"),
                                     QStringLiteral("receiver_phone_number"),
                                     QStringLiteral("status"),
                                     QStringLiteral("note"),
                                     QStringLiteral("money_route"),
                                     QStringLiteral("transfer_group_id"),
                                     QStringLiteral("transfer_leg")};
    return keys;
}

JsonCodec::OrderedObject Transaction::toJson() const
{
    using RecordFields::optionalValue;
    // The type, not the presence of a value, decides what is written: a client keeps its id, an
    // Other receiver its custom name, and both keep amount and currency. For Unspecified these
    // four are written as null.
    const bool client = receiverType == ReceiverType::Client;
    const bool hasReceiver = client || receiverType == ReceiverType::Other;
    QVariantMap m;
    m.insert(QStringLiteral("date_time"), RecordFields::isoText(dateTime));
    m.insert(QStringLiteral("type"), wireName(type));
    m.insert(QStringLiteral("sender_id"), senderId);
    m.insert(QStringLiteral("sender_name"), senderName);
    m.insert(QStringLiteral("sender_father_name"), optionalValue(senderFatherName));
    // An id left over from an earlier choice is not written for an Other receiver. A Client
    // without an id writes null here and so reads back as Unspecified.
    m.insert(QStringLiteral("receiver_id"), client ? optionalValue(receiverId) : QVariant());
    m.insert(QStringLiteral("receiver_name"), optionalValue(receiverName));
    m.insert(QStringLiteral("receiver_father_name"), optionalValue(receiverFatherName));
    m.insert(QStringLiteral("receiver_type"), wireName(receiverType));
    m.insert(QStringLiteral("custom_receiver_name"),
             receiverType == ReceiverType::Other ? optionalValue(customReceiverName) : QVariant());
    m.insert(QStringLiteral("sender_amount"), senderAmount);
    m.insert(QStringLiteral("sender_currency"), wireName(senderCurrency));
    m.insert(QStringLiteral("receiver_amount"),
             hasReceiver ? optionalValue(receiverAmount) : QVariant());
    // With a receiver but no currency set, Rial is written, so the currency reads back filled even
    // though it was empty before.
    m.insert(QStringLiteral("receiver_currency"),
             hasReceiver ? QVariant(wireName(receiverCurrency.value_or(Currency::Rial)))
                         : QVariant());
    m.insert(QStringLiteral("commission_amount"), commissionAmount);
    m.insert(QStringLiteral("receiver_phone_number"), optionalValue(receiverPhoneNumber));
    m.insert(QStringLiteral("status"), wireName(status));
    m.insert(QStringLiteral("note"), optionalValue(note));
    m.insert(QStringLiteral("money_route"), wireName(moneyRoute));
    m.insert(QStringLiteral("transfer_group_id"), optionalValue(transferGroupId));
    m.insert(QStringLiteral("transfer_leg"), optionalValue(transferLeg));
    return JsonCodec::ordered(m, jsonKeys());
}

QString Transaction::formattedDate() const
{
    // The solar day with its Dari month name, in every language.
    return DisplayDates::named(DisplayDates::kabulDate(dateTime), TextLanguage::Dari);
}

// A sender amount always exists, so one that could not be read shows as 0 with its currency, not
// as dashes.
QString Transaction::formattedSenderAmount() const
{
    return formattedAmount(senderAmount, senderCurrency);
}

QString Transaction::formattedReceiverAmount() const
{
    // Amount and currency can be missing separately: no amount gives "---" alone, while 1500
    // without a currency gives "1,500 ---".
    if (!receiverAmount)
        return QStringLiteral("---");
    return groupedWhole(*receiverAmount) + QLatin1Char(' ') +
           (receiverCurrency ? currencyPersianName(*receiverCurrency) : QStringLiteral("---"));
}

QColor Transaction::statusColor() const
{
    // Material green and orange, the colours the ledger uses for confirmed and pending.
    return status == Status::Confirmed ? QColor(0x4C, 0xAF, 0x50) : QColor(0xFF, 0x98, 0x00);
}
