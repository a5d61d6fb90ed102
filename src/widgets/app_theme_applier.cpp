#include "widgets/app_theme_applier.h"

#include "providers/theme_provider.h"
#include "utils/theme_style.h"
#include "widgets/elevation_shadows.h"
#include "widgets/theme_cross_fade.h"

#include <QApplication>

namespace AppThemeApplier {

namespace {
AppTheme &stored()
{
    static AppTheme theme = ThemeProvider::lightTheme();
    return theme;
}
} // namespace

void apply(const AppTheme &theme)
{
    stored() = theme;
    QApplication::setFont(themeFont(theme));
    qApp->setStyleSheet(themeStyleSheet(theme));
    QApplication::setPalette(themePalette(theme));
    ElevationShadows::install();
    ElevationShadows::refresh();
}

const AppTheme &current()
{
    return stored();
}

void follow(ThemeProvider *provider)
{
    apply(provider->activeTheme());
    QObject::connect(provider, &ThemeProvider::themeChanged, provider, [provider] {
        // Only a change of look fades; the same theme again changes nothing on screen.
        if (provider->activeTheme().brightness != current().brightness)
            ThemeCrossFade::coverShownWindows();
        apply(provider->activeTheme());
    });
}

} // namespace AppThemeApplier
