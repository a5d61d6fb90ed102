#include "widgets/active_locale.h"

#include <QLocale>
#include <QWidget>

QString activeLocaleName(const QWidget *widget)
{
    return widget ? widget->locale().name() : QLocale().name();
}
