/*
 * Converts between Client and the flat key-value rows of its table. Each field goes through a
 * reader that sets how strict it is: the name and the created and updated times are required,
 * while others may be absent or have a default. toJson writes the values back under the same key
 * names and leaves their order to jsonKeys. A new field therefore needs a change in fromJson,
 * toJson and jsonKeys together.
 */
#include "models/client.h"

#include "models/record_fields.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

using namespace RecordFields;
using ValueReaders::isNull;
using ValueReaders::textForm;
using ValueReaders::textOrNothing;

Client Client::fromJson(const QVariantMap &json)
{
    Client c;
    // The id may come under either key: "client_id" wins, and "id" is used only when the former is
    // null. With client_id null and id 7 the client gets the text form of 7. toJson writes it
    // under "client_id" in both cases.
    const QVariant clientId = json.value(QStringLiteral("client_id"));
    c.id = textForm(isNull(clientId) ? json.value(QStringLiteral("id")) : clientId);
    c.fullName = requireText(json, QStringLiteral("full_name"));
    c.fatherName = textOrNull(json, QStringLiteral("father_name"));
    c.nationalId = textOrNull(json, QStringLiteral("national_id"));
    c.phoneNumber = textOrNull(json, QStringLiteral("phone_number"));
    c.username = textOrNothing(json.value(QStringLiteral("username")));
    // The flag may arrive as a real bool or as an integer. Only true and exactly 1 set it; an
    // integer 2, like a missing key, leaves it false instead of failing the row.
    const QVariant generated = json.value(QStringLiteral("username_generated"));
    c.usernameGenerated = (generated.typeId() == QMetaType::Bool && generated.toBool()) ||
                          (ValueReaders::isInteger(generated) && generated.toLongLong() == 1);
    c.address = textOrNull(json, QStringLiteral("address"));
    // The last argument is the fallback: 0 here, but 1 for lifecycle_rev below. Both match the
    // defaults of the struct's members, so a default-built Client and a row without these keys
    // agree.
    c.rev = integerOrNull(json, QStringLiteral("rev"), 0);
    c.createdAt = requireDateTime(json, QStringLiteral("created_at"));
    c.updatedAt = requireDateTime(json, QStringLiteral("updated_at"));
    c.deletedAt = dateTimeOrNull(json, QStringLiteral("deleted_at"));
    // The state is a plain QString, not an optional, so a row that gives none counts as "Active"
    // and toJson then writes that word out.
    c.lifecycleState = textOrNothing(json.value(QStringLiteral("lifecycle_state")))
                           .value_or(QStringLiteral("Active"));
    c.lifecycleRev = integerOrNull(json, QStringLiteral("lifecycle_rev"), 1);
    c.currentPeriodId = textOrNothing(json.value(QStringLiteral("current_period_id")));
    // The three lifecycle times go through lenientDateTime, whereas deleted_at above uses
    // dateTimeOrNull; keep the two apart when adding a time.
    c.closedAt = lenientDateTime(json, QStringLiteral("closed_at"));
    c.restoredAt = lenientDateTime(json, QStringLiteral("restored_at"));
    c.purgedAt = lenientDateTime(json, QStringLiteral("purged_at"));
    c.closureReason = textOrNothing(json.value(QStringLiteral("closure_reason")));
    return c;
}

const QStringList &Client::jsonKeys()
{
    // This list alone fixes the output order. Built once on first use, it lives until the program
    // ends, so callers may hold on to the reference.
    static const QStringList keys = {QStringLiteral("client_id"),
                                     QStringLiteral("full_name"),
                                     QStringLiteral("father_name"),
                                     QStringLiteral("national_id"),
                                     QStringLiteral("phone_number"),
                                     QStringLiteral("username"),
                                     QStringLiteral("username_generated"),
                                     QStringLiteral("address"),
                                     QStringLiteral("rev"),
                                     QStringLiteral("created_at"),
                                     QStringLiteral("updated_at"),
                                     QStringLiteral("deleted_at"),
                                     QStringLiteral("lifecycle_state"),
                                     QStringLiteral("lifecycle_rev"),
                                     QStringLiteral("current_period_id"),
                                     QStringLiteral("closed_at"),
                                     QStringLiteral("restored_at"),
                                     QStringLiteral("purged_at"),
                                     QStringLiteral("closure_reason")};
    return keys;
}

JsonCodec::OrderedObject Client::toJson() const
{
    // The map sorts its keys, which would put "address" first; the order of the inserts has no
    // effect on the result.
    QVariantMap m;
    m.insert(QStringLiteral("client_id"), id);
    m.insert(QStringLiteral("full_name"), fullName);
    m.insert(QStringLiteral("father_name"), optionalValue(fatherName));
    m.insert(QStringLiteral("national_id"), optionalValue(nationalId));
    m.insert(QStringLiteral("phone_number"), optionalValue(phoneNumber));
    m.insert(QStringLiteral("username"), optionalValue(username));
    m.insert(QStringLiteral("username_generated"), usernameGenerated);
    m.insert(QStringLiteral("address"), optionalValue(address));
    m.insert(QStringLiteral("rev"), rev);
    m.insert(QStringLiteral("created_at"), isoText(createdAt));
    m.insert(QStringLiteral("updated_at"), isoText(updatedAt));
    // Optional times go through optionalValue, as the optional texts do, so that an absent one is
    // still written as a key; the two required times above use isoText directly.
    m.insert(QStringLiteral("deleted_at"), optionalValue(deletedAt));
    m.insert(QStringLiteral("lifecycle_state"), lifecycleState);
    m.insert(QStringLiteral("lifecycle_rev"), lifecycleRev);
    m.insert(QStringLiteral("current_period_id"), optionalValue(currentPeriodId));
    m.insert(QStringLiteral("closed_at"), optionalValue(closedAt));
    m.insert(QStringLiteral("restored_at"), optionalValue(restoredAt));
    m.insert(QStringLiteral("purged_at"), optionalValue(purgedAt));
    m.insert(QStringLiteral("closure_reason"), optionalValue(closureReason));
    return JsonCodec::ordered(m, jsonKeys());
}
