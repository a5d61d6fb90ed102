/*
 * Builds fonts from the current theme's family and recolours a label through a copy of its
 * palette, which keeps the other colour roles.
 */
#include "widgets/themed_text.h"

#include "utils/theme_style.h"
#include "widgets/app_theme_applier.h"

#include <QLabel>

QFont themedFont(int pixelSize, int cssWeight)
{
    return fontForStyle(
        AppTextStyle{AppThemeApplier::current().fontFamily, pixelSize, cssWeight, 1.4, QColor()});
}

void setLabelColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}
