// The arguments of the two two-factor routes, as a page that opens them builds them and as the
// route's builder reads them back.
#pragma once

#include <QString>
#include <QVariantMap>

// What the two two-factor routes read from their arguments; a missing map or key gives the
// default.
struct TwoFactorVerificationArguments
{
    QString userId;
    QString twoFAToken;
    static TwoFactorVerificationArguments from(const QVariantMap &arguments);
    QVariantMap toMap() const;
};

struct TwoFactorSetupArguments
{
    QString userId;
    QString userType = QStringLiteral("accountant");
    QString userEmail;
    static TwoFactorSetupArguments from(const QVariantMap &arguments);
    QVariantMap toMap() const;
};
