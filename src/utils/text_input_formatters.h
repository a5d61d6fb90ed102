// Formatters of text fields, as pure functions: each maps the value a field would show after
// an edit (text and selection) to the value it shows instead. A widget adaptor applies them
// to line edits; keeping them here lets the rules be tested without a window.
#pragma once

#include <QRegularExpression>
#include <QString>

// Text with a selection; base == extent is a collapsed caret, -1 means no selection.
struct TextInputValue
{
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;

    static TextInputValue withCaret(const QString &text, int caret) { return {text, caret, caret}; }
    int selectionStart() const { return qMin(selectionBase, selectionExtent); }
    int selectionEnd() const { return qMax(selectionBase, selectionExtent); }
    bool operator==(const TextInputValue &) const = default;
};

class TextInputFormatter
{
public:
    virtual ~TextInputFormatter() = default;
    virtual TextInputValue format(const TextInputValue &value) const = 0;
};

// Keeps only digits (any set) as ASCII, at most 10 when the number begins "07" and 11
// otherwise; the caret goes to the end.
class PhoneNumberInputFormatter final : public TextInputFormatter
{
public:
    TextInputValue format(const TextInputValue &value) const override;
};

// Amounts: keeps ASCII and Persian digits and one decimal separator ("." or "٫") with at most
// two decimals; shows the whole part grouped in threes, all in Persian digits, with "٫" before
// the decimals. The caret stays after the same digit it followed in the typed text.
class CurrencyInputFormatter final : public TextInputFormatter
{
public:
    TextInputValue format(const TextInputValue &value) const override;
};

// Turns Persian and Arabic-Indic digits into ASCII, then filters: with allow, only text
// matching the pattern stays and each run of other text becomes the replacement; without
// allow, matching text is replaced. The selection moves with the edit.
class PersianEnglishDigitsInputFormatter final : public TextInputFormatter
{
public:
    PersianEnglishDigitsInputFormatter(QRegularExpression pattern, bool allow,
                                       QString replacement = {});
    // The national-id fields: digits of any set, written in ASCII.
    static PersianEnglishDigitsInputFormatter digitsOnly();

    TextInputValue format(const TextInputValue &value) const override;

private:
    QRegularExpression m_pattern;
    bool m_allow;
    QString m_replacement;
};
