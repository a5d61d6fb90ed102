// The answer of one accountant sign-in step: signed in, a second factor needed (with the
// challenge the verification screen completes), or a failure with its text and code.
#pragma once

#include <QString>

#include <optional>

struct LoginResult
{
    bool success = false;
    // A two-factor code must be entered before the sign-in completes.
    bool requires2FA = false;
    std::optional<QString> userId;
    std::optional<QString> userType;
    std::optional<QString> twoFaToken;
    std::optional<QString> message;
    // Machine code of a failure, when the service sent one as text.
    std::optional<QString> code;

    static LoginResult makeSuccess(const QString &userType);
    static LoginResult makeFailure(const QString &message,
                                   std::optional<QString> code = std::nullopt);
    // A missing message becomes the default prompt for the code.
    static LoginResult makeRequires2FA(std::optional<QString> message, QString twoFaToken,
                                       QString userId, QString userType);

    bool operator==(const LoginResult &) const = default;
};
