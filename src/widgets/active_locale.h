// The catalogue a widget shows and its locale name ("fa_AF", "ps_AF", "en"), for the screens
// and for the shared controls that choose among their own three literal forms by the group rule.
#pragma once

#include <QString>

class AppLocalizations;
class QWidget;

// The catalogue of the widget's localization scope (AppLocalizations::of); English outside the
// application's locales, e.g. for a widget not yet placed under the root.
AppLocalizations catalogueOf(const QWidget *widget);

QString activeLocaleName(const QWidget *widget);
