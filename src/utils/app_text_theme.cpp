/*
 * Fills the complete set of text styles for one brightness, all in the interface font; only the
 * small body, medium label and small label styles take the secondary colour.
 */
#include "utils/app_text_theme.h"

#include "utils/app_fonts.h"

AppTextTheme appTextTheme(Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    const QColor main = dark ? QColor(0xFFE6EBF3) : QColor(0xFF0F172A);
    // Same pair as AppColors::textSecondaryOnTintThemed; change both together to keep secondary
    // words alike.
    const QColor secondary = dark ? QColor(0xFF94A3B8) : QColor(0xFF475569);
    const QString family = QString::fromLatin1(AppFonts::kInterfaceFamily);
    auto style = [&](int size, int weight, qreal height, const QColor &colour) {
        // Follows the field order of AppTextStyle; size and weight are both int, so swapping them
        // would still compile.
        return AppTextStyle{family, size, weight, height, colour};
    };
    AppTextTheme t;
    t.displayLarge = style(20, 700, 1.3, main);
    t.headlineLarge = style(20, 700, 1.3, main);
    t.headlineMedium = style(18, 600, 1.4, main);
    t.titleLarge = style(16, 600, 1.4, main);
    t.titleMedium = style(16, 600, 1.4, main);
    t.titleSmall = style(12, 400, 1.45, main);
    t.bodyLarge = style(14, 400, 1.5, main);
    t.bodyMedium = style(14, 400, 1.5, main);
    t.bodySmall = style(12, 400, 1.45, secondary);
    t.labelLarge = style(14, 500, 1.4, main);
    t.labelMedium = style(13, 500, 1.3, secondary);
    t.labelSmall = style(12, 400, 1.45, secondary);
    return t;
}
