#include "widgets/active_locale.h"

#include "l10n/app_localizations.h"

#include <QWidget>

#include <stdexcept>

AppLocalizations catalogueOf(const QWidget *widget)
{
    try {
        return AppLocalizations::of(widget);
    } catch (const std::logic_error &) {
        return AppLocalizations::forLocaleName(QStringLiteral("en"));
    }
}

QString activeLocaleName(const QWidget *widget)
{
    // Outside the application's locales the controls' own forms fall back to English, as the
    // group rule does for any other name.
    return catalogueOf(widget).localeName();
}
