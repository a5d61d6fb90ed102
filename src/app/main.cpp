#include "app/app_startup.h"
#include "app/my_app.h"
#include "app/service_settings.h"
#include "utils/app_fonts.h"
#include "utils/owned_task.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // The toolkit's binding to the platform comes before any platform service is used.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VandriMel"));
    QApplication::setOrganizationName(QStringLiteral("VandriMel"));
    AppFonts::registerBundled();

    // A service named by the environment (the development service) must be usable, or the
    // application would talk to an address nobody meant.
    QString settingsError;
    if (!ServiceSettings::applyFromEnvironment(&settingsError)) {
        std::fprintf(stderr, "vandrimel: %s\n", qPrintable(settingsError));
        return 2;
    }

    AppStartup::startApiClient();

    MyApp root;
    root.resize(1200, 800);
    root.show();

    OwnedTask::start(&root, AppStartup::initializeNativeServices(), "initializeNativeServices");
    return QApplication::exec();
}
