// The three-form picker for screens and shared controls that carry their own English, Dari
// and Pashto literals. Two variants with the same outcome for the application's locales: by
// the catalogue of the view (its locale name, the group rule) or by the view's locale
// (its canonical language code).
#pragma once

#include "utils/text_language.h"

#include <QString>

class AppLocalizations;
class QLocale;

namespace ThreeFormPicker {

// By the catalogue: its lower-cased locale name beginning "fa" or "ps", else English.
QString t(const AppLocalizations &catalogue, const QString &en, const QString &fa,
          const QString &ps);

// By the locale's language code: "fa", "ps", else English.
QString t(const QLocale &locale, const QString &en, const QString &fa, const QString &ps);

} // namespace ThreeFormPicker
