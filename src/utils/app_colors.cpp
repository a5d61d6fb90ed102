#include "utils/app_colors.h"

namespace AppColors {

QColor borderThemed(Brightness brightness)
{
    return brightness == Brightness::dark ? QColor(0xFF334155) : QColor(0xFFE2E8F0);
}

QColor textSecondaryThemed(Brightness brightness)
{
    return brightness == Brightness::dark ? QColor(0xFF94A3B8) : QColor(0xFF64748B);
}

} // namespace AppColors
