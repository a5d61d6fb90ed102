// What an amount field may hold: the ledger keeps amounts as binary reals with two decimals,
// and every place an amount reaches (the store, balances and report totals, amounts in words,
// receipts, PDFs) has to show the same figure. One rule reads what a person typed, for every
// form of the application and the console.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace LedgerAmount {

// The largest amount a form accepts: 999,999,999,999. Below a trillion a stored amount keeps
// its two decimals as a binary real, a thousand of the largest amounts still total exactly
// (below 2^53), and a toman amount times the receipt unit of 1,000 still fits the five groups
// that amounts in words spell (up to 999,999,999,999,999; a fraction above the limit would
// round up past it). Twenty digits came back as another number, and the 64-bit whole-number
// views showed a third one.
inline constexpr double kMaximum = 999'999'999'999.0;

enum class Problem {
    None,
    Empty,       // nothing but blanks
    NotANumber,  // letters, signs, a second separator, more than two decimals
    TooLarge,    // above kMaximum
};

struct Reading
{
    std::optional<double> value; // set only when problem is None
    Problem problem = Problem::Empty;

    bool ok() const { return problem == Problem::None; }
};

enum class Sign { NotAllowed, Allowed };

// Reads a typed amount: digits in Latin, Persian or Arabic-Indic form, group separators ","
// or "٬" between them, one decimal separator ("." or "٫") with at most two decimals, blanks
// at the ends. A leading "-" only where the field takes signed amounts.
Reading read(const QString &typed, Sign sign = Sign::NotAllowed);

// An amount as stored or sent: a finite number as it is, a text by read() with its sign allowed;
// nothing for anything else, so a figure is never guessed at.
std::optional<double> ofValue(const QVariant &value);

// kMaximum as people read it, in Latin digits grouped in threes: "999,999,999,999".
QString maximumText();

// Whether a number already read (or received) stays within what the ledger keeps exactly.
bool withinLimit(double value);

} // namespace LedgerAmount
