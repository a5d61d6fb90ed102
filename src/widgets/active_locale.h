// The locale name of the catalogue a widget shows ("fa_AF", "ps_AF", "en"), for the shared
// controls that choose among their own three literal forms by the group rule.
#pragma once

#include <QString>

class QWidget;

QString activeLocaleName(const QWidget *widget);
