// The three languages the texts exist in, and the two rules that choose one of them: by a
// catalogue's locale name (the extension groups) and by a locale's language code (screens
// that carry their own three forms). Neither rule falls back to anything but English.
#pragma once

#include <QString>

class QLocale;

enum class TextLanguage { English, Dari, Pashto };

// Lower-cased locale name beginning "fa" gives Dari, else "ps" Pashto, else English.
TextLanguage textLanguageForLocaleName(const QString &localeName);

// Canonical language code "fa" gives Dari, "ps" Pashto, anything else English.
TextLanguage textLanguageForLocale(const QLocale &locale);

// One of the three forms.
const QString &pickText(TextLanguage language, const QString &en, const QString &fa,
                        const QString &ps);

// A finished text as the language shows numbers: ASCII digits become Persian digits in Dari and
// Pashto, English keeps them. Builders write Latin digits; screens pass counts through this
// unless the text's own rules keep Latin digits.
QString localDigits(TextLanguage language, const QString &text);

// A count shown on its own, with no unit beside it, in the language's digits. A Persian zero
// alone is a small ring that reads as a bullet, so there a zero is a dash; beside its unit
// ("۰ افغانی") a zero keeps its digit.
QString loneFigure(TextLanguage language, qint64 value);
