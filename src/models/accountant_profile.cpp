/*
 * Converts the accountant's record between the service's map and typed fields. Reading puts up
 * with odd values, and for a few fields it also keeps whether they were sent at all. Writing uses
 * that knowledge to give null for what was not sent and an empty text for what was sent empty, so
 * those fields survive being written and read again.
 */
#include "models/accountant_profile.h"

#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

namespace {

QString text(const QVariantMap &json, const char *key)
{
    return ValueReaders::textOrNothing(json.value(QLatin1String(key))).value_or(QString());
}

// text() yields an empty string for absent, null and "" alike; this tells the last one apart.
// {"id": ""} gives true, {"id": null} gives false.
bool sentEmpty(const QVariantMap &json, const char *key)
{
    const std::optional<QString> t = ValueReaders::textOrNothing(json.value(QLatin1String(key)));
    return t && t->isEmpty();
}

std::optional<QDateTime> time(const QVariantMap &json, const char *key)
{
    const QVariant value = json.value(QLatin1String(key));
    if (ValueReaders::isNull(value))
        return std::nullopt;
    return IsoDateTime::parse(ValueReaders::textForm(value).trimmed());
}

QVariant timeText(const std::optional<QDateTime> &t)
{
    return t ? QVariant(t->toUTC().toString(Qt::ISODateWithMs)) : QVariant();
}

} // namespace

qlonglong AccountantProfile::receiptScaleOf(const QVariant &value)
{
    // Anchored at both ends, so the whole trimmed text must be digits with at most one sign.
    // "+1000000" still counts as 1000000, and a number too large for qlonglong fails the
    // conversion below and gives 1000.
    static const QRegularExpression digits(QStringLiteral("\\A(?:[+-]?[0-9]+)\\z"));
    const QString t = ValueReaders::textOrNothing(value).value_or(QString()).trimmed();
    if (!digits.match(t).hasMatch())
        return 1000;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok && n == 1000000 ? 1000000 : 1000;
}

std::optional<QString> AccountantProfile::accountId() const
{
    // An "id" sent as the empty text still counts as carried, so {"id": "", "accountant_id": "7"}
    // names no account instead of falling back to "7". The text is returned untrimmed.
    const std::optional<QString> named = carriesId() ? std::optional<QString>(id) : accountantId;
    if (!named || named->trimmed().isEmpty())
        return std::nullopt;
    return named;
}

AccountantProfile AccountantProfile::fromJson(const QVariantMap &json)
{
    AccountantProfile p;
    p.id = text(json, "id");
    p.emptyIdSent = sentEmpty(json, "id");
    p.emptyFullNameSent = sentEmpty(json, "full_name");
    p.emptyShopNameSent = sentEmpty(json, "shop_name");
    p.accountantId = ValueReaders::textOrNothing(json.value(QStringLiteral("accountant_id")));
    p.fullName = text(json, "full_name");
    p.fatherName = text(json, "father_name");
    p.nationalId = text(json, "national_id");
    p.shopName = text(json, "shop_name");
    p.address = text(json, "address");
    p.province = text(json, "province");
    p.phoneNumber = text(json, "phone_number");
    p.email = text(json, "email");
    p.status = text(json, "status");
    p.accessLevel = text(json, "access_level");
    p.createdAt = time(json, "created_at");
    p.lastLogin = time(json, "last_login");
    p.reportsLastLogin = json.contains(QStringLiteral("last_login"));
    // A value that is present but not a boolean, such as 1 or "true", is stored as false; only
    // absent or null leaves the switch unknown.
    const QVariant twoFactor = json.value(QStringLiteral("two_factor_enabled"));
    if (!ValueReaders::isNull(twoFactor))
        p.twoFactorEnabled = twoFactor.typeId() == QMetaType::Bool && twoFactor.toBool();
    const QVariant unit = json.value(QStringLiteral("toman_receipt_scale"));
    // Without this guard receiptScaleOf would turn an absent value into 1000, and an answer that
    // said nothing would look like a stated unit.
    if (!ValueReaders::isNull(unit))
        p.tomanReceiptScale = receiptScaleOf(unit);
    return p;
}

QVariantMap AccountantProfile::toJson() const
{
    // Null stands for "not sent" and an empty text for "sent empty", the difference from which
    // fromJson sets the emptyIdSent, emptyFullNameSent and emptyShopNameSent flags.
    const auto carried = [](bool carries, const QString &text) {
        return carries ? QVariant(text) : QVariant();
    };
    return {{QStringLiteral("id"), carried(carriesId(), id)},
            {QStringLiteral("accountant_id"), accountantId ? QVariant(*accountantId) : QVariant()},
            {QStringLiteral("full_name"), carried(carriesFullName(), fullName)},
            {QStringLiteral("father_name"), fatherName},
            {QStringLiteral("national_id"), nationalId},
            {QStringLiteral("shop_name"), carried(carriesShopName(), shopName)},
            {QStringLiteral("address"), address},
            {QStringLiteral("province"), province},
            {QStringLiteral("phone_number"), phoneNumber},
            {QStringLiteral("email"), email},
            {QStringLiteral("status"), status},
            {QStringLiteral("access_level"), accessLevel},
            {QStringLiteral("created_at"), timeText(createdAt)},
            {QStringLiteral("last_login"), timeText(lastLogin)},
            {QStringLiteral("two_factor_enabled"),
             twoFactorEnabled ? QVariant(*twoFactorEnabled) : QVariant()},
            {QStringLiteral("toman_receipt_scale"),
             tomanReceiptScale ? QVariant(*tomanReceiptScale) : QVariant()}};
}
