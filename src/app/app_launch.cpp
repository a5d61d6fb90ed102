#include "app/app_launch.h"

#include "app/app_startup.h"
#include "app/my_app.h"
#include "app/service_settings.h"
#include "utils/app_fonts.h"
#include "utils/owned_task.h"

#include <QApplication>

namespace AppLaunch {

std::unique_ptr<MyApp> start(QString *error)
{
    QApplication::setApplicationName(QStringLiteral("VandriMel"));
    QApplication::setOrganizationName(QStringLiteral("VandriMel"));
    AppFonts::registerBundled();

    if (!ServiceSettings::applyFromEnvironment(error))
        return nullptr;

    AppStartup::startApiClient();

    auto root = std::make_unique<MyApp>();
    root->resize(1200, 800);
    root->show();

    // Runs on after the first frame; nothing waits for it and it drops its own failures.
    OwnedTask::start(root.get(), AppStartup::initializeNativeServices(),
                     "initializeNativeServices");
    return root;
}

} // namespace AppLaunch
