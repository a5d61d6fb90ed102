#include "utils/text_input_formatters.h"

#include "utils/persian_number_utils.h"

#include <algorithm>

using Digits = PersianNumberUtils;

namespace {

const QChar kPersianDecimalSeparator(0x066B);

bool isDecimalSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == kPersianDecimalSeparator;
}

} // namespace

TextInputValue PhoneNumberInputFormatter::format(const TextInputValue &value) const
{
    QString digits;
    for (QChar c : value.text) {
        if (Digits::isAsciiDigit(c) || Digits::isPersianDigit(c) || Digits::isArabicIndicDigit(c))
            digits.append(c);
    }
    digits = Digits::convertAllToEnglishDigits(digits);
    digits.truncate(digits.startsWith(QLatin1String("07")) ? 10 : 11);
    return TextInputValue::withCaret(digits, static_cast<int>(digits.size()));
}

TextInputValue CurrencyInputFormatter::format(const TextInputValue &value) const
{
    // Amounts are stored as reals: one decimal separator ("." or the Persian "٫") with up to
    // two decimals is kept, so "12.5" stays twelve and a half instead of becoming 125.
    constexpr int kMaxDecimals = 2;
    const QString typed = Digits::convertToEnglishDigits(value.text);
    QString whole;
    QString fraction;
    bool separated = false;
    // How many kept characters (digits and the separator) stand before the caret.
    const bool collapsed = value.selectionBase >= 0 && value.selectionExtent >= 0 &&
                           value.selectionBase == value.selectionExtent &&
                           value.selectionBase <= value.text.size();
    int keptBeforeCaret = 0;
    for (int i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        bool kept = false;
        if (Digits::isAsciiDigit(c)) {
            if (!separated) {
                whole.append(c);
                kept = true;
            } else if (fraction.size() < kMaxDecimals) {
                fraction.append(c);
                kept = true;
            }
        } else if (isDecimalSeparator(c) && !separated) {
            separated = true;
            kept = true;
        }
        if (kept && collapsed && i < value.selectionBase)
            ++keptBeforeCaret;
    }
    if (whole.isEmpty() && !separated)
        return TextInputValue::withCaret(QString(), 0);

    // A leading separator reads as "0٫", so the shown amount is never a bare fraction.
    if (whole.isEmpty()) {
        whole = QStringLiteral("0");
        if (keptBeforeCaret > 0)
            ++keptBeforeCaret;
    }
    QString shown = Digits::formatNumberWithCommas(whole);
    if (separated)
        shown += kPersianDecimalSeparator + Digits::toPersianDigits(fraction);
    const int end = static_cast<int>(shown.size());
    if (!collapsed)
        return TextInputValue::withCaret(shown, end);

    // The caret goes just after the same kept character it followed; group commas do not count.
    int caret = 0;
    for (int seen = 0; caret < end && seen < keptBeforeCaret; ++caret) {
        if (shown.at(caret) != QLatin1Char(','))
            ++seen;
    }
    return TextInputValue::withCaret(shown, caret);
}

PersianEnglishDigitsInputFormatter::PersianEnglishDigitsInputFormatter(QRegularExpression pattern,
                                                                       bool allow,
                                                                       QString replacement)
    : m_pattern(std::move(pattern)), m_allow(allow), m_replacement(std::move(replacement))
{
}

PersianEnglishDigitsInputFormatter PersianEnglishDigitsInputFormatter::digitsOnly()
{
    return PersianEnglishDigitsInputFormatter(QRegularExpression(QStringLiteral("[0-9۰-۹٠-٩]")),
                                              true);
}

TextInputValue PersianEnglishDigitsInputFormatter::format(const TextInputValue &value) const
{
    // Digit conversion keeps every length, so the selection needs no adjustment here.
    const QString input = Digits::convertAllToEnglishDigits(value.text);
    const bool hasSelection = value.selectionBase >= 0 && value.selectionExtent >= 0;

    QString out;
    int base = value.selectionBase;
    int extent = value.selectionExtent;

    // Writes one region of the input (kept or replaced) and moves selection offsets that
    // lie at or beyond it by the change in length.
    auto processRegion = [&](bool banned, int start, int end) {
        const QString piece =
            banned ? (start == end ? QString() : m_replacement) : input.mid(start, end - start);
        out += piece;
        if (piece.size() == end - start || !hasSelection)
            return;
        auto adjust = [&](int original) {
            const int added = (original <= start && original < end) ? 0 : int(piece.size());
            const int removed = std::clamp(original, start, end) - start;
            return added - removed;
        };
        base += adjust(value.selectionBase);
        extent += adjust(value.selectionExtent);
    };

    int previousEnd = 0;
    auto it = m_pattern.globalMatch(input);
    while (it.hasNext()) {
        const auto match = it.next();
        const int start = static_cast<int>(match.capturedStart());
        const int end = static_cast<int>(match.capturedEnd());
        processRegion(m_allow, previousEnd, start); // text between matches
        processRegion(!m_allow, start, end);        // the match itself
        previousEnd = end;
    }
    processRegion(m_allow, previousEnd, static_cast<int>(input.size()));
    return {out, base, extent};
}
