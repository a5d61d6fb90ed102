// The phone-number rule of the ledger: Afghan mobile numbers, typed in any digit set.
#pragma once

#include <QString>

class PhoneUtils
{
public:
    // Persian and Arabic-Indic digits to ASCII.
    static QString convertToEnglishDigits(const QString &text);
    // Ten digits beginning "07" or eleven beginning "09", after digit conversion and trimming.
    static bool isValidPhone(const QString &text);
};
