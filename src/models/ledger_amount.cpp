/*
 * Turns typed or stored amounts into doubles under one grammar and one size limit. read() scans
 * the text once, building a plain ASCII number while it checks signs, grouping and decimals, and
 * only then converts it and compares it with the limit. ofValue() sends texts through read() but
 * lets numbers past it, so withinLimit() is the separate size test for those.
 */
#include "models/ledger_amount.h"

#include "utils/value_readers.h"

#include <cmath>

namespace LedgerAmount {

namespace {

// Maps all three digit forms to 0 to 9, so U+06F5 and U+0665 both give 5; -1 marks anything else.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= 0x06F0 && u <= 0x06F9)
        return u - 0x06F0;
    if (u >= 0x0660 && u <= 0x0669)
        return u - 0x0660;
    return -1;
}

bool isGroupSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QChar(0x066C);
}

bool isDecimalSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QChar(0x066B);
}

} // namespace

Reading read(const QString &typed, Sign sign)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {std::nullopt, Problem::Empty};

    const Reading notANumber{std::nullopt, Problem::NotANumber};
    qsizetype i = 0;
    bool negative = false;
    // Accepts the hyphen and the true minus sign U+2212. A plus sign is not handled here and fails
    // in the loop as an unknown character.
    if (text.at(0) == QLatin1Char('-') || text.at(0) == QChar(0x2212)) {
        if (sign == Sign::NotAllowed)
            return notANumber;
        negative = true;
        ++i;
    }

    // Built as ASCII so the platform's reader gives the nearest real.
    QString ascii;
    int wholeDigits = 0;
    int decimals = 0;
    bool separated = false;
    bool lastWasDigit = false;
    // Group separators split the whole part in threes from the right: "12٬5" is no amount.
    bool grouped = false;
    int groupDigits = 0;
    // A group is complete when no separator was seen or when exactly three digits followed the
    // last one.
    auto groupEnds = [&] { return !grouped || groupDigits == 3; };
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (const int d = digitValue(c); d >= 0) {
            ascii.append(QLatin1Char(char('0' + d)));
            if (separated) {
                ++decimals;
            } else {
                ++wholeDigits;
                ++groupDigits;
            }
            lastWasDigit = true;
        } else if (isGroupSeparator(c) && !separated && lastWasDigit &&
                   (grouped ? groupDigits == 3 : groupDigits <= 3)) {
            // The first group may have one to three digits and later ones exactly three:
            // "1,234,567" passes, while "1234,567" fails at its comma.
            grouped = true;
            groupDigits = 0;
            lastWasDigit = false;
        } else if (isDecimalSeparator(c) && !separated && groupEnds()) {
            separated = true;
            ascii.append(QLatin1Char('.'));
            lastWasDigit = false;
        } else {
            return notANumber;
        }
    }
    // Refuses a lone sign or point, a third decimal, and a text ending in a separator or a short
    // group. ".5" and "5." both pass, since one digit on either side is enough.
    if (wholeDigits + decimals == 0 || decimals > 2 || (!lastWasDigit && !separated) ||
        (!separated && !groupEnds()))
        return notANumber;
    // Leading zeros do not count towards the size.
    while (ascii.size() > 1 && ascii.startsWith(QLatin1Char('0')) && ascii.at(1) != QLatin1Char('.'))
        ascii.remove(0, 1);
    const qsizetype dot = ascii.indexOf(QLatin1Char('.'));
    // Counts whole digits only: "0,012.50" has become "12.50" and counts as 2. Thirteen digits are
    // refused before conversion.
    if ((dot < 0 ? ascii.size() : dot) > 12)
        return {std::nullopt, Problem::TooLarge};

    bool ok = false;
    const double magnitude = ascii.toDouble(&ok);
    if (!ok || !std::isfinite(magnitude))
        return notANumber;
    // Still needed after the digit count: 999999999999.01 has twelve whole digits but lies above
    // the limit.
    if (magnitude > kMaximum)
        return {std::nullopt, Problem::TooLarge};
    return {negative ? -magnitude : magnitude, Problem::None};
}

bool withinLimit(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaximum;
}

std::optional<double> ofValue(const QVariant &value)
{
    if (ValueReaders::isNumber(value)) {
        // No limit applies here: the number 2e12 is returned, while the text "2000000000000" gives
        // nothing.
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return read(value.toString(), Sign::Allowed).value;
}

QString maximumText()
{
    QString digits = QString::number(qint64(kMaximum));
    // Inserts at 9, 6 and 3, from the right, so each comma leaves the positions still to come
    // unmoved.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

} // namespace LedgerAmount
