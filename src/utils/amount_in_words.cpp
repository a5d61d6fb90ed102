/*
 * Spells whole amounts by cutting them into groups of three digits, wording each group from a
 * language table and joining the groups highest first. The receipt and transaction functions first
 * reduce the amount to its magnitude, multiply it by 1000 where the currency asks for it, then
 * choose the language. Magnitudes beyond five groups leave this path and come out as figures. Zero
 * is settled before grouping, because a zero group yields no words.
 */
#include "utils/amount_in_words.h"

#include "utils/persian_number_utils.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// The arrays are indexed by digit, so empty entries are placeholders that keep index and digit
// equal. The tens need no word for 1, because 10 to 19 come from teens.
struct WordTables
{
    const char *units[10];
    const char *teens[10];
    const char *tens[10];
    const char *hundreds[10]; // empty for English: the units word and " hundred"
    const char *scales[5];
    const char *joiner;
    const char *zero;
};

const WordTables kDari = {
    {"", "یک", "دو", "سه", "چهار", "پنج", "شش", "هفت", "هشت", "نه"},
    {"ده", "یازده", "دوازده", "سیزده", "چهارده", "پانزده", "شانزده", "هفده", "هجده", "نوزده"},
    {"", "", "بیست", "سی", "چهل", "پنجاه", "شصت", "هفتاد", "هشتاد", "نود"},
    {"", "صد", "دویست", "سیصد", "چهارصد", "پانصد", "ششصد", "هفتصد", "هشتصد", "نهصد"},
    {"", "هزار", "میلیون", "میلیارد", "تریلیون"},
    " و ",
    "صفر"};

const WordTables kPashto = {
    {"", "یو", "دوه", "درې", "څلور", "پنځه", "شپږ", "اووه", "اته", "نه"},
    {"لس", "یوولس", "دولس", "دیارلس", "څوارلس", "پنځلس", "شپاړس", "اوولس", "اتلس", "نولس"},
    {"", "", "شل", "دېرش", "څلوېښت", "پنځوس", "شپېته", "اویا", "اتیا", "نوي"},
    {"", "سل", "دوه سوه", "درې سوه", "څلور سوه", "پنځه سوه", "شپږ سوه", "اووه سوه", "اته سوه",
     "نهه سوه"},
    {"", "زره", "میلیون", "میلیارد", "تریلیون"},
    " او ",
    "صفر"};

const WordTables kEnglish = {
    {"", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"},
    {"ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
     "eighteen", "nineteen"},
    {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"},
    {"", "", "", "", "", "", "", "", "", ""},
    {"", "thousand", "million", "billion", "trillion"},
    " ",
    "zero"};

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

QString hundredsWord(const WordTables &t, int h)
{
    // The table is recognised by its address, so pass kEnglish itself: a copy would fall through
    // to the empty hundreds.
    if (&t == &kEnglish)
        return u(t.units[h]) + QStringLiteral(" hundred");
    return u(t.hundreds[h]);
}

QString threeDigits(const WordTables &t, int n)
{
    QStringList parts;
    const int h = n / 100;
    const int r = n % 100;
    if (h > 0)
        parts << hundredsWord(t, h);
    // 10 to 19 are single words: 215 gives the word for 200 and teens[5], while 342 gives one word
    // each for 300, 40 and 2.
    if (r >= 10 && r <= 19) {
        parts << u(t.teens[r - 10]);
    } else {
        if (r / 10 > 0)
            parts << u(t.tens[r / 10]);
        if (r % 10 > 0)
            parts << u(t.units[r % 10]);
    }
    return parts.join(u(t.joiner));
}

// Figures for an amount too large for words, in the digits of the language.
QString figures(qint64 n, bool persianDigits)
{
    const QString grouped = PersianNumberUtils::formatNumberWithCommas(QString::number(n));
    return persianDigits ? grouped : PersianNumberUtils::convertToEnglishDigits(grouped);
}

QString wholeNumber(const WordTables &t, qint64 n, bool zeroHasWord)
{
    // Without this the loop below would not run and every language would give an empty text.
    if (n == 0)
        return zeroHasWord ? u(t.zero) : QString();
    if (n < 0)
        n = -n;
    if (n > AmountInWords::kLargestSpelled)
        return figures(n, &t != &kEnglish);
    QStringList groups;
    // Takes groups from the lowest up and prepends them, so 1002003 yields 3, then 2 thousand,
    // then 1 million, and reads in reverse. Zero groups are skipped: 1000005 has no thousands
    // part. The bound of 5, the length of scales and kLargestSpelled must change together.
    for (int i = 0; n > 0 && i < 5; ++i, n /= 1000) {
        const int group = static_cast<int>(n % 1000);
        if (group == 0)
            continue;
        QString words = threeDigits(t, group);
        // The lowest group has an empty scale, and this test spares it a trailing space.
        if (*t.scales[i])
            words += QLatin1Char(' ') + u(t.scales[i]);
        groups.prepend(words);
    }
    return groups.join(u(t.joiner));
}

// n × 1000 without overflow: anything beyond words stays beyond words.
qint64 timesThousand(qint64 n)
{
    if (n > std::numeric_limits<qint64>::max() / 1000)
        return std::numeric_limits<qint64>::max();
    return n * 1000;
}

qint64 absolute(qint64 n)
{
    return n == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max()
                                                   : (n < 0 ? -n : n);
}

} // namespace

namespace AmountInWords {

QString threeDigitToPersianWords(int n)
{
    return threeDigits(kDari, n);
}

QString threeDigitToPashtoWords(int n)
{
    return threeDigits(kPashto, n);
}

QString threeDigitToEnglishWords(int n)
{
    return threeDigits(kEnglish, n);
}

QString integerToPersianWords(qint64 n)
{
    return wholeNumber(kDari, n, false);
}

QString integerToPashtoWords(qint64 n)
{
    return wholeNumber(kPashto, n, true);
}

QString integerToEnglishWords(qint64 n)
{
    return wholeNumber(kEnglish, n, true);
}

QString numberToPersianWords(qint64 n, bool isRial, qint64 scale)
{
    n = absolute(n);
    // Answered here because integerToPersianWords gives an empty text for zero.
    if (n == 0)
        return u(kDari.zero);
    // With isRial, 25 is spelled as 25000, but stays 25 when scale is 1000000.
    if (isRial && scale != 1000000)
        n = timesThousand(n);
    return integerToPersianWords(n);
}

QString receiptImageAmountInWords(qint64 n, bool isRial, const QString &localeName, qint64 scale)
{
    const QString name = localeName.toLower();
    if (name.startsWith(QLatin1String("fa")))
        return numberToPersianWords(n, isRial, scale);
    n = absolute(n);
    if (isRial && scale != 1000000)
        n = timesThousand(n);
    if (name.startsWith(QLatin1String("en")))
        return integerToEnglishWords(n);
    return integerToPashtoWords(n);
}

QString transactionAmountInWords(const QString &currencyName, double amount)
{
    const bool toman =
        currencyName == QStringLiteral("تومان") || currencyName == QStringLiteral("تومان بانکی");
    // The sign is dropped after rounding: -2.5 becomes -3, then 3, spelled as 3000 for a toman
    // currency. An amount of 0.4 rounds to zero.
    const qint64 n = absolute(roundedWhole(amount));
    if (n == 0)
        return u(kDari.zero);
    return integerToPersianWords(toman ? timesThousand(n) : n);
}

qint64 roundedWhole(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    const double r = std::round(amount); // halves away from zero
    // Casting a double outside the qint64 range is undefined, so values are capped slightly below
    // 2^63, about 9.22e18.
    if (r >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    // One above the minimum, so that the result can still be negated.
    if (r <= -9.2e18)
        return std::numeric_limits<qint64>::min() + 1;
    return static_cast<qint64>(r);
}

} // namespace AmountInWords
