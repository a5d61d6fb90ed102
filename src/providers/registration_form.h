// A new accountant's application: the form's values, its field checks, the fixed province
// list and the request the service receives. The screen only mirrors it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class AppLocalizations;

struct RegistrationForm
{
    enum class Field {
        fullName,
        fatherName,
        nationalId,
        shopName,
        address,
        phone,
        password,
        repeatPassword
    };
    // What stops a submit, in the order it is checked.
    enum class Block { none, fieldChecks, passwordMismatch, provinceMissing };

    QString fullName;
    QString fatherName;
    QString nationalId;
    QString shopName;
    QString address;
    QString phoneNumber;
    QString password;
    QString repeatedPassword;
    std::optional<QString> province; // its Dari name

    // The 34 provinces by their Dari names, in menu order.
    static const QStringList &provinces();
    // The keys of the request, in the order they are sent.
    static const QStringList &requestKeys();
    static constexpr int kMinimumPasswordLength = 6;

    QString value(Field field) const;
    // The message of the check that rejects the field, empty when it passes. Only a field
    // with no characters at all counts as empty (blanks pass).
    QString fieldError(Field field, const AppLocalizations &l10n) const;
    Block check(const AppLocalizations &l10n) const;
    // The eight texts as typed (no trimming), the province by its Dari name; the repetition
    // of the password is not sent.
    QVariantMap toRequest() const;
};
