/*
 * Draws the start-side chevron in the given colour and passes it with the button to
 * DirectionalIcon; a null button is ignored.
 */
#include "widgets/back_control.h"

#include "widgets/app_icons.h"
#include "widgets/directional_icon.h"

#include <QAbstractButton>

namespace BackControl {

void apply(QAbstractButton *button, const QColor &colour)
{
    if (!button)
        return;
    DirectionalIcon::apply(button, appIconPixmap(AppIcon::chevronLeft, kGlyphSize, colour, 2.0));
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
}

} // namespace BackControl
