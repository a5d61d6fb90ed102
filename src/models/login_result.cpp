/*
 * Builds the three sign-in outcomes from a default result, setting only the fields that belong to
 * each.
 */
#include "models/login_result.h"

LoginResult LoginResult::makeSuccess(const QString &userType)
{
    LoginResult r;
    r.success = true;
    r.userType = userType;
    r.message = QStringLiteral("ورود موفقیت آمیز");
    return r;
}

// The success and requires2FA flags keep their false defaults.
LoginResult LoginResult::makeFailure(const QString &message, std::optional<QString> code)
{
    LoginResult r;
    r.message = message;
    r.code = std::move(code);
    return r;
}

LoginResult LoginResult::makeRequires2FA(std::optional<QString> message, QString twoFaToken,
                                         QString userId, QString userType)
{
    LoginResult r;
    // True although a code is still due, so callers must check requires2FA before treating the
    // user as signed in.
    r.success = true;
    r.requires2FA = true;
    r.userId = std::move(userId);
    r.userType = std::move(userType);
    r.twoFaToken = std::move(twoFaToken);
    r.message = message.value_or(
        QStringLiteral("لطفا کد احراز هویت دو مرحله\u200Cای را وارد کنید"));
    return r;
}
