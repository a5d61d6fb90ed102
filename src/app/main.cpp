#include "l10n/toolkit_translations.h"
#include "providers/locale_provider.h"
#include "providers/theme_provider.h"
#include "utils/app_fonts.h"
#include "widgets/app_theme_applier.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VandriMel"));
    QApplication::setOrganizationName(QStringLiteral("VandriMel"));
    AppFonts::registerBundled();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VandriMel"));
    window.resize(1200, 800);

    ThemeProvider theme;
    AppThemeApplier::follow(&theme);

    // The chosen language decides the catalogue, the toolkit's own texts and the reading
    // direction of every window.
    LocaleProvider language;
    const auto applyLanguage = [&] {
        const QLocale locale = language.locale();
        QLocale::setDefault(locale);
        ToolkitTranslations::install(locale);
        QApplication::setLayoutDirection(locale.textDirection());
        window.setLocale(locale);
    };
    QObject::connect(&language, &LocaleProvider::changed, &window, applyLanguage);
    applyLanguage();
    auto loading = language.initialize();

    window.show();
    return QApplication::exec();
}
