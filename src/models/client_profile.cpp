/*
 * Reads the signed-in client's record from a decoded map, field by field.
 */
#include "models/client_profile.h"

#include "utils/value_readers.h"

namespace {

QString text(const QVariantMap &json, const char *key)
{
    const QVariant value = json.value(QLatin1String(key));
    return ValueReaders::isNull(value) ? QString() : value.toString();
}

} // namespace

ClientProfile ClientProfile::fromJson(const QVariantMap &json)
{
    ClientProfile p;
    p.id = PortalId::of(json.value(QStringLiteral("id")));
    // contains is needed because value gives a null variant for a missing key and for a stored
    // null alike.
    p.namesId = json.contains(QStringLiteral("id"));
    p.fullName = text(json, "full_name");
    p.fatherName = text(json, "father_name");
    p.phoneNumber = text(json, "phone_number");
    return p;
}
