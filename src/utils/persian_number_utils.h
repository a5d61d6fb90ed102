// Digits between the sets users type and read: ASCII, Persian (U+06F0..U+06F9) and
// Arabic-Indic (U+0660..U+0669), and amounts with thousands separators in Persian digits.
#pragma once

#include <QString>

class PersianNumberUtils
{
public:
    // Drops ",", turns Persian digits into ASCII, keeps only ASCII digits, groups them in
    // threes with "," from the right and writes them in Persian digits. No digits: "".
    static QString formatNumberWithCommas(const QString &text);

    // Rounded to a whole number (halves away from zero), then formatNumberWithCommas.
    // The sign is dropped; callers showing signed amounts add their own.
    static QString formatNumber(double value);

    // Every ASCII digit replaced by the Persian digit of the same value.
    static QString toPersianDigits(const QString &text);

    // Persian digits to ASCII only; Arabic-Indic digits stay as they are.
    static QString convertToEnglishDigits(const QString &text);

    // Persian and Arabic-Indic digits to ASCII.
    static QString convertAllToEnglishDigits(const QString &text);

    static bool isPersianDigit(QChar c) { return c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9; }
    static bool isArabicIndicDigit(QChar c)
    {
        return c.unicode() >= 0x0660 && c.unicode() <= 0x0669;
    }
    static bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
};
