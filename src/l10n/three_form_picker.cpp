/*
 * Reduces the catalogue's locale name, or the locale itself, to a text language and lets pickText
 * choose among the caller's three literals by it.
 */
#include "l10n/three_form_picker.h"

#include "l10n/app_localizations.h"

#include <QLocale>

namespace ThreeFormPicker {

QString t(const AppLocalizations &catalogue, const QString &en, const QString &fa,
          const QString &ps)
{
    return pickText(textLanguageForLocaleName(catalogue.localeName()), en, fa, ps);
}

QString t(const QLocale &locale, const QString &en, const QString &fa, const QString &ps)
{
    return pickText(textLanguageForLocale(locale), en, fa, ps);
}

} // namespace ThreeFormPicker
