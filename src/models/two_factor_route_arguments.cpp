/*
 * Converts the arguments of the two routes between their structs and the QVariantMap that carries
 * them. Each from and its toMap spell the same keys, so a key renamed on one side must be renamed
 * on the other.
 */
#include "models/two_factor_route_arguments.h"

namespace {

QString text(const QVariantMap &arguments, const QString &key, const QString &fallback = {})
{
    const QVariant value = arguments.value(key);
    // An empty text is not null and is kept: an empty userType does not become "accountant".
    return value.isNull() ? fallback : value.toString();
}

} // namespace

TwoFactorVerificationArguments TwoFactorVerificationArguments::from(const QVariantMap &arguments)
{
    return {text(arguments, QStringLiteral("userId")),
            text(arguments, QStringLiteral("twoFAToken"))};
}

QVariantMap TwoFactorVerificationArguments::toMap() const
{
    return {{QStringLiteral("userId"), userId}, {QStringLiteral("twoFAToken"), twoFAToken}};
}

TwoFactorSetupArguments TwoFactorSetupArguments::from(const QVariantMap &arguments)
{
    // All three members are initialized here, so the struct's own default for userType does not
    // apply and the fallback has to repeat it.
    return {text(arguments, QStringLiteral("userId")),
            text(arguments, QStringLiteral("userType"), QStringLiteral("accountant")),
            text(arguments, QStringLiteral("userEmail"))};
}

QVariantMap TwoFactorSetupArguments::toMap() const
{
    return {{QStringLiteral("userId"), userId},
            {QStringLiteral("userType"), userType},
            {QStringLiteral("userEmail"), userEmail}};
}
