// Small text operations that the client statement and the client portal share for their
// cards, rows, filters and receipts: cleaning Persian text, Persian to ASCII digits, today's
// solar date and currency names.
#pragma once

#include <QString>

class AppLocalizations;

namespace ListTextHelpers {

// The Arabic vowel marks, shadda, sukun and hamza above are dropped and the ends are trimmed
// (a zero-width non-joiner at an end too); zero-width non-joiners inside words stay, and
// nothing else changes.
QString fixPersianText(const QString &text);

// Persian digits (U+06F0..U+06F9) become ASCII; Arabic-Indic digits and all else stay.
QString convertToEnglishDigits(const QString &text);

// Today's solar date of the device's local date, "yyyy/MM/dd" in Persian digits.
QString getCurrentPersianDate();

// The Dari name of a currency by its exact wire name; empty for any other text.
QString getCurrencyText(const QString &currencyCode);

// The catalogue name of a currency given by wire name or Dari name; any other text, the euro
// and lira names included, is returned unchanged.
QString localizedCurrency(const QString &currency, const AppLocalizations &catalogue);

} // namespace ListTextHelpers
