/*
 * Maps digits between sets by their distance from each set's zero, and builds grouped amounts on
 * top of that. formatNumber rounds a double to plain text, and formatNumberWithCommas reduces text
 * to its digits, groups them and writes them in Persian.
 */
#include "utils/persian_number_utils.h"

#include <cmath>

QString PersianNumberUtils::toPersianDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // '7' lies 7 above '0' and becomes U+06F7.
        if (isAsciiDigit(c))
            c = QChar(0x06F0 + (c.unicode() - '0'));
    }
    return out;
}

QString PersianNumberUtils::convertToEnglishDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (isPersianDigit(c))
            c = QChar('0' + (c.unicode() - 0x06F0));
    }
    return out;
}

QString PersianNumberUtils::convertAllToEnglishDigits(const QString &text)
{
    QString out = convertToEnglishDigits(text);
    for (QChar &c : out) {
        if (isArabicIndicDigit(c))
            c = QChar('0' + (c.unicode() - 0x0660));
    }
    return out;
}

QString PersianNumberUtils::formatNumberWithCommas(const QString &text)
{
    QString digits;
    const QString ascii = convertToEnglishDigits(text);
    digits.reserve(ascii.size());
    for (QChar c : ascii) {
        // A decimal point is dropped like any other sign, so "12.5" would read as 125;
        // formatNumber rounds first.
        if (isAsciiDigit(c))
            digits.append(c);
    }
    if (digits.isEmpty())
        return {};
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // n - i digits are still to be written: 1234567 gets commas at i = 1 and i = 4, giving
        // 1,234,567. The i > 0 test keeps 123456 from starting with a comma.
        if (i > 0 && (n - i) % 3 == 0)
            grouped.append(QLatin1Char(','));
        grouped.append(digits.at(i));
    }
    return toPersianDigits(grouped);
}

QString PersianNumberUtils::formatNumber(double value)
{
    if (!std::isfinite(value))
        return {};
    // std::round rounds halves away from zero; 'f' with no decimals keeps every digit.
    return formatNumberWithCommas(QString::number(std::round(value), 'f', 0));
}
