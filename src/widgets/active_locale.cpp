#include "widgets/active_locale.h"

#include "l10n/app_localizations.h"

#include <QWidget>

#include <stdexcept>

QString activeLocaleName(const QWidget *widget)
{
    try {
        return AppLocalizations::of(widget).localeName();
    } catch (const std::logic_error &) {
        // Outside the application's locales the controls' own forms fall back to English,
        // as the group rule does for any other name.
        return QStringLiteral("en");
    }
}
