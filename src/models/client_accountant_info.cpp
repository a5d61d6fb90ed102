/*
 * Copies four display texts out of the service's answer, so that a missing field leaves its place
 * empty and never fails the parse.
 */
#include "models/client_accountant_info.h"

#include "utils/value_readers.h"

namespace {

QString text(const QVariantMap &json, const char *key)
{
    const QVariant value = json.value(QLatin1String(key));
    // The null check comes first, so that only real values are converted to text.
    return ValueReaders::isNull(value) ? QString() : value.toString();
}

} // namespace

ClientAccountantInfo ClientAccountantInfo::fromJson(const QVariantMap &json)
{
    ClientAccountantInfo info;
    info.fullName = text(json, "full_name");
    info.shopName = text(json, "shop_name");
    info.phoneNumber = text(json, "phone_number");
    info.address = text(json, "address");
    return info;
}
