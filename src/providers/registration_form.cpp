/*
 * Holds the rules between a typed registration and the request made from it. value() maps a Field
 * to its text, fieldError() judges that one text, and check() runs the field checks in order
 * before the two rules that lie outside them: matching passwords and a chosen province.
 * toRequest() does not validate, so check() has to return Block::none first for the map to be
 * complete.
 */
#include "providers/registration_form.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "utils/phone_utils.h"

const QStringList &RegistrationForm::provinces()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QStringList list = {
        QStringLiteral("کابل"),    QStringLiteral("قندهار"),  QStringLiteral("هرات"),
        QStringLiteral("بلخ"),     QStringLiteral("ننگرهار"), QStringLiteral("هلمند"),
        QStringLiteral("قندوز"),   QStringLiteral("بدخشان"),  QStringLiteral("غزنی"),
        QStringLiteral("فاریاب"),  QStringLiteral("پکتیا"),   QStringLiteral("فراه"),
        QStringLiteral("سمنگان"),  QStringLiteral("غور"),     QStringLiteral("دایکندی"),
        QStringLiteral("زابل"),    QStringLiteral("بغلان"),   QStringLiteral("کاپیسا"),
        QStringLiteral("تخار"),    QStringLiteral("پکتیکا"),  QStringLiteral("ارزگان"),
        QStringLiteral("نیمروز"),  QStringLiteral("بادغیس"),  QStringLiteral("پروان"),
        QStringLiteral("خوست"),    QStringLiteral("کنر"),     QStringLiteral("لوگر"),
        QStringLiteral("وردک"),    QStringLiteral("بامیان"),  QStringLiteral("جوزجان"),
        QStringLiteral("سرپل"),    QStringLiteral("لغمان"),   QStringLiteral("پنجشیر"),
        QStringLiteral("نورستان")};
    return list;
}

const QStringList &RegistrationForm::requestKeys()
{
    // These must name the same eight keys as toRequest(). That map sorts its entries by key, so
    // the order is kept only here.
    static const QStringList keys = {
        QStringLiteral("full_name"), QStringLiteral("father_name"),  QStringLiteral("national_id"),
        QStringLiteral("shop_name"), QStringLiteral("address"),      QStringLiteral("phone_number"),
        QStringLiteral("province"),  QStringLiteral("password")};
    return keys;
}

// The province has no Field: it is chosen rather than typed, and check() tests it by itself.
QString RegistrationForm::value(Field field) const
{
    switch (field) {
    case Field::fullName:
        return fullName;
    case Field::fatherName:
        return fatherName;
    case Field::nationalId:
        return nationalId;
    case Field::shopName:
        return shopName;
    case Field::address:
        return address;
    case Field::phone:
        return phoneNumber;
    case Field::password:
        return password;
    case Field::repeatPassword:
        return repeatedPassword;
    }
    // Reached only by a number cast to Field that matches no enumerator.
    return {};
}

QString RegistrationForm::fieldError(Field field, const AppLocalizations &l10n) const
{
    const CoreLocalizations core = l10n.core();
    const QString text = value(field);
    switch (field) {
    case Field::fullName:
        return text.isEmpty() ? l10n.fullNameRequired() : QString();
    case Field::fatherName:
        return text.isEmpty() ? l10n.fatherNameRequired() : QString();
    case Field::nationalId:
        return text.isEmpty() ? l10n.nationalIdRequired() : QString();
    case Field::shopName:
        return text.isEmpty() ? core.businessNameRequired() : QString();
    case Field::address:
        return text.isEmpty() ? core.addressRequired() : QString();
    case Field::phone:
        if (text.isEmpty())
            return l10n.phoneRequired();
        // An empty phone was answered above, so this message is for a number that is present but
        // malformed.
        return PhoneUtils::isValidPhone(text) ? QString() : l10n.phoneFormatError();
    case Field::password:
        if (text.isEmpty())
            return l10n.passwordRequired();
        // size() counts UTF-16 units: five letters are rejected and six pass.
        return text.size() < kMinimumPasswordLength ? l10n.passwordMinimumSix() : QString();
    case Field::repeatPassword:
        // Only emptiness is tested here; a repetition that differs from the password is found by
        // check().
        return text.isEmpty() ? core.repeatPasswordRequired() : QString();
    }
    return {};
}

RegistrationForm::Block RegistrationForm::check(const AppLocalizations &l10n) const
{
    // Walks the enumerators by number, so fullName must stay first and repeatPassword last; a
    // Field added after it would not be checked.
    for (int f = int(Field::fullName); f <= int(Field::repeatPassword); ++f) {
        if (!fieldError(Field(f), l10n).isEmpty())
            return Block::fieldChecks;
    }
    if (password != repeatedPassword)
        return Block::passwordMismatch;
    // An unset province and an empty one block alike.
    if (!province || province->isEmpty())
        return Block::provinceMissing;
    return Block::none;
}

QVariantMap RegistrationForm::toRequest() const
{
    return {{QStringLiteral("full_name"), fullName},
            {QStringLiteral("father_name"), fatherName},
            {QStringLiteral("national_id"), nationalId},
            {QStringLiteral("shop_name"), shopName},
            {QStringLiteral("address"), address},
            {QStringLiteral("phone_number"), phoneNumber},
            {QStringLiteral("province"), province.value_or(QString())},
            {QStringLiteral("password"), password}};
}
