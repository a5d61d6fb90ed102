// Amounts spelled in words for receipts and the created-transaction dialog: Dari (Persian
// word list), Pashto and English, and the receipt unit of bank-toman amounts.
//
// Only five groups of three digits have words (up to the trillions). An amount from 10^15 up
// is written in figures instead (grouped by three; Persian digits in Dari and Pashto), so the
// words never state a different amount by dropping its highest digits.
#pragma once

#include <QString>
#include <QVariant>

namespace AmountInWords {

// The largest amount that has words.
constexpr qint64 kLargestSpelled = 999'999'999'999'999LL;

// 1 <= n <= 999.
QString threeDigitToPersianWords(int n);
QString threeDigitToPashtoWords(int n);
QString threeDigitToEnglishWords(int n);

// n >= 0. Zero gives "" in Dari, "صفر" in Pashto, "zero" in English.
QString integerToPersianWords(qint64 n);
QString integerToPashtoWords(qint64 n);
QString integerToEnglishWords(qint64 n);

// Dari words of |n|; "صفر" for 0. A bank-toman amount is spelled multiplied by 1000 unless
// the receipt unit is 1000000.
QString numberToPersianWords(qint64 n, bool isRial, qint64 scale);
// Words in the language of localeName: "fa..." Dari, "en..." English, anything else Pashto.
QString receiptImageAmountInWords(qint64 n, bool isRial, const QString &localeName, qint64 scale);
// The transaction list's Dari words: |amount| rounded half away from zero; a currency named
// exactly "تومان" or "تومان بانکی" is spelled multiplied by 1000, whatever the receipt unit.
QString transactionAmountInWords(const QString &currencyName, double amount);

// Rounds half away from zero to a whole number (callers turn amounts into n with it).
qint64 roundedWhole(double amount);

} // namespace AmountInWords
