/*
 * Keeps at most one Qt translator on the application: a call made while an application exists
 * removes the previous one first, so a switch from Persian to English also drops the Persian
 * texts.
 */
#include "l10n/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace ToolkitTranslations {

bool install(const QLocale &locale)
{
    // Guarded because the application is the translator's parent and may delete it first, which
    // leaves this null.
    static QPointer<QTranslator> installed;
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    if (installed) {
        app->removeTranslator(installed);
        delete installed;
    }
    if (locale.language() != QLocale::Persian)
        return false; // English is the default; Pashto has no set of its own
    auto *translator = new QTranslator(app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    app->installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace ToolkitTranslations
