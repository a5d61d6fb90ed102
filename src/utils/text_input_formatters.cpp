#include "utils/text_input_formatters.h"

#include "utils/persian_number_utils.h"

#include <algorithm>

using Digits = PersianNumberUtils;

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
    QString digits;
    for (QChar c : Digits::convertToEnglishDigits(value.text)) {
        if (Digits::isAsciiDigit(c))
            digits.append(c);
    }
    if (digits.isEmpty())
        return TextInputValue::withCaret(QString(), 0);

    const QString shown = Digits::formatNumberWithCommas(digits);
    const int end = static_cast<int>(shown.size());
    const bool collapsed = value.selectionBase >= 0 && value.selectionExtent >= 0 &&
                           value.selectionBase == value.selectionExtent;
    if (!collapsed || value.selectionBase > value.text.size())
        return TextInputValue::withCaret(shown, end);

    int before = 0;
    for (int i = 0; i < value.selectionBase; ++i) {
        const QChar c = value.text.at(i);
        if (Digits::isAsciiDigit(c) || Digits::isPersianDigit(c))
            ++before;
    }
    int caret = 0;
    for (int seen = 0; caret < end && seen < before; ++caret) {
        if (Digits::isPersianDigit(shown.at(caret)))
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
