/*
 * Matches a phone number against one pattern once its digits are ASCII.
 */
#include "utils/phone_utils.h"

#include "utils/persian_number_utils.h"

#include <QRegularExpression>

QString PhoneUtils::convertToEnglishDigits(const QString &text)
{
    return PersianNumberUtils::convertAllToEnglishDigits(text);
}

bool PhoneUtils::isValidPhone(const QString &text)
{
    // The anchors demand the whole text, so inner spaces, dashes or a "+" prefix fail.
    static const QRegularExpression pattern(QStringLiteral("\\A(?:(?:07[0-9]{8}|09[0-9]{9}))\\z"));
    return pattern.match(convertToEnglishDigits(text).trimmed()).hasMatch();
}
